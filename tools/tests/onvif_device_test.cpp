// The ONVIF operations on a recording fake of the line: what reaches the
// cameras, and that refused requests reach nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "onvif_device.h"
#include "onvif_device_fixture.h"
#include "onvif_schema_check.h"
#include "onvif_test_support.h"
#include "soap_request.h"
#include "utf8_text.h"

namespace ptzonvif {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
using testing::kPtz;
using testing::kSchema;
using testing::threeSteps;

// Sends SOAP requests to an OnvifDevice and checks both the reply and what got through to the
// cameras, which are a recorder here. A test writes an operation's XML, signedRequest wraps it in
// an envelope with a new nonce and the current time, and send hands it to the device; whatever the
// device passes on ends up as a line of text in FakeCameras. The requests of one test share the
// device, the recorder and the log, so used nonces, preset names and recorded calls carry over
// from one request to the next, while GoogleTest builds a new fixture for each test. Tests also
// change the fake between requests, to refuse a preset or to report the line as down, and the same
// device has to notice.
struct FakeCameras final : CameraControl {
    // One text per call, in the order of arrival. Tests compare the whole list, so a missing, an
    // extra and a reordered call all show.
    std::vector<std::string> calls;
    // The answer of both preset calls. Zero counts as done; the test of a refused preset sets -2
    // and expects a fault.
    int32_t presetResult = 0;
    void continuousMove(int camera, int32_t pan, int32_t tilt, int32_t zoom,
                        std::chrono::milliseconds timeout) override
    {
        // Camera, pan, tilt, zoom and the timeout in milliseconds: "move 1 100 -100 1 1500" is
        // camera 1 panning at 100, tilting at -100 and zooming at 1 for one and a half seconds.
        calls.push_back("move " + std::to_string(camera) + " " + std::to_string(pan) + " " +
                        std::to_string(tilt) + " " + std::to_string(zoom) + " " +
                        std::to_string(timeout.count()));
    }
    void stop(int camera, bool panTilt, bool zoom) override
    {
        // An axis group that is not to stop is left out of the text, so "stop 7 pt z" means that
        // both were asked for.
        calls.push_back("stop " + std::to_string(camera) + (panTilt ? " pt" : "") +
                        (zoom ? " z" : ""));
    }
    int32_t gotoPreset(int camera, int32_t preset) override
    {
        // Recorded before the result is returned, so a preset the fake refuses still counts as
        // having reached the camera.
        calls.push_back("goto " + std::to_string(camera) + " " + std::to_string(preset));
        return presetResult;
    }
    int32_t setPreset(int camera, int32_t preset) override
    {
        calls.push_back("set " + std::to_string(camera) + " " + std::to_string(preset));
        return presetResult;
    }
    // Pan and tilt moving while the zoom rests, the same for every camera. The two values differ
    // so that a status which mixed them up would not read MOVING and then IDLE.
    MotionState motion(int) const override { return {true, false}; }
    std::optional<std::string> down; // the line's state, as LineCameras tells it
    std::optional<std::string> lineDown() const override { return down; }
};

// Opens `depth` elements and closes them all again: nested(2) is <a><a></a></a>. The tags balance,
// so when the device refuses the text, its depth is the reason and not a missing end tag.
std::string nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s;
}

// GetStreamUri for camera 7 (the one with a stream address) with a setup.
std::string streamUriRequest(std::string_view stream, std::string_view protocol)
{
    // Stream and Transport each declare the schema namespace for themselves, and Protocol inherits
    // it from Transport. ProfileToken comes after StreamSetup has closed and is in the media
    // namespace again, which GetStreamUri declares.
    return "<GetStreamUri xmlns=\"http://www.onvif.org/ver10/media/wsdl\"><StreamSetup>"
           "<Stream xmlns=\"http://www.onvif.org/ver10/schema\">" +
           std::string(stream) +
           "</Stream><Transport xmlns=\"http://www.onvif.org/ver10/schema\"><Protocol>" +
           std::string(protocol) +
           "</Protocol></Transport></StreamSetup><ProfileToken>profile_7</ProfileToken>"
           "</GetStreamUri>";
}

// Members are built in the order they are declared, so the recorder, the credentials and the log
// have to stay above the device, whose initializer uses them. Its log callback also captures
// `this`, which ties the device to this one fixture object.
struct OnvifOperations : ::testing::Test {
    FakeCameras cameras;
    // The same name and password that signedRequest uses when a test names no other.
    UsernameTokenCheck credentials{"admin", "pw"};
    std::vector<std::string> log;
    OnvifDevice device{description(), VelocityMap(threeSteps(), threeSteps()), cameras, credentials,
                       [this](const std::string &line) { log.push_back(line); }};
    // Counted up for each signed request, so the check for used nonces stops a request only where
    // a test sends the very same text twice.
    int nonce = 0;

    // Adds to the two cameras what the tests need to tell apart: a stream address for camera 7 but
    // none for camera 1, presets 1 to 64, and ten seconds as the longest move. Expected values
    // further down, such as PT10S and the 64 presets, follow from these numbers.
    static DeviceDescription description()
    {
        DeviceDescription d = testing::twoCameras();
        d.streamUris[7] = "rtsp://encoder/ch7";
        d.presetFirst = 1;
        d.presetLast = 64;
        d.maxMove = 10000ms;
        return d;
    }

