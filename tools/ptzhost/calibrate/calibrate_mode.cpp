/*
 * Runs the calibration dialogue against a live camera: rows from the input are stamped with their
 * arrival time and handed to the dialogue, whose replies are carried out as moves and printed as
 * questions. The existing file and the steps asked for are checked before the runtime starts, so
 * that a mistake there shows up before the technician has timed anything. Input, dialogue and line
 * share one io_context, and the run goes on until the runtime has been left, be it after the file
 * is written or on a failure.
 */
#include "calibrate_mode.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "calibration_dialogue.h"
#include "driver_probe.h"
#include "exit_status.h"
#include "input_stream.h"
#include "port_error.h"
#include "setup_error.h"
#include "step_speeds.h"

namespace ptztools {
namespace {

// The calls are not shown: the technician reads the questions.
class Quiet final : public SessionObserver {
public:
    void callDone(const CallRecord &) override {}
};

void say(const std::string &text)
{
    // The dialogue leaves the text empty where the question before already covers the next key
    // press; no blank line is printed then.
    if (!text.empty())
        std::cout << text << std::endl;
}

// Writes the file whole or not at all: a temporary file beside it, renamed.
void writeCalibration(const std::string &path, const LineCalibration &line)
{
    const std::string temporary = path + ".new";
    {
        // The inner block closes the stream before the rename below, so the file is complete under
        // its temporary name first.
        std::ofstream out(temporary, std::ios::trunc);
        out << "# Written by ptzhost calibrate (docs/position.md).\n" << calibrationText(line);
        // Output is buffered, so a full disk may show only at the flush; checking here keeps a
        // partial file from replacing the old one.
        if (!out.flush())
            throw SetupError(temporary + ": cannot write the calibration");
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
        throw SetupError(path + ": cannot write the calibration: " + error.message());
}

} // namespace

int runCalibrateMode(asio::io_context &io, const CalibrateMode &mode)
{
    LineCalibration line;
    // Read before the camera moves: the tables of the other cameras are written back from `line`
    // at the end, so a file that cannot be read must stop the run. Without a file, `line` starts
    // empty.
    if (std::filesystem::exists(mode.output)) {
        try {
            line = readCalibration(mode.output);
        } catch (const CalibrationError &e) {
            throw SetupError(std::string(e.what()) + " (the other cameras' tables are kept: "
                                                     "mend the file or name another)");
        }
    }
    const StepSpeeds speeds = StepSpeeds::fromProbe(probeSpeedSteps(mode.driver, Axis::Pan),
                                                    probeSpeedSteps(mode.driver, Axis::Tilt));
    // Checked in the positive direction, the one in which the dialogue times a step.
    for (const int step : mode.panSteps)
        if (!StepSpeeds::of(speeds.pan, 1, step))
            throw SetupError("--pan-steps: the driver reaches no pan step " + std::to_string(step));
    for (const int step : mode.tiltSteps)
        if (!StepSpeeds::of(speeds.tilt, 1, step))
            throw SetupError("--tilt-steps: the driver reaches no tilt step " +
                             std::to_string(step));

    Quiet quiet;
    HostRuntime runtime(io, mode.driver, mode.caps, mode.setup, quiet, say);
    std::unique_ptr<ByteStream> input;
    try {
        input = openInputStream(io, "-", "the answers");
    } catch (const PortError &e) {
        throw SetupError(e.what());
    }
    // An input still waiting for rows would keep io.run() from returning, so leaving stops it.
    runtime.onLeaving([&] { input->stop(); });
    runtime.start();
    runtime.session().selectCamera(mode.camera);

    // A turn starts once its telegram (26 bytes) is complete on the line.
    CalibrationDialogue dialogue(
        mode.panSteps, mode.tiltSteps,
        std::chrono::microseconds(26LL * 10 * 1000000 / runtime.lineSettings().baud));
    // Set once no more answers are to be taken: after the file is written, and also after a
    // failure in the handler below.
    bool written = false;
    auto act = [&](const CalibrationDialogue::Reply &reply) {
        // No motion means the camera goes on as it is; a stop is a motion whose directions are all
        // 0, and is sent.
        if (reply.motion) {
            const CameraMotion &m = *reply.motion;
            runtime.session().move(*StepSpeeds::of(speeds.pan, m.panDirection, m.panStep),
                                   *StepSpeeds::of(speeds.tilt, m.tiltDirection, m.tiltStep),
                                   m.zoomDirection);
        }
        say(reply.say);
        if (reply.done) {
            // Replaces this camera's entry alone; the others stay as read.
            line.cameras[mode.camera] = dialogue.calibration();
            writeCalibration(mode.output, line);
            written = true;
            say("Camera " + std::to_string(mode.camera) + " calibrated: " + mode.output);
            // Not from inside the input's handler, which the way out stops.
            asio::post(
                io, [&runtime] { runtime.leave(WayOut::finished("the calibration is written")); });
        }
    };
    // Input comes in pieces of any size: "-90 " and "0\n" are two calls but one row, so bytes wait
    // here for their newline.
    std::string pending;
    input->start({[&](std::string_view bytes) {
                      // Taken before any row is handled, since the dialogue measures turns between
                      // these times. Rows that arrive in one piece share it.
                      const auto at = std::chrono::steady_clock::now();
                      pending.append(bytes);
                      // `written` is checked again for each row, so rows left over after the last
                      // answer or a failure are not acted on.
                      for (auto end = pending.find('\n'); end != std::string::npos && !written;
                           end = pending.find('\n')) {
                          std::string row = pending.substr(0, end);
                          pending.erase(0, end + 1);
                          // Rows ending in CR LF leave a CR behind.
                          if (!row.empty() && row.back() == '\r')
                              row.pop_back();
                          try {
                              act(dialogue.answer(row, at));
                          } catch (const std::exception &e) {
                              // The way out is made now and captured by value, because the
                              // exception is gone by the time the posted call runs.
                              asio::post(
                                  io, [&runtime, way = WayOut::failure(e)] { runtime.leave(way); });
                              written = true; // no more answers taken
                              return;
                          }
                      }
                  },
                  [&](const std::optional<std::string> &failure) {
                      // Input that ends after the file is written is no failure; ending earlier
                      // is, as a table is saved only when finished.
                      if (failure)
                          runtime.leave(WayOut::inputFailed(*failure));
                      else if (!written)
                          runtime.leave(WayOut::inputFailed(
                              "the answers ended before the calibration was done; nothing "
                              "written"));
                  }});
    // Asks the first question; the answers are handled once io.run() is entered.
    act(dialogue.start());
    while (!runtime.left()) {
        try {
            // An exception out of a handler ends run(), and becomes a way out here instead of
            // ending the process.
            io.run();
        } catch (const std::exception &e) {
            runtime.leave(WayOut::internalError(e.what()));
        }
        if (!runtime.left())
            runtime.leave(WayOut::internalError("the host had nothing left to wait for"));
    }
    // The loop above ends only once the runtime has been left, so a way out is expected here. The
    // message of a finished run is not an error and is not printed.
    const WayOut &way = *runtime.policy().wayOut();
    if (way.kind != WayOut::Kind::Finished && !way.message.empty())
        std::cerr << "ptzhost: error: " << way.message << '\n';
    return runtime.exitStatus(false);
}

} // namespace ptztools
