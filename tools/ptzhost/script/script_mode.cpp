#include "script_mode.h"

#include <iostream>
#include <optional>

#include "exit_policy.h"
#include "exit_status.h"
#include "input_stream.h"
#include "port_error.h"
#include "queued_output.h"
#include "script_session.h"
#include "setup_error.h"

namespace ptztools {
namespace {

std::string cameraWord(const std::vector<int> &cameras)
{
    return std::string(cameras.size() == 1 ? "camera " : "cameras ") + cameraList(cameras);
}

// What the way out did, for the report and standard error.
void tell(const ExitPolicy &policy, HostReport &report, Output &out, int failedLines)
{
    const WayOut &way = *policy.wayOut();
    const StopOutcome &stop = policy.outcome();
    report.setLine(0);
    const std::string sentence = stopSentence(policy);
    report.note(sentence);
    if (failedLines > 0)
        report.note(std::to_string(failedLines) + " script line" + (failedLines == 1 ? "" : "s") +
                    " failed");
    // The stops are out: the report's reader gets a moment to take the rest.
    out.settle(kOutputSettleTime);

    std::vector<std::string> failures;
    if (way.kind != WayOut::Kind::Finished && way.kind != WayOut::Kind::Signal)
        failures.push_back(way.message);
    for (const auto &later : policy.laterFailures())
        failures.push_back(later);
    if (out.failure() && (failures.empty() || failures.front() != *out.failure()))
        failures.push_back(*out.failure());
    for (const auto &failure : failures)
        std::cerr << "ptzhost: error: " << failure << '\n';
    if (!stop.mayBeMoving.empty())
        std::cerr << "ptzhost: error: the stops did not reach the line: "
                  << cameraWord(stop.mayBeMoving) << " may still be moving\n";
    else if (!failures.empty() && !(stop.stopped.empty() && stop.mayNotHaveArrived.empty()))
        std::cerr << "ptzhost: " << sentence << '\n';
}

} // namespace

int runScriptMode(asio::io_context &io, const ScriptMode &mode, HostReport &report, Output &out)
{
    HostRuntime runtime(io, mode.driver, mode.caps, mode.setup, report,
                        [&](const std::string &text) { report.note(text); });
    std::unique_ptr<ByteStream> script;
    try {
        script = openInputStream(io, mode.script.empty() ? "-" : mode.script, "the script");
    } catch (const PortError &e) {
        throw SetupError(e.what());
    }

    ScriptSession run(io, *script, runtime.session(), runtime.scheduler(), report);
    runtime.onLeaving([&] { run.stop(); });
    out.onFailure([&](const std::string &message) {
        run.stop(); // not one more script call
        asio::post(io, [&runtime, message] { runtime.leave(WayOut::outputFailed(message)); });
    });
    runtime.start();
    run.start(
        [&](const ScriptSession::End &end) {
            if (end.readFailure)
                runtime.leave(WayOut::inputFailed(*end.readFailure));
            else
                runtime.leave(WayOut::finished("the end of the script"));
        },
        [&](const std::exception &e) { runtime.leave(WayOut::failure(e)); });
    if (out.failed()) // already while setting up
        runtime.leave(WayOut::outputFailed(*out.failure()));

    while (!runtime.left()) {
        try {
            io.run();
        } catch (const std::exception &e) {
            runtime.leave(WayOut::internalError(e.what()));
        }
        if (!runtime.left()) // nothing left to wait for: cannot happen, but leave safely
            runtime.leave(WayOut::internalError("the host had nothing left to wait for"));
    }
    tell(runtime.policy(), report, out, run.failedLines());
    // An output that failed only on the way out (the report of the stops, or
    // the failure posted after the loop had stopped) is a failure too.
    const int status = runtime.exitStatus(run.failedLines() > 0);
    return out.failed() && status < kStatusFailed ? kStatusFailed : status;
}

} // namespace ptztools
