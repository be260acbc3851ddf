#include "capabilities.h"

#include <charconv>
#include <cstring>
#include <pugixml.hpp>

namespace ptztools {
namespace {

std::optional<int> readInt(std::string_view text)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

Capabilities readCapabilities(const char *text)
{
    Capabilities caps;
    if (text == nullptr) {
        caps.problem = "the driver gave no capabilities text";
        return caps;
    }
    caps.text = text;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(caps.text.data(), caps.text.size());
    if (!parsed) {
        caps.problem = std::string("not well-formed XML: ") + parsed.description() + " at offset " +
                       std::to_string(parsed.offset);
        return caps;
    }
    pugi::xml_node root = doc.child("caps");
    if (!root) {
        caps.problem = "no <caps> element";
        return caps;
    }
    caps.presetRange = root.child("presetRange").text().get();
    if (auto dash = caps.presetRange.find('-'); dash != std::string::npos) {
        caps.presetFirst = readInt(std::string_view(caps.presetRange).substr(0, dash));
        caps.presetLast = readInt(std::string_view(caps.presetRange).substr(dash + 1));
    }
    pugi::xml_node supports = root.child("supports");
    caps.ptz = supports.attribute("ptz").value();
    caps.focus = supports.attribute("focus").value();
    for (pugi::xml_node p : root.children("parameter"))
        caps.parameters.push_back({p.attribute("name").value(), p.text().get()});
    pugi::xml_node line = root.child("interface");
    caps.lineType = line.child("type").text().get();
    caps.lineSettings = line.child("settings").text().get();
    caps.timerIntervalMs = readInt(root.child("timerInterval").text().get());
    return caps;
}

} // namespace ptztools
