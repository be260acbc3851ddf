// The ONVIF operations of a calibrated camera beside one without a
// calibration, on a recording fake of the line: the spaces offered, the
// position told, the presets and the home kept, the moves checked.
#include <gtest/gtest.h>

#include "camera_positions.h"
#include "onvif_device.h"
#include "onvif_device_fixture.h"
#include "onvif_schema_check.h"
#include "onvif_test_support.h"
#include "position/test_dome.h"

namespace ptzonvif {
namespace {

using Clock = std::chrono::system_clock;
using testing::kPtz;
using testing::kSchema;
using testing::threeSteps;

// Stands in for the camera line by writing down each move and stop in the order of arrival. The
// tests compare the whole list with exact strings, so the text format of the entries is part of
// their expectations. The duration of a move is dropped and can't be checked through calls.
struct RecordingCameras final : CameraControl {
    std::vector<std::string> calls;
    void continuousMove(int camera, int32_t pan, int32_t tilt, int32_t zoom,
                        std::chrono::milliseconds) override
    {
        calls.push_back("move " + std::to_string(camera) + " " + std::to_string(pan) + " " +
                        std::to_string(tilt) + " " + std::to_string(zoom));
    }
    void stop(int camera, bool, bool) override
    {
        // The two flags are not recorded: an entry names only the camera that was stopped.
        calls.push_back("stop " + std::to_string(camera));
    }
    // Preset calls leave no entry in calls, so an empty list speaks for moves and stops only.
    int32_t gotoPreset(int, int32_t) override { return -1; }
    int32_t setPreset(int, int32_t) override { return -1; }
    // A value-initialised state for every camera; GetStatus is expected to tell it as IDLE for pan
    // and tilt.
    MotionState motion(int) const override { return {}; }
};

// Calibrates camera 1 alone. Camera 7 of the same device description gets no entry, which makes it
// the counterpart that has to refuse positions.
ptztools::LineCalibration lineCalibration()
{
    ptztools::LineCalibration line;
    line.cameras[1] = ptztools::testing::testDome();
    return line;
}

// Step s is reached by the host speed (s + 1) × 100.
ptztools::StepSpeeds hundreds()
{
    // Each step gets a speed of its own, the same for pan and tilt, so a recorded speed tells its
    // step: 1600 is (15 + 1) × 100, step 15.
    ptztools::StepSpeeds speeds;
    for (int s = 0; s < ptztools::kSpeedSteps; ++s)
        speeds.pan[static_cast<std::size_t>(s)] = speeds.tilt[static_cast<std::size_t>(s)] =
            (s + 1) * 100;
    return speeds;
}

// Wires the real device, tracker and positions to the recording cameras and calls the device
// directly, with no HTTP server between. The members are built in the order of declaration, and
// positions takes cameras and tracker, device takes positions, so this order has to stay. No test
// here runs io: what the tests see is what a request does before its answer returns.
struct CalibratedCamera : ::testing::Test {
    boost::asio::io_context io;
    RecordingCameras cameras;
    PositionTracker tracker{lineCalibration(), std::chrono::steady_clock::now()};
    CameraPositions positions{io,
                              cameras,
                              tracker,
                              hundreds(),
                              std::chrono::milliseconds(10000),
                              {},
                              [](const std::string &) {}};
    UsernameTokenCheck credentials{"admin", "pw"};
    // Gets the same cameras object as positions, so moves sent by either one land in the same
    // list.
    OnvifDevice device{description(),
                       VelocityMap(threeSteps(), threeSteps()),
                       cameras,
                       credentials,
                       [](const std::string &) {},
                       &positions};
    // Counted up before each request, so the first carries nonce1 and no two requests of a test
    // share a nonce, even when sent in the same second.
    int nonce = 0;

    // The 64 preset places set here are what GetNode must report as the maximum, and they make
    // token 65 the first one out of range.
    static DeviceDescription description()
    {
        DeviceDescription d = testing::twoCameras();
        d.positionPresets = 64;
        return d;
    }

    HttpReply send(const std::string &operation)
    {
        // One instant serves both as the token's Created time and as the time of the request, so
        // the credentials have no age however slow the machine is.
        const auto now = Clock::now();
        return device.handle(
            {kPtzPath,
             testing::envelope(testing::securityHeader("admin", "pw",
                                                       "nonce" + std::to_string(++nonce),
                                                       testing::isoCreated(now)),
                               operation),
             "gw.example:8080", "test", now});
    }

