// The motion in progress in words, for the interactive screen on every
// platform.
#include <vector>

#include "screen_layout.h"

namespace ptztools {
namespace {

const char *direction(int value, const char *negative, const char *positive)
{
    return value < 0 ? negative : positive;
}

std::string joined(const std::vector<std::string> &parts, const char *separator)
{
    std::string text;
    for (const auto &p : parts)
        text += (text.empty() ? "" : separator) + p;
    return text;
}

} // namespace

RowForms motionForms(const MotionState &motion, int step)
{
    // "pan right, tilt up at step 6, zoom in, focus far", and the same as
    // "right up step 6, zoom in, focus far".
    std::vector<std::string> parts;
    std::vector<std::string> axes;
    if (motion.pan != 0) {
        parts.push_back(std::string("pan ") + direction(motion.pan, "left", "right"));
        axes.emplace_back(direction(motion.pan, "left", "right"));
    }
    if (motion.tilt != 0) {
        parts.push_back(std::string("tilt ") + direction(motion.tilt, "down", "up"));
        axes.emplace_back(direction(motion.tilt, "down", "up"));
    }
    std::vector<std::string> compact;
    if (!parts.empty()) {
        parts.back() += " at step " + std::to_string(step);
        compact.push_back(joined(axes, " ") + " step " + std::to_string(step));
    }
    if (motion.zoom != 0) {
        parts.push_back(std::string("zoom ") + direction(motion.zoom, "out", "in"));
        compact.push_back(parts.back());
    }
    if (motion.focus != 0) {
        parts.push_back(std::string("focus ") + direction(motion.focus, "near", "far"));
        compact.push_back(parts.back());
    }
    if (parts.empty())
        return {"motion: stopped", "stopped"};
    const std::string text = joined(parts, ", ");
    return {"motion: " + text, text, joined(compact, ", ")};
}

} // namespace ptztools
