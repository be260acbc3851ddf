// An XML element with its namespace resolved: what the request parser hands
// to the operations, independent of the parser's buffer and of the prefixes
// a client happened to choose.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ptzonvif {

struct XmlElement {
    std::string ns;   // namespace URI, empty for none
    std::string name; // local name
    std::string text; // character data directly inside, entities translated
    std::vector<std::pair<std::string, std::string>> attributes; // local name, value
    std::vector<XmlElement> children;

    const XmlElement *child(std::string_view childNs, std::string_view childName) const;
    // The value of the attribute with this local name (namespace ignored),
    // nullptr when absent.
    const std::string *attribute(std::string_view attributeName) const;
};

// Text with the whitespace around it removed, as XML Schema reads tokens,
// numbers and booleans.
std::string_view trimmed(std::string_view text);

} // namespace ptzonvif
