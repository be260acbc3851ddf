#include <nlohmann/json.hpp>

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

void addTelegramFields(JsonLine &line, const DecodedItem &item)
{
    const std::string &bytes =
        std::visit([](const auto &i) -> const std::string & { return i.bytes; }, item);
    line.add("length", static_cast<std::int64_t>(bytes.size()))
        .add("hex", hexText(bytes))
        .add("text", printableText(bytes));
    if (const auto *t = std::get_if<Telegram>(&item))
        line.add("address", t->address).add("kind", kindName(t->kind)).add("meaning", t->meaning);
    else
        line.add("malformed", std::get<Malformed>(item).reason);
}

} // namespace ptztools
