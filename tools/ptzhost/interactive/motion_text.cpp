// The motion in progress in words, for the interactive screen on every
// platform.
#include <vector>

#include "interactive_screen.h"

namespace ptztools {
namespace {

std::string direction(int value, const char *negative, const char *positive)
{
    return value < 0 ? negative : positive;
}

} // namespace

std::string motionText(const MotionState &motion, int step)
{
    std::vector<std::string> parts;
    if (motion.pan != 0)
        parts.push_back("pan " + direction(motion.pan, "left", "right"));
    if (motion.tilt != 0)
        parts.push_back("tilt " + direction(motion.tilt, "down", "up"));
    if (!parts.empty())
        parts.back() += " at step " + std::to_string(step);
    if (motion.zoom != 0)
        parts.push_back("zoom " + direction(motion.zoom, "out", "in"));
    if (motion.focus != 0)
        parts.push_back("focus " + direction(motion.focus, "near", "far"));
    if (parts.empty())
        return "stopped";
    std::string text;
    for (const auto &p : parts)
        text += (text.empty() ? "" : ", ") + p;
    return text;
}

} // namespace ptztools
