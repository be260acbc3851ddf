/*
 * Parses a driver's XML text into a Capabilities value. The lookup helpers take a null node and
 * pass the absence on, so a chain of lookups through a missing element ends in an empty string,
 * and a number that does not parse becomes nullopt. Only a missing text, broken XML or a wrong
 * root sets `problem`, and the function then returns before any parsed field is filled.
 */
#include "capabilities.h"

#include <charconv>
#include <rapidxml/rapidxml.hpp>
#include <vector>

namespace ptztools {
namespace {

std::optional<int> readInt(std::string_view text)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "64x" stops early and is rejected, as is a leading space
    // or '+', and a value too large for int sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

using Node = rapidxml::xml_node<char>;

const Node *child(const Node *parent, const char *name)
{
    return parent == nullptr ? nullptr : parent->first_node(name);
}

// The text of an element (its first character data), empty when absent.
std::string elementText(const Node *element)
{
    return element == nullptr ? std::string()
                              : std::string(element->value(), element->value_size());
}

std::string attribute(const Node *element, const char *name)
{
    const auto *a = element == nullptr ? nullptr : element->first_attribute(name);
    return a == nullptr ? std::string() : std::string(a->value(), a->value_size());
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
    // The parser works in place on a terminated copy. Closing tags are
    // checked against their opening tags, which the parser does not do by
    // default.
    std::vector<char> buffer(caps.text.begin(), caps.text.end());
    // The nodes point into this buffer, so it has to stay unchanged in size and alive while they
    // are read; what is kept is copied into strings.
    buffer.push_back('\0');
    rapidxml::xml_document<char> doc;
    try {
        doc.parse<rapidxml::parse_validate_closing_tags>(buffer.data());
    } catch (const rapidxml::parse_error &e) {
        caps.problem = std::string("not well-formed XML: ") + e.what() + " at offset " +
                       std::to_string(e.where<char>() - buffer.data());
        return caps;
    }
    if (doc.first_node() == nullptr) {
        caps.problem = "not well-formed XML: no document element";
        return caps;
    }
    const Node *root = doc.first_node("caps");
    if (root == nullptr) {
        caps.problem = "no <caps> element";
        return caps;
    }
    caps.presetRange = elementText(child(root, "presetRange"));
    // "1-64" splits at the first dash into 1 and 64. Without a dash both ends stay unset, and "1 -
    // 64" gives neither because of the spaces.
    if (auto dash = caps.presetRange.find('-'); dash != std::string::npos) {
        caps.presetFirst = readInt(std::string_view(caps.presetRange).substr(0, dash));
        caps.presetLast = readInt(std::string_view(caps.presetRange).substr(dash + 1));
    }
    const Node *supports = child(root, "supports");
    caps.ptz = attribute(supports, "ptz");
    caps.focus = attribute(supports, "focus");
    // Parameters keep document order, duplicates included; a missing name becomes an empty string.
    for (const Node *p = root->first_node("parameter"); p != nullptr;
         p = p->next_sibling("parameter"))
        caps.parameters.push_back({attribute(p, "name"), elementText(p)});
    const Node *line = child(root, "interface");
    caps.lineType = elementText(child(line, "type"));
    caps.lineSettings = elementText(child(line, "settings"));
    caps.timerIntervalMs = readInt(elementText(child(root, "timerInterval")));
    return caps;
}

} // namespace ptztools
