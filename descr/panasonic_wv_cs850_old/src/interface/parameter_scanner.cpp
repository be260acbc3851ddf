#include "interface/parameter_scanner.h"

#include <cstring>
#include <string_view>

namespace pwc {
namespace {

constexpr std::string_view openTag = "<parameter";
constexpr std::string_view nameKeyword = "name";
constexpr std::string_view closeTag = "</parameter>";

constexpr bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char *skipSpace(const char *p)
{
    while (isSpace(*p)) {
        ++p;
    }
    return p;
}

// The literal at p, or null. Stops at the text's terminating NUL, which no
// literal contains.
const char *expect(const char *p, std::string_view literal)
{
    for (const char c : literal) {
        if (*p != c) {
            return nullptr;
        }
        ++p;
    }
    return p;
}

} // namespace

ParameterScanner::ParameterScanner(const char *text) : cursor_(text)
{
    if (cursor_ != nullptr) {
        next();
    }
}

void ParameterScanner::next()
{
    if (cursor_ == nullptr) {
        return;
    }
    const char *candidate = std::strchr(cursor_, '<');
    while (candidate != nullptr) {
        if (const char *after = match(candidate)) {
            cursor_ = after;
            return;
        }
        candidate = std::strchr(candidate + 1, '<');
    }
    cursor_ = nullptr;
}

const char *ParameterScanner::match(const char *start)
{
    const char *p = expect(start, openTag);
    if (p == nullptr) {
        return nullptr;
    }
    p = expect(skipSpace(p), nameKeyword);
    if (p == nullptr) {
        return nullptr;
    }
    p = expect(skipSpace(p), "=");
    if (p == nullptr) {
        return nullptr;
    }
    p = skipSpace(p);

    // The opening quote: any character, but the text must not end here.
    if (*p == '\0') {
        return nullptr;
    }
    ++p;

    // The name: up to the first quotation mark, 1 to 64 characters; after 64
    // it ends even without one.
    const char *nameStart = p;
    while (p - nameStart < static_cast<std::ptrdiff_t>(maxLength) && *p != '\0' && *p != '\'' &&
           *p != '"') {
        ++p;
    }
    const auto nameLength = static_cast<std::size_t>(p - nameStart);
    if (nameLength == 0 || *p == '\0') {
        return nullptr;
    }

    // The closing quote: any character.
    ++p;

    p = skipSpace(p);
    if (*p != '>') {
        return nullptr;
    }
    ++p;

    // The value: 1 to 64 characters up to the closing tag's '<'.
    const char *valueStart = p;
    while (p - valueStart <= static_cast<std::ptrdiff_t>(maxLength) && *p != '\0' && *p != '<') {
        ++p;
    }
    const auto valueLength = static_cast<std::size_t>(p - valueStart);
    if (valueLength == 0 || valueLength > maxLength) {
        return nullptr;
    }

    const char *after = expect(p, closeTag);
    if (after == nullptr) {
        return nullptr;
    }
    std::memcpy(name_, nameStart, nameLength);
    name_[nameLength] = '\0';
    std::memcpy(value_, valueStart, valueLength);
    value_[valueLength] = '\0';
    return after;
}

} // namespace pwc
