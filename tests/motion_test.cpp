// Pan/tilt and zoom motion, the motion kept for the refresh, and the refresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace pwc::test {
namespace {

using Telegrams = std::vector<std::string>;

std::string panTilt(char direction, char panDigit, char tiltDigit, const char *address = "01")
{
    return telegram(std::string("<STX>AD") + address + ";GCF:202136" + direction + ":2022" +
                    panDigit + tiltDigit + "0<ETX>");
}

std::string zoom(char code, const char *address = "01")
{
    return telegram(std::string("<STX>AD") + address + ";GC7:202122" + code + "<ETX>");
}

int32_t refresh(DriverInstance *instance) { return kivdll_execute(instance, 256, 0); }

class Motion : public DriverTest {};

TEST_F(Motion, TheRoadOfOneMotion)
{
    DriverInstance *camera = create();
    EXPECT_EQ(kivdll_movePtz(camera, 1201, 0, 0), 0);
    const Telegrams moving = {telegram("<STX>AD01;GCF:202136C:2022600<ETX>")};
    EXPECT_EQ(line.take(), moving);

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(refresh(camera), -1);
        EXPECT_EQ(line.take(), moving);
    }

    EXPECT_EQ(kivdll_movePtz(camera, 0, 0, 0), 0);
    EXPECT_EQ(line.take(), Telegrams{panTilt('4', '0', '0')});

    EXPECT_EQ(refresh(camera), -1);
    EXPECT_EQ(kivdll_movePtz(camera, 0, 0, 0), 0);
    EXPECT_TRUE(line.sent.empty());
}

TEST_F(Motion, DirectionCodesAndSpeedDigits)
{
    struct Case {
        int32_t pan, tilt;
        char direction, panDigit, tiltDigit;
    };
    const Case cases[] = {
        {-1201, 47, '9', '6', '2'},  {-1, -1, 'F', '0', '0'},     {100, 100, 'B', '3', '3'},
        {1201, -47, 'D', '6', '2'},  {-1827, 0, '8', '7', '0'},   {2654, 0, 'C', '8', '0'},
        {0, -12024, 'E', '0', 'F'},  {0, 3555, 'A', '0', '9'},    {-20000, 700, '9', 'F', '5'},
        {5, 0, 'C', '0', '0'},       {4497, 5752, 'B', 'A', 'B'}, {-7163, -8602, 'F', 'C', 'D'},
        {10310, 319, 'B', 'E', '4'},
    };
    for (const Case &c : cases) {
        DriverInstance *camera = create();
        kivdll_movePtz(camera, c.pan, c.tilt, 0);
        EXPECT_EQ(line.take(), Telegrams{panTilt(c.direction, c.panDigit, c.tiltDigit)})
            << c.pan << "," << c.tilt;
    }
}

TEST_F(Motion, ZoomSendsOnlyItsSignAndStopsOnce)
{
    DriverInstance *camera = create();
    kivdll_movePtz(camera, 0, 0, -3);
    EXPECT_EQ(line.take(), Telegrams{zoom('C')});
    EXPECT_EQ(refresh(camera), -1);
    EXPECT_EQ(line.take(), Telegrams{zoom('C')});

    kivdll_movePtz(camera, 0, 0, 123456);
    EXPECT_EQ(line.take(), Telegrams{zoom('8')});
    EXPECT_EQ(refresh(camera), -1);
    EXPECT_EQ(line.take(), Telegrams{zoom('8')});

    kivdll_movePtz(camera, 0, 0, INT32_MIN);
    EXPECT_EQ(line.take(), Telegrams{zoom('C')});

    kivdll_movePtz(camera, 0, 0, 0);
    EXPECT_EQ(line.take(), Telegrams{zoom('4')});
    kivdll_movePtz(camera, 0, 0, 0);
    refresh(camera);
    EXPECT_TRUE(line.sent.empty());
}

TEST_F(Motion, PanTiltGoesBeforeZoomAndRefreshRepeatsBoth)
{
    DriverInstance *camera = create();
    kivdll_movePtz(camera, 1201, -47, 9);
    const Telegrams both = {panTilt('D', '6', '2'), zoom('8')};
    EXPECT_EQ(line.take(), both);
    for (int i = 0; i < 3; ++i) {
        refresh(camera);
        EXPECT_EQ(line.take(), both);
    }
}

