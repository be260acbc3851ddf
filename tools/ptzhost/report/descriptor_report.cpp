#include <nlohmann/json.hpp>

#include "descriptor_report.h"

#include "renderer.h"
#include "report_text.h"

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

    Renderer &r = report.renderer();
    r.item({{"event", "models"}, {"models", models}},
           "models: " + (models.empty() ? std::string("(none)") : joined(models)) + "\n");
    nlohmann::json j{{"event", "capabilities"}, {"text", caps.text}};
    if (!caps.wellFormed()) {
        j["problem"] = caps.problem;
        r.item(j, "capabilities: " + caps.problem + "\n  text: " + caps.text + "\n");
        return caps;
    }
    j["preset_range"] = caps.presetRange;
    j["ptz"] = caps.ptz;
    j["focus"] = caps.focus;
    std::string parameters;
    for (const auto &p : caps.parameters) {
        j["parameters"].push_back({{"name", p.name}, {"default", p.defaultValue}});
        parameters += "  parameter:      " + p.name + " (default " + p.defaultValue + ")\n";
    }
    j["line_type"] = caps.lineType;
    j["line_settings"] = caps.lineSettings;
    if (caps.timerIntervalMs)
        j["timer_interval"] = *caps.timerIntervalMs;
    r.item(j, "capabilities:\n"
              "  presets:        " +
                  orUnknown(caps.presetRange) +
                  "\n"
                  "  pan-tilt-zoom:  " +
                  (caps.ptz == "1" ? std::string("yes") : orUnknown(caps.ptz)) +
                  "\n"
                  "  focus:          " +
                  orUnknown(caps.focus) + "\n" + parameters + "  line:           " +
                  orUnknown(caps.lineType) + ", " + orUnknown(caps.lineSettings) +
                  "\n"
                  "  timer interval: " +
                  (caps.timerIntervalMs ? std::to_string(*caps.timerIntervalMs)
                                        : std::string("(not given)")) +
                  "\n");
    return caps;
}

} // namespace ptztools