    // Each call gives a different text, even for the same body, since the nonce and the time are
    // new. To send a replay, a test has to keep the result and send it twice. Another password
    // gives a request that is complete but fails the check.
    std::string signedRequest(std::string_view body, std::string_view password = "pw")
    {
        // Taken from the same clock that send reads, so the time in the header and the time of
        // arrival lie only moments apart.
        const auto now = Clock::now();
        return testing::envelope(testing::securityHeader("admin", password,
                                                         "nonce" + std::to_string(++nonce),
                                                         testing::isoCreated(now)),
                                 body);
    }

    // Uses gw.example:8080 as the requested host, which the tests then look for in the service
    // addresses. The default path is the PTZ service's even for media and device operations; that
    // works because the operation's namespace, not the path, picks the service.
    HttpReply send(std::string_view body, std::string_view path = kPtzPath)
    {
        return device.handle({path, body, "gw.example:8080", "test", Clock::now()});
    }
};

// Speeds come out as the lowest of their step: 0.1 and 0.2 fall on step 0 and send 1, 0.5 falls on
// step 1 and sends 10, and 1 falls on step 2 and sends 100, with the sign kept. An axis the
// request leaves out is sent as 0. PT1.5S becomes 1500 ms and PT.25S 250 ms, while PT1H would be
// 3600000 ms and is cut to the 10000 of maxMove.
TEST_F(OnvifOperations, ContinuousMoveMapsVelocityAndCapsTheTimeout)
{
    struct Case {
        std::string velocity;
        std::string timeout;
        std::string call;
    } cases[] = {
        {"<PanTilt x=\"1\" y=\"-1\" " + std::string(kSchema) + "/><Zoom x=\"0.2\" " + kSchema +
             "/>",
         "<Timeout>PT1.5S</Timeout>", "move 1 100 -100 1 1500"},
        {"<PanTilt x=\"0.2\" y=\"0\" " + std::string(kSchema) + "/>", "", "move 1 1 0 0 10000"},
        {"<Zoom x=\"-1\" " + std::string(kSchema) + "/>", "<Timeout>PT1H</Timeout>",
         "move 1 0 0 -1 10000"},
        // Every form of xs:float: a sign, no digit before the point, an exponent.
        {"<PanTilt x=\"+0.5\" y=\"-.5\" " + std::string(kSchema) + "/><Zoom x=\"+1E-1\" " +
             kSchema + "/>",
         "<Timeout>PT.25S</Timeout>", "move 1 10 -10 1 250"},
    };
    for (const Case &c : cases) {
        // The recorder is shared by all rows, so it is emptied first; the comparison below then
        // demands exactly one call for this row.
        cameras.calls.clear();
        const HttpReply reply =
            send(signedRequest("<ContinuousMove " + std::string(kPtz) +
                               "><ProfileToken>profile_1</ProfileToken><Velocity>" + c.velocity +
                               "</Velocity>" + c.timeout + "</ContinuousMove>"));
        EXPECT_EQ(reply.status, 200u) << reply.body;
        EXPECT_EQ(cameras.calls, std::vector<std::string>{c.call});
    }
}

