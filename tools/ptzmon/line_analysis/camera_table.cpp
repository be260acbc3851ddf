/*
 * Keeps a row for each address field heard and follows its two drives, pan/tilt and zoom, from
 * telegram to telegram. A telegram finds or creates its row and is counted; if it moves or stops a
 * drive, it also restarts that drive's clock. A drive silent past the limit is counted once as a
 * runaway, either by the telegram that comes late or by the overdue check, and both append to the
 * caller's list.
 */
#include "camera_table.h"

#include <algorithm>
#include <cmath>

namespace ptztools {
namespace {

// Place in the 110-entry index: "05" gives 5, and "-5" gives 10 * 10 + 5 = 105.
std::size_t slot(std::string_view field)
{
    const std::size_t first = field[0] == '-' ? 10 : static_cast<std::size_t>(field[0] - '0');
    return first * 10 + static_cast<std::size_t>(field[1] - '0');
}

int numberOf(std::string_view field)
{
    const int second = field[1] - '0';
    return field[0] == '-' ? -second : (field[0] - '0') * 10 + second;
}

} // namespace

void RenewalTally::add(Micros interval)
{
    // Halves round away from zero: 1500049 microseconds fall under 15000, 1500050 under 15001.
    ++tenths[std::llround(static_cast<double>(interval) / 100.0)];
    ++count;
}

CameraRow &CameraTable::row(std::string_view field)
{
    int &i = index_[slot(field)];
    if (i < 0) {
        // Adding a row may move the others, so a row's reference or pointer holds only until the
        // next new address.
        i = static_cast<int>(rows_.size());
        CameraRow r;
        r.field = std::string(field);
        r.address = numberOf(field);
        rows_.push_back(std::move(r));
    }
    return rows_[static_cast<std::size_t>(i)];
}

void CameraTable::drive(CameraRow &r, Drive &d, bool moving, const FrameFacts &frame, Micros now,
                        std::vector<RunawayNotice> &found)
{
    if (d.running) {
        const Micros age = now - d.since;
        // A late stop counts too: what matters is that the drive was running, not what this
        // telegram asks for.
        if (!d.overdue && age > limit_) {
            ++r.runaways;
            found.push_back({r.field, age});
        }
        // Only the same bytes again are a renewal; a new direction or speed restarts the clock
        // without adding an interval.
        if (moving && frame.bytes == d.frame)
            r.renewals.add(age);
    }
    d.running = moving;
    d.overdue = false;
    d.since = now;
    if (moving && frame.bytes != d.frame)
        d.frame = frame.bytes;
}

void CameraTable::telegram(const FrameFacts &frame, Micros now, std::vector<RunawayNotice> &found)
{
    CameraRow &r = row(frame.addressField());
    ++r.kinds[static_cast<std::size_t>(frame.kind)];
    ++r.telegrams;
    r.lastSeen = now;
    const bool panTilt = frame.kind == TelegramKind::PanTilt;
    const bool zoom = frame.kind == TelegramKind::Zoom || frame.kind == TelegramKind::ZoomFocusStop;
    if (!panTilt && !zoom)
        return;
    r.lastMotion = frame.bytes;
    // Without arrival times no drive is ever marked running, so the moving count stays 0 as well.
    if (!timed_)
        return;
    const bool wasMoving = r.moving();
    if (panTilt)
        drive(r, r.panTilt, frame.motion.panDirection != 0 || frame.motion.tiltDirection != 0,
              frame, now, found);
    else
        drive(r, r.zoom, frame.kind == TelegramKind::Zoom, frame, now, found);
    // Counts cameras, not drives: stopping pan/tilt while zoom still runs changes nothing here.
    if (r.moving() != wasMoving) {
        moving_ = r.moving() ? moving_ + 1 : moving_ - 1;
        mostMoving_ = std::max(mostMoving_, moving_);
    }
}

void CameraTable::overdue(Micros now, std::vector<RunawayNotice> &found)
{
    if (!timed_)
        return;
    for (CameraRow &r : rows_) {
        for (Drive *d : {&r.panTilt, &r.zoom}) {
            // A silence of exactly the limit is still in time. The flag set below keeps later
            // checks from counting the same silence again.
            if (!d->running || d->overdue || now - d->since <= limit_)
                continue;
            d->overdue = true;
            ++r.runaways;
            found.push_back({r.field, now - d->since});
        }
    }
}

std::vector<const CameraRow *> CameraTable::rows() const
{
    std::vector<const CameraRow *> out;
    for (const CameraRow &r : rows_)
        out.push_back(&r);
    // "-0" and "00" are separate rows with address 0, so the field settles their order.
    std::sort(out.begin(), out.end(), [](const CameraRow *a, const CameraRow *b) {
        return a->address != b->address ? a->address < b->address : a->field < b->field;
    });
    return out;
}

} // namespace ptztools
