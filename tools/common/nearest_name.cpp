#include "nearest_name.h"

#include <algorithm>

namespace ptztools {

namespace {

std::size_t editDistance(const std::string &a, const std::string &b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0U : 1U)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::optional<std::string> nearestName(const std::string &typed,
                                       const std::vector<std::string> &known)
{
    constexpr std::size_t kFarthest = 2;
    std::optional<std::string> best;
    std::size_t bestDistance = kFarthest + 1;
    bool tie = false;
    for (const std::string &name : known) {
        const std::size_t distance = editDistance(typed, name);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
            tie = false;
        } else if (distance == bestDistance && best != name) {
            tie = true;
        }
    }
    if (tie || bestDistance == 0)
        return std::nullopt;
    return best;
}

} // namespace ptztools
