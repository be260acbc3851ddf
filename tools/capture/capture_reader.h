// Reads a capture file (capture_format.h) back, record by record.
#pragma once

#include <cstdint>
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
    bool number(std::uint64_t &n);

    std::string contents_;
    std::string name_;
    std::size_t at_ = 0;
    LineSettings line_;
    std::string started_;
    std::int64_t time_ = 0;
    bool ended_ = false;
    bool cutOff_ = false;
};

} // namespace ptztools
