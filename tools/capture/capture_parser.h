// The records of a capture (capture_format.h) as its bytes come in, in
// pieces of any size: from a file read a block at a time, or from a pipe.
// What it holds is the unread rest of the last piece, so that a capture of
// any size is read in the same memory; a data record longer than 64 KiB is
// handed on in pieces, each with the record's time.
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

class CaptureParser {
public:
    enum class Step {
        Record, // a record (or the next piece of a long data record)
        More,   // the bytes so far end inside the header or a record
        End,    // the end record came before; nothing follows
    };

    // `name` is for messages.
    explicit CaptureParser(std::string name) : name_(std::move(name)) {}

    // The next piece of the capture. The bytes of the records handed on
    // before are gone.
    void append(std::string_view bytes);
    // The next record. Throws CaptureError for what is no capture, a
    // header that is too long, an unknown record type, or a time step of
    // more than a day (or one that overflows), naming its byte offset.
    Step next(CaptureRecord &record);
    // Reads the header line once its bytes are in; true when it is read.
    // Throws CaptureError as next() does.
    bool readHeader();

    bool headerRead() const { return headerRead_; }
    const LineSettings &line() const { return line_; }
    const std::string &started() const { return started_; }
    // The time of the last record handed on.
    std::int64_t micros() const { return time_; }
    // The bytes not yet handed on: the start of a record, or a header line
    // not yet whole.
    std::size_t held() const { return buffer_.size() - at_; }
    // Throws CaptureError when the capture ended before its header was
    // whole (its bytes end there).
    void checkHeaderWhole() const;

private:
    void header(std::string_view words);
    [[noreturn]] void damaged(const std::string &what, std::uint64_t offset) const;

    std::string name_;
    std::string buffer_;
    std::size_t at_ = 0;         // the next byte to read, in buffer_
    std::uint64_t base_ = 0;     // buffer_[0]'s offset in the capture
    std::uint64_t dataLeft_ = 0; // bytes of a long data record still to come
    std::int64_t time_ = 0;
    bool headerRead_ = false, ended_ = false;
    LineSettings line_;
    std::string started_;
};

} // namespace ptztools
