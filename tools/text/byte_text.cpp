#include "byte_text.h"

#include "telegram.h"

namespace ptztools {

std::string hexText(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (bytes.empty())
        return {};
    std::string out(bytes.size() * 3 - 1, ' ');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto u = static_cast<unsigned char>(bytes[i]);
        out[i * 3] = kDigits[u >> 4];
        out[i * 3 + 1] = kDigits[u & 15];
    }
    return out;
}

std::string printableText(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + 10);
    appendPrintableText(out, bytes);
    return out;
}

void appendPrintableText(std::string &out, std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::size_t plain = 0; // the start of printable bytes not yet appended
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f)
            continue;
        out.append(bytes, plain, i - plain);
        plain = i + 1;
        if (c == kStx) {
            out += "<STX>";
        } else if (c == kEtx) {
            out += "<ETX>";
        } else {
            const char escaped[4] = {'<', kDigits[u >> 4], kDigits[u & 15], '>'};
            out.append(escaped, 4);
        }
    }
    out.append(bytes, plain, bytes.size() - plain);
}

std::string escapedText(std::string_view text)
{
    std::string out;
    char escaped[8];
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (u < 0x20 || u == 0x7f) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace ptztools
