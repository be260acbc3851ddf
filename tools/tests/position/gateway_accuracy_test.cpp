// The gateway's moves to a position against the modelled dome of ptzmon on
// a pseudo-terminal, with the model exact: where each move leaves the dome,
// and how well GetStatus tells it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "modelled_dome_fixture.h"
#include "motion_model.h"

namespace ptztools::testing {
namespace {

std::string relativeMove(double x, double y, double zoom, bool fieldOfView)
{
    const std::string space =
        fieldOfView ? " space=\"http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationSpaceFov\""
                    : "";
    return "RelativeMove><ProfileToken>profile_1</ProfileToken><Translation><PanTilt x=\"" +
           std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"" + space +
           " xmlns=\"http://www.onvif.org/ver10/schema\"/><Zoom x=\"" + std::to_string(zoom) +
           "\" xmlns=\"http://www.onvif.org/ver10/schema\"/></Translation></RelativeMove>";
}

double fieldOfView(double zoom) { return 48.0 * std::pow(2.4 / 48.0, zoom); }
double verticalFieldOfView(double zoom)
{
    const double pi = 3.14159265358979323846;
    return 2.0 * std::atan(std::tan(fieldOfView(zoom) * pi / 360.0) * 0.75) * 180.0 / pi;
}

void expectAt(const DomeAt &dome, const DomeAt &target, const char *what)
{
    EXPECT_LE(panError(dome.pan, target.pan), 0.5) << what << ": pan " << dome.pan;
    EXPECT_NEAR(dome.tilt, target.tilt, 0.5) << what;
    EXPECT_NEAR(dome.zoom, target.zoom, 0.02) << what;
}

void expectTold(const GatewayStatus &told, const DomeAt &dome, const char *what)
{
    EXPECT_LE(panError(told.at.pan, dome.pan), 0.5) << what << ": GetStatus pan " << told.at.pan;
    EXPECT_NEAR(told.at.tilt, dome.tilt, 0.5) << what;
    EXPECT_NEAR(told.at.zoom, dome.zoom, 0.02) << what;
}

TEST_F(GatewayOnModelledDome, EveryKindOfMoveEndsWithinHalfADegreeOfItsTarget)
{
    start(kFastDome);
    // A long move: the gateway says MOVING from the request on.
    ptz(absoluteMove(0.5, -0.5, 0.5));
    const GatewayStatus underway = status();
    EXPECT_TRUE(underway.panTiltMoving && underway.zoomMoving);
    waitIdle();
    DomeAt dome = truth();
    expectAt(dome, {90.0, -67.5, 0.5}, "AbsoluteMove");
    expectTold(status(), dome, "after AbsoluteMove");

    // The preset keeps this place.
    ptz("SetPreset><ProfileToken>profile_1</ProfileToken><PresetName>Gate</PresetName>"
        "</SetPreset>");
    const DomeAt gate = dome;

    // Each translation from where the previous move left the dome; one in
    // the field of view at the zoom the dome has then.
    struct Case {
        const char *what;
        double x, y, zoom;
        bool fieldOfView;
    };
    const Case cases[] = {
        {"RelativeMove, generic", -0.25, 0.5, 0.25, false},
        {"RelativeMove, generic, past -180", -0.5, 0, 0, false},
        {"RelativeMove, the zoom alone", 0, 0, -0.25, false},
        {"RelativeMove, one field of view right and half of one down", 1.0, -0.5, 0, true},
        {"RelativeMove, a tenth of a field of view left", -0.1, 0, 0, true},
        {"RelativeMove, a small step", 0.005, 0.01, 0.01, false},
    };
    for (const Case &c : cases) {
        ptz(relativeMove(c.x, c.y, c.zoom, c.fieldOfView));
        waitIdle();
        const DomeAt before = dome;
        dome = truth();
        const double panBy = c.fieldOfView ? c.x * fieldOfView(before.zoom) : c.x * 180.0;
        const double tiltBy = c.fieldOfView ? c.y * verticalFieldOfView(before.zoom) : c.y * 45.0;
        const DomeAt target{before.pan + panBy, std::clamp(before.tilt + tiltBy, -90.0, 0.0),
                            std::clamp(before.zoom + c.zoom, 0.0, 1.0)};
        expectAt(dome, target, c.what);
        expectTold(status(), dome, c.what);
    }

    ptz("GotoPreset><ProfileToken>profile_1</ProfileToken><PresetToken>1</PresetToken>"
        "</GotoPreset>");
    waitIdle();
    dome = truth();
    expectAt(dome, gate, "GotoPreset");
    expectTold(status(), dome, "after GotoPreset");
}

TEST_F(GatewayOnModelledDome, FiftyRandomMovesWithoutHomingStayWithinADegree)
{
    start(kFastDome);
    std::mt19937 random(2412);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), zoom(0.0, 1.0);
    double worst = 0.0, worstTold = 0.0;
    for (int i = 0; i < 50; ++i) {
        const double x = unit(random), y = unit(random), z = zoom(random);
        ptz(absoluteMove(x, y, z));
        waitIdle();
        const DomeAt dome = truth();
        const DomeAt target{x * 180.0, -45.0 + y * 45.0, z};
        worst =
            std::max({worst, panError(dome.pan, target.pan), std::abs(dome.tilt - target.tilt)});
        EXPECT_NEAR(dome.zoom, target.zoom, 0.02) << "move " << i;
        const GatewayStatus told = status();
        worstTold = std::max(
            {worstTold, panError(told.at.pan, dome.pan), std::abs(told.at.tilt - dome.tilt)});
        if (std::getenv("PTZ_POSITION_TRACE") != nullptr)
            std::printf("move %2d: pan %8.3f told %8.3f (%+.3f), tilt %7.3f told %7.3f (%+.3f), "
                        "zoom %.4f told %.4f\n",
                        i, dome.pan, told.at.pan, told.at.pan - dome.pan, dome.tilt, told.at.tilt,
                        told.at.tilt - dome.tilt, dome.zoom, told.at.zoom);
    }
    EXPECT_LE(worst, 1.0);
    EXPECT_LE(worstTold, 0.5);
    std::printf("50 moves: worst %.3f° from the target, GetStatus at worst %.3f° off\n", worst,
                worstTold);
}

} // namespace
} // namespace ptztools::testing

