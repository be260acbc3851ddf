#include "byte_text.h"

#include <cstdio>

#include "telegram.h"

namespace ptztools {

std::string hexText(std::string_view bytes)
{
    std::string out;
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(bytes[i]));
        if (i != 0)
            out += ' ';
        out += digits;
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
