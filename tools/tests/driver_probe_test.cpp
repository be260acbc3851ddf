// What `ptzhost describe` finds by probing, checked against the camera's
// known speed steps, command table and menu keys.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "capabilities.h"
#include "driver_probe.h"
#include "linked_driver.h"

namespace ptztools {
namespace {

TEST(DriverProbe, FindsTheHostSpeedsOfEveryStepOnBothAxes)
{
    // The lowest host speed of each step 1 to 15.
    const std::vector<int32_t> boundaries{16,   34,   74,   210,  513,  954,  1514, 2241,
                                          3105, 4026, 5125, 6458, 7883, 9456, 11167};
    for (Axis axis : {Axis::Pan, Axis::Tilt}) {
        AxisSteps found = probeSpeedSteps(linkedDriver(), axis);
        ASSERT_EQ(found.steps.size(), 16u);
        EXPECT_TRUE(found.negativeMirrors);
        for (int step = 0; step < 16; ++step) {
            const StepRange &r = found.steps[static_cast<std::size_t>(step)];
            EXPECT_EQ(r.step, step);
            EXPECT_EQ(r.first, step == 0 ? 1 : boundaries[static_cast<std::size_t>(step - 1)])
                << "step " << step;
            EXPECT_EQ(r.last, step == 15 ? kHighestProbedSpeed
                                         : boundaries[static_cast<std::size_t>(step)] - 1)
                << "step " << step;
        }
    }
}

TEST(DriverProbe, FindsWhatEachCommandAcceptsAndSends)
{
    std::map<int32_t, CommandBehaviour> found;
    for (const auto &c : probeCommands(linkedDriver()))
        found[c.command] = c.behaviour;
    ASSERT_EQ(found.size(), 304u); // 0 to 300 and three more

    const std::map<int32_t, int32_t> accepted{{19, 0},  {20, 0},  {32, 0}, {33, 0},
                                              {102, 0}, {103, 0}, {104, 0}};
    for (const auto &[command, b] : found) {
        SCOPED_TRACE(command);
        auto a = accepted.find(command);
        EXPECT_EQ(b.result, a == accepted.end() ? -1 : 0);
        if (command == 102 || command == 103) {
            EXPECT_EQ(b.valueFirst, 1);
            EXPECT_EQ(b.valueLast, 64);
            EXPECT_EQ(b.otherResult, -2);
        } else {
            EXPECT_FALSE(b.otherResult.has_value());
        }
        if (command == 19) {
            EXPECT_EQ(b.sendsByValue,
                      (std::vector<std::string>{"value -1: focus near", "value 0: zoom/focus stop",
                                                "value 1: focus far"}));
        } else if (command == 256) {
            EXPECT_TRUE(b.sendsIdle.empty());
            EXPECT_EQ(b.sendsMoving, (std::vector<std::string>{"pan right step 6, tilt stop"}));
        } else {
            EXPECT_TRUE(b.sendsIdle.empty());
            EXPECT_TRUE(b.sendsMoving.empty());
        }
    }
}

TEST(DriverProbe, FindsTheMenuKeysAmongTheUsualButtonNames)
{
    std::vector<std::string> names;
    for (const auto &e : probeEvents(linkedDriver(), {"EAST", "Ok", "CUSTOM"})) {
        names.push_back(e.name);
        EXPECT_TRUE(e.release.empty()) << e.name;
        if (e.name == "OPEN_CLOSE_MENU") {
            EXPECT_EQ(e.press, (std::vector<std::string>{"menu open", "menu close"}));
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"OPEN_CLOSE_MENU", "OPEN_MENU_S", "OK", "NORTH",
                                               "SOUTH", "WEST", "EAST", "EAST"}));
}

TEST(Capabilities, ReadsEveryFieldAndReportsBrokenText)
{
    Capabilities caps = readCapabilities(linkedDriver().getCapabilities(nullptr));
    ASSERT_TRUE(caps.wellFormed()) << caps.problem;
    EXPECT_EQ(caps.presetFirst, 1);
    EXPECT_EQ(caps.presetLast, 64);
    EXPECT_EQ(caps.ptz, "1");
    EXPECT_EQ(caps.focus, "manual");
    ASSERT_EQ(caps.parameters.size(), 1u);
    EXPECT_EQ(caps.parameters[0].name, "address");
    EXPECT_EQ(caps.parameters[0].defaultValue, "1");
    EXPECT_EQ(caps.lineType, "RS422");
    EXPECT_EQ(caps.lineSettings, "9600,8N1");
    EXPECT_EQ(caps.timerIntervalMs, 1500);

    struct Broken {
        const char *text;
        const char *problem;
    };
    for (const Broken &b :
         {Broken{nullptr, "the driver gave no capabilities text"},
          Broken{"", "not well-formed XML: no document element"},
          Broken{"<caps><presetRange>1-64</caps>",
                 "not well-formed XML: invalid closing tag name at offset 29"},
          Broken{"<caps><timerInterval>1500", "not well-formed XML: unexpected end of data"},
          Broken{"<capabilities/>", "no <caps> element"}}) {
        Capabilities c = readCapabilities(b.text);
        EXPECT_FALSE(c.wellFormed());
        EXPECT_EQ(c.problem.rfind(b.problem, 0), 0u) << c.problem;
    }
}

TEST(Capabilities, TranslatesCharacterReferencesButNoDeclaredEntity)
{
    // A driver's text is read as it stands: the predefined and numeric
    // references are text, an entity the document declares (here one that
    // would read a file) is never expanded.
    Capabilities caps = readCapabilities(
        "<?xml version='1.0'?><!DOCTYPE caps [<!ENTITY x SYSTEM 'file:///etc/hostname'>]>"
        "<caps><presetRange>&x;</presetRange><interface><type>RS&#52;22</type>"
        "<settings>9600&#x2C;8N1</settings></interface>"
        "<parameter name='a&amp;b'>&lt;1&gt;</parameter><parameter name='c'/></caps>");
    ASSERT_TRUE(caps.wellFormed()) << caps.problem;
    EXPECT_EQ(caps.presetRange, "&x;");
    EXPECT_FALSE(caps.presetFirst);
    EXPECT_EQ(caps.lineType, "RS422");
    EXPECT_EQ(caps.lineSettings, "9600,8N1");
    ASSERT_EQ(caps.parameters.size(), 2u);
    EXPECT_EQ(caps.parameters[0].name, "a&b");
    EXPECT_EQ(caps.parameters[0].defaultValue, "<1>");
    EXPECT_EQ(caps.parameters[1].name, "c");
    EXPECT_EQ(caps.parameters[1].defaultValue, "");
    EXPECT_FALSE(caps.timerIntervalMs);
}

} // namespace
} // namespace ptztools
