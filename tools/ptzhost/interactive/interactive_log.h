// What the interactive screen lists: each call the session made and every
// telegram it sent, with the telegram's meaning, newest last.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "host_session.h"

namespace ptztools {

class ActivityLog final : public SessionObserver {
public:
    explicit ActivityLog(std::size_t keep) : keep_(keep) {}

    void callDone(const CallRecord &record) override;

    // One line a telegram ("  3.250s cam 1  pan right step 6, tilt stop
    // <STX>AD01;...  (move 1201 0 0)"), and one for a call that sent
    // nothing.
    const std::deque<std::string> &lines() const { return lines_; }
    // How many lines were ever added.
    std::size_t added() const { return added_; }
    // The result of the last call that returns one.
    std::optional<int32_t> lastResult() const { return lastResult_; }

private:
    void add(std::string line);

    std::size_t keep_;
    std::deque<std::string> lines_;
    std::size_t added_ = 0;
    std::optional<int32_t> lastResult_;
};

} // namespace ptztools
