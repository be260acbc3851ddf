#include "descriptor_report.h"

#include "report_text.h"
#include "telegram_output.h"

namespace ptztools {
namespace {

std::string orUnknown(const std::string &s) { return s.empty() ? "(not given)" : s; }

} // namespace

Capabilities reportDescriptors(const DriverApi &driver, HostReport &report)
{
    std::vector<std::string> models;
    if (const char *const *list = driver.getModelList(nullptr); list != nullptr)
        for (; *list != nullptr; ++list)
            models.emplace_back(*list);
    Capabilities caps = readCapabilities(driver.getCapabilities(nullptr));

    if (report.json()) {
        writeJsonLine(report.stream(), {{"event", "models"}, {"models", models}});
        nlohmann::json j{{"event", "capabilities"}, {"text", caps.text}};
        if (!caps.wellFormed()) {
            j["problem"] = caps.problem;
        } else {
            j["preset_range"] = caps.presetRange;
            j["ptz"] = caps.ptz;
            j["focus"] = caps.focus;
            for (const auto &p : caps.parameters)
                j["parameters"].push_back({{"name", p.name}, {"default", p.defaultValue}});
            j["line_type"] = caps.lineType;
            j["line_settings"] = caps.lineSettings;
            if (caps.timerIntervalMs)
                j["timer_interval"] = *caps.timerIntervalMs;
        }
        writeJsonLine(report.stream(), j);
        return caps;
    }
    auto &out = report.stream();
    out << "models: " << (models.empty() ? "(none)" : joined(models)) << '\n';
    if (!caps.wellFormed()) {
        out << "capabilities: " << caps.problem << "\n  text: " << caps.text << '\n';
        return caps;
    }
    out << "capabilities:\n"
        << "  presets:        " << orUnknown(caps.presetRange) << '\n'
        << "  pan-tilt-zoom:  " << (caps.ptz == "1" ? "yes" : orUnknown(caps.ptz)) << '\n'
        << "  focus:          " << orUnknown(caps.focus) << '\n';
    for (const auto &p : caps.parameters)
        out << "  parameter:      " << p.name << " (default " << p.defaultValue << ")\n";
    out << "  line:           " << orUnknown(caps.lineType) << ", " << orUnknown(caps.lineSettings)
        << '\n'
        << "  timer interval: "
        << (caps.timerIntervalMs ? std::to_string(*caps.timerIntervalMs)
                                 : std::string("(not given)"))
        << '\n';
    return caps;
}

} // namespace ptztools
