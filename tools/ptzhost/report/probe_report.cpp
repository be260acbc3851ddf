#include "probe_report.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "driver_probe.h"
#include "renderer.h"
#include "report_text.h"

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

void reportSteps(const char *axis, const AxisSteps &steps, Renderer &r)
{
    nlohmann::json j{
        {"event", "speed_steps"}, {"axis", axis}, {"negative_mirrors", steps.negativeMirrors}};
    std::string text =
        std::string(axis) + " speed steps (host speed, 0 stops" +
        (steps.negativeMirrors ? "; negative speeds mirror these" : "; negative speeds differ") +
        "):\n";
    for (const auto &s : steps.steps) {
        nlohmann::json step{{"step", s.step}};
        text += "  step " + std::string(s.step < 10 ? " " : "") + std::to_string(s.step) + ": ";
        if (s.first) {
            step["first"] = *s.first;
            step["last"] = *s.last;
            text += std::to_string(*s.first) + " to " + std::to_string(*s.last) + "\n";
        } else {
            text += "never\n";
        }
        j["steps"].push_back(step);
    }
    r.item(j, text);
}

// Do the commands that check their value accept exactly the preset range the
// capabilities declare?
void reportPresetCheck(const Capabilities &caps, const std::vector<CommandProbe> &commands,
                       Renderer &r)
{
    if (!caps.presetFirst || !caps.presetLast)
        return;
    r.textOnly("value ranges against the declared preset range:\n");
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
        r.item({{"event", "preset_check"},
                {"command", c.command},
                {"matches", same},
                {"message", text}},
               "  " + std::string(same ? "" : "MISMATCH: ") + text + "\n");
    }
}

} // namespace

void reportProbes(const DriverApi &driver, const Capabilities &caps, HostReport &report,
                  const std::vector<std::string> &extraEvents)
{
    Renderer &r = report.renderer();
    reportSteps("pan", probeSpeedSteps(driver, Axis::Pan), r);
    reportSteps("tilt", probeSpeedSteps(driver, Axis::Tilt), r);

    auto commands = probeCommands(driver);
    for (const auto &c : commands) {
        nlohmann::json j = behaviourJson(c.behaviour);
        j["event"] = "command";
        j["command"] = c.command;
        r.jsonOnly(j);
    }
    // The text form: runs of neighbouring commands that behave alike, on
    // one line each.
    std::string text =
        "commands (value 1 unless told; probed -2147483648, -1, 0 to 300, 2147483647):\n";
    for (std::size_t i = 0; i < commands.size();) {
        std::size_t j = i;
        while (j + 1 < commands.size() && commands[j + 1].command == commands[j].command + 1 &&
               commands[j + 1].behaviour == commands[i].behaviour)
            ++j;
        text += "  " + commandRange(commands[i].command, commands[j].command) + ": " +
                behaviourText(commands[i].behaviour) + "\n";
        i = j + 1;
    }
    r.textOnly(text);

    reportPresetCheck(caps, commands, r);

    r.textOnly("events that send a telegram (of the usual button names; press twice, then "
               "release):\n");
    for (const auto &e : probeEvents(driver, extraEvents)) {
        std::string line = "  " + e.name + ": " + joined(e.press, ", then ");
        if (!e.release.empty())
            line += "; release sends " + joined(e.release);
        r.item({{"event", "button"},
                {"name", e.name},
                {"press_twice", e.press},
                {"release", e.release}},
               line + "\n");
    }
}

} // namespace ptztools
