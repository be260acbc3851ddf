// What the interactive screen lists: each call the session made and every
// telegram it sent, with the telegram's meaning, newest last; each line in
// its forms for the screen's width.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "fitted_row.h"
#include "host_session.h"

namespace ptztools {

class ActivityLog final : public SessionObserver {
public:
    explicit ActivityLog(std::size_t keep) : keep_(keep) {}

    void callDone(const CallRecord &record) override;

    // One entry a telegram, and one for a call that sent nothing. Its
    // first form is the whole line ("   3.250s cam 1   pan right step 6,
    // tilt stop  <STX>AD01;...<ETX>  (move 1201 0 0 -> 0)"); the shorter
    // ones leave out the bytes, the padding, the call, the time, then
    // words of the meaning ("1 pan right 6, tilt stop -> 0"), and keep the
    // camera, what was sent and the driver's answer.
    const std::deque<RowForms> &entries() const { return entries_; }
    // How many entries were ever added.
    std::size_t added() const { return added_; }

private:
    void add(RowForms entry);

    std::size_t keep_;
    std::deque<RowForms> entries_;
    std::size_t added_ = 0;
};

} // namespace ptztools
