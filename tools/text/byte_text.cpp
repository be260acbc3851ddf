#include "byte_text.h"

#include <cstdio>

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
    char escaped[8];
    for (char c : bytes) {
        auto u = static_cast<unsigned char>(c);
        if (c == kStx) {
            out += "<STX>";
        } else if (c == kEtx) {
            out += "<ETX>";
        } else if (u >= 0x20 && u < 0x7f) {
            out += c;
        } else {
            std::snprintf(escaped, sizeof escaped, "<%02X>", u);
            out += escaped;
        }
    }
    return out;
}

} // namespace ptztools
