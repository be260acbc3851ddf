#include "probe_report.h"

#include <sstream>

#include "driver_probe.h"
#include "report_text.h"
#include "telegram_output.h"

namespace ptztools {
namespace {

nlohmann::json behaviourJson(const CommandBehaviour &b)
{
    nlohmann::json j{
        {"result", b.result}, {"sends_idle", b.sendsIdle}, {"sends_moving", b.sendsMoving}};
    if (b.otherResult) {
        j["values_first"] = *b.valueFirst;
        j["values_last"] = *b.valueLast;
        j["other_values_result"] = *b.otherResult;
    }
    if (!b.sendsByValue.empty())
        j["sends_by_value"] = b.sendsByValue;
    return j;
}

std::string behaviourText(const CommandBehaviour &b)
{
    std::ostringstream s;
    s << "result " << b.result;
    if (b.otherResult)
        s << " for values " << *b.valueFirst << " to " << *b.valueLast << ", " << *b.otherResult
          << " for all others";
    if (!b.sendsByValue.empty())
        s << "; sends " << joined(b.sendsByValue, "; ");
    else if (!b.sendsMoving.empty())
        s << "; sends nothing when idle, while moving re-sends " << joined(b.sendsMoving, " + ");
    else
        s << "; sends nothing";
    return s.str();
}

std::string commandRange(int32_t first, int32_t last)
{
    return first == last ? std::to_string(first)
                         : std::to_string(first) + " to " + std::to_string(last);
}

void reportSteps(const char *axis, const AxisSteps &steps, HostReport &report)
{
    if (report.json()) {
        nlohmann::json j{
            {"event", "speed_steps"}, {"axis", axis}, {"negative_mirrors", steps.negativeMirrors}};
        for (const auto &s : steps.steps) {
            nlohmann::json r{{"step", s.step}};
            if (s.first) {
                r["first"] = *s.first;
                r["last"] = *s.last;
            }
            j["steps"].push_back(r);
        }
        writeJsonLine(report.stream(), j);
        return;
    }
    auto &out = report.stream();
    out << axis << " speed steps (host speed, 0 stops"
        << (steps.negativeMirrors ? "; negative speeds mirror these" : "; negative speeds differ")
        << "):\n";
    for (const auto &s : steps.steps) {
        out << "  step " << (s.step < 10 ? " " : "") << s.step << ": ";
        if (s.first)
            out << *s.first << " to " << *s.last << '\n';
        else
            out << "never\n";
    }
}

// Do the commands that check their value accept exactly the preset range the
// capabilities declare?
void reportPresetCheck(const Capabilities &caps, const std::vector<CommandProbe> &commands,
                       HostReport &report)
{
    if (!caps.presetFirst || !caps.presetLast)
        return;
    if (!report.json())
        report.stream() << "value ranges against the declared preset range:\n";
    for (const auto &c : commands) {
        const CommandBehaviour &b = c.behaviour;
        if (!b.otherResult)
            continue;
        const bool same = b.valueFirst == caps.presetFirst && b.valueLast == caps.presetLast;
        std::string text =
            "command " + std::to_string(c.command) + " accepts values " +
            std::to_string(*b.valueFirst) + " to " + std::to_string(*b.valueLast) +
            (same ? ", the declared preset range " : ", but the declared preset range is ") +
            caps.presetRange;
        if (report.json())
            writeJsonLine(report.stream(), {{"event", "preset_check"},
                                            {"command", c.command},
                                            {"matches", same},
                                            {"message", text}});
        else
            report.stream() << "  " << (same ? "" : "MISMATCH: ") << text << '\n';
    }
}

} // namespace

void reportProbes(const DriverApi &driver, const Capabilities &caps, HostReport &report,
                  const std::vector<std::string> &extraEvents)
{
    reportSteps("pan", probeSpeedSteps(driver, Axis::Pan), report);
    reportSteps("tilt", probeSpeedSteps(driver, Axis::Tilt), report);

    auto commands = probeCommands(driver);
    if (report.json()) {
        for (const auto &c : commands) {
            nlohmann::json j = behaviourJson(c.behaviour);
            j["event"] = "command";
            j["command"] = c.command;
            writeJsonLine(report.stream(), j);
        }
    } else {
        auto &out = report.stream();
        out << "commands (value 1 unless told; probed -2147483648, -1, 0 to 300, 2147483647):\n";
        // Runs of neighbouring commands that behave alike, on one line each.
        for (std::size_t i = 0; i < commands.size();) {
            std::size_t j = i;
            while (j + 1 < commands.size() && commands[j + 1].command == commands[j].command + 1 &&
                   commands[j + 1].behaviour == commands[i].behaviour)
                ++j;
            out << "  " << commandRange(commands[i].command, commands[j].command) << ": "
                << behaviourText(commands[i].behaviour) << '\n';
            i = j + 1;
        }
    }

    reportPresetCheck(caps, commands, report);

    auto events = probeEvents(driver, extraEvents);
    if (report.json()) {
        for (const auto &e : events)
            writeJsonLine(report.stream(), {{"event", "button"},
                                            {"name", e.name},
                                            {"press_twice", e.press},
                                            {"release", e.release}});
        return;
    }
    auto &out = report.stream();
    out << "events that send a telegram (of the usual button names; press twice, then release):\n";
    for (const auto &e : events) {
        out << "  " << e.name << ": " << joined(e.press, ", then ");
        if (!e.release.empty())
            out << "; release sends " << joined(e.release);
        out << '\n';
    }
}

} // namespace ptztools