namespace ptztools::testing {
namespace {

// A dome 3 % faster than its calibration: each move adds about 3 % of its
// way to the error, and GotoHomePosition's homing makes tilt and zoom exact
// again (the endless pan has no end stop to find).
TEST_F(GatewayOnModelledDome, ADomeThreePercentFastDriftsByItsWayAndHomingMendsTiltAndZoom)
{
    start(kFastDome, {"--speed-error", "3"});
    std::mt19937 random(25);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), zoom(0.0, 1.0);
    GatewayStatus told = status();
    DomeAt dome{};
    double panWay = 0.0, panDrift = 0.0, worstPan = 0.0;
    for (int i = 0; i < 20; ++i) {
        const double x = unit(random), y = unit(random), z = zoom(random);
        ptz(absoluteMove(x, y, z));
        waitIdle();
        const DomeAt was = dome;
        const GatewayStatus before = told;
        dome = truth();
        told = status();
        // The pan error grows by 3 % of the way the estimate went, in its
        // direction (the pan is endless, nothing bounds it).
        const double way = wrapPan(told.at.pan - before.at.pan);
        const double grew =
            wrapPan(wrapPan(dome.pan - told.at.pan) - wrapPan(was.pan - before.at.pan));
        panWay += std::abs(way);
        panDrift += std::abs(grew);
        EXPECT_NEAR(grew, 0.03 * way, 0.004 * std::abs(way) + 0.3) << "move " << i;
        worstPan = std::max(worstPan, panError(dome.pan, told.at.pan));
    }
    std::printf("3 %% fast: %.1f° of pan in 20 moves, %.2f° of drift (%.2f %% of the way), the "
                "error at worst %.2f°\n",
                panWay, panDrift, 100.0 * panDrift / panWay, worstPan);

    ptz("GotoHomePosition><ProfileToken>profile_1</ProfileToken></GotoHomePosition>");
    waitIdle();
    dome = truth();
    told = status();
    EXPECT_NEAR(dome.tilt, 0.0, 0.5) << "the home is the upper end stop";
    EXPECT_NEAR(told.at.tilt, dome.tilt, 0.5);
    EXPECT_NEAR(dome.zoom, 0.0, 0.02);
    EXPECT_NEAR(told.at.zoom, dome.zoom, 0.02);
}

} // namespace
} // namespace ptztools::testing
