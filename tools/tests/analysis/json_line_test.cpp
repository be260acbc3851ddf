// The JSON line written straight for every telegram is the line the JSON
// renderer writes from the same fields, byte for byte.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "json_line.h"
#include "line_bytes.h"
#include "telegram_output.h"

namespace ptztools {
namespace {

std::string dumped(const nlohmann::json &j)
{
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonLine, GivesTheRenderersLineForEveryKindOfItem)
{
    using namespace std::string_literals;
    const std::vector<std::string> streams{
        testing::panTilt("05", '9', 'F', '5'),
        testing::lens("-1", 'E'),
        testing::menuKey("99", 'A'),
        "\"quoted\" \\ back\x01\x1f\x7f\xff"s,  // noise with what JSON escapes
        "\002AD0\"" + testing::lens("07", '4'), // a wrong byte that JSON escapes
        "\002AD05;GC7:2021",                    // cut off at the end
    };
    for (const auto &stream : streams) {
        TelegramDecoder decoder;
        auto items = decoder.feed(stream);
        const auto rest = decoder.flush();
        items.insert(items.end(), rest.begin(), rest.end());
        ASSERT_FALSE(items.empty());
        for (const auto &item : items) {
            nlohmann::json j = telegramFields(item);
            j["event"] = "telegram";
            j["time_ms"] = 1234567;
            JsonLine line;
            addTelegramFields(line, item);
            line.add("time_ms", std::int64_t{1234567}).add("event", "telegram");
            EXPECT_EQ(line.line(), dumped(j)) << stream;
        }
    }
}

TEST(JsonLine, EscapesAsJsonDoes)
{
    const std::vector<std::string> texts{"",           "plain",    "\"",      "\\",
                                         "\b\f\n\r\t", "\x01\x1f", "a\"b\\c", std::string(1, '\0')};
    for (const auto &t : texts) {
        std::string out;
        appendJsonString(out, t);
        EXPECT_EQ(out, nlohmann::json(t).dump()) << t;
        EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), t);
    }
}

} // namespace
} // namespace ptztools
