#include "telegram_output.h"

#include "byte_text.h"

namespace ptztools {

nlohmann::json telegramFields(const DecodedItem &item)
{
    nlohmann::json j;
    const std::string &bytes =
        std::visit([](const auto &i) -> const std::string & { return i.bytes; }, item);
    j["length"] = bytes.size();
    j["hex"] = hexText(bytes);
    j["text"] = printableText(bytes);
    if (const auto *t = std::get_if<Telegram>(&item)) {
        j["address"] = t->address;
        j["kind"] = std::string(kindName(t->kind));
        j["meaning"] = t->meaning;
    } else {
        j["malformed"] = std::get<Malformed>(item).reason;
    }
    return j;
}

} // namespace ptztools
