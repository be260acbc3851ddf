/*
 * Runs the shutdown once and turns what happened into an exit status and a sentence. leave() keeps
 * the first reason, silences the inputs through the listener, has the session stop the cameras,
 * then drains the lines and finishes the sinks. Failures of these last two steps are collected
 * rather than thrown, so each line and sink gets its turn. exitStatus() and stopSentence() only
 * read what leave() stored.
 */
#include "exit_policy.h"

#include <algorithm>

#include "background_writer.h"
#include "exit_signals.h"
#include "exit_status.h"
#include "port_error.h"

namespace ptztools {

std::string WayOut::describe() const
{
    switch (kind) {
    case Kind::Finished:
        return message;
    case Kind::Signal:
        return message.empty() ? signalName(signal) : message;
    case Kind::LineFailed:
        return "the line failed";
    case Kind::OutputFailed:
        return "an output failed";
    case Kind::InputFailed:
        return "the script could not be read";
    case Kind::InternalError:
        return "an internal error";
    }
    // Reached only by a value that is none of the enumerators; a default label is left out of the
    // switch above.
    return "?";
}

WayOut WayOut::failure(const std::exception &e)
{
    if (dynamic_cast<const PortError *>(&e) != nullptr)
        return lineFailed(e.what());
    if (dynamic_cast<const OutputError *>(&e) != nullptr)
        return outputFailed(e.what());
    return internalError(e.what());
}

bool ExitPolicy::leave(const WayOut &way)
{
    if (first_) {
        // A second Finished or Signal is no failure; keeping it would turn a clean end into a
        // failed status.
        if (way.kind != WayOut::Kind::Finished && way.kind != WayOut::Kind::Signal)
            later_.push_back(way.message);
        return false;
    }
    // Set before the listener and the stops run, so that a leave() made from within them takes the
    // branch above instead of starting a second shutdown.
    first_ = way;
    if (leaving_)
        leaving_();
    // Read before the stops, which clear the flags this list is made from.
    wereMoving_ = session_.camerasInMotion();
    outcome_ = session_.stopEverything("stopping before the host closes: " + way.describe());
    // A line that closed or failed on its own (a serial device server that
    // went away) may take the stops without a word and still lose them.
    if (way.kind == WayOut::Kind::LineFailed) {
        outcome_.mayNotHaveArrived = std::move(outcome_.stopped);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly.
        outcome_.stopped.clear();
    }
    for (Transport *line : lines_) {
        try {
            line->drain();
        } catch (const std::exception &e) {
            later_.push_back(e.what());
        }
    }
    for (auto &failure : session_.finishSinks(kWriterSettleTime))
        later_.push_back(std::move(failure));
    return true;
}

int ExitPolicy::exitStatus(bool badLines) const
{
    if (!first_)
        return kStatusFailed;
    switch (first_->kind) {
    case WayOut::Kind::Signal:
        // Signal 15 gives 128 + 15 = 143, whatever failed during the stops.
        return kStatusSignalBase + first_->signal;
    case WayOut::Kind::Finished:
        // A finished script still counts as failed when a stop, a drain or a sink went wrong, and
        // this outranks bad script lines.
        if (outcome_.lineFailure || !later_.empty())
            return kStatusFailed;
        return badLines ? kStatusBadLines : kStatusDone;
    default:
        return kStatusFailed;
    }
}

namespace {

bool holds(const std::vector<int> &cameras, int camera)
{
    return std::find(cameras.begin(), cameras.end(), camera) != cameras.end();
}

// "camera 4" or "cameras 1 and 4".
std::string cameras(const std::vector<int> &list)
{
    return std::string(list.size() == 1 ? "camera " : "cameras ") + cameraList(list);
}

} // namespace

std::string stopSentence(const ExitPolicy &policy)
{
    const StopOutcome &stop = policy.outcome();
    const std::vector<int> &wereMoving = policy.wereMoving();
    std::vector<int> movingStopped, stoppedAgain;
    // With 1 and 4 stopped and only 4 moving before, 4 goes to movingStopped and 1 to
    // stoppedAgain.
    for (int camera : stop.stopped)
        (holds(wereMoving, camera) ? movingStopped : stoppedAgain).push_back(camera);
    const bool one = movingStopped.size() == 1;
    std::vector<std::string> parts;
    if (!movingStopped.empty())
        parts.push_back("stopped " + cameras(movingStopped) +
                        (one ? ", which was" : ", which were") + " still moving");
    if (!stoppedAgain.empty())
        parts.push_back("stopped " + cameras(stoppedAgain));
    if (!stop.alreadyStopped.empty())
        parts.push_back(cameras(stop.alreadyStopped) + " had already stopped (no stop sent)");
    if (!stop.mayNotHaveArrived.empty())
        parts.push_back("the stops to " + cameras(stop.mayNotHaveArrived) +
                        " may not have arrived");
    if (!stop.mayBeMoving.empty())
        parts.push_back("the stops did not reach the line: " + cameras(stop.mayBeMoving) +
                        " may still be moving");
    std::string sentence = policy.wayOut() ? policy.wayOut()->describe() : "leaving";
    if (parts.empty())
        return sentence + "; no camera to stop";
    for (std::size_t i = 0; i < parts.size(); ++i)
        sentence += (i == 0 ? ": " : "; ") + parts[i];
    return sentence;
}

std::string cameraList(const std::vector<int> &cameras)
{
    std::string out;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        // For 1, 3, 12 the separators are ", " before 3 and " and " before 12, the last; a single
        // camera gets none.
        if (i > 0)
            out += i + 1 == cameras.size() ? " and " : ", ";
        out += std::to_string(cameras[i]);
    }
    return out;
}

} // namespace ptztools
