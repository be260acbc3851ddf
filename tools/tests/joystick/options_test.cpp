// The joystick's command-line options: what each gives the controller, and
// the messages for values that make no sense.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "joystick_options.h"

namespace ptztools {
namespace {

struct Parsed {
    bool requested = false;
    std::optional<int> index;
    JoystickOptions options;
    std::string library;
    std::string error;
};

Parsed parse(std::vector<std::string> args)
{
    CLI::App app;
    JoystickCommandLine joystick(app);
    Parsed parsed;
    app.add_option("LIBRARY", parsed.library);
    args.insert(args.begin(), "ptzhost");
    try {
        joystick.takeIndex(args);
        std::vector<const char *> argv;
        for (const auto &a : args)
            argv.push_back(a.c_str());
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError &e) {
        parsed.error = e.what();
        return parsed;
    }
    parsed.requested = joystick.requested();
    parsed.index = joystick.index();
    parsed.options = joystick.options();
    return parsed;
}

TEST(JoystickOptions, EachOptionReachesTheController)
{
    Parsed none = parse({"lib.so"});
    EXPECT_FALSE(none.requested);

    // Without INDEX the library that follows stays the library.
    Parsed plain = parse({"--joystick", "lib.so"});
    EXPECT_EQ(plain.error, "");
    EXPECT_TRUE(plain.requested);
    EXPECT_EQ(plain.index, std::nullopt);
    EXPECT_EQ(plain.library, "lib.so");
    EXPECT_EQ(plain.options.shape.deadzone, 0.08);
    EXPECT_EQ(plain.options.shape.curve, StickCurve::Linear);
    EXPECT_FALSE(plain.options.invertPan || plain.options.invertTilt);
    EXPECT_EQ(plain.options.maxStep, std::nullopt);
    EXPECT_EQ(plain.options.interval, std::chrono::milliseconds(100));

    Parsed all = parse({"--joystick", "2", "--joystick-deadzone", "15", "--joystick-curve",
                        "exponential", "--joystick-invert-tilt", "--joystick-max-step", "9",
                        "--joystick-interval-ms", "250", "lib.so"});
    EXPECT_EQ(all.error, "");
    EXPECT_EQ(all.index, 2);
    EXPECT_EQ(all.library, "lib.so");
    EXPECT_DOUBLE_EQ(all.options.shape.deadzone, 0.15);
    EXPECT_EQ(all.options.shape.curve, StickCurve::Exponential);
    EXPECT_FALSE(all.options.invertPan);
    EXPECT_TRUE(all.options.invertTilt);
    EXPECT_EQ(all.options.maxStep, 9);
    EXPECT_EQ(all.options.interval, std::chrono::milliseconds(250));
    EXPECT_TRUE(parse({"--joystick=0", "--joystick-invert-pan", "lib.so"}).options.invertPan);
    EXPECT_EQ(parse({"--joystick", "--joystick-max-step", "3", "lib.so"}).options.maxStep, 3);
    Parsed last = parse({"lib.so", "--joystick"});
    EXPECT_TRUE(last.requested);
    EXPECT_EQ(last.library, "lib.so");
}

TEST(JoystickOptions, ValuesThatMakeNoSenseAreRefusedWithAReason)
{
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[]{
        {{"--joystick-curve", "exponential", "lib.so"}, "--joystick-curve requires --joystick"},
        {{"--joystick", "--joystick-interval-ms", "10", "lib.so"},
         "wants a whole number of milliseconds from 30 to 10000, got \"10\""},
        {{"--joystick", "--joystick-interval-ms", "1e3", "lib.so"}, "got \"1e3\""},
        {{"--joystick", "--joystick-max-step", "16", "lib.so"},
         "wants a speed step from 0 to 15, got \"16\""},
        {{"--joystick", "--joystick-curve", "cubic", "lib.so"}, "cubic"},
        {{"--joystick", "--joystick-deadzone", "60", "lib.so"}, "60"},
        {{"--joystick=-1", "lib.so"}, "wants a controller's number from 0 to 63, got \"-1\""},
        {{"--joystick", "64", "lib.so"}, "wants a controller's number from 0 to 63, got \"64\""},
    };
    for (const auto &c : cases) {
        Parsed parsed = parse(c.args);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos)
            << testing::PrintToString(c.args) << " gave: " << parsed.error;
    }
}

} // namespace
} // namespace ptztools
