#include "script_lines.h"

#include <algorithm>

namespace ptztools {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

void ScriptLines::feed(std::string_view bytes) { pending_ += bytes; }

std::optional<std::string> ScriptLines::next(bool inputEnded)
{
    if (atStart_) {
        // Until three bytes are here, a mark cut across two reads may be
        // on its way.
        const std::size_t have = std::min(pending_.size(), kByteOrderMark.size());
        if (pending_.compare(0, have, kByteOrderMark.substr(0, have)) == 0 &&
            have < kByteOrderMark.size() && !inputEnded)
            return std::nullopt;
        if (pending_.starts_with(kByteOrderMark))
            pending_.erase(0, kByteOrderMark.size());
        atStart_ = false;
    }
    if (afterReturn_ && !pending_.empty()) {
        if (pending_.front() == '\n')
            pending_.erase(0, 1);
        afterReturn_ = false;
    }
    const auto end = pending_.find_first_of("\r\n");
    if (end == std::string::npos) {
        if (!inputEnded || pending_.empty())
            return std::nullopt;
        std::string last = std::move(pending_); // a last line without its line end
        pending_.clear();
        return last;
    }
    std::string line = pending_.substr(0, end);
    afterReturn_ = pending_[end] == '\r';
    pending_.erase(0, end + 1);
    return line;
}

} // namespace ptztools
