// ptzonvif's TOML configuration file read into the command line's options,
// and the nearest name a mistyped key or option is told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "config_file.h"
#include "nearest_name.h"

namespace {

namespace fs = std::filesystem;

// The kinds of options ptzonvif has: a positional, text, a list of numbers,
// a number with a range, a flag.
struct GatewayLike {
    // The options write into the members below through references, so an instance has to stay
    // where it was built for as long as it parses.
    CLI::App app{"gateway"};
    std::string library, port, listen = "127.0.0.1:8080";
    std::vector<int> cameras;
    int maxMoveMs = 10000;
    bool discovery = false;

    // Registers one option of each kind. LIBRARY and --port are required, so a parse in which
    // neither the command line nor the file gives them ends in an error; tests about other
    // mistakes therefore pass both as arguments.
    GatewayLike()
    {
        app.add_option("LIBRARY", library)->required();
        app.add_option("--port", port)->required();
        // Each --camera takes a single value. In "--camera 7 other.so" the 7 goes to the list and
        // other.so is left for the positional LIBRARY; with extra arguments allowed, the list
        // would try to take other.so as well.
        app.add_option("--camera", cameras)->check(CLI::Range(1, 999))->allow_extra_args(false);
        app.add_option("--listen", listen);
        app.add_option("--max-move-ms", maxMoveMs)->check(CLI::Range(1, 600000));
        app.add_flag("--discovery", discovery);
        ptzonvif::addConfigFile(app, "read the options from this TOML file");
    }

    // Parses `arguments` after --config with a file holding `toml`; the
    // error's message, or "" when it parsed.
    std::string parse(const std::string &toml, std::vector<std::string> arguments = {})
    {
        // A file of this test's own: CTest runs the tests side by side.
        const fs::path path =
            fs::path(testing::TempDir()) /
            ("gateway_" +
             std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(::getpid()) + ".toml");
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the parser opens the file.
        std::ofstream(path) << toml;
        // Deletes the file on both ways out, the normal return and the one inside the catch.
        struct Removed {
            fs::path path;
            ~Removed() { fs::remove(path); }
        } removed{path};
        // CLI11 skips the first argument as the program's name, so one has to stand in front of
        // --config.
        arguments.insert(arguments.begin(), {"gateway", "--config", path.string()});
        // Holds pointers into the strings of `arguments`, which must not change from here until
        // the parse is over.
        std::vector<const char *> argv;
        for (const auto &argument : arguments)
            argv.push_back(argument.c_str());
        try {
            app.parse(static_cast<int>(argv.size()), argv.data());
        } catch (const CLI::ParseError &e) {
            // The path differs from run to run because it holds the process id, so it is replaced
            // by FILE. An error starting "/tmp/gateway_T_42.toml:2: " comes back as "FILE:2: ",
            // which a fixed string can match.
            const std::string message = e.what();
            const auto at = message.find(path.string());
            return at == std::string::npos
                       ? message
                       : message.substr(0, at) + "FILE" + message.substr(at + path.string().size());
        }
        return "";
    }
};

TEST(OnvifConfigFile, EveryKindOfOptionIsTakenFromItsKey)
{
    GatewayLike gateway;
    ASSERT_EQ(gateway.parse("library = \"/usr/lib/driver.so\"\n"
                            "port = \"tcp:127.0.0.1:4001\"\n"
                            "camera = [1, 2]\n"
                            "max-move-ms = 2500\n"
                            "discovery = true\n"),
              "");
    EXPECT_EQ(gateway.library, "/usr/lib/driver.so");
    EXPECT_EQ(gateway.port, "tcp:127.0.0.1:4001");
    EXPECT_EQ(gateway.cameras, (std::vector<int>{1, 2}));
    EXPECT_EQ(gateway.maxMoveMs, 2500);
    EXPECT_TRUE(gateway.discovery);
    EXPECT_EQ(gateway.listen, "127.0.0.1:8080"); // no key: the default stays
}

TEST(OnvifConfigFile, TheCommandLineWinsOverTheFile)
{
    GatewayLike gateway;
    ASSERT_EQ(gateway.parse("library = \"/usr/lib/driver.so\"\n"
                            "port = \"/dev/ttyUSB0\"\n"
                            "camera = [1, 2]\n",
                            {"--port", "/dev/ttyUSB1", "--camera", "7", "other.so"}),
              "");
    EXPECT_EQ(gateway.port, "/dev/ttyUSB1");
    // The file's list is replaced, not extended: the result is 7 alone, not 1, 2 and 7.
    EXPECT_EQ(gateway.cameras, (std::vector<int>{7}));
    EXPECT_EQ(gateway.library, "other.so");
}

TEST(OnvifConfigFile, MistakesNameTheFileAndTheLine)
{
    const struct {
        const char *toml;
        const char *error;
    } cases[] = {
        {"port = \"/dev/ttyUSB0\"\nprot = \"x\"\n",
         "FILE:2: unknown key 'prot' (did you mean 'port'?)"},
        {"\n\nvolume = 3\n", "FILE:3: unknown key 'volume'"},
        {"config = \"other.toml\"\n", "FILE:1: unknown key 'config'"},
        {"port = [\"a\", \"b\"]\n", "FILE:1: 'port' takes one value, not a list"},
        {"discovery = \"yes\"\n", "FILE:1: 'discovery' is true or false"},
        {"camera = [1, [2]]\n", "FILE:1: 'camera' takes a list of plain values"},
        {"[port]\nname = 1\n", "FILE:1: 'port' is an option, not a table"},
        {"port = \"a\"\nport = \"b\"\n", "FILE:2: "},
        {"port = \n", "FILE:1: "},
    };
    for (const auto &c : cases) {
        // A new application for each row, so that no value or error of one file carries over to
        // the next.
        GatewayLike gateway;
        const std::string error = gateway.parse(c.toml, {"lib.so", "--port", "p"});
        // Compares only the beginning, because the last two rows expect just the file and line in
        // front of the TOML parser's own wording.
        EXPECT_TRUE(error.starts_with(c.error)) << c.toml << "gave: " << error;
    }
}

TEST(OnvifConfigFile, AValueOutOfRangeIsRefusedAsOnTheCommandLine)
{
    GatewayLike gateway;
    const std::string error = gateway.parse("camera = [1000]\n", {"lib.so", "--port", "p"});
    // 1000 is one past the range's end of 999. Only the option's name is looked for, since the
    // rest of the message is CLI11's.
    EXPECT_NE(error.find("--camera"), std::string::npos) << error;
}

TEST(NearestName, OnlyANearAndUnambiguousNameIsSuggested)
{
    // port and ports differ by one letter, which makes the tie for portz: one replaced letter
    // gives ports, one dropped letter gives port. A name already in the list, such as port, gets
    // no suggestion either.
    const std::vector<std::string> known{"port", "ports", "listen", "camera", "describe"};
    const struct {
        const char *typed;
        std::optional<std::string> nearest;
    } cases[] = {
        {"prot", "port"},         {"lisen", "listen"},      {"camrea", "camera"},
        {"descirbe", "describe"}, {"volume", std::nullopt}, {"port", std::nullopt},
        {"portz", std::nullopt}, // as near to port as to ports
    };
    for (const auto &c : cases)
        EXPECT_EQ(ptztools::nearestName(c.typed, known), c.nearest) << c.typed;
}

} // namespace
