// The hints: each one a pattern measured on the line, worded as its likely
// cause, most basic first.
#include <cstdio>

#include "line_summary.h"

namespace ptztools {
namespace {

// Fewer bytes than this without a telegram may be a host just starting.
constexpr std::uint64_t kBytesForNoTelegram = 32;
// Broken-off telegrams from one host with a sound line are rare: two make a
// pattern.
constexpr std::uint64_t kBrokenFramesForTwoHosts = 2;
// Applies to the whole run's occupancy and to the busiest second alike, and includes 0.9 itself.
constexpr double kSaturated = 0.9;

// Rounds to whole percent, so 0.934 gives "93 %" and 1.004 gives "100 %" although it is over the
// line's capacity. A text too long for the buffer is cut short.
std::string percent(double fraction)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.0f %%", fraction * 100.0);
    return text;
}

// Only 1 takes the singular; 0 takes the plural.
std::string plural(std::uint64_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

// The checks run one after another and most do not exclude each other, so one fault on the line
// can give several hints. The order of the checks is the order of the hints. An empty result means
// that no pattern was met.
std::vector<std::string> diagnose(const Summary &s, const AnalysisSettings &settings)
{
    std::vector<std::string> hints;
    const LineSummary &l = s.line;
    if (l.bytes == 0)
        hints.push_back("no bytes arrived: the host sends nothing on this line, or the adapter is "
                        "not connected to it (check the port, the wiring and that the host runs)");
    if (l.framingErrors > 0)
        hints.push_back(
            plural(l.framingErrors, "framing or parity error", "framing or parity errors") +
            ": the port's baud rate or parity differs from the host's (try "
            "--baud-scan)");
    // The threshold is longer than the longest telegram, 26 bytes. With 31 bytes and no telegram
    // nothing is said; with 32 the hint appears.
    if (l.telegrams == 0 && l.bytes >= kBytesForNoTelegram)
        hints.push_back(plural(l.bytes, "byte", "bytes") +
                        " arrived but no telegram formed: likely a wrong baud rate or parity "
                        "(this port listens at " +
                        l.settings + "), or the A and B wires swapped");

    // Splits the telegrams into those for the expected address and the rest, which are listed by
    // field with their counts, as in "07 (120), 12 (3)".
    if (settings.expectAddress) {
        const int want = *settings.expectAddress;
        std::string others;
        std::uint64_t wanted = 0, other = 0;
        for (const CameraSummary &c : s.cameras) {
            // The number alone does not decide: "-0" also has address 0, but a field with a minus
            // sign counts as another address even when 0 is expected.
            if (c.address == want && c.field[0] != '-') {
                wanted += c.telegrams;
                continue;
            }
            other += c.telegrams;
            others +=
                (others.empty() ? "" : ", ") + c.field + " (" + std::to_string(c.telegrams) + ")";
        }
        char field[8];
        // Two digits at least, so that 5 reads "05" as it does in the telegrams.
        std::snprintf(field, sizeof field, "%02d", want);
        // Other addresses alone point to a wrong setting; together with the expected one they
        // point to a shared line. If no other address was heard there is no hint, even when the
        // expected one was silent too.
        if (other > 0 && wanted == 0)
            hints.push_back(std::string("no telegram for address ") + field +
                            ", but telegrams for " + others +
                            ": the host is set to another address than the camera");
        else if (other > 0)
            hints.push_back(std::string("telegrams for other addresses than ") + field + ": " +
                            others +
                            ": other cameras share the line, or the host drives a wrong address");
    }

    if (l.brokenFrames >= kBrokenFramesForTwoHosts)
        hints.push_back(plural(l.brokenFrames, "telegram", "telegrams") +
                        " broken off or interleaved with another: likely two hosts sending on one "
                        "line (or one host writing from two threads at once)");
    // Noise is told only when telegrams did form; without them the bytes fall under the earlier
    // hint about baud rate, parity and wiring.
    if (l.noiseBytes > 0 && l.telegrams > 0)
        hints.push_back(plural(l.noiseBytes, "byte", "bytes") +
                        " of noise between telegrams: check the line's termination, ground and "
                        "screen, and that nothing else sends on it");

    // One hint for each camera with runaways, so several cameras may each add theirs.
    for (const CameraSummary &c : s.cameras) {
        if (c.runaways == 0)
            continue;
        // Both parts are named because a motion runs away only past their sum: 1500 ms + 1500 ms
        // allow 3000 ms between telegrams.
        const std::string limit = std::to_string(settings.timerInterval.count()) +
                                  " ms timer interval + " +
                                  std::to_string(settings.margin.count()) + " ms";
        // No renewal at all means the refresh is missing; some renewals mean it exists but comes
        // too late. The count of runaways is given in both cases.
        if (c.renewals == 0)
            hints.push_back("camera " + c.field + ": a motion was never renewed (" +
                            plural(c.runaways, "runaway", "runaways") + " past the " + limit +
                            "): the host's refresh timer is off, or it does not send the refresh");
        else
            hints.push_back(
                "camera " + c.field + ": " + plural(c.runaways, "motion", "motions") +
                " renewed late, past the " + limit +
                ": the host's timer runs slow, or the line is too busy for its refreshes");
    }

    // Needs both figures, and stays silent if either is unknown. A line that carries 4 cameras
    // gives no hint for 4 moving at once, but does for 5.
    if (l.mostMoving && l.camerasLineCarries && *l.mostMoving > *l.camerasLineCarries)
        hints.push_back(std::to_string(*l.mostMoving) +
                        " cameras moving at once: their refreshes need more "
                        "than a " +
                        l.settings + " line carries in the " +
                        std::to_string(settings.timerInterval.count()) +
                        " ms timer interval (it carries " + std::to_string(*l.camerasLineCarries) +
                        "), so refreshes and stops queue and come late; put at most " +
                        std::to_string(*l.camerasLineCarries) +
                        " moving cameras on this line, or lengthen the host's timer interval");

    // An unknown occupancy counts as 0 here and below, which keeps it under every threshold.
    const double busiest = l.busiestSecondOccupancy.value_or(0.0);
    // The three cases exclude each other, and those over 1.0 must come before the one from 0.9,
    // which would take them in too. A run at 0.55 with a busiest second of 0.93 reaches only the
    // last and is called saturated.
    if ((l.occupancy.value_or(0.0) > 1.0 || busiest > 1.0) && l.recordedTimes)
        // A host's record: the times are when the host wrote, and it wrote
        // more than the line can pass on.
        hints.push_back("the host sent more than a " + l.settings + " line carries (occupancy " +
                        percent(l.occupancy.value_or(0.0)) + ", busiest second " +
                        percent(busiest) +
                        "): the line cannot carry those cameras; their telegrams queued and "
                        "reached the cameras late");
    else if (l.occupancy.value_or(0.0) > 1.0 || busiest > 1.0)
        hints.push_back("bytes came faster than a " + l.settings +
                        " line carries them: this input is no live line (a file through a pipe?), "
                        "and its times tell nothing");
    else if (l.occupancy.value_or(0.0) >= kSaturated || busiest >= kSaturated)
        hints.push_back("the line is occupied " + percent(l.occupancy.value_or(0.0)) +
                        " of its capacity (busiest second " + percent(busiest) +
                        "): the line is saturated and refreshes come late; put fewer cameras on it "
                        "or send less");
    return hints;
}

} // namespace ptztools
