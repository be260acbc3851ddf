// Numbered commands: focus, the refresh, presets and the accepted commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace pwc::test {
namespace {

using Telegrams = std::vector<std::string>;

class Commands : public DriverTest {};

TEST_F(Commands, FocusSendsTheSignOfItsValue)
{
    DriverInstance *camera = create();
    const std::pair<int32_t, const char *> cases[] = {
        {5, "<STX>AD01;GC7:202122E<ETX>"},         {1, "<STX>AD01;GC7:202122E<ETX>"},
        {INT32_MAX, "<STX>AD01;GC7:202122E<ETX>"}, {-5, "<STX>AD01;GC7:202122A<ETX>"},
        {INT32_MIN, "<STX>AD01;GC7:202122A<ETX>"}, {0, "<STX>AD01;GC7:2021224<ETX>"},
    };
    for (const auto &[value, expected] : cases) {
        EXPECT_EQ(kivdll_execute(camera, 19, value), 0) << value;
        const auto sent = line.sent;
        EXPECT_EQ(line.take(), Telegrams{telegram(expected)}) << value;
        EXPECT_EQ(sent.at(0).context, &line);
    }
}

TEST_F(Commands, ResultsOfTheCommandTable)
{
    struct Case {
        int32_t command, value, result;
    };
    const Case cases[] = {
        {20, 0, 0},          {20, -9, 0},          {32, 0, 0},           {33, 7, 0},
        {102, 1, 0},         {102, 64, 0},         {103, 1, 0},          {103, 64, 0},
        {102, 0, -2},        {102, 65, -2},        {103, 0, -2},         {103, 65, -2},
        {102, -1, -2},       {103, INT32_MAX, -2}, {102, INT32_MIN, -2}, {104, 999, 0},
        {104, INT32_MIN, 0}, {0, 0, -1},           {18, 0, -1},          {21, 0, -1},
        {31, 0, -1},         {34, 0, -1},          {101, 5, -1},         {105, 5, -1},
        {255, 0, -1},        {257, 0, -1},         {-19, 5, -1},         {INT32_MAX, 0, -1},
        {INT32_MIN, 0, -1},  {256, 0, -1},
    };
    DriverInstance *camera = create();
    for (const Case &c : cases) {
        EXPECT_EQ(kivdll_execute(camera, c.command, c.value), c.result)
            << c.command << " " << c.value;
    }
    // None of them sends anything or changes the instance: it stays idle,
    // its menu closed.
    EXPECT_TRUE(line.sent.empty());
    kivdll_execute(camera, 256, 0);
    EXPECT_TRUE(line.sent.empty());
    kivdll_handleEvent(camera, "OPEN_CLOSE_MENU", "press");
    EXPECT_EQ(line.take(), Telegrams{telegram("<STX>AD01;GC7:0021940<ETX>")});
}

TEST_F(Commands, RefreshIsUnsupportedWhetherOrNotItSends)
{
    DriverInstance *camera = create();
    EXPECT_EQ(kivdll_execute(camera, 256, 0), -1);
    EXPECT_TRUE(line.sent.empty());
    kivdll_movePtz(camera, 0, 3555, -1);
    line.take();
    EXPECT_EQ(kivdll_execute(camera, 256, 12345), -1);
    EXPECT_EQ(line.take(), (Telegrams{telegram("<STX>AD01;GCF:202136A:2022090<ETX>"),
                                      telegram("<STX>AD01;GC7:202122C<ETX>")}));
}

TEST_F(Commands, FocusBetweenRefreshesLeavesTheMotionAlone)
{
    DriverInstance *camera = create();
    kivdll_movePtz(camera, 1201, 0, 0);
    line.take();
    kivdll_execute(camera, 256, 0);
    const Telegrams refreshed = line.take();
    kivdll_execute(camera, 19, 1);
    kivdll_execute(camera, 19, 0);
    line.take();
    kivdll_execute(camera, 256, 0);
    EXPECT_EQ(line.take(), refreshed);
}

TEST_F(Commands, PresetErrorsChangeNothing)
{
    DriverInstance *camera = create();
    kivdll_movePtz(camera, -1201, 47, 3);
    kivdll_handleEvent(camera, "OPEN_CLOSE_MENU", "press");
    line.take();
    EXPECT_EQ(kivdll_execute(camera, 102, 65), -2);
    EXPECT_EQ(kivdll_execute(camera, 999, 1), -1);
    EXPECT_TRUE(line.sent.empty());
    kivdll_execute(camera, 256, 0);
    kivdll_handleEvent(camera, "OPEN_CLOSE_MENU", "press");
    EXPECT_EQ(line.take(), (Telegrams{telegram("<STX>AD01;GCF:2021369:2022620<ETX>"),
                                      telegram("<STX>AD01;GC7:2021228<ETX>"),
                                      telegram("<STX>AD01;GC7:0021941<ETX>")}));
}

} // namespace
} // namespace pwc::test
