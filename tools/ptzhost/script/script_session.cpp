#include "script_session.h"

#include "script_line.h"
#include "script_runner.h"

namespace ptztools {

ScriptSession::ScriptSession(asio::io_context &io, ByteStream &script, HostSession &session,
                             LineScheduler &scheduler, HostReport &report)
    : io_(io), script_(script), session_(session), scheduler_(scheduler), report_(report), wait_(io)
{
}

void ScriptSession::start(std::function<void(const End &)> ended,
                          std::function<void(const std::exception &)> failed)
{
    ended_ = std::move(ended);
    callFailed_ = std::move(failed);
    reading_.emplace(io_.get_executor());
    script_.start({[this](std::string_view bytes) {
                       lines_.feed(bytes);
                       runLines();
                   },
                   [this](const std::optional<std::string> &failure) {
                       inputEnded_ = true;
                       reading_.reset();
                       readFailure_ = failure;
                       runLines();
                   }});
}

void ScriptSession::stop()
{
    stopped_ = true;
    script_.stop();
    wait_.cancel();
    reading_.reset();
}

void ScriptSession::runLines()
{
    if (stopped_ || waiting_ || turnPosted_)
        return;
    // After a read error, a last line without its line end may be cut
    // short: it is not run.
    std::optional<std::string> line = lines_.next(inputEnded_ && !readFailure_);
    if (!line) {
        if (inputEnded_ && (lines_.empty() || readFailure_)) {
            stopped_ = true;
            report_.setLine(0);
            if (ended_)
                ended_({readFailure_});
        }
        return;
    }
    std::string text = std::move(*line);
    const ScriptLine parsed = readScriptLine(text);
    const auto *call = std::get_if<ScriptCall>(&parsed);
    if (call == nullptr || call->verb == ScriptCall::Verb::Wait)
        return runLine(text);
    // Its turn on the line: a stop goes before the refreshes of the others.
    using Kind = LineScheduler::Kind;
    const auto &n = call->numbers;
    const bool stop =
        (call->verb == ScriptCall::Verb::Move && n[0] == 0 && n[1] == 0 && n[2] == 0) ||
        (call->verb == ScriptCall::Verb::Exec && n[0] == KIVDLL_COMMAND_FOCUS && n[1] == 0);
    const Kind kind = stop                                   ? Kind::Stop
                      : call->verb == ScriptCall::Verb::Move ? Kind::Motion
                                                             : Kind::Call;
    const int camera =
        call->verb == ScriptCall::Verb::Camera ? n[0] : session_.selectedCamera().value_or(-1);
    waiting_ = true;
    scheduler_.request(camera, kind, [this, text = std::move(text)] {
        waiting_ = false;
        runLine(text);
    });
}

void ScriptSession::runLine(const std::string &text)
{
    std::optional<std::chrono::milliseconds> wait;
    try {
        wait = runScriptLine(text, ++number_, session_, report_, failed_);
    } catch (const std::exception &e) {
        stop();
        if (callFailed_)
            callFailed_(e);
        return;
    }
    if (stopped_)
        return;
    if (wait) {
        waiting_ = true;
        wait_.expires_after(*wait);
        wait_.async_wait([this](boost::system::error_code ec) {
            if (ec || stopped_)
                return;
            waiting_ = false;
            runLines();
        });
        return;
    }
    next();
}

void ScriptSession::next()
{
    // One line a turn of the loop: a signal, a timer or a failed output
    // that came meanwhile is handled before the next line runs.
    turnPosted_ = true;
    asio::post(io_, [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired())
            return;
        turnPosted_ = false;
        runLines();
    });
}

} // namespace ptztools
