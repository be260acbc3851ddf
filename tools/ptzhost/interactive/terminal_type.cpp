// Apart from the screen's code: term.h defines macros (lines, columns) that
// clash with ordinary names.
#include <curses.h>
#include <term.h>

#include <cstdio>
#include <cstdlib>

#include "terminal_type.h"

namespace ptztools {

std::optional<std::string> terminalTypeProblem()
{
    const char *type = std::getenv("TERM");
    if (type == nullptr || *type == '\0')
        return std::string("TERM is not set");
    int found = 0;
    if (setupterm(nullptr, ::fileno(stdout), &found) != OK)
        return "TERM=" + std::string(type) +
               (found == 0 ? " is not a terminal type this machine knows (toe -a lists them)"
                           : " cannot be used here");
    del_curterm(cur_term);
    return std::nullopt;
}

} // namespace ptztools
