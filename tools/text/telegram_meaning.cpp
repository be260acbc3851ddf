#include "telegram_meaning.h"

namespace ptztools {

std::string meaningText(const DecodedItem &item)
{
    if (const auto *t = std::get_if<Telegram>(&item))
        return t->meaning;
    return "malformed: " + std::get<Malformed>(item).reason;
}

} // namespace ptztools
