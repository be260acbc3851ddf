// Reads a capture file (capture_format.h) back, record by record, a block
// at a time: the same memory for a capture of any size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "capture_parser.h"
#include "capture_writer.h"
#include "line_settings.h"

namespace ptztools {

class CaptureReader {
public:
    // Opens the file and reads its header. Throws CaptureError for a file
    // that cannot be read or is no capture.
    explicit CaptureReader(const std::string &path);
    // From bytes in memory; `name` is for messages.
    CaptureReader(std::string contents, std::string name);

    const LineSettings &line() const { return parser_.line(); }
    const std::string &started() const { return parser_.started(); }

    // The next record, or false at the end; a record's bytes stay until the
    // next call. A long data record may come in pieces, each with its time.
    // A capture cut off ends at its last whole record, with an End at that
    // record's time; `cutOff()` then tells. A damaged record throws
    // CaptureError (capture_parser.h).
    bool next(CaptureRecord &record);
    bool cutOff() const { return cutOff_; }

private:
    // Hands the parser the next block; false at the end of the file.
    bool fill();
    void readHeader();

    struct Closer {
        void operator()(std::FILE *f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::string contents_; // from memory: handed on at the first fill
    std::string name_;
    CaptureParser parser_;
    bool ended_ = false;
    bool cutOff_ = false;
};

// A capture arriving bit by bit (through a pipe): each whole record handed
// on as soon as it is in.
class CaptureStream {
public:
    explicit CaptureStream(std::string name) : parser_(std::move(name)) {}
    // Throws CaptureError for what is no capture, or a damaged record.
    void feed(std::string_view bytes, const std::function<void(const CaptureRecord &)> &handle);
    bool headerRead() const { return parser_.headerRead(); }
    const LineSettings &line() const { return parser_.line(); }
    bool ended() const { return ended_; }
    // The time of the last record handed on.
    std::int64_t micros() const { return parser_.micros(); }

private:
    CaptureParser parser_;
    bool ended_ = false;
};

} // namespace ptztools
