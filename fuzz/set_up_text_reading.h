// The camera's bus address as a set-up text gives it, read a second way for
// the fuzz target to compare with the driver: straight from the element
// grammar, on a string_view, with no buffers of its own.
//
// An element is "<parameter", white space, "name", white space, "=", white
// space, any one character, a name of 1 to 64 characters ending at the
// first quotation mark (or after 64), any one character, white space, ">",
// a value of 1 to 64 characters up to the next '<', and "</parameter>". The
// scan tries every '<' in turn and goes on after an element that matched.
// The last element named exactly "address" gives the address, its value
// read as strtol reads it and clamped to 32 bits; without one it is 1.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace pwc::fuzz {

struct Element {
    std::string_view name;
    std::string_view value;
    std::size_t end; // just past the closing tag
};

inline bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline std::optional<Element> elementAt(std::string_view text, std::size_t at)
{
    const auto literal = [&](std::string_view l) {
        if (text.substr(at, l.size()) != l) {
            return false;
        }
        at += l.size();
        return true;
    };
    const auto space = [&] {
        while (at < text.size() && isWhiteSpace(text[at])) {
            ++at;
        }
    };
    const auto anyCharacter = [&] {
        if (at == text.size()) {
            return false;
        }
        ++at;
        return true;
    };
    if (!literal("<parameter")) {
        return std::nullopt;
    }
    space();
    if (!literal("name")) {
        return std::nullopt;
    }
    space();
    if (!literal("=")) {
        return std::nullopt;
    }
    space();
    if (!anyCharacter()) {
        return std::nullopt;
    }
    const std::size_t nameStart = at;
    const std::size_t nameEnd =
        std::min({text.find_first_of("'\"", at), nameStart + 64, text.size()});
    if (nameEnd == nameStart) {
        return std::nullopt;
    }
    at = nameEnd;
    if (!anyCharacter()) {
        return std::nullopt;
    }
    space();
    if (!literal(">")) {
        return std::nullopt;
    }
    const std::size_t valueStart = at;
    const std::size_t valueEnd = std::min(text.find('<', at), text.size());
    if (valueEnd == valueStart || valueEnd - valueStart > 64) {
        return std::nullopt;
    }
    at = valueEnd;
    if (!literal("</parameter>")) {
        return std::nullopt;
    }
    return Element{text.substr(nameStart, nameEnd - nameStart),
                   text.substr(valueStart, valueEnd - valueStart), at};
}

inline int32_t addressOf(std::string_view text)
{
    int32_t address = 1;
    std::size_t from = 0;
    for (std::size_t lt = text.find('<'); lt != std::string_view::npos; lt = text.find('<', from)) {
        const std::optional<Element> element = elementAt(text, lt);
        if (!element) {
            from = lt + 1;
            continue;
        }
        if (element->name == "address") {
            const std::string value(element->value);
            const long long read = std::strtoll(value.c_str(), nullptr, 10);
            address = static_cast<int32_t>(std::clamp<long long>(read, INT32_MIN, INT32_MAX));
        }
        from = element->end;
    }
    return address;
}

} // namespace pwc::fuzz
