#include "exit_policy.h"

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
        if (way.kind != WayOut::Kind::Finished && way.kind != WayOut::Kind::Signal)
            later_.push_back(way.message);
        return false;
    }
    first_ = way;
    if (leaving_)
        leaving_();
    wereMoving_ = session_.camerasInMotion();
    outcome_ = session_.stopEverything("stopping before the host closes: " + way.describe());
    for (Transport *line : lines_) {
        try {
            line->drain();
        } catch (const std::exception &e) {
            later_.push_back(e.what());
        }
    }
    return true;
}

int ExitPolicy::exitStatus(bool badLines) const
{
    if (!first_)
        return kStatusFailed;
    switch (first_->kind) {
    case WayOut::Kind::Signal:
        return kStatusSignalBase + first_->signal;
    case WayOut::Kind::Finished:
        if (outcome_.lineFailure || !later_.empty())
            return kStatusFailed;
        return badLines ? kStatusBadLines : kStatusDone;
    default:
        return kStatusFailed;
    }
}

std::string cameraList(const std::vector<int> &cameras)
{
    std::string out;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        if (i > 0)
            out += i + 1 == cameras.size() ? " and " : ", ";
        out += std::to_string(cameras[i]);
    }
    return out;
}

} // namespace ptztools