// Each row holds a request that must be refused, with the status and a piece of the fault to find
// in the reply. Some rows also fix the order of the checks: a header that must be understood and a
// service not offered are reported as such even though the request has no credentials, so neither
// may turn into ter:NotAuthorized.
TEST_F(OnvifOperations, RefusedRequestsGetTheirFaultAndReachNoCamera)
{
    // A move the device would carry out if it came with good credentials. Rows that reuse it have
    // one thing wrong with them, so the fault can be put down to that.
    const std::string move = "<ContinuousMove " + std::string(kPtz) +
                             "><ProfileToken>profile_1</ProfileToken><Velocity><PanTilt x=\"1\" "
                             "y=\"0\" " +
                             kSchema + "/></Velocity></ContinuousMove>";
    // The same move for camera 2, which the device does not have. Both tokens are nine characters
    // long, hence the 9 in the replacement.
    const std::string moveProfile = [&] {
        std::string m = move;
        return m.replace(m.find("profile_1"), 9, "profile_2");
    }();
    struct Case {
        // Names the row in the failure message, as the requests are long and look alike.
        const char *what;
        std::string request;
        unsigned status;
        // Text searched for in the whole reply. Rows that spell out the surrounding s:Value
        // element also demand that the code stands there as a complete value.
        const char *code;
    } cases[] = {
        {"no credentials", testing::envelope("", move), 400, "ter:NotAuthorized"},
        {"wrong password", signedRequest(move, "pW"), 400, "ter:NotAuthorized"},
        {"broken XML", signedRequest(move).substr(0, 200), 400, "ter:WellFormed"},
        {"a DTD", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + signedRequest(move),
         400, "ter:WellFormed"},
        {"SOAP 1.1",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + move +
             "</s:Body></s:Envelope>",
         400, "s:VersionMismatch"},
        {"no operation", signedRequest(""), 400, "ter:InvalidArgs"},
        {"unknown operation", signedRequest("<Fly " + std::string(kPtz) + "/>"), 500,
         "ter:ActionNotSupported"},
        {"wrong namespace",
         signedRequest("<ContinuousMove xmlns=\"http://www.onvif.org/ver10/media/wsdl\">"
                       "<ProfileToken>profile_1</ProfileToken></ContinuousMove>"),
         400, "ter:Namespace"},
        {"no profile token",
         signedRequest("<ContinuousMove " + std::string(kPtz) + "><Velocity/></ContinuousMove>"),
         400, "ter:InvalidArgs"},
        {"unknown profile", signedRequest(moveProfile), 400, "ter:NoProfile"},
        {"velocity beyond 1",
         signedRequest("<ContinuousMove " + std::string(kPtz) +
                       "><ProfileToken>profile_1</ProfileToken><Velocity><PanTilt x=\"1.5\" "
                       "y=\"0\" " +
                       kSchema + "/></Velocity></ContinuousMove>"),
         400, "ter:InvalidVelocity"},
        {"bad timeout",
         signedRequest("<ContinuousMove " + std::string(kPtz) +
                       "><ProfileToken>profile_1</ProfileToken><Velocity/><Timeout>soon</Timeout>"
                       "</ContinuousMove>"),
         400, "ter:InvalidTimeout"},
        {"AbsoluteMove",
         signedRequest("<AbsoluteMove " + std::string(kPtz) +
                       "><ProfileToken>profile_1</ProfileToken></AbsoluteMove>"),
         500, "ter:ActionNotSupported"},
        {"RelativeMove",
         signedRequest("<RelativeMove " + std::string(kPtz) +
                       "><ProfileToken>profile_1</ProfileToken></RelativeMove>"),
         500, "ter:ActionNotSupported"},
        {"preset 0",
         signedRequest("<GotoPreset " + std::string(kPtz) +
                       "><ProfileToken>profile_1</ProfileToken><PresetToken>0</PresetToken>"
                       "</GotoPreset>"),
         400, "ter:NoToken"},
        {"preset 65",
         signedRequest("<SetPreset " + std::string(kPtz) +
                       "><ProfileToken>profile_1</ProfileToken><PresetToken>65</PresetToken>"
                       "</SetPreset>"),
         400, "ter:NoToken"},
        {"preset not a number",
         signedRequest("<GotoPreset " + std::string(kPtz) +
                       "><ProfileToken>profile_1</ProfileToken><PresetToken>1x</PresetToken>"
                       "</GotoPreset>"),
         400, "ter:NoToken"},
        {"unknown header to understand",
         "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header><x:Y "
         "xmlns:x=\"urn:x\" s:mustUnderstand=\"true\"/></s:Header><s:Body>" +
             move + "</s:Body></s:Envelope>",
         400, "s:MustUnderstand"},
        {"closing tag of another element",
         signedRequest("<Stop " + std::string(kPtz) +
                       "><ProfileToken>profile_1</PresetToken></Stop>"),
         400, "ter:WellFormed"},
        {"undeclared prefix", signedRequest("<tptz:Stop/>"), 400, "ter:WellFormed"},
        {"nesting too deep", signedRequest(nested(40)), 400, "ter:WellFormed"},
        // No positions, so no home.
        {"GotoHomePosition",
         signedRequest("<GotoHomePosition " + std::string(kPtz) +
                       "><ProfileToken>profile_1</ProfileToken></GotoHomePosition>"),
         500, "<s:Value>ter:NoHomePosition</s:Value>"},
        {"SetHomePosition",
         signedRequest("<SetHomePosition " + std::string(kPtz) +
                       "><ProfileToken>profile_1</ProfileToken></SetHomePosition>"),
         500, "ter:ActionNotSupported"},
        // A service the gateway does not offer, even by a name it knows.
        {"Imaging",
         signedRequest("<GetImagingSettings xmlns=\"http://www.onvif.org/ver20/imaging/wsdl\">"
                       "<VideoSourceToken>source_1</VideoSourceToken></GetImagingSettings>"),
         500, "ter:ActionNotSupported"},
        {"Imaging capabilities",
         signedRequest("<GetServiceCapabilities "
                       "xmlns=\"http://www.onvif.org/ver20/imaging/wsdl\"/>"),
         500, "ter:ActionNotSupported"},
        {"Imaging without credentials",
         testing::envelope("", "<GetServiceCapabilities "
                               "xmlns=\"http://www.onvif.org/ver20/imaging/wsdl\"/>"),
         500, "ter:ActionNotSupported"},
        {"stream over HTTP", signedRequest(streamUriRequest("RTP-Unicast", "HTTP")), 400,
         "<s:Value>ter:InvalidStreamSetup</s:Value>"},
        {"multicast stream", signedRequest(streamUriRequest("RTP-Multicast", "UDP")), 400,
         "<s:Value>ter:InvalidStreamSetup</s:Value>"},
        {"unknown transport", signedRequest(streamUriRequest("RTP-Unicast", "QUIC")), 400,
         "<s:Value>ter:InvalidStreamSetup</s:Value>"},
        {"not UTF-8", signedRequest("<Fl\xffy " + std::string(kPtz) + "/>"), 400, "ter:WellFormed"},
        {"a control character", signedRequest("<Fly " + std::string(kPtz) + ">\x1b[2J</Fly>"), 400,
         "ter:WellFormed"},
        {"a reference to no character",
         signedRequest("<Stop " + std::string(kPtz) +
                       "><ProfileToken>&#xD800;profile_1"
                       "</ProfileToken></Stop>"),
         400, "ter:WellFormed"},
        {"two Security headers",
         [&] {
             // A good request whose Security header is then copied and inserted right behind
             // itself. The 11 is the length of "</Security>", so `end` lies just past the closing
             // tag and the copy is a complete element. With one header the request would pass;
             // with two it must not.
             std::string r = signedRequest(move);
             // Searched without the closing bracket, so the tag is found whether or not it carries
             // attributes.
             const auto header = r.find("<Security");
             const auto end = r.find("</Security>") + 11;
             return r.insert(end, r.substr(header, end - header));
         }(),
         400, "ter:NotAuthorized"},
        {"two UsernameTokens",
         [&] {
             // The same doubling one level further in: a single Security header holding two
             // tokens. The 16 is the length of "</UsernameToken>".
             std::string r = signedRequest(move);
             const auto token = r.find("<UsernameToken>");
             const auto end = r.find("</UsernameToken>") + 16;
             return r.insert(end, r.substr(token, end - token));
         }(),
         400, "ter:NotAuthorized"},
    };
    for (const Case &c : cases) {
        // Goes to the PTZ path for every row, including the media and imaging ones.
        const HttpReply reply = send(c.request);
        EXPECT_EQ(reply.status, c.status) << c.what << "\n" << reply.body;
        EXPECT_NE(reply.body.find(c.code), std::string::npos) << c.what << "\n" << reply.body;
        // The list is not emptied between rows, so a call that slipped through would fail its own
        // row and every row after it. The first label reported is the one to look at.
        EXPECT_TRUE(cameras.calls.empty()) << c.what;
        // Every answer is itself a well-formed SOAP envelope, in UTF-8.
        EXPECT_EQ(parseSoapRequest(reply.body).problem, RequestProblem::None) << c.what;
        // An empty result means that no offending byte was found. This matters for the rows with a
        // stray byte or a control character, which the fault must not repeat as they came.
        EXPECT_FALSE(firstNonXmlByte(reply.body)) << c.what;
    }
}

