// "Did you mean": the known name nearest a mistyped one.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ptztools {

// The name of `known` that `typed` is nearest to by edit distance (letters
// put in, left out or changed), when it is at most two edits away and
// nearer than any other; nothing otherwise.
std::optional<std::string> nearestName(const std::string &typed,
                                       const std::vector<std::string> &known);

} // namespace ptztools
