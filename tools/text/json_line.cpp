#include "json_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace ptztools {

namespace {

// Bytes that a JSON string cannot hold as they are.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> e{};
    for (int c = 0; c < 0x20; ++c)
        e[static_cast<std::size_t>(c)] = true;
    for (int c = 0x80; c < 0x100; ++c)
        e[static_cast<std::size_t>(c)] = true;
    e['"'] = e['\\'] = true;
    return e;
}();

void appendEscaped(std::string &out, char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    if (u >= 0x80) {
        // Not UTF-8 that this program writes: replaced, as the JSON
        // renderer replaces it.
        out += "\xEF\xBF\xBD";
        return;
    }
    out += "\\u00";
    out += kHex[u >> 4];
    out += kHex[u & 15];
}

} // namespace

// Whether any of the eight bytes in `w` needs escaping: below 0x20, a
// quote, a backslash, or 0x80 and above (the classic "has a zero byte" test
// on the word and on its XORs with the quote and the backslash).
constexpr bool anyEscaped(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    auto zeroByte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t below = (w - ones * 0x20) & ~w & highs; // a byte < 0x20
    return (below | zeroByte(w ^ (ones * '"')) | zeroByte(w ^ (ones * '\\')) | (w & highs)) != 0;
}

void appendJsonString(std::string &out, std::string_view text)
{
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    std::size_t plain = 0; // the start of the bytes not yet appended
    std::size_t i = 0;
    // Eight bytes at a time past the runs that need no escaping.
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        if (anyEscaped(w))
            break;
    }
    for (; i < text.size(); ++i) {
        if (!kEscaped[static_cast<unsigned char>(text[i])])
            continue;
        out.append(text, plain, i - plain);
        appendEscaped(out, text[i]);
        plain = i + 1;
    }
    out.append(text, plain, text.size() - plain);
    out += '"';
}

JsonLine &JsonLine::add(std::string_view key, std::string_view text)
{
    if (count_ == fields_.size())
        throw std::length_error("JsonLine: too many fields");
    const std::size_t begin = values_.size();
    appendJsonString(values_, text);
    fields_[count_++] = {key, begin, values_.size()};
    return *this;
}

JsonLine &JsonLine::add(std::string_view key, std::int64_t number)
{
    if (count_ == fields_.size())
        throw std::length_error("JsonLine: too many fields");
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const std::size_t begin = values_.size();
    values_.append(digits, end);
    fields_[count_++] = {key, begin, values_.size()};
    return *this;
}

JsonLine &JsonLine::addDecimal(std::string_view key, double number, int decimals)
{
    if (count_ == fields_.size())
        throw std::length_error("JsonLine: too many fields");
    char digits[64];
    auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, decimals);
    if (ec != std::errc() || !std::isfinite(number))
        end = std::copy_n("null", 4, digits);
    const std::size_t begin = values_.size();
    values_.append(digits, end);
    fields_[count_++] = {key, begin, values_.size()};
    return *this;
}

void JsonLine::clear()
{
    count_ = 0;
    values_.clear();
    line_.clear();
}

const std::string &JsonLine::line()
{
    std::sort(fields_.begin(), fields_.begin() + static_cast<std::ptrdiff_t>(count_),
              [](const Field &a, const Field &b) { return a.key < b.key; });
    line_.clear();
    line_ += '{';
    for (std::size_t i = 0; i < count_; ++i) {
        if (i != 0)
            line_ += ',';
        // Keys are plain names of this program's: quoted, not escaped.
        line_ += '"';
        line_ += fields_[i].key;
        line_ += "\":";
        line_.append(values_, fields_[i].begin, fields_[i].end - fields_[i].begin);
    }
    line_ += '}';
    return line_;
}

} // namespace ptztools