TEST_F(Motion, EachAxisStopsOnItsOwn)
{
    DriverInstance *camera = create();
    kivdll_movePtz(camera, 1201, 0, 5);
    line.take();

    // Pan/tilt stops while the zoom goes on: one stop, then zoom alone.
    kivdll_movePtz(camera, 0, 0, 5);
    EXPECT_EQ(line.take(), (Telegrams{panTilt('4', '0', '0'), zoom('8')}));
    kivdll_movePtz(camera, 0, 0, 5);
    EXPECT_EQ(line.take(), Telegrams{zoom('8')});

    // Zoom stops while the pan goes on.
    kivdll_movePtz(camera, -1201, 0, 5);
    line.take();
    kivdll_movePtz(camera, -1201, 0, 0);
    EXPECT_EQ(line.take(), (Telegrams{panTilt('8', '6', '0'), zoom('4')}));
    kivdll_movePtz(camera, -1201, 0, 0);
    EXPECT_EQ(line.take(), Telegrams{panTilt('8', '6', '0')});

    // Pan hands over to tilt without a stop in between.
    kivdll_movePtz(camera, 0, 100, 0);
    EXPECT_EQ(line.take(), Telegrams{panTilt('A', '0', '3')});
    refresh(camera);
    EXPECT_EQ(line.take(), Telegrams{panTilt('A', '0', '3')});
}

TEST_F(Motion, HostSpeedsAreScaledAgainAfterARefresh)
{
    // A refresh passes stored hundredfold values; the next host call must
    // be scaled again, or 1201 would step as 12.
    DriverInstance *camera = create();
    kivdll_movePtz(camera, 5, 0, 0);
    refresh(camera);
    line.take();
    kivdll_movePtz(camera, 1201, 0, 0);
    EXPECT_EQ(line.take(), Telegrams{panTilt('C', '6', '0')});
}

TEST_F(Motion, SpeedsBeyondTheHundredfoldRangeMoveAtTheTopStep)
{
    struct Case {
        int32_t pan, tilt;
        std::string expected;
    };
    const Case cases[] = {
        {21474836, 0, panTilt('C', 'F', '0')},
        {21474837, 0, panTilt('C', 'F', '0')},
        {INT32_MAX, INT32_MIN, panTilt('D', 'F', 'F')},
        {-21474837, INT32_MAX, panTilt('9', 'F', 'F')},
    };
    for (const Case &c : cases) {
        DriverInstance *camera = create();
        kivdll_movePtz(camera, c.pan, c.tilt, 0);
        EXPECT_EQ(line.take(), Telegrams{c.expected}) << c.pan << "," << c.tilt;
        refresh(camera);
        EXPECT_EQ(line.take(), Telegrams{c.expected});
    }
}

TEST_F(Motion, EveryExtremeCombinationGivesWellFormedTelegramsAndExactRefreshes)
{
    // One instance walks through every combination; after each move its
    // refresh must send what a new instance sends for that move alone.
    const int32_t speeds[] = {0,        1,         -1,        21474836, -21474836,
                              21474837, -21474837, INT32_MAX, INT32_MIN};
    DriverInstance *camera = create();
    for (int32_t pan : speeds) {
        for (int32_t tilt : speeds) {
            for (int32_t z : speeds) {
                EXPECT_EQ(kivdll_movePtz(camera, pan, tilt, z), 0);
                for (const std::string &t : line.take()) {
                    ASSERT_TRUE(t.size() == 18 || t.size() == 26) << t;
                    EXPECT_EQ(t.find('\0'), std::string::npos);
                    EXPECT_EQ(t.front(), '\x02');
                    EXPECT_EQ(t.back(), '\x03');
                }
                EXPECT_EQ(refresh(camera), -1);
                const Telegrams refreshed = line.take();
                DriverInstance *fresh =
                    kivdll_init(&line, 0, nullptr, &RecordingTransmitter::record, 0);
                kivdll_movePtz(fresh, pan, tilt, z);
                kivdll_release(fresh);
                EXPECT_EQ(refreshed, line.take()) << pan << "," << tilt << "," << z;
            }
        }
    }
}

} // namespace
} // namespace pwc::test
