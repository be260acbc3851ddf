// The summary kept on a terminal's screen while listening, redrawn in place
// at most once a second, below whatever was printed before it.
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

    // write: puts text on the terminal; columns: its width (0: unknown),
    // for the lines that wrap.
    explicit LiveTable(std::function<void(const std::string &)> write, std::size_t columns = 0,
                       std::chrono::milliseconds every = std::chrono::seconds(1))
        : write_(std::move(write)), columns_(columns), every_(every)
    {
    }

    // Redraws the table as of `now` (line time) if the last drawing is at
    // least a second old by `wall`, the clock on the wall.
    void update(const LineAnalysis &analysis, Micros now, Wall wall);
    // Takes the table off the screen again (for the summary at the end).
    void erase();
    std::size_t drawings() const { return drawings_; }

private:
    std::function<void(const std::string &)> write_;
    std::size_t columns_;
    std::chrono::milliseconds every_;
    std::string erasing() const;

    std::optional<Wall> last_;
    std::size_t drawings_ = 0;
    std::size_t lines_ = 0; // of the table on the screen
};

} // namespace ptztools
