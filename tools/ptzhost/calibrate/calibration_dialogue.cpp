/*
 * A state machine that times a camera's axes by a technician's key presses. Each answer is read
 * according to stage_, moves it on and returns what to say and what to tell the camera; ask()
 * words the question of the current stage without changing anything. The ranges come first, since
 * they give the way each timed turn covers, then pan, tilt and zoom are timed in that order. A
 * timed turn takes two answers, with started_ carrying the time between them and index_ the step
 * being timed. finish() turns the collected turns into speeds, so the calibration is complete only
 * after the reply marked done.
 */
#include "calibration_dialogue.h"

#include <sstream>

namespace ptztools {
namespace {

// For the runs to an end stop, which are not timed.
constexpr int kFastest = kSpeedSteps - 1;

// Two numbers, or none for the default; false for anything else.
bool twoNumbers(std::string_view row, double &first, double &second)
{
    std::istringstream in{std::string(row)};
    double a = 0, b = 0;
    // A blank row succeeds with `first` and `second` untouched, so the caller's values stand as
    // the default; "abc" fails.
    if (!(in >> a))
        return row.find_first_not_of(" \t\r") == std::string_view::npos;
    if (!(in >> b))
        return false;
    // Anything after the second number refuses the row: "48 2.4 x" fails, and the outputs are
    // still unchanged.
    std::string rest;
    if (in >> rest)
        return false;
    first = a;
    second = b;
    return true;
}

double secondsBetween(CalibrationDialogue::Time from, CalibrationDialogue::Time to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The other axes keep direction 0, so this order also stops a tilt or a zoom. The two helpers
// below work the same way.
CameraMotion panAt(int direction, int step)
{
    CameraMotion m;
    m.panDirection = direction;
    m.panStep = step;
    return m;
}

CameraMotion tiltAt(int direction, int step)
{
    CameraMotion m;
    m.tiltDirection = direction;
    m.tiltStep = step;
    return m;
}

CameraMotion zoomTo(int direction)
{
    CameraMotion m;
    m.zoomDirection = direction;
    return m;
}

} // namespace

CalibrationDialogue::CalibrationDialogue(std::vector<int> panSteps, std::vector<int> tiltSteps,
                                         std::chrono::microseconds startLatency)
    : panSteps_(std::move(panSteps)), tiltSteps_(std::move(tiltSteps)), startLatency_(startLatency)
{
    // These are the defaults an empty row accepts. The questions in ask() name the same numbers,
    // so change both together.
    calibration_.tiltRange = {-90.0, 0.0};
    calibration_.wideFieldOfView = 48.0;
    calibration_.teleFieldOfView = 2.4;
}

CalibrationDialogue::Reply CalibrationDialogue::start() { return ask(); }

CalibrationDialogue::Reply CalibrationDialogue::ask()
{
    // Picks the list by comparing stages, so the pan stages must stay declared before the tilt
    // stages. The index check gives 0 for an empty list, as ask() also runs for questions that
    // name no step.
    const std::string step = std::to_string(
        stage_ <= Stage::PanEnd ? (index_ < panSteps_.size() ? panSteps_[index_] : 0)
                                : (index_ < tiltSteps_.size() ? tiltSteps_[index_] : 0));
    switch (stage_) {
    case Stage::TiltRange:
        return {std::nullopt,
                "Tilt end stops in degrees, lower and upper, 0 horizontal, up positive "
                "(Enter: -90 0):",
                false};
    case Stage::PanRange:
        return {
            std::nullopt,
            "Pan end stops in degrees, left and right (Enter: the pan turns endlessly):", false};
    case Stage::FieldOfView:
        return {std::nullopt,
                "Horizontal field of view in degrees at the wide and the tele end, from the lens's "
                "data sheet (Enter: 48 2.4):",
                false};
    // The question and its motion go out together: the camera is already turning while the
    // technician reads.
    case Stage::PanToStop:
        return {panAt(-1, kFastest),
                "Pan step " + step +
                    ": the camera turns to its left end stop; press Enter once "
                    "it is there.",
                false};
    case Stage::PanStart:
        return {std::nullopt,
                calibration_.panEndless()
                    ? "Pan step " + step +
                          ": aim at a mark in the picture and press Enter; the camera turns "
                          "right. Press Enter again when the mark is back (one full turn)."
                    : "Pan step " + step +
                          ": press Enter; the camera turns right. Press Enter again when it "
                          "stops at its right end stop.",
                false};
    // Nothing to say: the question at PanStart has already told what the second Enter is for.
    // TiltEnd and ZoomEnd do the same.
    case Stage::PanEnd:
        return {std::nullopt, "", false};
    case Stage::TiltToStop:
        return {tiltAt(-1, kFastest),
                "Tilt step " + step +
                    ": the camera tilts down to its lower end stop; press "
                    "Enter once it is there.",
                false};
    case Stage::TiltStart:
        return {std::nullopt,
                "Tilt step " + step +
                    ": press Enter; the camera tilts up. Press Enter again when it stops at its "
                    "upper end stop.",
                false};
    case Stage::TiltEnd:
        return {std::nullopt, "", false};
    case Stage::ZoomToWide:
        return {zoomTo(-1),
                "Zoom: the lens runs to its wide end; press Enter once the picture stops "
                "widening.",
                false};
    case Stage::ZoomStart:
        return {std::nullopt,
                "Zoom: press Enter; the lens runs to its tele end. Press Enter again when the "
                "picture stops growing.",
                false};
    case Stage::ZoomEnd:
    case Stage::Done:
        break;
    }
    return {std::nullopt, "", false};
}

CalibrationDialogue::Reply CalibrationDialogue::answer(std::string_view row, Time at)
{
    double a = 0, b = 0;
    switch (stage_) {
    case Stage::TiltRange:
        // Preloaded so that Enter keeps the present range.
        a = calibration_.tiltRange.min;
        b = calibration_.tiltRange.max;
        // Written as !(a < b) so that a NaN is refused too. A refused row leaves stage_ alone, and
        // the same question comes again with the hint in front.
        if (!twoNumbers(row, a, b) || !(a < b) || a < -180 || b > 180) {
            Reply again = ask();
            again.say = "Two numbers, the lower first, within -180 to 180. " + again.say;
            return again;
        }
        calibration_.tiltRange = {a, b};
        stage_ = Stage::PanRange;
        return ask();
    case Stage::PanRange:
        // Equal numbers stand for an endless pan, which is what Enter leaves here. "-170 170" is a
        // range of 340 degrees; "-200 200" is refused as 400 apart, "10 -10" as the wrong way
        // round.
        a = b = 0;
        if (!twoNumbers(row, a, b) || (a != b && !(a < b && b - a <= 360))) {
            Reply again = ask();
            again.say = "Two numbers, the left first, at most 360 apart. " + again.say;
            return again;
        }
        if (a < b)
            calibration_.panRange = DegreeRange{a, b};
        stage_ = Stage::FieldOfView;
        return ask();
    case Stage::FieldOfView:
        a = calibration_.wideFieldOfView;
        b = calibration_.teleFieldOfView;
        // Equal ends are accepted, as for a lens without zoom. Both must be above 0, because the
        // field of view at a zoom position is worked out from their ratio.
        if (!twoNumbers(row, a, b) || !(b > 0 && b <= a && a < 180)) {
            Reply again = ask();
            again.say = "Two numbers, the wide end's first, within 0 to 180. " + again.say;
            return again;
        }
        calibration_.wideFieldOfView = a;
        calibration_.teleFieldOfView = b;
        // Without pan steps the pan stages are skipped. An endless pan has no stop to run to and
        // starts at a mark instead.
        stage_ = panSteps_.empty()           ? Stage::TiltToStop
                 : calibration_.panEndless() ? Stage::PanStart
                                             : Stage::PanToStop;
        return ask();
    case Stage::PanToStop: {
        stage_ = Stage::PanStart;
        Reply r = ask();
        // The camera is still being driven against its stop; the question for the next stage
        // brings no motion, so the stop is added here.
        r.motion = CameraMotion{};
        return r;
    }
    case Stage::PanStart:
        // The turn begins when its telegram is complete, not at the key press: 26 bytes of 10 bits
        // at 9600 baud take about 27 ms, which would otherwise count as turning time.
        started_ = at + startLatency_;
        stage_ = Stage::PanEnd;
        return {panAt(+1, panSteps_[index_]), "", false};
    case Stage::PanEnd: {
        // The way between the two key presses: the whole range from stop to stop, or one full turn
        // back to the mark.
        const double way =
            calibration_.panRange ? calibration_.panRange->max - calibration_.panRange->min : 360.0;
        panTurns_.push_back({panSteps_[index_], way, secondsBetween(started_, at)});
        ++index_;
        if (index_ < panSteps_.size()) {
            // With end stops the camera must go back to the left one before each step, or the next
            // turn would not cover the whole range.
            stage_ = calibration_.panEndless() ? Stage::PanStart : Stage::PanToStop;
        } else {
            // The tilt steps use the same index, so it starts again from 0.
            index_ = 0;
            stage_ = tiltSteps_.empty() ? Stage::ZoomToWide : Stage::TiltToStop;
        }
        Reply r = ask();
        // A next stage that drives the camera replaces the running turn with its own motion.
        // PanStart has none, so the camera is stopped while the technician looks for a mark.
        if (!r.motion)
            r.motion = CameraMotion{};
        return r;
    }
    case Stage::TiltToStop: {
        stage_ = Stage::TiltStart;
        Reply r = ask();
        r.motion = CameraMotion{};
        return r;
    }
    case Stage::TiltStart:
        started_ = at + startLatency_;
        stage_ = Stage::TiltEnd;
        return {tiltAt(+1, tiltSteps_[index_]), "", false};
    case Stage::TiltEnd: {
        // Each tilt turn starts at the lower stop and ends at the upper, so its way is the full
        // range: 90 degrees for -90 to 0.
        tiltTurns_.push_back({tiltSteps_[index_],
                              calibration_.tiltRange.max - calibration_.tiltRange.min,
                              secondsBetween(started_, at)});
        ++index_;
        // Back to the lower stop for the next step; after the last one the zoom follows, even when
        // no step was timed on the pan.
        stage_ = index_ < tiltSteps_.size() ? Stage::TiltToStop : Stage::ZoomToWide;
        Reply r = ask();
        if (!r.motion)
            r.motion = CameraMotion{};
        return r;
    }
    case Stage::ZoomToWide: {
        stage_ = Stage::ZoomStart;
        Reply r = ask();
        r.motion = CameraMotion{};
        return r;
    }
    case Stage::ZoomStart:
        started_ = at + startLatency_;
        stage_ = Stage::ZoomEnd;
        return {zoomTo(+1), "", false};
    case Stage::ZoomEnd:
        // Stop to stop, the time of the whole zoom way, which the motion model takes as 1.
        calibration_.zoomSeconds = secondsBetween(started_, at);
        return finish();
    case Stage::Done:
        break;
    }
    return {std::nullopt, "", true};
}

CalibrationDialogue::Reply CalibrationDialogue::finish()
{
    stage_ = Stage::Done;
    // Steps not timed on one axis follow the other's timings, or the
    // typical dome's when neither was timed.
    const std::vector<TimedTurn> &pan = panTurns_.empty() ? tiltTurns_ : panTurns_;
    // Borrowed in both directions: with pan turns only, tilt gets the pan's timings. Each list is
    // empty here only if neither axis was timed.
    const std::vector<TimedTurn> &tilt = tiltTurns_.empty() ? panTurns_ : tiltTurns_;
    calibration_.panDegreesPerSecond = pan.empty() ? kTypicalDomeSpeeds : speedsFromTurns(pan);
    calibration_.tiltDegreesPerSecond = tilt.empty() ? kTypicalDomeSpeeds : speedsFromTurns(tilt);
    // A second Enter within the start latency gives zero or less: 20 ms after the first, with a
    // latency of 27 ms, makes -7 ms. The motion model divides by this value, so it must be
    // positive.
    if (!(calibration_.zoomSeconds > 0))
        calibration_.zoomSeconds = 0.1;
    // Stops the zoom, the last axis driven, and tells the caller that calibration() can be taken.
    return {CameraMotion{}, "", true};
}

} // namespace ptztools