    // Sets the tracker's estimate directly, in degrees and zoom from 0 to 1, without a move on the
    // line. The result of find is used unchecked, which relies on camera 1 being in
    // lineCalibration.
    void placeCamera(ptztools::Position p)
    {
        tracker.find(1)->setPosition(p, std::chrono::steady_clock::now());
    }
};

// Builds a request addressed by profile: camera 7 becomes the token profile_7. The operation's own
// elements follow the profile token through rest; left empty, it gives a request with the profile
// alone.
std::string on(const char *operation, int camera, const std::string &rest = "")
{
    return "<" + std::string(operation) + " " + kPtz + "><ProfileToken>profile_" +
           std::to_string(camera) + "</ProfileToken>" + rest + "</" + operation + ">";
}

TEST_F(CalibratedCamera, OffersPositionsOnlyWhereTheCalibrationKeepsThem)
{
    const std::string one =
        send("<GetNode " + std::string(kPtz) + "><NodeToken>node_1</NodeToken></GetNode>").body;
    for (const char *offered :
         {"<tt:AbsolutePanTiltPositionSpace><tt:URI>http://www.onvif.org/ver10/tptz/PanTiltSpaces/"
          "PositionGenericSpace</tt:URI>",
          "<tt:AbsoluteZoomPositionSpace><tt:URI>http://www.onvif.org/ver10/tptz/ZoomSpaces/"
          "PositionGenericSpace</tt:URI><tt:XRange><tt:Min>0</tt:Min><tt:Max>1</tt:Max>",
          "<tt:URI>http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationGenericSpace</tt:URI>",
          "<tt:URI>http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationSpaceFov</tt:URI>",
          "<tt:RelativeZoomTranslationSpace>", "<tt:HomeSupported>true</tt:HomeSupported>",
          "<tt:MaximumNumberOfPresets>64</tt:MaximumNumberOfPresets>"})
        EXPECT_NE(one.find(offered), std::string::npos) << offered << "\n" << one;
    const std::string seven =
        send("<GetNode " + std::string(kPtz) + "><NodeToken>node_7</NodeToken></GetNode>").body;
    // One search covers both absolute spaces, since the pan/tilt and the zoom element names both
    // contain this word.
    EXPECT_EQ(seven.find("Absolute"), std::string::npos) << seven;
    EXPECT_NE(seven.find("<tt:HomeSupported>false</tt:HomeSupported>"), std::string::npos);
    EXPECT_NE(send("<GetConfigurationOptions " + std::string(kPtz) +
                   "><ConfigurationToken>ptz_1</ConfigurationToken></GetConfigurationOptions>")
                  .body.find("TranslationSpaceFov"),
              std::string::npos);

    // Pan is divided by 180, so 90° reads 0.5. Tilt runs from 0° at y 1 to -90° at y -1, so -45°
    // reads 0. Zoom is passed on as it is.
    placeCamera({90.0, -45.0, 0.5});
    const std::string status = send(on("GetStatus", 1)).body;
    EXPECT_NE(status.find("<tt:Position><tt:PanTilt x=\"0.5\" y=\"0\" "
                          "space=\"http://www.onvif.org/ver10/tptz/PanTiltSpaces/"
                          "PositionGenericSpace\"/><tt:Zoom x=\"0.5\""),
              std::string::npos)
        << status;
    EXPECT_NE(status.find("<tt:PanTilt>IDLE</tt:PanTilt>"), std::string::npos);
    EXPECT_EQ(send(on("GetStatus", 7)).body.find("<tt:Position>"), std::string::npos);

    // The camera without a calibration refuses what needs a position.
    for (const std::string &request :
         {on("AbsoluteMove", 7,
             "<Position><PanTilt x=\"0\" y=\"0\" " + std::string(kSchema) + "/></Position>"),
          on("RemovePreset", 7, "<PresetToken>1</PresetToken>"), on("SetHomePosition", 7)}) {
        const HttpReply refused = send(request);
        EXPECT_NE(refused.body.find("ter:ActionNotSupported"), std::string::npos) << request << "\n"
                                                                                  << refused.body;
    }
    // Neither the queries nor the refused requests may have moved or stopped a camera.
    EXPECT_TRUE(cameras.calls.empty());
}

TEST_F(CalibratedCamera, PresetsKeepTheEstimateAndTurnWithTheHomesPan)
{
    placeCamera({90.0, -45.0, 0.5});
    // With no token in the request the device picks one itself, and the first free one is 1.
    EXPECT_NE(send(on("SetPreset", 1, "<PresetName>Gate</PresetName>"))
                  .body.find("<tptz:PresetToken>1</tptz:PresetToken>"),
              std::string::npos);
    EXPECT_NE(send(on("GetPresets", 1))
                  .body.find("<tptz:Preset token=\"1\"><tt:Name>Gate</tt:Name><tt:PTZPosition>"
                             "<tt:PanTilt x=\"0.5\" y=\"0\""),
              std::string::npos);
    // The home at pan 30° makes that direction pan 0: the gate is at 60°.
    placeCamera({30.0, -90.0, 0.0});
    EXPECT_EQ(send(on("SetHomePosition", 1)).status, 200u);
    // Only pan is turned by the home: 30° now reads 0, while tilt -90° still reads -1.
    EXPECT_NE(send(on("GetStatus", 1)).body.find("<tt:PanTilt x=\"0\" y=\"-1\""),
              std::string::npos);
    // The stored preset turns along with the status: 90° less 30° is 60°, and 60 / 180 is
    // 0.333333.
    EXPECT_NE(send(on("GetPresets", 1)).body.find("<tt:PanTilt x=\"0.333333\" y=\"0\""),
              std::string::npos);
    EXPECT_EQ(positions.homePosition(1), (ptztools::Position{0.0, -90.0, 0.0}));

    EXPECT_EQ(send(on("RemovePreset", 1, "<PresetToken>1</PresetToken>")).status, 200u);
    EXPECT_EQ(send(on("GetPresets", 1)).body.find("<tptz:Preset "), std::string::npos);
    // Token 1 was valid until its removal just above, so going to it and removing it again must
    // both fail. Token 65 is one past the 64 places.
    for (const std::string &request : {on("GotoPreset", 1, "<PresetToken>1</PresetToken>"),
                                       on("RemovePreset", 1, "<PresetToken>1</PresetToken>"),
                                       on("SetPreset", 1, "<PresetToken>65</PresetToken>")}) {
        const HttpReply refused = send(request);
        EXPECT_EQ(refused.status, 400u) << request;
        EXPECT_NE(refused.body.find("ter:NoToken"), std::string::npos) << refused.body;
    }
    EXPECT_TRUE(cameras.calls.empty());
}

// The refusals come first, while the list of calls is still empty; the accepted moves are then
// compared with the complete list.
TEST_F(CalibratedCamera, MovesOutOfTheirSpaceAreRefusedAndAMoveStartsAtTheTopStep)
{
    const std::string pt = std::string(kSchema);
    // Values beyond the range, such as pan 1.5 or zoom -0.1, and spaces that don't belong to the
    // operation share a fault code. A space is refused even when its numbers would fit, as with
    // 0.1 in a position space given for a translation. A move without any position gets a code of
    // its own.
    struct Case {
        std::string request;
        const char *code;
    } refused[] = {
        {on("AbsoluteMove", 1, "<Position><PanTilt x=\"1.5\" y=\"0\" " + pt + "/></Position>"),
         "ter:InvalidPosition"},
        {on("AbsoluteMove", 1, "<Position><Zoom x=\"-0.1\" " + pt + "/></Position>"),
         "ter:InvalidPosition"},
        {on("AbsoluteMove", 1,
            "<Position><PanTilt x=\"0\" y=\"0\" space=\"http://www.onvif.org/ver10/tptz/"
            "PanTiltSpaces/SphericalPositionSpaceDegrees\" " +
                pt + "/></Position>"),
         "ter:InvalidPosition"},
        {on("RelativeMove", 1,
            "<Translation><PanTilt x=\"0.1\" y=\"0\" space=\"http://www.onvif.org/ver10/tptz/"
            "PanTiltSpaces/PositionGenericSpace\" " +
                pt + "/></Translation>"),
         "ter:InvalidTranslation"},
        {on("RelativeMove", 1, "<Translation><Zoom x=\"2\" " + pt + "/></Translation>"),
         "ter:InvalidTranslation"},
        {on("AbsoluteMove", 1), "ter:InvalidArgs"},
    };
    for (const Case &c : refused) {
        const HttpReply reply = send(c.request);
        EXPECT_EQ(reply.status, 400u) << c.request;
        EXPECT_NE(reply.body.find(c.code), std::string::npos) << reply.body;
    }
    EXPECT_TRUE(cameras.calls.empty());

    // From pan 0, tilt 0, wide: right, down and in, at the top step.
    EXPECT_EQ(send(on("AbsoluteMove", 1,
                      "<Position><PanTilt x=\"0.5\" y=\"0\" " + pt + "/><Zoom x=\"1\" " + pt +
                          "/></Position>"))
                  .status,
              200u);
    // The fake line carries no telegram, so the move ends after its first step.
    EXPECT_EQ(cameras.calls, std::vector<std::string>{"move 1 1600 -1600 1"});
    // Emptied so that the next comparison sees the relative move alone.
    cameras.calls.clear();
    // Half a field of view left at the wide end: 24° at the top step too.
    EXPECT_EQ(send(on("RelativeMove", 1,
                      "<Translation><PanTilt x=\"-0.5\" y=\"0\" space=\"http://www.onvif.org/"
                      "ver10/tptz/PanTiltSpaces/TranslationSpaceFov\" " +
                          pt + "/></Translation>"))
                  .status,
              200u);
    // Negative x gives a negative pan speed. Tilt and zoom stay 0, because y is 0 and the request
    // has no zoom.
    EXPECT_EQ(cameras.calls, std::vector<std::string>{"move 1 -1600 0 0"});
}

TEST_F(CalibratedCamera, EveryAnswerIsValidAgainstTheOnvifSchemas)
{
    PTZ_REQUIRE_ONVIF_SCHEMAS();
    const std::string pt = kSchema;
    // Gives the status answer a negative and fractional values to format: pan -120 / 180 is
    // -0.666667, and tilt -10° is 1 - 10 / 45, or 0.777778.
    placeCamera({-120.0, -10.0, 0.25});
    // The order matters, as the requests share one device: preset 7 is stored before it is listed,
    // visited and removed, and the home is set before the camera is sent there. Token 9 is within
    // the 64 places but never stored, so it yields a fault.
    const std::string requests[] = {
        "<GetNodes " + std::string(kPtz) + "/>",
        "<GetConfigurations " + std::string(kPtz) + "/>",
        "<GetConfigurationOptions " + std::string(kPtz) +
            "><ConfigurationToken>ptz_1</ConfigurationToken></GetConfigurationOptions>",
        "<GetServiceCapabilities " + std::string(kPtz) + "/>",
        on("GetStatus", 1),
        on("SetPreset", 1, "<PresetName>Gate</PresetName>"),
        on("SetPreset", 1, "<PresetToken>7</PresetToken>"),
        on("GetPresets", 1),
        on("GotoPreset", 1, "<PresetToken>7</PresetToken>"),
        on("RemovePreset", 1, "<PresetToken>7</PresetToken>"),
        on("AbsoluteMove", 1,
           "<Position><PanTilt x=\"0.5\" y=\"0\" " + pt + "/><Zoom x=\"1\" " + pt +
               "/></Position>"),
        on("RelativeMove", 1,
           "<Translation><PanTilt x=\"-0.5\" y=\"0.1\" " + pt + "/><Zoom x=\"-0.2\" " + pt +
               "/></Translation>"),
        on("SetHomePosition", 1),
        on("GotoHomePosition", 1),
        // Faults.
        on("AbsoluteMove", 1, "<Position><PanTilt x=\"1.5\" y=\"0\" " + pt + "/></Position>"),
        on("GotoPreset", 1, "<PresetToken>9</PresetToken>"),
        on("RemovePreset", 7, "<PresetToken>1</PresetToken>"),
    };
    std::vector<std::string> answers;
    // Statuses are not looked at here, so results and faults go through the same schema check.
    for (const std::string &request : requests)
        answers.push_back(send(request).body);
    testing::expectValidAnswers(answers);
}

} // namespace
} // namespace ptzonvif
