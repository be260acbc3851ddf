#include "hostile_requests.h"

namespace bench {

std::string filled(std::string open, std::string_view repeated, std::string_view close,
                   std::size_t limit)
{
    while (open.size() + repeated.size() + close.size() <= limit)
        open += repeated;
    return open + std::string(close);
}

std::string declarations(int count, std::string_view prefix)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " xmlns:" + std::string(prefix) + std::to_string(i) + "=\"urn:n\"";
    return text;
}

std::string namespaceFlood(std::size_t limit)
{
    return filled(std::string(kEnvelopeOpen) + declarations(2500, "n") + "><s:Body><a>", "<b/>",
                  "</a></s:Body></s:Envelope>", limit);
}

} // namespace bench
