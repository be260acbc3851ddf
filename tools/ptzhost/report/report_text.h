// Small text helpers shared by ptzhost's reports.
#pragma once

#include <string>
#include <vector>

namespace ptztools {

// The parts in order, with the separator between each two.
inline std::string joined(const std::vector<std::string> &parts, const char *separator = ", ")
{
    std::string out;
    for (const auto &p : parts)
        out += (out.empty() ? "" : separator) + p;
    return out;
}

} // namespace ptztools
