#include "live_table.h"

#include <sstream>

#include "line_summary.h"

namespace ptztools {

std::string LiveTable::erasing() const
{
    // Up to the first line of the last drawing, then erase to the end of
    // the screen (ECMA-48 CPL and ED, which every terminal emulator in use
    // understands). What came before the table stays on the screen.
    if (lines_ == 0)
        return {};
    return "\x1b[" + std::to_string(lines_) + "F\x1b[J";
}

void LiveTable::update(const LineAnalysis &analysis, Micros now, Wall wall)
{
    if (last_ && wall - *last_ < every_)
        return;
    last_ = wall;
    ++drawings_;
    std::ostringstream table;
    writeSummaryText(table, summarize(analysis, now));
    table << "(listening; Ctrl-C ends with the summary)\n";
    const std::string text = table.str();
    const std::string erase = erasing();
    // The rows the table takes on the screen, long lines wrapped.
    lines_ = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t length = (end == std::string::npos ? text.size() : end) - start;
        lines_ += columns_ == 0 || length == 0 ? 1 : (length + columns_ - 1) / columns_;
        start = end == std::string::npos ? text.size() : end + 1;
    }
    write_(erase + text);
}

void LiveTable::erase()
{
    if (lines_ != 0)
        write_(erasing());
    lines_ = 0;
}

} // namespace ptztools
