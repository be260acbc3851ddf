// One row per bus address heard on the line: telegrams by kind, the last
// motion, how often a motion in progress was renewed, the motions left
// running past the host's timer interval plus a margin (runaways), and when
// the address was last seen.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "line_time.h"
#include "scan_events.h"

namespace ptztools {

inline constexpr std::size_t kKinds = 5; // TelegramKind's values

// A drive that keeps moving until told otherwise: pan/tilt, or zoom.
struct Drive {
    bool running = false;
    bool overdue = false; // counted as a runaway already
    Micros since = 0;     // its last telegram
    std::string frame;    // the telegram that set it going
};

// The intervals at which a motion was renewed, as a count for each tenth
// of a millisecond (the summary's precision): the memory grows with the
// intervals' spread, never with the length of the capture.
struct RenewalTally {
    std::map<Micros, std::uint64_t> tenths; // interval in 0.1 ms -> count
    std::uint64_t count = 0;

    void add(Micros interval);
    bool empty() const { return count == 0; }
};

struct CameraRow {
    std::string field; // the address field as sent, "05"
    int address = 0;   // as a number
    std::array<std::uint64_t, kKinds> kinds{};
    std::uint64_t telegrams = 0;
    std::string lastMotion; // the last pan/tilt or zoom telegram
    RenewalTally renewals;
    std::uint64_t runaways = 0;
    Micros lastSeen = 0;
    Drive panTilt, zoom;

    bool moving() const { return panTilt.running || zoom.running; }
};

// A motion not renewed in time, found when it happened.
struct RunawayNotice {
    std::string field;
    Micros age = 0; // since its last telegram
};

class CameraTable {
public:
    // limit: the timer interval plus the margin; a motion whose next
    // telegram comes later than that ran away. timed: without arrival times
    // (a raw file) there are neither renewals nor runaways.
    CameraTable(Micros limit, bool timed) : limit_(limit), timed_(timed) {}

    // Runaways found by this telegram's lateness go to `found`.
    void telegram(const FrameFacts &frame, Micros now, std::vector<RunawayNotice> &found);
    // Motions that are overdue by `now` and not yet counted.
    void overdue(Micros now, std::vector<RunawayNotice> &found);

    // Rows in address order.
    std::vector<const CameraRow *> rows() const;
    Micros limit() const { return limit_; }
    // The most cameras moving at once (pan/tilt or zoom running), each of
    // which the host refreshes once a timer interval.
    std::uint64_t mostMoving() const { return mostMoving_; }

private:
    CameraRow &row(std::string_view field);
    void drive(CameraRow &row, Drive &d, bool moving, const FrameFacts &frame, Micros now,
               std::vector<RunawayNotice> &found);

    Micros limit_;
    bool timed_;
    // Address fields: '-' or a digit, then a digit.
    std::array<int, 11 * 10> index_ = [] {
        std::array<int, 11 * 10> a{};
        a.fill(-1);
        return a;
    }();
    std::vector<CameraRow> rows_;
    std::uint64_t moving_ = 0, mostMoving_ = 0;
};

} // namespace ptztools
