// The calibration of one dome, as a technician makes it with `ptzhost
// calibrate`: a question, an answer row; for the speed steps chosen, a turn
// timed between two presses of Enter (a full pan turn from a mark back to
// it, or end stop to end stop), and the zoom from its wide end to its tele
// end the same way. It knows no terminal and no clock: the rows come with
// their times, and what it asks of the camera it says.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration.h"
#include "calibration_from_turns.h"
#include "motion_model.h"

namespace ptztools {

class CalibrationDialogue {
public:
    using Time = std::chrono::steady_clock::time_point;

    struct Reply {
        std::optional<CameraMotion> motion; // what the camera is to be told now
        std::string say;                    // what the technician reads next
        bool done = false;                  // the calibration is made
    };

    // `startLatency`: from the row that starts a turn to the camera turning,
    // the wire time of its telegram.
    CalibrationDialogue(std::vector<int> panSteps, std::vector<int> tiltSteps,
                        std::chrono::microseconds startLatency = {});

    Reply start();
    // One row typed (without its line end) at `at`.
    Reply answer(std::string_view row, Time at);

    // Once done.
    const CameraCalibration &calibration() const { return calibration_; }

private:
    enum class Stage {
        TiltRange,
        PanRange,
        FieldOfView,
        PanToStop,
        PanStart,
        PanEnd,
        TiltToStop,
        TiltStart,
        TiltEnd,
        ZoomToWide,
        ZoomStart,
        ZoomEnd,
        Done
    };
    Reply ask();
    Reply finish();

    std::vector<int> panSteps_, tiltSteps_;
    std::chrono::microseconds startLatency_;
    std::size_t index_ = 0; // the step being timed
    Stage stage_ = Stage::TiltRange;
    Time started_{};
    std::vector<TimedTurn> panTurns_, tiltTurns_;
    CameraCalibration calibration_;
};

} // namespace ptztools