TEST_F(OnvifOperations, AReplayedRequestMovesNothing)
{
    // Built once and sent twice, so both requests carry the same nonce.
    const std::string request = signedRequest("<Stop " + std::string(kPtz) +
                                              "><ProfileToken>profile_7</ProfileToken></Stop>");
    EXPECT_EQ(send(request).status, 200u);
    EXPECT_EQ(send(request).status, 400u);
    // A single entry: the first request reached camera 7 and the replay did not. The Stop names no
    // axis, which stops pan and tilt as well as the zoom.
    EXPECT_EQ(cameras.calls, std::vector<std::string>{"stop 7 pt z"});
    // Ends the test here if nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("nonce used before"), std::string::npos);
    // A plain search for the two letters, so a log text that held them for some other reason would
    // fail here too.
    for (const std::string &line : log)
        EXPECT_EQ(line.find("pw"), std::string::npos) << line; // the password is never logged
}

TEST_F(OnvifOperations, OnlyThePreAuthenticationOperationsAnswerWithoutCredentials)
{
    struct Case {
        const char *body;
        std::string_view path;
        // Whether the operation has to answer with 200 when the request carries no credentials.
        bool answered;
    } cases[] = {
        {"<GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>", kDevicePath,
         true},
        {"<GetCapabilities xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>", kDevicePath, true},
        {"<GetServices xmlns=\"http://www.onvif.org/ver10/device/wsdl\"><IncludeCapability>true"
         "</IncludeCapability></GetServices>",
         kDevicePath, true},
        {"<GetDeviceInformation xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>", kDevicePath,
         false},
        {"<GetScopes xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>", kDevicePath, false},
        {"<GetProfiles xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>", kMediaPath, false},
        {"<GetNodes xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"/>", kPtzPath, false},
        {"<GetPresets xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>profile_1"
         "</ProfileToken></GetPresets>",
         kPtzPath, false},
    };
    for (const Case &c : cases) {
        // Every body is sent twice, first bare and then signed. The signed one has to succeed for
        // all rows, which shows that a refusal of the bare one came from the missing credentials
        // and not from a mistake in the body or the path.
        const HttpReply open = send(testing::envelope("", c.body), c.path);
        EXPECT_EQ(open.status == 200, c.answered) << c.body << "\n" << open.body;
        EXPECT_EQ(send(signedRequest(c.body), c.path).status, 200u) << c.body;
    }
    // The first row's operation needs no credentials, so the 404 can only be due to the path.
    EXPECT_EQ(send(testing::envelope("", cases[0].body), "/elsewhere").status, 404u);
}

TEST_F(OnvifOperations, AnswersCarryTheServiceAddressesProfilesAndPresets)
{
    // The addresses in this answer are built from the host that send passes along,
    // gw.example:8080.
    const HttpReply caps = send(
        testing::envelope("", "<GetCapabilities xmlns=\"http://www.onvif.org/ver10/device/wsdl\">"
                              "<Category>All</Category></GetCapabilities>"),
        kDevicePath);
    EXPECT_NE(caps.body.find("<tt:XAddr>http://gw.example:8080/onvif/ptz_service</tt:XAddr>"),
              std::string::npos);
    EXPECT_NE(caps.body.find("<tt:XAddr>http://gw.example:8080/onvif/media_service</tt:XAddr>"),
              std::string::npos);

    const HttpReply profiles =
        send(signedRequest("<GetProfiles xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>"),
             kMediaPath);
    // Tokens are made from the camera numbers 1 and 7, not from positions in the list, so there is
    // no profile_2.
    EXPECT_NE(profiles.body.find("token=\"profile_1\""), std::string::npos);
    EXPECT_NE(profiles.body.find("token=\"profile_7\""), std::string::npos);
    // The default timeout shown to clients is maxMove, 10000 ms written as a duration.
    EXPECT_NE(profiles.body.find("<tt:DefaultPTZTimeout>PT10S</tt:DefaultPTZTimeout>"),
              std::string::npos);

    // This request leaves out the StreamSetup altogether and still gets the address.
    const HttpReply stream =
        send(signedRequest("<GetStreamUri xmlns=\"http://www.onvif.org/ver10/media/wsdl\">"
                           "<ProfileToken>profile_7</ProfileToken></GetStreamUri>"),
             kMediaPath);
    EXPECT_NE(stream.body.find("<tt:Uri>rtsp://encoder/ch7</tt:Uri>"), std::string::npos);
    // Camera 1 has no entry in streamUris. That is answered as an action not supported rather than
    // with an empty address.
    const HttpReply noStream =
        send(signedRequest("<GetStreamUri xmlns=\"http://www.onvif.org/ver10/media/wsdl\">"
                           "<ProfileToken>profile_1</ProfileToken></GetStreamUri>"),
             kMediaPath);
    EXPECT_NE(noStream.body.find("ter:ActionNotSupported"), std::string::npos);

    // The node advertises continuous moves only.
    const HttpReply nodes = send(signedRequest("<GetNodes " + std::string(kPtz) + "/>"));
    EXPECT_NE(nodes.body.find("ContinuousPanTiltVelocitySpace"), std::string::npos);
    EXPECT_EQ(nodes.body.find("Absolute"), std::string::npos);
    EXPECT_EQ(nodes.body.find("Relative"), std::string::npos);
    // The presets run from 1 to 64 with both ends included, which makes 64 of them.
    EXPECT_NE(nodes.body.find("<tt:MaximumNumberOfPresets>64</tt:MaximumNumberOfPresets>"),
              std::string::npos);

    const HttpReply node = send(signedRequest("<GetNode " + std::string(kPtz) +
                                              "><NodeToken>node_7</NodeToken></GetNode>"));
    EXPECT_NE(node.body.find("<tptz:PTZNode token=\"node_7\""), std::string::npos) << node.body;
    // The configuration ptz_1 has to lead on to node_1, the node of the same camera.
    const HttpReply configuration =
        send(signedRequest("<GetConfiguration " + std::string(kPtz) +
                           "><PTZConfigurationToken>ptz_1</PTZConfigurationToken>"
                           "</GetConfiguration>"));
    EXPECT_NE(configuration.body.find("<tptz:PTZConfiguration token=\"ptz_1\">"), std::string::npos)
        << configuration.body;
    EXPECT_NE(configuration.body.find("<tt:NodeToken>node_1</tt:NodeToken>"), std::string::npos);
    // The token has the right form but there is no camera 2, so it gets a fault of its own instead
    // of some other camera's configuration.
    EXPECT_NE(send(signedRequest("<GetConfiguration " + std::string(kPtz) +
                                 "><PTZConfigurationToken>ptz_2</PTZConfigurationToken>"
                                 "</GetConfiguration>"))
                  .body.find("ter:NoConfig"),
              std::string::npos);

    // SetPreset without a token takes the first free one and keeps its name.
    const std::string set = "<SetPreset " + std::string(kPtz) +
                            "><ProfileToken>profile_1</ProfileToken><PresetName>Gate &amp; "
                            "yard</PresetName></SetPreset>";
    // The same body is signed anew for each of the two calls, as a repeated nonce would be
    // refused. The second call gets token 2 although the name is the same, because preset 1 is now
    // taken.
    EXPECT_NE(send(signedRequest(set)).body.find("<tptz:PresetToken>1</tptz:PresetToken>"),
              std::string::npos);
    EXPECT_NE(send(signedRequest(set)).body.find("<tptz:PresetToken>2</tptz:PresetToken>"),
              std::string::npos);
    const HttpReply presets =
        send(signedRequest("<GetPresets " + std::string(kPtz) +
                           "><ProfileToken>profile_1</ProfileToken></GetPresets>"));
    // The name was read from the request as "Gate & yard" and is escaped once more for the answer.
    // If it were kept in its escaped form, the reply would hold &amp;amp; instead.
    EXPECT_NE(presets.body.find("<tptz:Preset token=\"1\"><tt:Name>Gate &amp; yard</tt:Name>"),
              std::string::npos);
    // Nobody set preset 64, yet it is listed: the answer covers the whole range of the
    // description, and 65 marks its end.
    EXPECT_NE(presets.body.find("<tptz:Preset token=\"64\">"), std::string::npos);
    EXPECT_EQ(presets.body.find("token=\"65\""), std::string::npos);
    EXPECT_EQ(send(signedRequest("<GotoPreset " + std::string(kPtz) +
                                 "><ProfileToken>profile_7</ProfileToken><PresetToken>64"
                                 "</PresetToken></GotoPreset>"))
                  .status,
              200u);
    // All calls since the start of the test. The many Get requests above have left nothing here,
    // so reading never touches a camera.
    EXPECT_EQ(cameras.calls, (std::vector<std::string>{"set 1 1", "set 1 2", "goto 7 64"}));

    // A name is kept to 64 bytes, cut between characters: 63 letters and
    // a two-byte one keep the 63.
    const std::string longName = std::string(63, 'n') + "\xc3\xa9t\xc3\xa9";
    // The name is 63 letters followed by a two-byte character, a t and another two-byte character.
    // The first of these would end at byte 65, one too many, so it is dropped whole and everything
    // after it as well.
    EXPECT_EQ(send(signedRequest("<SetPreset " + std::string(kPtz) +
                                 "><ProfileToken>profile_1</ProfileToken><PresetToken>5"
                                 "</PresetToken><PresetName>" +
                                 longName + "</PresetName></SetPreset>"))
                  .status,
              200u);
    const HttpReply named =
        send(signedRequest("<GetPresets " + std::string(kPtz) +
                           "><ProfileToken>profile_1</ProfileToken></GetPresets>"));
    // The closing tag directly behind the letters shows that nothing of the cut character was
    // kept.
    EXPECT_NE(named.body.find("<tt:Name>" + std::string(63, 'n') + "</tt:Name>"),
              std::string::npos);
    // A cut at exactly 64 bytes would leave \xc3 without its second byte and make the reply
    // invalid UTF-8.
    EXPECT_FALSE(firstNonXmlByte(named.body));

    // A preset the driver refuses is a fault, not a success.
    cameras.presetResult = -2;
    // Preset 3 is within 1 to 64, so the fault comes from the camera's answer of -2 and not from
    // the range check.
    EXPECT_NE(send(signedRequest("<GotoPreset " + std::string(kPtz) +
                                 "><ProfileToken>profile_7</ProfileToken><PresetToken>3"
                                 "</PresetToken></GotoPreset>"))
                  .body.find("ter:NoToken"),
              std::string::npos);
}

// The gateway's own device: the driver's presets send nothing, so it
// offers none, and a preset request is refused as not supported, never
// answered as done.
TEST_F(OnvifOperations, ADeviceWithoutPresetsListsNoneAndRefusesGotoAndSetAsNotSupported)
{
    DeviceDescription none = description();
    // With no first and no last preset, the device has no range to list or to check a token
    // against.
    none.presetFirst.reset();
    none.presetLast.reset();
    // A second device beside the fixture's own. It records to the same cameras and writes to the
    // same log, so the closing check on cameras.calls covers it too.
    OnvifDevice plain{none, VelocityMap(threeSteps(), threeSteps()), cameras, credentials,
                      [this](const std::string &line) { log.push_back(line); }};
    // Does for this device what send does for the fixture's, and signs the body as well.
    auto ask = [&](const std::string &body) {
        return plain.handle(
            {kPtzPath, signedRequest(body), "gw.example:8080", "test", Clock::now()});
    };
    const std::string profile = "><ProfileToken>profile_1</ProfileToken>";
    const HttpReply listed = ask("<GetPresets " + std::string(kPtz) + profile + "</GetPresets>");
    EXPECT_EQ(listed.status, 200u);
    // The space after the name limits the search to preset entries with attributes; the response
    // element itself has a longer name and does not match.
    EXPECT_EQ(listed.body.find("<tptz:Preset "), std::string::npos) << listed.body;
    EXPECT_NE(ask("<GetNodes " + std::string(kPtz) + "/>")
                  .body.find("<tt:MaximumNumberOfPresets>0</tt:MaximumNumberOfPresets>"),
              std::string::npos);
    // The last request names no token. It must not be given a free one as it would be on a device
    // with presets, but refused like the other two.
    for (const std::string &request :
         {"<GotoPreset " + std::string(kPtz) + profile +
              "<PresetToken>1</PresetToken></GotoPreset>",
          "<SetPreset " + std::string(kPtz) + profile + "<PresetToken>1</PresetToken></SetPreset>",
          "<SetPreset " + std::string(kPtz) + profile +
              "<PresetName>Gate</PresetName></SetPreset>"}) {
        const HttpReply refused = ask(request);
        EXPECT_EQ(refused.status, 500u) << request;
        EXPECT_NE(refused.body.find("<s:Subcode><s:Value>ter:ActionNotSupported</s:Value>"),
                  std::string::npos)
            << refused.body;
    }
    EXPECT_TRUE(cameras.calls.empty());
}

TEST_F(OnvifOperations, AHostHeaderThatIsNoHostIsNotEchoed)
{
    // Calls the device directly because send always gives a proper host. The operation is one that
    // answers without credentials, so the reply does contain service addresses.
    const HttpReply reply = device.handle(
        {kDevicePath,
         testing::envelope("",
                           "<GetCapabilities xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>"),
         "evil\"><x>", "test", Clock::now()});
    EXPECT_EQ(reply.body.find("evil"), std::string::npos);
    // The description's fallbackHost takes the place of the unusable header.
    EXPECT_NE(reply.body.find("http://127.0.0.1:8080/onvif/ptz_service"), std::string::npos);
}

// The path decides only whether a request is taken at all: it has to continue below /onvif/, so
// /onvif alone and /PTZ get a 404. Which service answers depends on the namespace, as in the row
// that sends a device operation to /onvif/Media and gets a tds response.
TEST_F(OnvifOperations, AnyPathUnderOnvifReachesTheServiceOfTheOperationsNamespace)
{
    struct Case {
        std::string_view path;
        std::string body;
        unsigned status;
        const char *inBody;
    } cases[] = {
        // ZoneMinder's default, and the device address for every service.
        {"/onvif/PTZ",
         "<GetStatus " + std::string(kPtz) + "><ProfileToken>profile_1</ProfileToken></GetStatus>",
         200, "<tptz:GetStatusResponse>"},
        {"/onvif/device_service", "<GetProfiles xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>",
         200, "<trt:GetProfilesResponse>"},
        {"/onvif/Media", "<GetScopes xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>", 200,
         "<tds:GetScopesResponse>"},
        {"/onvif/imaging",
         "<GetImagingSettings xmlns=\"http://www.onvif.org/ver20/imaging/wsdl\"/>", 500,
         "ter:ActionNotSupported"},
        {"/onvif", "<GetScopes xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>", 404, ""},
        {"/PTZ", "<GetScopes xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>", 404, ""},
    };
    for (const Case &c : cases) {
        const HttpReply reply = send(signedRequest(c.body), c.path);
        EXPECT_EQ(reply.status, c.status) << c.path << "\n" << reply.body;
        EXPECT_NE(reply.body.find(c.inBody), std::string::npos) << c.path << "\n" << reply.body;
    }
}

TEST_F(OnvifOperations, GetStreamUriAnswersEveryUnicastSetupTheAddressServes)
{
    // All three transports get the same address, since the description holds just one for each
    // camera.
    for (const char *protocol : {"UDP", "TCP", "RTSP"}) {
        const HttpReply reply =
            send(signedRequest(streamUriRequest("RTP-Unicast", protocol)), kMediaPath);
        EXPECT_EQ(reply.status, 200u) << protocol << "\n" << reply.body;
        EXPECT_NE(reply.body.find("<tt:Uri>rtsp://encoder/ch7</tt:Uri>"), std::string::npos)
            << protocol;
    }
}

TEST_F(OnvifOperations, GetServicesWithCapabilitiesGivesEachServicesOwn)
{
    // Asks without credentials, which GetServices permits, and returns only the body.
    auto services = [&](const char *include) {
        return send(testing::envelope(
                        "", "<GetServices xmlns=\"http://www.onvif.org/ver10/device/wsdl\">"
                            "<IncludeCapability>" +
                                std::string(include) + "</IncludeCapability></GetServices>"),
                    kDevicePath)
            .body;
    };
    const std::string with = services("true");
    // Each service's own element sits inside a general tds:Capabilities, which is why the name
    // stands twice in a row for the device service. The two profiles are the two cameras.
    for (const char *capability :
         {"<tds:Capabilities><tds:Capabilities><tds:Network/><tds:Security UsernameToken=\"true\"",
          "<tds:Capabilities><trt:Capabilities SnapshotUri=\"false\" Rotation=\"false\">"
          "<trt:ProfileCapabilities MaximumNumberOfProfiles=\"2\"/>",
          "<tds:Capabilities><tptz:Capabilities EFlip=\"false\""})
        EXPECT_NE(with.find(capability), std::string::npos) << capability << "\n" << with;
    // Looks for the bare word, so neither the wrapper nor any service's element may be left when
    // they were not asked for.
    EXPECT_EQ(services("false").find("Capabilities"), std::string::npos);
    // The gateway's clock is told as UTC in the form every client reads so.
    const std::string time = send(testing::envelope("", "<GetSystemDateAndTime "
                                                        "xmlns=\"http://www.onvif.org/ver10/"
                                                        "device/wsdl\"/>"),
                                  kDevicePath)
                                 .body;
    EXPECT_NE(time.find("<tt:TZ>GMT0</tt:TZ>"), std::string::npos) << time;
}

// While the line to the cameras is down (a serial device server being
// reconnected), no move or stop is passed on: each gets a fault that says
// why, and GetStatus tells the state as unknown, with the line's error.
TEST_F(OnvifOperations, WithTheLineDownMovesGetAFaultAndTheStatusSaysWhy)
{
    // Set after the device was built, so it has to ask the cameras for the line's state and cannot
    // rely on what it knew at the start.
    cameras.down = "tcp:server:4001: the connection was lost: Connection reset by peer";
    const std::string profile = "<ProfileToken>profile_7</ProfileToken>";
    for (const std::string &request :
         {"<ContinuousMove " + std::string(kPtz) + ">" + profile +
              "<Velocity><PanTilt x=\"0.5\" y=\"0\" " + kSchema + "/></Velocity></ContinuousMove>",
          "<Stop " + std::string(kPtz) + ">" + profile + "</Stop>"}) {
        const HttpReply reply = send(signedRequest(request));
        EXPECT_EQ(reply.status, 500u) << request;
        // The subcode is given only by its beginning. What matters is that the fault blames the
        // receiver, not the sender, as the request itself is in order.
        EXPECT_NE(reply.body.find("<s:Value>s:Receiver</s:Value><s:Subcode><s:Value>ter:Action"),
                  std::string::npos)
            << reply.body;
        EXPECT_NE(reply.body.find("the line to the cameras is down (" + *cameras.down +
                                  "): nothing reached the camera"),
                  std::string::npos)
            << reply.body;
    }
    // GoogleTest evaluates the streamed part only when the check fails. The list then has an
    // entry, so front() is valid.
    EXPECT_TRUE(cameras.calls.empty()) << cameras.calls.front();
    const std::string status =
        send(signedRequest("<GetStatus " + std::string(kPtz) + ">" + profile + "</GetStatus>"))
            .body;
    // Unlike a move, the status request succeeds while the line is down. The expected text also
    // fixes the order of the elements: the error stands between MoveStatus and UtcTime.
    EXPECT_NE(
        status.find("<tt:MoveStatus><tt:PanTilt>UNKNOWN</tt:PanTilt><tt:Zoom>UNKNOWN</tt:Zoom>"
                    "</tt:MoveStatus><tt:Error>the line to the cameras is down (" +
                    *cameras.down + ")</tt:Error><tt:UtcTime>"),
        std::string::npos)
        << status;
    // Back up: the status is the cameras' own again.
    cameras.down.reset();
    // The same device answers again without being rebuilt, so the earlier error must not have been
    // kept.
    const std::string back =
        send(signedRequest("<GetStatus " + std::string(kPtz) + ">" + profile + "</GetStatus>"))
            .body;
    // UtcTime directly behind MoveStatus shows that the error element is gone. The states are
    // those the fake's motion() gives.
    EXPECT_NE(back.find("<tt:PanTilt>MOVING</tt:PanTilt><tt:Zoom>IDLE</tt:Zoom></tt:MoveStatus>"
                        "<tt:UtcTime>"),
              std::string::npos)
        << back;
}

// Every answer of every operation, and the faults, against the ONVIF
// schemas (python3-xmlschema through onvif_schema_check.py). Without the
// schemas' folder this is skipped with a notice, except under CI.
TEST_F(OnvifOperations, EveryAnswerIsValidAgainstTheOnvifSchemas)
{
    PTZ_REQUIRE_ONVIF_SCHEMAS();
    const std::string device = "xmlns=\"http://www.onvif.org/ver10/device/wsdl\"";
    const std::string media = "xmlns=\"http://www.onvif.org/ver10/media/wsdl\"";
    // A std::string and not the bare pointer, because the requests below begin with a literal, and
    // two character pointers cannot be added.
    const std::string ptz = kPtz;
    const std::string profile = "<ProfileToken>profile_7</ProfileToken>";
    // Signed and sent in this order to one device, so a request may build on those before it.
    // SetPreset gives no token and gets 1, the first free one, and the GotoPreset after it uses
    // that same preset.
    const std::string requests[] = {
        "<GetSystemDateAndTime " + device + "/>",
        "<GetCapabilities " + device + "><Category>All</Category></GetCapabilities>",
        "<GetCapabilities " + device + "><Category>PTZ</Category></GetCapabilities>",
        "<GetServices " + device + "><IncludeCapability>true</IncludeCapability></GetServices>",
        "<GetServices " + device + "><IncludeCapability>false</IncludeCapability></GetServices>",
        "<GetServiceCapabilities " + device + "/>",
        "<GetDeviceInformation " + device + "/>",
        "<GetScopes " + device + "/>",
        "<GetProfiles " + media + "/>",
        "<GetProfile " + media + ">" + profile + "</GetProfile>",
        "<GetVideoSources " + media + "/>",
        streamUriRequest("RTP-Unicast", "RTSP"),
        "<GetServiceCapabilities " + media + "/>",
        "<GetNodes " + ptz + "/>",
        "<GetNode " + ptz + "><NodeToken>node_7</NodeToken></GetNode>",
        "<GetConfigurations " + ptz + "/>",
        "<GetConfiguration " + ptz +
            "><PTZConfigurationToken>ptz_7</PTZConfigurationToken></GetConfiguration>",
        "<GetConfigurationOptions " + ptz +
            "><ConfigurationToken>ptz_7</ConfigurationToken></GetConfigurationOptions>",
        "<GetServiceCapabilities " + ptz + "/>",
        "<ContinuousMove " + ptz + ">" + profile + "<Velocity><PanTilt x=\"0.5\" y=\"0\" " +
            kSchema + "/></Velocity><Timeout>PT2S</Timeout></ContinuousMove>",
        "<Stop " + ptz + ">" + profile + "</Stop>",
        "<GetStatus " + ptz + ">" + profile + "</GetStatus>",
        "<GetPresets " + ptz + ">" + profile + "</GetPresets>",
        "<SetPreset " + ptz + ">" + profile + "<PresetName>Gate</PresetName></SetPreset>",
        "<GotoPreset " + ptz + ">" + profile + "<PresetToken>1</PresetToken></GotoPreset>",
        // Faults.
        "<GotoHomePosition " + ptz + ">" + profile + "</GotoHomePosition>",
        "<SetHomePosition " + ptz + ">" + profile + "</SetHomePosition>",
        "<AbsoluteMove " + ptz + ">" + profile + "</AbsoluteMove>",
        streamUriRequest("RTP-Unicast", "HTTP"),
        "<GetImagingSettings xmlns=\"http://www.onvif.org/ver20/imaging/wsdl\"/>",
        "<GetNode " + ptz + "><NodeToken>node_2</NodeToken></GetNode>",
    };
    std::vector<std::string> answers;
    // Only the bodies are collected. Whether the status and the content are right is for the tests
    // above; this one looks at the form of the XML.
    for (const std::string &request : requests)
        answers.push_back(send(signedRequest(request), kPtzPath).body);
    // With the line down: the status that says so, and the moves' faults.
    cameras.down = "tcp:server:4001: the connection was closed by the other end";
    // These come last because the line stays down from here on; ahead of the loop above, it would
    // turn that loop's moves into faults.
    for (const std::string &request :
         {"<GetStatus " + ptz + ">" + profile + "</GetStatus>",
          "<ContinuousMove " + ptz + ">" + profile + "<Velocity><PanTilt x=\"0.5\" y=\"0\" " +
              kSchema + "/></Velocity></ContinuousMove>",
          "<Stop " + ptz + ">" + profile + "</Stop>"})
        answers.push_back(send(signedRequest(request), kPtzPath).body);
    testing::expectValidAnswers(answers);
}

} // namespace
} // namespace ptzonvif
