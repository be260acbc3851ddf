// The summary kept on a terminal's screen while listening, redrawn in place
// at most once a second.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "line_analysis.h"

namespace ptztools {

class LiveTable {
public:
    using Wall = std::chrono::steady_clock::time_point;

    // write: puts text on the terminal.
    explicit LiveTable(std::function<void(const std::string &)> write,
                       std::chrono::milliseconds every = std::chrono::seconds(1))
        : write_(std::move(write)), every_(every)
    {
    }

    // Redraws the table as of `now` (line time) if the last drawing is at
    // least a second old by `wall`, the clock on the wall.
    void update(const LineAnalysis &analysis, Micros now, Wall wall);
    // Leaves the screen as it is, for the summary printed below it.
    std::size_t drawings() const { return drawings_; }

private:
    std::function<void(const std::string &)> write_;
    std::chrono::milliseconds every_;
    std::optional<Wall> last_;
    std::size_t drawings_ = 0;
};

} // namespace ptztools
