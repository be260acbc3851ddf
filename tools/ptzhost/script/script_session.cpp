#include "script_session.h"

#include "script_runner.h"

namespace ptztools {

ScriptSession::ScriptSession(asio::io_context &io, ByteStream &script, HostSession &session,
                             HostReport &report)
    : io_(io), script_(script), session_(session), report_(report), wait_(io)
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
    while (!stopped_ && !waiting_) {
        // After a read error, a last line without its line end may be cut
        // short: it is not run.
        std::optional<std::string> line = lines_.next(inputEnded_ && !readFailure_);
        if (!line)
            break;
        const std::string text = std::move(*line);
        std::optional<std::chrono::milliseconds> wait;
        try {
            wait = runScriptLine(text, ++number_, session_, report_, failed_);
        } catch (const std::exception &e) {
            stop();
            if (callFailed_)
                callFailed_(e);
            return;
        }
        if (wait) {
            waiting_ = true;
            wait_.expires_after(*wait);
            wait_.async_wait([this](boost::system::error_code ec) {
                if (ec || stopped_)
                    return;
                waiting_ = false;
                runLines();
            });
        }
    }
    if (!stopped_ && !waiting_ && inputEnded_ && (lines_.empty() || readFailure_)) {
        stopped_ = true;
        report_.setLine(0);
        if (ended_)
            ended_({readFailure_});
    }
}

} // namespace ptztools
