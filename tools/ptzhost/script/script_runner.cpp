#include "script_runner.h"

#include <string>

#include "script_line.h"

namespace ptztools {
namespace {

void run(const ScriptCall &call, HostSession &session)
{
    using Verb = ScriptCall::Verb;
    const auto &n = call.numbers;
    switch (call.verb) {
    case Verb::Camera:
        session.selectCamera(n[0]);
        break;
    case Verb::Params:
        session.setNextParameters(call.text);
        break;
    case Verb::Move:
        session.move(n[0], n[1], n[2]);
        break;
    case Verb::Exec:
        session.execute(n[0], n[1]);
        break;
    case Verb::Event:
        session.event(call.text, call.action);
        break;
    case Verb::Wait: // the caller's
        break;
    case Verb::Release:
        session.release();
        break;
    }
}

} // namespace

std::optional<std::chrono::milliseconds> runScriptLine(std::string_view text, int number,
                                                       HostSession &session, HostReport &report,
                                                       int &failed)
{
    report.setLine(number);
    ScriptLine line = readScriptLine(text);
    if (const auto *error = std::get_if<ScriptLineError>(&line)) {
        report.lineError(number, error->message);
        ++failed;
        return std::nullopt;
    }
    const auto *call = std::get_if<ScriptCall>(&line);
    if (call == nullptr)
        return std::nullopt;
    if (call->verb == ScriptCall::Verb::Wait)
        return std::chrono::milliseconds(call->numbers[0]);
    try {
        run(*call, session);
    } catch (const SessionError &e) {
        report.lineError(number, e.what());
        ++failed;
    }
    return std::nullopt;
}

int runScript(std::istream &script, HostSession &session, HostReport &report)
{
    int failed = 0;
    int number = 0;
    std::string text;
    while (std::getline(script, text)) {
        if (auto wait = runScriptLine(text, ++number, session, report, failed))
            session.wait(*wait);
    }
    return failed;
}

} // namespace ptztools
