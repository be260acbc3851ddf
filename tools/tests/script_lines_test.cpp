// A script's lines, however its bytes arrive: every kind of line end, the
// byte order mark, and reads that end in the middle of either.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_lines.h"

namespace ptztools {
namespace {

struct LinesCase {
    std::string name;
    std::vector<std::string> reads; // the script's bytes, read by read
    std::vector<std::string> lines;
};

std::vector<std::string> linesOf(const std::vector<std::string> &reads)
{
    ScriptLines script;
    std::vector<std::string> lines;
    for (const auto &bytes : reads) {
        script.feed(bytes);
        while (auto line = script.next(false))
            lines.push_back(*line);
    }
    while (auto line = script.next(true))
        lines.push_back(*line);
    EXPECT_TRUE(script.empty());
    return lines;
}

TEST(ScriptLines, EveryLineEndAndTheByteOrderMarkHoweverTheReadsFall)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<LinesCase> cases{
        {"LF", {"camera 1\nmove 0 0 0\n"}, {"camera 1", "move 0 0 0"}},
        {"CRLF", {"camera 1\r\nmove 0 0 0\r\n"}, {"camera 1", "move 0 0 0"}},
        {"CR alone", {"camera 1\rmove 0 0 0\r"}, {"camera 1", "move 0 0 0"}},
        {"CRLF cut between CR and LF", {"camera 1\r", "\nmove 0 0 0"}, {"camera 1", "move 0 0 0"}},
        {"empty lines kept", {"a\n\nb\r\rc\r\n\r\nd"}, {"a", "", "b", "", "c", "", "d"}},
        {"byte order mark", {bom + "camera 1\n"}, {"camera 1"}},
        {"byte order mark cut across reads",
         {"\xEF", "\xBB",
          "\xBF"
          "camera 1\n"},
         {"camera 1"}},
        {"a mark inside the script is text", {"a\n" + bom + "b\n"}, {"a", bom + "b"}},
        {"a lone first byte of a mark is text", {"\xEF"}, {"\xEF"}},
        {"nothing at all", {}, {}},
        {"last line without its end", {"camera 1\nwait 10"}, {"camera 1", "wait 10"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.reads), c.lines);
    }
}

TEST(ScriptLines, ALineWaitsForItsEndUntilTheInputEnds)
{
    ScriptLines script;
    script.feed("move 1201 0");
    EXPECT_EQ(script.next(false), std::nullopt) << "the rest of the line may be on its way";
    script.feed(" 0");
    EXPECT_EQ(script.next(true), "move 1201 0 0");
}

} // namespace
} // namespace ptztools
