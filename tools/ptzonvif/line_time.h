// When a telegram the gateway writes is complete on the line: the moment
// the camera acts on it, which the position estimate runs on. Until the
// line itself reports it, it is reckoned from the time of the write and the
// wire time of what was written before it (PacedLineTime).
#pragma once

#include <chrono>
#include <cstddef>

#include "line_pace.h"

namespace ptzonvif {

class LineTime {
public:
    using Time = std::chrono::steady_clock::time_point;
    virtual ~LineTime() = default;
    // `bytes` written to the line at `written`: when their last byte is out.
    virtual Time complete(std::size_t bytes, Time written) = 0;
};

// The line's baud rate paces every byte: a telegram written while another
// is still going out follows it.
class PacedLineTime final : public LineTime {
public:
    explicit PacedLineTime(int baud) : pace_(baud) {}
    Time complete(std::size_t bytes, Time written) override
    {
        pace_.wrote(bytes, written);
        return pace_.done();
    }

private:
    ptztools::LinePace pace_;
};

} // namespace ptzonvif
