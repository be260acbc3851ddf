#include "live_table.h"

#include <sstream>

#include "line_summary.h"

namespace ptztools {

// Cursor home, erase to the end of the screen (VT100; every terminal
// emulator in use understands it).
constexpr const char *kRedraw = "\x1b[H\x1b[J";

void LiveTable::update(const LineAnalysis &analysis, Micros now, Wall wall)
{
    if (last_ && wall - *last_ < every_)
        return;
    last_ = wall;
    ++drawings_;
    std::ostringstream text;
    text << kRedraw;
    writeSummaryText(text, summarize(analysis, now));
    text << "(listening; Ctrl-C ends with the summary)\n";
    write_(text.str());
}

} // namespace ptztools
