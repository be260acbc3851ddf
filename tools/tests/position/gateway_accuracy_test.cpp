// The gateway's moves to a position against the modelled dome of ptzmon on
// a pseudo-terminal, with the model exact: where each move leaves the dome,
// and how well GetStatus tells it.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "modelled_dome_fixture.h"

namespace ptztools::testing {
namespace {

std::string absoluteMove(double x, double y, double zoom)
{
    return "AbsoluteMove><ProfileToken>profile_1</ProfileToken><Position><PanTilt x=\"" +
           std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\" xmlns=\"http://www.onvif.org/ver10/schema\"/><Zoom x=\"" + std::to_string(zoom) +
           "\" xmlns=\"http://www.onvif.org/ver10/schema\"/></Position></AbsoluteMove>";
}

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

    struct Case {
        const char *what;
        std::string request;
        DomeAt by; // the way the dome is to move
    };
    const double fov = fieldOfView(0.5), vfov = verticalFieldOfView(0.5);
    const std::vector<Case> cases{
        {"RelativeMove, generic", relativeMove(-0.25, 0.5, 0.25, false), {-45.0, 22.5, 0.25}},
        {"RelativeMove, generic, past -180", relativeMove(-0.5, 0, 0, false), {-90.0, 0, 0}},
        {"RelativeMove, the zoom alone", relativeMove(0, 0, -0.25, false), {0, 0, -0.25}},
        {"RelativeMove, one field of view right and half of one down",
         relativeMove(1.0, -0.5, 0, true),
         {fov, -vfov / 2, 0}},
        {"RelativeMove, a tenth of a field of view left", relativeMove(-0.1, 0, 0, true),
         {-fov / 10, 0, 0}},
        {"RelativeMove, a small step", relativeMove(0.005, 0.01, 0.01, false),
         {0.9, 0.45, 0.01}},
    };
    for (const Case &c : cases) {
        ptz(c.request);
        waitIdle();
        const DomeAt before = dome;
        dome = truth();
        DomeAt target{before.pan + c.by.pan, std::clamp(before.tilt + c.by.tilt, -90.0, 0.0),
                      std::clamp(before.zoom + c.by.zoom, 0.0, 1.0)};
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
        worst = std::max({worst, panError(dome.pan, target.pan), std::abs(dome.tilt - target.tilt)});
        EXPECT_NEAR(dome.zoom, target.zoom, 0.02) << "move " << i;
        const GatewayStatus told = status();
        worstTold = std::max(
            {worstTold, panError(told.at.pan, dome.pan), std::abs(told.at.tilt - dome.tilt)});
    }
    EXPECT_LE(worst, 1.0);
    EXPECT_LE(worstTold, 0.5);
    std::printf("50 moves: worst %.3f° from the target, GetStatus at worst %.3f° off\n", worst,
                worstTold);
}

} // namespace
} // namespace ptztools::testing
