// The bytes of a capture file (capture_format.h), made in memory: whoever
// writes the file (ptzmon --capture, ptzhost --record) keeps its own way of
// writing and of failing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "line_settings.h"

namespace ptztools {

class CaptureEncoder {
public:
    // The file's mark and header line. `started`: the UTC time listening
    // began, e.g. 2026-12-23T08:30:00Z.
    static std::string header(const LineSettings &line, const std::string &started);

    // Each appends one record to `out`. `micros`: since listening began;
    // a time earlier than the one before counts as the same.
    void data(std::string_view bytes, std::int64_t micros, std::string &out);
    void marked(char byte, std::int64_t micros, std::string &out);
    void end(std::int64_t micros, std::string &out);

private:
    void record(char type, std::int64_t micros, std::string &out);

    std::int64_t last_ = 0;
};

} // namespace ptztools
