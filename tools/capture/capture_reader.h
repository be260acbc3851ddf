// Reads a capture file (capture_format.h) back, record by record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "capture_writer.h"
#include "line_settings.h"

namespace ptztools {

struct CaptureRecord {
    enum class Kind { Data, Marked, End } kind = Kind::End;
    std::int64_t micros = 0; // since listening began
    std::string_view bytes;  // Data: the bytes; Marked: the one byte
};

class CaptureReader {
public:
    // Reads the whole file. Throws CaptureError for a file that cannot be read
    // or is no capture.
    explicit CaptureReader(const std::string &path);
    // From bytes in memory; `name` is for messages.
    CaptureReader(std::string contents, std::string name);

    const LineSettings &line() const { return line_; }
    const std::string &started() const { return started_; }

    // The next record, or false at the end. A capture cut off ends at its
    // last whole record, with an End at that record's time; `cutOff()` then
    // tells. An unknown record type throws CaptureError.
    bool next(CaptureRecord &record);
    bool cutOff() const { return cutOff_; }

private:
    void readHeader();

    std::string contents_;
    std::string name_;
    std::size_t at_ = 0;
    LineSettings line_;
    std::string started_;
    std::int64_t time_ = 0;
    bool ended_ = false;
    bool cutOff_ = false;
};

// A capture arriving bit by bit (through a pipe): each whole record handed
// on as soon as it is in.
class CaptureStream {
public:
    explicit CaptureStream(std::string name) : name_(std::move(name)) {}
    // Throws CaptureError for what is no capture, or a damaged record.
    void feed(std::string_view bytes, const std::function<void(const CaptureRecord &)> &handle);
    bool headerRead() const { return headerRead_; }
    const LineSettings &line() const { return line_; }
    bool ended() const { return ended_; }
    // The time of the last record handed on.
    std::int64_t micros() const { return time_; }

private:
    std::string name_;
    std::string buffer_;
    std::size_t at_ = 0;
    bool headerRead_ = false, ended_ = false;
    std::int64_t time_ = 0;
    LineSettings line_;
};

// The record at `at` of `data`; false, with `at` and `time` unchanged, when
// the data ends inside it. Throws CaptureError for an unknown record type.
bool readCaptureRecord(std::string_view data, std::size_t &at, std::int64_t &time,
                       CaptureRecord &record, const std::string &name);

} // namespace ptztools
