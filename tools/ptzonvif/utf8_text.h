// UTF-8 as the gateway reads and writes it: requests must be text an XML
// document may hold, so that nothing echoed from them into an answer or the
// log is anything but characters; texts cut to a length are cut between
// characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ptzonvif {

// One character of UTF-8 text: its code point and its length in bytes.
// The length is 0 where the bytes are no valid sequence (a stray or missing
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
};
Utf8Char decodeUtf8(std::string_view text, std::size_t at);

// A character XML 1.0 allows in a document: tab, line feed, carriage
// return, and U+0020 up, without U+FFFE and U+FFFF.
bool isXmlChar(char32_t code);

// Where `text` first holds a byte that does not start a valid UTF-8
// sequence of an XML character; nullopt when it holds none.
std::optional<std::size_t> firstNonXmlByte(std::string_view text);

// The longest start of valid UTF-8 `text` of at most `maxBytes` bytes that
// ends between two characters.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

} // namespace ptzonvif
