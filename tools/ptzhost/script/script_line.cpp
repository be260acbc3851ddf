#include "script_line.h"

#include <array>
#include <charconv>

namespace ptztools {
namespace {

struct VerbShape {
    std::string_view word;
    ScriptCall::Verb verb;
    std::string_view usage;
    std::size_t numbers; // how many integer arguments
};
constexpr std::array<VerbShape, 7> kVerbs{{
    {"camera", ScriptCall::Verb::Camera, "camera N", 1},
    {"params", ScriptCall::Verb::Params, "params TEXT", 0},
    {"move", ScriptCall::Verb::Move, "move PAN TILT ZOOM", 3},
    {"exec", ScriptCall::Verb::Exec, "exec COMMAND VALUE", 2},
    {"event", ScriptCall::Verb::Event, "event NAME [ACTION]", 0},
    {"wait", ScriptCall::Verb::Wait, "wait MS", 1},
    {"release", ScriptCall::Verb::Release, "release", 0},
}};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> words(std::string_view s)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i]))
            ++i;
        std::size_t start = i;
        while (i < s.size() && !isSpace(s[i]))
            ++i;
        if (i > start)
            out.push_back(s.substr(start, i - start));
    }
    return out;
}

ScriptLineError usageError(const VerbShape &shape, std::string_view why)
{
    return {std::string(why) + " (usage: " + std::string(shape.usage) + ")"};
}

} // namespace

ScriptLine readScriptLine(std::string_view line)
{
    // The driver would see only the text before a NUL.
    if (line.find('\0') != std::string_view::npos)
        return ScriptLineError{"the line holds a NUL byte"};
    line = trim(line);
    if (line.empty() || line.front() == '#')
        return NoCall{};
    auto all = words(line);
    const VerbShape *shape = nullptr;
    for (const auto &v : kVerbs)
        if (v.word == all.front())
            shape = &v;
    if (shape == nullptr)
        return ScriptLineError{"unknown call \"" + std::string(all.front()) +
                               "\" (calls: camera, params, move, exec, event, wait, release)"};

    ScriptCall call;
    call.verb = shape->verb;
    if (call.verb == ScriptCall::Verb::Params) {
        // The rest of the line, exactly as written, is the parameter text.
        std::string_view rest = trim(line.substr(shape->word.size()));
        if (rest.empty())
            return usageError(*shape, "params needs a text");
        call.text = std::string(rest);
        return call;
    }

    // Everything after a word that starts with # is a comment.
    std::vector<std::string_view> args;
    for (std::size_t i = 1; i < all.size() && all[i].front() != '#'; ++i)
        args.push_back(all[i]);

    if (call.verb == ScriptCall::Verb::Event) {
        if (args.empty())
            return usageError(*shape, "event needs a NAME");
        if (args.size() > 2)
            return usageError(*shape, "event takes a NAME and an ACTION, got " +
                                          std::to_string(args.size()) + " words");
        call.text = std::string(args[0]);
        call.action = args.size() == 2 ? std::string(args[1]) : "press";
        return call;
    }
    if (args.size() != shape->numbers)
        return usageError(*shape, std::string(shape->word) + " takes " +
                                      std::to_string(shape->numbers) + " argument" +
                                      (shape->numbers == 1 ? "" : "s") + ", got " +
                                      std::to_string(args.size()));
    for (std::string_view arg : args) {
        int32_t value = 0;
        auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), value);
        if (ec == std::errc::result_out_of_range)
            return usageError(*shape, "\"" + std::string(arg) + "\" is out of the 32-bit range");
        if (ec != std::errc() || end != arg.data() + arg.size())
            return usageError(*shape, "\"" + std::string(arg) + "\" is not an integer");
        call.numbers.push_back(value);
    }
    if (call.verb == ScriptCall::Verb::Wait && call.numbers[0] < 0)
        return usageError(*shape, "wait needs a time of 0 ms or more");
    return call;
}

} // namespace ptztools
