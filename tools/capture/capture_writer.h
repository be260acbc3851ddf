// Writes a capture file (capture_format.h) as the bytes arrive.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "capture_encoder.h"
#include "line_settings.h"

namespace ptztools {

class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CaptureWriter {
public:
    // Creates (or empties) the file and writes its mark and header line.
    // `started` is the UTC time listening began, e.g. 2026-12-23T08:30:00Z.
    // Throws CaptureError naming the file and the system's reason.
    CaptureWriter(const std::string &path, const LineSettings &line, const std::string &started);
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter &) = delete;
    CaptureWriter &operator=(const CaptureWriter &) = delete;

    // `micros`: since listening began; never less than the time before.
    void data(std::string_view bytes, std::int64_t micros);
    void marked(char byte, std::int64_t micros);
    // Listening ended: the end record, then the file is closed.
    void end(std::int64_t micros);

    const std::string &path() const { return path_; }

private:
    void put(std::string_view bytes);

    std::string path_;
    std::FILE *file_ = nullptr;
    CaptureEncoder encoder_;
    std::string record_;
};

// Now in UTC, as the header's `started` wants it.
std::string utcNow();

} // namespace ptztools
