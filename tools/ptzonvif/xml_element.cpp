#include "xml_element.h"

namespace ptzonvif {

const XmlElement *XmlElement::child(std::string_view childNs, std::string_view childName) const
{
    for (const XmlElement &c : children)
        if (c.ns == childNs && c.name == childName)
            return &c;
    return nullptr;
}

const std::string *XmlElement::attribute(std::string_view attributeName) const
{
    for (const auto &[key, value] : attributes)
        if (key == attributeName)
            return &value;
    return nullptr;
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

} // namespace ptzonvif
