// Fuzz target: arbitrary bytes as the host's set-up text, then one menu-key
// press. The instance must come up and send exactly one well-formed
// menu-key telegram, whose address field is the one the text gives, read a
// second way by set_up_text_reading.h.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "panasonic_wv_cs850_old.h"
#include "set_up_text_reading.h"
#include "telegram_shape.h"

namespace {

struct Line {
    int telegrams = 0;
    std::string last;
};

int32_t record(void *context, const char *bytes, int32_t length)
{
    FUZZ_CHECK(length == 18 || length == 26);
    auto *line = static_cast<Line *>(context);
    ++line->telegrams;
    line->last.assign(bytes, static_cast<std::size_t>(length));
    return length;
}

// Configures an instance from the text, presses OPEN_CLOSE_MENU and returns
// what went on the line.
Line pressMenuKey(const char *text)
{
    Line line;
    DriverInstance *instance = kivdll_init(&line, 0, text, &record, 0);
    FUZZ_CHECK(instance != nullptr);
    kivdll_handleEvent(instance, "OPEN_CLOSE_MENU", "press");
    kivdll_release(instance);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    using namespace pwc::fuzz;

    // The text ends at its first NUL, and so does its allocation: a read
    // past the terminator leaves the buffer and AddressSanitizer reports it.
    const auto *begin = reinterpret_cast<const char *>(data);
    const auto length = static_cast<std::size_t>(std::find(begin, begin + size, '\0') - begin);
    const auto text = std::make_unique<char[]>(length + 1);
    std::memcpy(text.get(), begin, length);
    text[length] = '\0';

    const Line line = pressMenuKey(size == 0 ? nullptr : text.get());
    FUZZ_CHECK(line.telegrams == 1);
    const std::string_view telegram = line.last;
    FUZZ_CHECK(addressFieldIsPossible(telegram[protocol::addressPosition],
                                      telegram[protocol::addressPosition + 1]));
    FUZZ_CHECK(telegram == menuKeyTelegram(telegram.substr(protocol::addressPosition, 2),
                                           protocol::menuOpenCode));

    // The field is the address written as "%.2d" writes it, cut to two.
    char written[16];
    std::snprintf(written, sizeof written, "%.2d", addressOf(std::string_view(text.get(), length)));
    FUZZ_CHECK(telegram.substr(protocol::addressPosition, 2) == std::string_view(written, 2));
    return 0;
}
