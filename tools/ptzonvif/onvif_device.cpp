/*
 * Answers ONVIF requests for a set of cameras with SOAP text. handle checks the path, parses the
 * body, finds the operation in a table, asks for credentials unless the table waives them, and
 * passes the call to the function of its service, which returns the response body as a string.
 * What goes wrong from there on is thrown as a fault and turned into a reply in handle. PTZ
 * requests take one of two ways: the position operations of a calibrated camera go to positions_,
 * while moves by velocity, stops and the presets of the other cameras go to cameras_, with their
 * names in presetNames_.
 */
#include "onvif_device.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "onvif_namespaces.h"
#include "position_spaces.h"
#include "position_xml.h"
#include "soap_request.h"
#include "utf8_text.h"
#include "xs_duration.h"
#include "xs_float.h"

namespace ptzonvif {
namespace {

// A fault that ends the operation; nothing has been sent to a camera yet.
struct FaultThrown {
    SoapFault fault;
};

// Since this does not return, a helper such as cameraOfToken or boolean can end on it without
// giving a value, and the code after a check may rely on what was checked.
[[noreturn]] void fail(SoapFault fault) { throw FaultThrown{std::move(fault)}; }

// A move or a stop that cannot reach the cameras: the line to them is down
// (a serial device server being reconnected) or failed during the call.
void requireLine(const CameraControl &cameras)
{
    // Called before a command, so that a dead line is reported without trying it, and again after
    // the command, so that a line lost during the call is not answered as a success.
    if (const auto why = cameras.lineDown())
        fail({500, "s:Receiver", "ter:Action", "",
              "the line to the cameras is down (" + *why + "): nothing reached the camera"});
}

// A row of the table that handle consults before dispatch: an operation without one is refused
// there. A new row needs a branch in its service's function as well, since each of those functions
// ends on one operation that it does not test for by name and would answer the new one as that.
struct Operation {
    std::string_view ns;
    std::string_view name;
    // False unless a row says otherwise, so a new operation asks for credentials by default.
    bool preAuthentication = false;
};

// Every operation the gateway answers. The moves to a position, the home
// position and RemovePreset are listed for every camera: one whose position
// is not kept gets the standard fault rather than "unknown".
constexpr Operation kOperations[] = {
    {ns::kDevice, "GetSystemDateAndTime", true},
    {ns::kDevice, "GetCapabilities", true},
    {ns::kDevice, "GetServices", true},
    {ns::kDevice, "GetServiceCapabilities", true},
    {ns::kDevice, "GetDeviceInformation"},
    {ns::kDevice, "GetScopes"},
    {ns::kMedia, "GetProfiles"},
    {ns::kMedia, "GetProfile"},
    {ns::kMedia, "GetVideoSources"},
    {ns::kMedia, "GetStreamUri"},
    {ns::kMedia, "GetServiceCapabilities"},
    {ns::kPtz, "GetNodes"},
    {ns::kPtz, "GetNode"},
    {ns::kPtz, "GetConfigurations"},
    {ns::kPtz, "GetConfiguration"},
    {ns::kPtz, "GetConfigurationOptions"},
    {ns::kPtz, "ContinuousMove"},
    {ns::kPtz, "Stop"},
    {ns::kPtz, "GetStatus"},
    {ns::kPtz, "GetPresets"},
    {ns::kPtz, "GotoPreset"},
    {ns::kPtz, "SetPreset"},
    {ns::kPtz, "GetServiceCapabilities"},
    {ns::kPtz, "AbsoluteMove"},
    {ns::kPtz, "RelativeMove"},
    {ns::kPtz, "GotoHomePosition"},
    {ns::kPtz, "SetHomePosition"},
    {ns::kPtz, "RemovePreset"},
};

// The operations that need a camera's position.
constexpr std::string_view kPositionOperations[] = {
    "AbsoluteMove", "RelativeMove", "GotoHomePosition", "SetHomePosition",
    "GetPresets",   "SetPreset",    "GotoPreset",       "RemovePreset",
};

// The services the gateway offers; a request in any other namespace (Imaging,
// Events, ...) names a service that is not there.
bool offeredService(std::string_view ns)
{
    // dispatch relies on this list: its last step takes whatever is neither device nor media for
    // PTZ. A service added here needs its own branch there.
    return ns == ns::kDevice || ns == ns::kMedia || ns == ns::kPtz;
}

// Returns the row in which both name and namespace match, or null. nameKnown then tells two
// failures apart: GetNodes sent in the media namespace sets it and gets the namespace fault, while
// a name that is in no row leaves it false and gets "unknown operation".
const Operation *findOperation(const XmlElement &element, bool &nameKnown)
{
    nameKnown = false;
    for (const Operation &op : kOperations) {
        if (op.name != element.name)
            continue;
        nameKnown = true;
        // A namespace that differs does not end the search, because a name can have several rows:
        // GetServiceCapabilities has one for each of the three services.
        if (op.ns == element.ns)
            return &op;
    }
    return nullptr;
}

// The calendar's fields of a time in UTC, by the C++ calendar: the same on
// every platform, and no time zone database asked.
struct UtcFields {
    int year, month, day, hour, minute, second;
};

UtcFields utcFields(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    // floor rounds towards the past, so a time before 1970 keeps its fields in range: one second
    // before the epoch falls on day -1 with 86399 seconds left, which is 23:59:59. A cast rounds
    // towards zero and would leave a negative time of day. After the epoch, second 90061 is day 1
    // and 3661 seconds, or 01:01:01.
    const auto second = floor<seconds>(now);
    const auto day = floor<days>(second);
    const year_month_day date(day);
    const hh_mm_ss time(second - day);
    // The calendar's month and day convert to unsigned but not directly to int, hence the two
    // casts.
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count())};
}

std::string utcDateTimeXml(std::chrono::system_clock::time_point now)
{
    const UtcFields tm = utcFields(now);
    // The schema's own date type: plain numbers without padding, and the time ahead of the date.
    // Five past nine is sent as Hour 9 and Minute 5.
    return "<tt:Time><tt:Hour>" + std::to_string(tm.hour) + "</tt:Hour><tt:Minute>" +
           std::to_string(tm.minute) + "</tt:Minute><tt:Second>" + std::to_string(tm.second) +
           "</tt:Second></tt:Time><tt:Date><tt:Year>" + std::to_string(tm.year) +
           "</tt:Year><tt:Month>" + std::to_string(tm.month) + "</tt:Month><tt:Day>" +
           std::to_string(tm.day) + "</tt:Day></tt:Date>";
}

std::string isoTime(std::chrono::system_clock::time_point now)
{
    const UtcFields tm = utcFields(now);
    char text[48];
    // Padded to fixed widths, as xs:dateTime requires and utcDateTimeXml does not: minute 5 is
    // written 05 here. A year of four digits makes 20 characters, and the buffer leaves room for a
    // longer one.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.year, tm.month, tm.day,
                  tm.hour, tm.minute, tm.second);
    return text;
}

// The stream setups a unicast RTSP address serves: RTP over UDP, over TCP
// and over RTSP. RTP over HTTP needs an address of its own, and there is no
// multicast.
constexpr std::string_view kStreamProtocols[] = {"UDP", "TCP", "RTSP"};

// Refuses what the client states and the gateway cannot give. What is not stated passes, be it the
// StreamSetup, the Stream, the Transport or the Protocol. Values are compared exactly once
// trimmed, so "udp" in lower case is refused.
void checkStreamSetup(const XmlElement &operation)
{
    const XmlElement *setup = operation.child(ns::kMedia, "StreamSetup");
    if (setup == nullptr)
        return; // a client that asks for no setup gets the one there is
    // Throws through fail, so the transport below is looked at only when the stream type was
    // accepted.
    auto invalid = [](std::string reason) {
        fail(invalidArgVal("ter:InvalidStreamSetup", std::move(reason)));
    };
    if (const XmlElement *stream = setup->child(ns::kSchema, "Stream");
        stream != nullptr && trimmed(stream->text) != "RTP-Unicast")
        invalid("stream type not supported: " + std::string(trimmed(stream->text)) +
                " (only RTP-Unicast)");
    const XmlElement *transport = setup->child(ns::kSchema, "Transport");
    const XmlElement *protocol =
        transport == nullptr ? nullptr : transport->child(ns::kSchema, "Protocol");
    if (protocol == nullptr)
        return;
    const std::string_view asked = trimmed(protocol->text);
    for (const std::string_view offered : kStreamProtocols)
        if (asked == offered)
            return;
    invalid("transport protocol not supported: " + std::string(asked) + " (UDP, TCP or RTSP)");
}

// Writes an xs:duration in seconds alone, with three decimals when the milliseconds leave a
// remainder: 60000 gives PT60S and 1500 gives PT1.500S. The zeros in front of the remainder count:
// 1005 has to give PT1.005S, since PT1.5S would be another time.
std::string durationXml(std::chrono::milliseconds ms)
{
    const auto count = ms.count();
    std::string text = "PT" + std::to_string(count / 1000);
    if (count % 1000 != 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>(count % 1000));
        text += fraction;
    }
    return text + "S";
}

// A Host header is echoed in service addresses: only host names, IPv4 and
// bracketed IPv6 addresses with an optional port are taken.
bool plausibleHost(std::string_view host)
{
    // Tests the length and the characters, not the form, so "::" passes as well. What counts is
    // that no slash, quote or angle bracket gets from the header into an address.
    // "gateway.local:8080" passes; "a/b" does not, and handle then uses the fallback host.
    if (host.empty() || host.size() > 255)
        return false;
    // isalnum is defined for the values of unsigned char and EOF, so a byte above 127 must be cast
    // first where char is signed.
    for (const char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
              c == '[' || c == ']'))
            return false;
    return true;
}

// The gateway's clock is UTC, and so are the times it answers with. "GMT0"
// is the POSIX form every client reads as UTC: libonvif, among others, takes
// "UTC0" for a zone of its own and adds the daylight-saving hour of the zone
// it runs in, which puts every Created it sends an hour off.
constexpr std::string_view kTimeZone = "GMT0";

// The capabilities of each service, for GetServiceCapabilities and for
// GetServices with IncludeCapability.
std::string deviceCapabilitiesXml()
{
    // The Security flags match handle, which passes the token from the SOAP request to the
    // credential check and reads no HTTP authorization.
    return "<tds:Capabilities><tds:Network/>"
           "<tds:Security UsernameToken=\"true\" HttpDigest=\"false\"/>"
           "<tds:System DiscoveryResolve=\"false\" DiscoveryBye=\"false\"/></tds:Capabilities>";
}

std::string mediaCapabilitiesXml(std::size_t profiles)
{
    // There is one profile for each camera, so callers pass the number of cameras. The transport
    // flags have to agree with kStreamProtocols and with the same three flags in GetCapabilities.
    return "<trt:Capabilities SnapshotUri=\"false\" Rotation=\"false\">"
           "<trt:ProfileCapabilities MaximumNumberOfProfiles=\"" +
           std::to_string(profiles) +
           "\"/><trt:StreamingCapabilities RTPMulticast=\"false\" RTP_TCP=\"true\" "
           "RTP_RTSP_TCP=\"true\"/></trt:Capabilities>";
}

std::string ptzCapabilitiesXml(bool statusPosition)
{
    // The position flag speaks for the whole service: one calibrated camera among several makes it
    // true, though GetStatus still leaves Position out for the others.
    return std::string("<tptz:Capabilities EFlip=\"false\" Reverse=\"false\" MoveStatus=\"true\" "
                       "StatusPosition=\"") +
           (statusPosition ? "true" : "false") + "\"/>";
}

const XmlElement &required(const XmlElement &parent, std::string_view childNs,
                           std::string_view name)
{
    // The reference points into the parsed request, which handle keeps until the reply is built. A
    // child that is present but empty passes here and is left to the caller's own check.
    const XmlElement *found = parent.child(childNs, name);
    if (found == nullptr)
        fail(invalidArgs(std::string(name) + " missing"));
    return *found;
}

// Null, unreadable text, infinities and NaN all come back empty, so callers need a single test.
// NaN has to be stopped here: it is neither below a minimum nor above a maximum, so the callers'
// range checks would let it through.
std::optional<double> number(const std::string *text)
{
    if (text == nullptr)
        return std::nullopt;
    const auto value = parseXsFloat(trimmed(*text));
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Takes the four spellings of xs:boolean. The answer for a missing element is the caller's: false
// for IncludeCapability, true for the two axis groups of a Stop. An element that is present but
// empty is not a missing one, and faults.
bool boolean(const XmlElement *element, bool absent)
{
    if (element == nullptr)
        return absent;
    const std::string_view t = trimmed(element->text);
    if (t == "true" || t == "1")
        return true;
    if (t == "false" || t == "0")
        return false;
    fail(invalidArgVal("", "not a boolean: " + std::string(t)));
}

std::string rangeXml(std::string_view element, double min, double max)
{
    // Limits are cut to whole numbers, which suits the -1 and 1 passed here; 0.5 would come out as
    // 0.
    auto fmt = [](double v) { return std::to_string(static_cast<int>(v)); };
    return "<tt:" + std::string(element) + "><tt:Min>" + fmt(min) + "</tt:Min><tt:Max>" + fmt(max) +
           "</tt:Max></tt:" + std::string(element) + ">";
}

std::string panTiltSpaceXml(std::string_view element)
{
    // The space and the range offered here are the ones continuousMove holds a request to, so the
    // two have to change together.
    return "<tt:" + std::string(element) + "><tt:URI>" + std::string(ns::kVelocityGenericSpace) +
           "</tt:URI>" + rangeXml("XRange", -1, 1) + rangeXml("YRange", -1, 1) +
           "</tt:" + std::string(element) + ">";
}

std::string zoomSpaceXml(std::string_view element)
{
    // Zoom has one axis, hence an XRange and no YRange; continuousMove likewise reads only x from
    // Zoom.
    return "<tt:" + std::string(element) + "><tt:URI>" +
           std::string(ns::kZoomVelocityGenericSpace) + "</tt:URI>" + rangeXml("XRange", -1, 1) +
           "</tt:" + std::string(element) + ">";
}

// One component vector of a PTZVector (PanTilt or Zoom): its numbers, each
// within [min, max], and the space it names, which must be one of `spaces`
// (the first when it names none). `code` is the fault's detail.
struct VectorRead {
    double x = 0.0, y = 0.0;
    // Points at an entry of the caller's list and not at the request's text, so it can be compared
    // with the namespace constants afterwards.
    std::string_view space;
};

// An empty result means that the client left this part out, which is no error. A part that is
// present must be complete: a PanTilt without y faults instead of counting y as 0, because the
// client's intention cannot be told from half a vector.
std::optional<VectorRead> vectorOf(const XmlElement *parent, std::string_view name, bool twoAxes,
                                   std::initializer_list<std::string_view> spaces, double min,
                                   double max, std::string_view code)
{
    const XmlElement *vector = parent == nullptr ? nullptr : parent->child(ns::kSchema, name);
    if (vector == nullptr)
        return std::nullopt;
    // Reads the first space as the default, so the list must not be empty.
    VectorRead out{0.0, 0.0, *spaces.begin()};
    if (const std::string *s = vector->attribute("space")) {
        const std::string_view asked = trimmed(*s);
        bool known = false;
        for (const std::string_view space : spaces)
            if (asked == space) {
                out.space = space;
                known = true;
            }
        if (!known)
            fail(invalidArgVal(std::string(code), "space not supported: " + *s));
    }
    // A missing attribute, text that is no number and a number out of range share one fault. The
    // limits themselves are taken: with 0 to 1, both 0 and 1 pass and 1.01 does not.
    auto component = [&](std::string_view attribute) {
        const auto value = number(vector->attribute(attribute));
        if (!value || *value < min || *value > max)
            fail(invalidArgVal(std::string(code),
                               std::string(name) + " " + std::string(attribute) + " not within " +
                                   std::to_string(static_cast<int>(min)) + " to " +
                                   std::to_string(static_cast<int>(max))));
        return *value;
    };
    out.x = component("x");
    if (twoAxes)
        out.y = component("y");
    return out;
}

// The name of a preset that was given none.
std::string unnamedPreset(int32_t token) { return "Preset " + std::to_string(token); }

// The longest preset name kept, in bytes; a longer one is cut on a
// character's edge.
constexpr std::size_t kPresetNameBytes = 64;

struct PresetToSet {
    int32_t token;
    std::string name;
};

// What a SetPreset asks for: the token it names (as `readToken` reads it),
// or else the first token from `first` to `last` that `taken` does not hold
// yet; and the name given, trimmed and cut to size, or the unnamed preset's.
template <typename Taken, typename ReadToken>
PresetToSet presetToSet(const XmlElement &op, int32_t first, int32_t last, const Taken &taken,
                        const ReadToken &readToken)
{
    // The search runs upward and takes the first gap: with tokens 1 to 4, of which 1, 2 and 4 are
    // taken, it stops at 3. With all four taken it ends at 5, beyond last, and faults. A range
    // with last below first faults in the same way without a single step.
    int32_t token = first;
    // A token the client names may be one that is already taken; the preset is then set anew, and
    // the fault for a full range does not arise.
    if (const XmlElement *named = op.child(ns::kPtz, "PresetToken")) {
        token = readToken(named->text);
    } else {
        while (token <= last && taken.contains(token))
            ++token;
        if (token > last)
            fail({500, "s:Receiver", "ter:Action", "ter:TooManyPresets",
                  "every preset is set; name one by its token"});
    }
    const XmlElement *name = op.child(ns::kPtz, "PresetName");
    // A name of blanks counts as none. The name is trimmed before it is cut, so blanks in front do
    // not use up any of the 64 bytes.
    if (name == nullptr || trimmed(name->text).empty())
        return {token, unnamedPreset(token)};
    return {token, std::string(utf8Prefix(trimmed(name->text), kPresetNameBytes))};
}

} // namespace

// Carries one request through the service functions. Both references borrow: the operation lies in
// the parsed request that handle holds, so a Call must not be kept beyond that function.
struct OnvifDevice::Call {
    const DeviceRequest &request;
    const XmlElement &operation;
    std::string host; // for service addresses
};

// positions may be null. No camera then counts as calibrated, and the position operations get the
// answers of a camera whose position is not kept.
OnvifDevice::OnvifDevice(DeviceDescription description, VelocityMap velocity,
                         CameraControl &cameras, UsernameTokenCheck &credentials, Log log,
                         CameraPositions *positions)
    : description_(std::move(description)), velocity_(std::move(velocity)), cameras_(cameras),
      credentials_(credentials), log_(std::move(log)), positions_(positions)
{
}

const ptztools::CameraCalibration *OnvifDevice::positioned(int camera) const
{
    // The one test for a calibrated camera, used wherever the two kinds differ. It gives null when
    // the device was built without positions or when this camera has no calibration. A result that
    // is not null also tells the caller that positions_ can be used.
    return positions_ == nullptr ? nullptr : positions_->calibration(camera);
}

bool OnvifDevice::anyPositioned() const
{
    // Serves the StatusPosition flag, which covers the whole service. An answer about one camera
    // has to ask positioned for that camera instead.
    for (const int camera : description_.cameras)
        if (positioned(camera) != nullptr)
            return true;
    return false;
}

std::vector<std::string> OnvifDevice::scopes() const
{
    // Scope items are URIs, so a byte that is not a letter, digit, dash, dot or underscore becomes
    // an underscore: "Dome 2/A" turns into "Dome_2_A". The work is done byte by byte, so one
    // character of several bytes can give several underscores.
    auto uriText = [](std::string text) {
        for (char &c : text)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
                c = '_';
        return text;
    };
    return {"onvif://www.onvif.org/type/ptz", "onvif://www.onvif.org/type/video_encoder",
            "onvif://www.onvif.org/Profile/Streaming",
            "onvif://www.onvif.org/hardware/" + uriText(description_.model),
            "onvif://www.onvif.org/name/" + uriText(description_.manufacturer)};
}

HttpReply OnvifDevice::handle(const DeviceRequest &request)
{
    // The operation's namespace names its service, whatever the path under
    // /onvif/: clients post to the addresses GetServices gives, to the ones
    // they were configured with (ZoneMinder's /onvif/PTZ), or to the device
    // service's address for everything.
    if (!request.path.starts_with(kServicePathPrefix))
        return {404, soapFaultEnvelope(actionNotSupported("no such service"))};
    // The body is parsed before credentials are checked because it holds both the token and the
    // name of the operation. A body that cannot be used is answered with its own fault and status
    // 400.
    const ParsedRequest parsed = parseSoapRequest(request.body);
    switch (parsed.problem) {
    case RequestProblem::None:
        break;
    case RequestProblem::NotWellFormed:
        return {400, soapFaultEnvelope({400, "s:Sender", "ter:WellFormed", "", parsed.detail})};
    case RequestProblem::VersionMismatch:
        return {400, soapFaultEnvelope({400, "s:VersionMismatch", "", "", parsed.detail})};
    case RequestProblem::NoBody:
        return {400, soapFaultEnvelope(invalidArgs(parsed.detail))};
    case RequestProblem::MustUnderstand:
        return {400, soapFaultEnvelope({400, "s:MustUnderstand", "", "", parsed.detail})};
    }
    // Reached only when the parser found no problem, as the other cases have returned. The
    // reference stays good to the end of this function because parsed does.
    const XmlElement &operation = parsed.request->operation;
    bool nameKnown = false;
    // Looked up ahead of the credentials because the row says whether they are needed. The result
    // may be null, which is acted on after the check below.
    const Operation *known = findOperation(operation, nameKnown);
    // A service the gateway does not offer (Imaging, Events) is not there
    // for anyone, which GetServices tells before authentication too:
    // ZoneMinder asks Imaging for its settings without credentials.
    if (!offeredService(operation.ns)) {
        const SoapFault fault = actionNotSupported("no service " + operation.ns);
        return {fault.httpStatus, soapFaultEnvelope(fault)};
    }
    // An unknown operation goes through the check as well, so a client has to show its credentials
    // before it is told whether the name or the namespace was wrong.
    if (known == nullptr || !known->preAuthentication) {
        // A Stop is never refused for the nonce store's sake (see Replay).
        const bool stop = known != nullptr && known->ns == ns::kPtz && known->name == "Stop";
        const TokenVerdict verdict =
            credentials_.check(parsed.request->token, request.now, request.body,
                               stop ? Replay::Harmless : Replay::Refused);
        if (verdict != TokenVerdict::Accepted) {
            // The log gets the exact verdict, while the client gets the same general fault for
            // each refusal.
            log_("refused " + operation.name + " from " + std::string(request.peer) + ": " +
                 verdictText(verdict));
            const SoapFault fault = notAuthorized();
            return {fault.httpStatus, soapFaultEnvelope(fault)};
        }
    }
    if (known == nullptr) {
        const SoapFault fault =
            nameKnown ? SoapFault{400, "s:Sender", "ter:Namespace", "",
                                  operation.name + " in the wrong namespace " + operation.ns}
                      : actionNotSupported("unknown operation " + operation.name);
        return {fault.httpStatus, soapFaultEnvelope(fault)};
    }
    // The host is settled once, so the addresses in one reply agree with each other. A header that
    // fails plausibleHost is replaced by the fallback and does not make the request fail.
    Call call{request, operation,
              plausibleHost(request.host) ? std::string(request.host) : description_.fallbackHost};
    // Argument errors found deep in the service functions arrive here as FaultThrown, and the
    // partly built response is dropped with them. Exceptions of another type are not caught and
    // pass on to whoever called handle.
    try {
        return {200, soapEnvelope(dispatch(call))};
    } catch (const FaultThrown &thrown) {
        log_(operation.name + " from " + std::string(request.peer) + ": " + thrown.fault.reason);
        return {thrown.fault.httpStatus, soapFaultEnvelope(thrown.fault)};
    }
}

std::string OnvifDevice::dispatch(Call &call)
{
    // The namespace alone decides here; the name is compared inside the service's function. Both
    // have been matched against the table by now.
    if (call.operation.ns == ns::kDevice)
        return deviceOperation(call);
    if (call.operation.ns == ns::kMedia)
        return mediaOperation(call);
    return ptzOperation(call);
}

std::string OnvifDevice::serviceAddress(const Call &call, std::string_view path) const
{
    // Escaped because the host may be the description's fallback, which has not been through
    // plausibleHost.
    return description_.scheme + "://" + xmlEscape(call.host) + std::string(path);
}

// A token is a prefix followed by the camera's number: profile_3 gives 3 if the description lists
// camera 3. A leading zero is refused, so each camera has a single spelling. profile_03,
// profile_3x, a bare profile_ and a number too large for an int all end in one fault, with the
// detail code for the kind of token that was asked for.
int OnvifDevice::cameraOfToken(std::string_view token, std::string_view prefix,
                               std::string_view detailCode) const
{
    const std::string_view t = trimmed(token);
    if (t.starts_with(prefix)) {
        int camera = 0;
        const std::string_view digits = t.substr(prefix.size());
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), camera);
        // from_chars stops at the first character it cannot use and still reports success, so its
        // end must be compared with the end of the text; otherwise 3x would be read as 3.
        if (error == std::errc{} && end == digits.data() + digits.size() && !digits.empty() &&
            digits.front() != '0')
            for (const int c : description_.cameras)
                if (c == camera)
                    return camera;
    }
    fail(invalidArgVal(std::string(detailCode), "no such token: " + std::string(t)));
}

int OnvifDevice::cameraOfProfile(const XmlElement &operation) const
{
    // The token is sought in the operation's own namespace, which lets the media and the PTZ
    // operations share this function.
    return cameraOfToken(required(operation, operation.ns, "ProfileToken").text, "profile_",
                         "ter:NoProfile");
}

// Reads the token of a preset kept by the driver. Both callers come here after ptzOperation has
// tested that the two ends of the range are set. With presets 1 to 32, "7" gives 7, while "07",
// "0", "33" and "7a" all fault as NoToken.
int32_t OnvifDevice::presetToken(std::string_view token) const
{
    const std::string_view t = trimmed(token);
    int32_t preset = 0;
    auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), preset);
    if (error != std::errc{} || end != t.data() + t.size() || t.empty() || t.front() == '0' ||
        !description_.presetFirst || preset < *description_.presetFirst ||
        preset > *description_.presetLast)
        fail(invalidArgVal("ter:NoToken", "no such preset: " + std::string(t)));
    return preset;
}

// Device service.

std::string OnvifDevice::deviceOperation(Call &call)
{
    const std::string &name = call.operation.name;
    // A client needs this time to date the token it sends with later requests, so the table lets
    // it ask without credentials. The value is request.now, the same time that the credential
    // check is given.
    if (name == "GetSystemDateAndTime")
        return "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
               "<tt:DateTimeType>Manual</tt:DateTimeType>"
               "<tt:DaylightSavings>false</tt:DaylightSavings>"
               "<tt:TimeZone><tt:TZ>" +
               std::string(kTimeZone) + "</tt:TZ></tt:TimeZone><tt:UTCDateTime>" +
               utcDateTimeXml(call.request.now) +
               "</tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>";
    if (name == "GetCapabilities") {
        // A missing Category means All. A category outside the four names, such as Events, faults
        // instead of giving an empty list.
        std::string category = "All";
        if (const XmlElement *c = call.operation.child(ns::kDevice, "Category"))
            category = std::string(trimmed(c->text));
        const bool all = category == "All";
        if (!all && category != "Device" && category != "Media" && category != "PTZ")
            fail({500, "s:Receiver", "ter:ActionNotSupported", "ter:NoSuchService",
                  "no " + category + " service"});
        std::string body = "<tds:GetCapabilitiesResponse><tds:Capabilities>";
        // The three parts follow the schema's order: Device, Media, PTZ. All takes each branch, a
        // single category just its own.
        if (all || category == "Device")
            body += "<tt:Device><tt:XAddr>" + serviceAddress(call, kDevicePath) +
                    "</tt:XAddr></tt:Device>";
        if (all || category == "Media")
            body += "<tt:Media><tt:XAddr>" + serviceAddress(call, kMediaPath) +
                    "</tt:XAddr><tt:StreamingCapabilities><tt:RTPMulticast>false</tt:RTPMulticast>"
                    "<tt:RTP_TCP>true</tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP>"
                    "</tt:StreamingCapabilities></tt:Media>";
        if (all || category == "PTZ")
            body += "<tt:PTZ><tt:XAddr>" + serviceAddress(call, kPtzPath) + "</tt:XAddr></tt:PTZ>";
        return body + "</tds:Capabilities></tds:GetCapabilitiesResponse>";
    }
    if (name == "GetServices") {
        const bool withCapabilities =
            boolean(call.operation.child(ns::kDevice, "IncludeCapability"), false);
        struct Service {
            std::string_view ns, path;
            std::string capabilities;
            int major, minor;
        };
        // The capability texts come from the functions that GetServiceCapabilities uses, so the
        // two answers cannot differ. They are built in either case and sent only when asked for.
        const Service services[] = {
            {ns::kDevice, kDevicePath, deviceCapabilitiesXml(), 2, 0},
            {ns::kMedia, kMediaPath, mediaCapabilitiesXml(description_.cameras.size()), 2, 0},
            {ns::kPtz, kPtzPath, ptzCapabilitiesXml(anyPositioned()), 2, 0},
        };
        std::string body = "<tds:GetServicesResponse>";
        for (const Service &s : services) {
            body += "<tds:Service><tds:Namespace>" + std::string(s.ns) + "</tds:Namespace>" +
                    "<tds:XAddr>" + serviceAddress(call, s.path) + "</tds:XAddr>";
            if (withCapabilities)
                body += "<tds:Capabilities>" + s.capabilities + "</tds:Capabilities>";
            body += "<tds:Version><tt:Major>" + std::to_string(s.major) + "</tt:Major><tt:Minor>" +
                    std::to_string(s.minor) + "</tt:Minor></tds:Version></tds:Service>";
        }
        return body + "</tds:GetServicesResponse>";
    }
    if (name == "GetServiceCapabilities")
        return "<tds:GetServiceCapabilitiesResponse>" + deviceCapabilitiesXml() +
               "</tds:GetServiceCapabilitiesResponse>";
    if (name == "GetDeviceInformation")
        return "<tds:GetDeviceInformationResponse><tds:Manufacturer>" +
               xmlEscape(description_.manufacturer) + "</tds:Manufacturer><tds:Model>" +
               xmlEscape(description_.model) + "</tds:Model><tds:FirmwareVersion>" +
               xmlEscape(description_.firmware) + "</tds:FirmwareVersion><tds:SerialNumber>" +
               xmlEscape(description_.serial) + "</tds:SerialNumber><tds:HardwareId>" +
               xmlEscape(description_.hardwareId) +
               "</tds:HardwareId></tds:GetDeviceInformationResponse>";
    // GetScopes
    std::string body = "<tds:GetScopesResponse>";
    for (const std::string &scope : scopes())
        body += "<tds:Scopes><tt:ScopeDef>Fixed</tt:ScopeDef><tt:ScopeItem>" + xmlEscape(scope) +
                "</tt:ScopeItem></tds:Scopes>";
    return body + "</tds:GetScopesResponse>";
}

// Media service.

std::string OnvifDevice::profileXml(int camera, std::string_view element) const
{
    // The tokens are fixed words with the camera's number, so nothing has to be stored to find the
    // camera again. The source token must equal the one GetVideoSources gives. The element is
    // named Profiles in the list and Profile in the single answer, with the same content.
    const std::string n = std::to_string(camera);
    return "<trt:" + std::string(element) + " token=\"profile_" + n +
           "\" fixed=\"true\"><tt:Name>Camera " + n +
           "</tt:Name>"
           "<tt:VideoSourceConfiguration token=\"source_config_" +
           n + "\"><tt:Name>Camera " + n +
           "</tt:Name><tt:UseCount>1</tt:UseCount><tt:SourceToken>source_" + n +
           "</tt:SourceToken><tt:Bounds x=\"0\" y=\"0\" width=\"720\" height=\"576\"/>"
           "</tt:VideoSourceConfiguration>"
           // The video comes from the encoder the stream address names; its
           // settings are not known here and are given as an analogue
           // channel's.
           "<tt:VideoEncoderConfiguration token=\"encoder_" +
           n + "\"><tt:Name>Camera " + n +
           "</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>H264</tt:Encoding>"
           "<tt:Resolution><tt:Width>720</tt:Width><tt:Height>576</tt:Height></tt:Resolution>"
           "<tt:Quality>5</tt:Quality><tt:RateControl><tt:FrameRateLimit>25</tt:FrameRateLimit>"
           "<tt:EncodingInterval>1</tt:EncodingInterval><tt:BitrateLimit>2048</tt:BitrateLimit>"
           "</tt:RateControl>"
           // No multicast: the stream address is unicast (RTPMulticast is
           // false), and the element the schema requires says so.
           "<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type>"
           "<tt:IPv4Address>0.0.0.0</tt:IPv4Address></tt:Address><tt:Port>0</tt:Port>"
           "<tt:TTL>0</tt:TTL><tt:AutoStart>false</tt:AutoStart></tt:Multicast>"
           "<tt:SessionTimeout>PT60S</tt:SessionTimeout>"
           "</tt:VideoEncoderConfiguration>" +
           ptzConfigurationXml(camera, "tt") + "</trt:" + std::string(element) + ">";
}

std::string OnvifDevice::mediaOperation(Call &call)
{
    const std::string &name = call.operation.name;
    if (name == "GetProfiles") {
        std::string body = "<trt:GetProfilesResponse>";
        for (const int camera : description_.cameras)
            body += profileXml(camera, "Profiles");
        return body + "</trt:GetProfilesResponse>";
    }
    if (name == "GetProfile")
        return "<trt:GetProfileResponse>" + profileXml(cameraOfProfile(call.operation), "Profile") +
               "</trt:GetProfileResponse>";
    if (name == "GetVideoSources") {
        std::string body = "<trt:GetVideoSourcesResponse>";
        // Size and rate repeat the figures of profileXml, so that the source, its bounds and the
        // encoder tell the client the same thing.
        for (const int camera : description_.cameras)
            body += "<trt:VideoSources token=\"source_" + std::to_string(camera) +
                    "\"><tt:Framerate>25</tt:Framerate><tt:Resolution><tt:Width>720</tt:Width>"
                    "<tt:Height>576</tt:Height></tt:Resolution></trt:VideoSources>";
        return body + "</trt:GetVideoSourcesResponse>";
    }
    if (name == "GetStreamUri") {
        // The profile is read first, then the setup, then the address, so a wrong token is
        // reported as such even when the setup is wrong too.
        const int camera = cameraOfProfile(call.operation);
        checkStreamSetup(call.operation);
        // A camera may lack a stream address without the device being at fault as a whole: its
        // profile is still listed, and the lack shows only when the stream is asked for.
        const auto uri = description_.streamUris.find(camera);
        if (uri == description_.streamUris.end())
            fail(actionNotSupported("no stream address was given for camera " +
                                    std::to_string(camera)));
        // Escaped because a stream address may carry an ampersand between its query parameters,
        // which would break the XML.
        return "<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>" + xmlEscape(uri->second) +
               "</tt:Uri><tt:InvalidAfterConnect>false</tt:InvalidAfterConnect>"
               "<tt:InvalidAfterReboot>false</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout>"
               "</trt:MediaUri></trt:GetStreamUriResponse>";
    }
    // GetServiceCapabilities
    return "<trt:GetServiceCapabilitiesResponse>" +
           mediaCapabilitiesXml(description_.cameras.size()) +
           "</trt:GetServiceCapabilitiesResponse>";
}

// PTZ service.

std::string OnvifDevice::ptzConfigurationXml(int camera, std::string_view prefix) const
{
    // The prefix is tt inside a media profile and tptz in the PTZ service's own answers; the
    // children are in tt either way. The position spaces stand ahead of the velocity spaces
    // because the schema fixes that order. DefaultPTZTimeout is maxMove, which is what
    // continuousMove really uses when a request has no Timeout.
    const std::string n = std::to_string(camera);
    const std::string element = std::string(prefix) + ":PTZConfiguration";
    return "<" + element + " token=\"ptz_" + n + "\"><tt:Name>Camera " + n +
           "</tt:Name><tt:UseCount>1</tt:UseCount><tt:NodeToken>node_" + n + "</tt:NodeToken>" +
           (positioned(camera) != nullptr ? defaultPositionSpacesXml() : std::string()) +
           "<tt:DefaultContinuousPanTiltVelocitySpace>" + std::string(ns::kVelocityGenericSpace) +
           "</tt:DefaultContinuousPanTiltVelocitySpace><tt:DefaultContinuousZoomVelocitySpace>" +
           std::string(ns::kZoomVelocityGenericSpace) +
           "</tt:DefaultContinuousZoomVelocitySpace><tt:DefaultPTZTimeout>" +
           durationXml(description_.maxMove) + "</tt:DefaultPTZTimeout></" + element + ">";
}

std::string OnvifDevice::nodeXml(int camera) const
{
    // Gives the inside of an element and not a whole one: the attributes, the end of the start tag
    // and the children. The caller writes the opening in front and the closing tag behind.
    const std::string n = std::to_string(camera);
    const bool positions = positioned(camera) != nullptr;
    int presets = 0;
    // A calibrated camera's presets are kept by positions_, so the driver's range does not count
    // for it. Otherwise both ends belong to the range: 1 to 32 gives 32 presets. Without a range
    // the number stays 0.
    if (positions)
        presets = description_.positionPresets;
    else if (description_.presetFirst && description_.presetLast)
        presets = *description_.presetLast - *description_.presetFirst + 1;
    return "token=\"node_" + n + "\" FixedHomePosition=\"false\"><tt:Name>Camera " + n +
           "</tt:Name><tt:SupportedPTZSpaces>" + (positions ? positionSpacesXml() : std::string()) +
           panTiltSpaceXml("ContinuousPanTiltVelocitySpace") +
           zoomSpaceXml("ContinuousZoomVelocitySpace") +
           "</tt:SupportedPTZSpaces><tt:MaximumNumberOfPresets>" + std::to_string(presets) +
           "</tt:MaximumNumberOfPresets><tt:HomeSupported>" + (positions ? "true" : "false") +
           "</tt:HomeSupported>";
}

std::string OnvifDevice::continuousMove(const Call &call, int camera)
{
    // The arguments are all read and checked before anything is logged or sent, so a faulty
    // request does not start part of a move.
    const XmlElement &velocity = required(call.operation, ns::kPtz, "Velocity");
    auto component = [](const XmlElement *vector, std::string_view attribute,
                        std::string_view space) -> double {
        // This holds for a vector left out as a whole. One that is present but lacks its x or y
        // faults below, as does a number beyond the limits.
        if (vector == nullptr)
            return 0; // an axis left out stands still
        if (const std::string *s = vector->attribute("space"); s != nullptr && trimmed(*s) != space)
            fail(invalidArgVal("ter:InvalidVelocity", "velocity space not supported: " + *s));
        const auto value = number(vector->attribute(attribute));
        if (!value || *value < -1.0 || *value > 1.0)
            fail(invalidArgVal("ter:InvalidVelocity",
                               "velocity " + std::string(attribute) + " not within -1 to 1"));
        return *value;
    };
    const XmlElement *panTilt = velocity.child(ns::kSchema, "PanTilt");
    const XmlElement *zoom = velocity.child(ns::kSchema, "Zoom");
    // The space passed is the one a vector may name; a vector that names none is taken to mean it.
    // Pan and tilt share one space, and zoom has its own.
    const double x = component(panTilt, "x", ns::kVelocityGenericSpace);
    const double y = component(panTilt, "y", ns::kVelocityGenericSpace);
    const double z = component(zoom, "x", ns::kZoomVelocityGenericSpace);
    // maxMove is both the default and the ceiling. With a limit of 10 s, a request for 60 s runs
    // 10 s, one for 2 s runs 2 s, and one without a Timeout runs 10 s. The response is empty, so
    // the client is not told that its time was cut.
    std::chrono::milliseconds timeout = description_.maxMove;
    if (const XmlElement *t = call.operation.child(ns::kPtz, "Timeout")) {
        const auto given = parseDuration(trimmed(t->text));
        if (!given)
            fail(invalidArgVal("ter:InvalidTimeout", "not a duration: " + t->text));
        timeout = std::min(*given, description_.maxMove);
    }
    // Turns the request's -1 to 1 into the integer speeds that the cameras take. zoom is a static
    // function, so the configured velocity_ has no part in it.
    const int32_t pan = velocity_.pan(x), tilt = velocity_.tilt(y),
                  zoomSpeed = VelocityMap::zoom(z);
    // Logged ahead of the line test, so the log shows the request even when the line turns out to
    // be down.
    log_("ContinuousMove camera " + std::to_string(camera) + " (" + std::string(call.request.peer) +
         "): pan " + std::to_string(pan) + " tilt " + std::to_string(tilt) + " zoom " +
         std::to_string(zoomSpeed) + " for " + std::to_string(timeout.count()) + " ms");
    requireLine(cameras_);
    cameras_.continuousMove(camera, pan, tilt, zoomSpeed, timeout);
    requireLine(cameras_);
    return "<tptz:ContinuousMoveResponse/>";
}

std::string OnvifDevice::ptzOperation(Call &call)
{
    const std::string &name = call.operation.name;
    const XmlElement &op = call.operation;
    // This comes first so that a calibrated camera leaves for positionOperation before the
    // branches that refuse or that use the driver's presets. Other cameras go on below, where the
    // moves to a position, the home operations and RemovePreset fault and the other preset
    // operations go to the driver. An unknown profile faults here already, for both kinds.
    for (const std::string_view positional : kPositionOperations)
        if (name == positional) {
            const int camera = cameraOfProfile(op);
            if (positioned(camera) != nullptr)
                return positionOperation(call, camera);
        }
    // What arrives here is for a camera without calibration. ContinuousMove still works for such a
    // camera, as it needs no position.
    if (name == "AbsoluteMove" || name == "RelativeMove")
        fail(actionNotSupported());
    if (name == "RemovePreset") {
        cameraOfProfile(op);
        fail(actionNotSupported("this camera keeps no presets"));
    }
    // The gateway knows no position of a camera (HomeSupported is false):
    // there is no home to go to, and none to store.
    if (name == "GotoHomePosition") {
        cameraOfProfile(op);
        fail({500, "s:Receiver", "ter:Action", "ter:NoHomePosition",
              "no home position: the gateway knows no camera positions"});
    }
    if (name == "SetHomePosition") {
        cameraOfProfile(op);
        fail(actionNotSupported("no home position: the gateway knows no camera positions"));
    }
    if (name == "GetServiceCapabilities")
        return "<tptz:GetServiceCapabilitiesResponse>" + ptzCapabilitiesXml(anyPositioned()) +
               "</tptz:GetServiceCapabilitiesResponse>";
    if (name == "GetNodes") {
        std::string body = "<tptz:GetNodesResponse>";
        for (const int camera : description_.cameras)
            body += "<tptz:PTZNode " + nodeXml(camera) + "</tptz:PTZNode>";
        return body + "</tptz:GetNodesResponse>";
    }
    if (name == "GetNode") {
        // The prefix keeps the kinds of token apart: ptz_3 is refused as a node, though it names
        // the same camera as node_3.
        const int camera =
            cameraOfToken(required(op, ns::kPtz, "NodeToken").text, "node_", "ter:NoEntity");
        return "<tptz:GetNodeResponse><tptz:PTZNode " + nodeXml(camera) +
               "</tptz:PTZNode></tptz:GetNodeResponse>";
    }
    if (name == "GetConfigurations") {
        std::string body = "<tptz:GetConfigurationsResponse>";
        for (const int camera : description_.cameras)
            body += ptzConfigurationXml(camera, "tptz");
        return body + "</tptz:GetConfigurationsResponse>";
    }
    if (name == "GetConfiguration") {
        const int camera = cameraOfToken(required(op, ns::kPtz, "PTZConfigurationToken").text,
                                         "ptz_", "ter:NoConfig");
        return "<tptz:GetConfigurationResponse>" + ptzConfigurationXml(camera, "tptz") +
               "</tptz:GetConfigurationResponse>";
    }
    if (name == "GetConfigurationOptions") {
        // The element is ConfigurationToken here and PTZConfigurationToken in GetConfiguration, as
        // the ONVIF service definition has them. The upper end of the timeout sent back is the
        // ceiling that continuousMove applies.
        const int camera = cameraOfToken(required(op, ns::kPtz, "ConfigurationToken").text, "ptz_",
                                         "ter:NoConfig");
        return "<tptz:GetConfigurationOptionsResponse><tptz:PTZConfigurationOptions>"
               "<tt:Spaces>" +
               (positioned(camera) != nullptr ? positionSpacesXml() : std::string()) +
               panTiltSpaceXml("ContinuousPanTiltVelocitySpace") +
               zoomSpaceXml("ContinuousZoomVelocitySpace") +
               "</tt:Spaces><tt:PTZTimeout><tt:Min>PT0S</tt:Min><tt:Max>" +
               durationXml(description_.maxMove) +
               "</tt:Max></tt:PTZTimeout></tptz:PTZConfigurationOptions>"
               "</tptz:GetConfigurationOptionsResponse>";
    }
    // The operations left from here on all work on a single camera and carry a ProfileToken.
    const int camera = cameraOfProfile(op);
    // Cancelled before the new command goes out, so that the two do not compete for the camera. A
    // Stop for just one axis group cancels the whole move to a position as well.
    if (positioned(camera) != nullptr && (name == "ContinuousMove" || name == "Stop"))
        positions_->cancel(camera); // the move to a position gives way
    if (name == "ContinuousMove")
        return continuousMove(call, camera);
    if (name == "Stop") {
        // Axes are opted out of, not in: a Stop with neither element halts both groups, and one
        // with PanTilt false and no Zoom halts the zoom alone.
        const bool panTilt = boolean(op.child(ns::kPtz, "PanTilt"), true);
        const bool zoom = boolean(op.child(ns::kPtz, "Zoom"), true);
        log_("Stop camera " + std::to_string(camera) + " (" + std::string(call.request.peer) + ")" +
             (panTilt ? " pan/tilt" : "") + (zoom ? " zoom" : ""));
        requireLine(cameras_);
        cameras_.stop(camera, panTilt, zoom);
        requireLine(cameras_);
        return "<tptz:StopResponse/>";
    }
    if (name == "GetStatus") {
        // This is the answer for a camera without calibration. For a calibrated one it is replaced
        // below, so that its motion and its position come from the same source.
        MotionState motion = cameras_.motion(camera);
        std::string position;
        if (const ptztools::CameraCalibration *c = positioned(camera)) {
            const ptztools::AxesMoving moving = positions_->moving(camera);
            motion = {moving.panTilt, moving.zoom};
            position = "<tt:Position>" + positionVectorXml(*c, positions_->position(camera)) +
                       "</tt:Position>";
        }
        // Read once, so that the two states and the Error text agree even if the line changes
        // while the answer is being built.
        const auto down = cameras_.lineDown();
        // With the line down, what the camera does is not known: it may go
        // on with the last move it heard.
        const auto state = [&down](bool moving) {
            return down ? "UNKNOWN" : moving ? "MOVING" : "IDLE";
        };
        // The parts follow the schema's order: Position, MoveStatus, Error, UtcTime. A camera
        // without calibration has no Position element at all, since zeros would read as a real
        // position.
        return "<tptz:GetStatusResponse><tptz:PTZStatus>" + position +
               "<tt:MoveStatus><tt:PanTilt>" + state(motion.panTilt) + "</tt:PanTilt><tt:Zoom>" +
               state(motion.zoom) + "</tt:Zoom></tt:MoveStatus>" +
               (down ? "<tt:Error>" + xmlEscape("the line to the cameras is down (" + *down + ")") +
                           "</tt:Error>"
                     : std::string()) +
               "<tt:UtcTime>" + isoTime(call.request.now) +
               "</tt:UtcTime></tptz:PTZStatus></tptz:GetStatusResponse>";
    }
    if (name == "GetPresets") {
        std::string body = "<tptz:GetPresetsResponse>";
        // Lists each token in the driver's range, whether or not a preset is stored under it,
        // because the range is all that is known. With 1 to 3 and a name kept for 2, the client
        // sees "Preset 1", that name and "Preset 3". Without a range the list is empty, where
        // GotoPreset and SetPreset fault.
        if (description_.presetFirst && description_.presetLast) {
            const auto &names = presetNames_[camera];
            for (int32_t p = *description_.presetFirst; p <= *description_.presetLast; ++p) {
                const auto named = names.find(p);
                body += "<tptz:Preset token=\"" + std::to_string(p) + "\"><tt:Name>" +
                        (named != names.end() ? xmlEscape(named->second) : unnamedPreset(p)) +
                        "</tt:Name></tptz:Preset>";
            }
        }
        return body + "</tptz:GetPresetsResponse>";
    }
    // A device with no presets (the driver keeps none the gateway could
    // stand behind) says so rather than answering OK for nothing done.
    if ((name == "GotoPreset" || name == "SetPreset") &&
        !(description_.presetFirst && description_.presetLast))
        fail(actionNotSupported("this device keeps no presets"));
    if (name == "GotoPreset") {
        const int32_t preset = presetToken(required(op, ns::kPtz, "PresetToken").text);
        log_("GotoPreset camera " + std::to_string(camera) + " preset " + std::to_string(preset));
        // The driver's own answer decides: a result other than 0 is a refusal and reaches the
        // client as NoToken, although the token lay in the range.
        if (cameras_.gotoPreset(camera, preset) != 0)
            fail(invalidArgVal("ter:NoToken",
                               "the driver refused preset " + std::to_string(preset)));
        return "<tptz:GotoPresetResponse/>";
    }
    // SetPreset
    auto &names = presetNames_[camera];
    // The map of names doubles as the record of taken tokens: one counts as free while it has no
    // name here. The range can be read without a test because the guard above has refused a device
    // without presets.
    const auto [preset, presetName] =
        presetToSet(op, *description_.presetFirst, *description_.presetLast, names,
                    [this](std::string_view token) { return presetToken(token); });
    log_("SetPreset camera " + std::to_string(camera) + " preset " + std::to_string(preset));
    if (cameras_.setPreset(camera, preset) != 0)
        fail(invalidArgVal("ter:NoToken", "the driver refused preset " + std::to_string(preset)));
    // Stored once the driver has agreed, so a refused SetPreset leaves the old name in place and
    // does not use up a free token.
    names[preset] = presetName;
    return "<tptz:SetPresetResponse><tptz:PresetToken>" + std::to_string(preset) +
           "</tptz:PresetToken></tptz:SetPresetResponse>";
}

// The operations of a calibrated camera that need its position.
std::string OnvifDevice::positionOperation(const Call &call, int camera)
{
    const std::string &name = call.operation.name;
    const XmlElement &op = call.operation;
    // ptzOperation calls this only after positioned gave a calibration, so the pointer is not
    // tested again. A new caller has to make the same test.
    const ptztools::CameraCalibration &c = *positioned(camera);
    const std::string who =
        " camera " + std::to_string(camera) + " (" + std::string(call.request.peer) + ")";
    if (name == "AbsoluteMove") {
        const XmlElement &position = required(op, ns::kPtz, "Position");
        // Pan and tilt run from -1 to 1 and zoom from 0 to 1, so a negative zoom faults here
        // although RelativeMove takes one. A part left out is filled with 0 further down, just to
        // have three numbers to convert.
        const auto panTilt = vectorOf(&position, "PanTilt", true, {ns::kPositionGenericSpace}, -1,
                                      1, "ter:InvalidPosition");
        const auto zoom = vectorOf(&position, "Zoom", false, {ns::kZoomPositionGenericSpace}, 0, 1,
                                   "ter:InvalidPosition");
        const ptztools::Position p = fromGeneric(
            c, {panTilt ? panTilt->x : 0.0, panTilt ? panTilt->y : 0.0, zoom ? zoom->x : 0.0});
        // Takes over only the parts the client named. Copying the converted position whole would
        // send a left-out axis to whatever 0 converts to, so a request with Zoom alone would also
        // pan and tilt the camera.
        ptztools::MoveTarget target;
        if (panTilt) {
            target.pan = p.pan;
            target.tilt = p.tilt;
        }
        if (zoom)
            target.zoom = p.zoom;
        // The log shows the converted position and not the client's generic numbers.
        log_("AbsoluteMove" + who + " to" +
             (panTilt ? " pan " + std::to_string(p.pan) + " tilt " + std::to_string(p.tilt)
                      : std::string()) +
             (zoom ? " zoom " + std::to_string(p.zoom) : std::string()));
        positions_->moveTo(camera, target);
        return "<tptz:AbsoluteMoveResponse/>";
    }
    if (name == "RelativeMove") {
        const XmlElement &translation = required(op, ns::kPtz, "Translation");
        const auto panTilt = vectorOf(&translation, "PanTilt", true,
                                      {ns::kTranslationGenericSpace, ns::kTranslationSpaceFov}, -1,
                                      1, "ter:InvalidTranslation");
        const auto zoom = vectorOf(&translation, "Zoom", false, {ns::kZoomTranslationGenericSpace},
                                   -1, 1, "ter:InvalidTranslation");
        Translation by;
        if (panTilt)
            by = panTilt->space == ns::kTranslationSpaceFov
                     ? fieldOfViewTranslation(c, positions_->position(camera).zoom, panTilt->x,
                                              panTilt->y)
                     : genericTranslation(c, panTilt->x, panTilt->y);
        // Zoom is handed on as the client gave it, from -1 to 1, whereas pan and tilt have been
        // converted by now. A zoom left out counts as 0, no change.
        const double zoomBy = zoom ? zoom->x : 0.0;
        log_("RelativeMove" + who + " by pan " + std::to_string(by.pan) + " tilt " +
             std::to_string(by.tilt) + " zoom " + std::to_string(zoomBy));
        positions_->moveBy(camera, by.pan, by.tilt, zoomBy);
        return "<tptz:RelativeMoveResponse/>";
    }
    if (name == "GotoHomePosition") {
        log_("GotoHomePosition" + who);
        positions_->gotoHome(camera);
        return "<tptz:GotoHomePositionResponse/>";
    }
    if (name == "SetHomePosition") {
        log_("SetHomePosition" + who);
        positions_->setHome(camera);
        return "<tptz:SetHomePositionResponse/>";
    }
    if (name == "GetPresets")
        return "<tptz:GetPresetsResponse>" + presetsXml(c, positions_->presets(camera)) +
               "</tptz:GetPresetsResponse>";
    if (name == "SetPreset")
        return setPositionPreset(call, camera);
    // GotoPreset, RemovePreset: a preset that is set.
    const std::string_view token = trimmed(required(op, ns::kPtz, "PresetToken").text);
    // The test is whether the preset is set, not whether it lies in a range: with 1 and 4 set,
    // token 2 faults here although a SetPreset could use it. The lookup comes last because the
    // number means something only after the token was read in full.
    int32_t preset = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), preset);
    if (error != std::errc{} || end != token.data() + token.size() ||
        !positions_->presets(camera).contains(preset))
        fail(invalidArgVal("ter:NoToken", "no such preset: " + std::string(token)));
    log_(name + who + " preset " + std::to_string(preset));
    if (name == "GotoPreset") {
        positions_->gotoPreset(camera, preset);
        return "<tptz:GotoPresetResponse/>";
    }
    positions_->removePreset(camera, preset);
    return "<tptz:RemovePresetResponse/>";
}

// SetPreset on a calibrated camera: the estimate now, under the token given
// (a new one when none is), with its name.
std::string OnvifDevice::setPositionPreset(const Call &call, int camera)
{
    // Tokens run from 1 to this number, which nodeXml also announces as the maximum. A request
    // without a token takes the first gap among the presets that are set: with 1 and 3 set, that
    // is 2. If the number is 0, there is no gap to take and the request faults.
    const int32_t last = description_.positionPresets;
    const auto [preset, presetName] = presetToSet(
        call.operation, 1, last, positions_->presets(camera), [last](std::string_view token) {
            const std::string_view t = trimmed(token);
            int32_t read = 0;
            const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), read);
            // An empty token makes from_chars fail, which ends the test before front would be
            // called on no characters. The leading zero is refused so that a preset has one
            // spelling.
            if (error != std::errc{} || end != t.data() + t.size() || t.front() == '0' ||
                read < 1 || read > last)
                fail(invalidArgVal("ter:NoToken", "no such preset: " + std::string(t) +
                                                      " (tokens 1 to " + std::to_string(last) +
                                                      ")"));
            return read;
        });
    log_("SetPreset camera " + std::to_string(camera) + " (" + std::string(call.request.peer) +
         ") preset " + std::to_string(preset));
    positions_->setPreset(camera, preset, presetName);
    return "<tptz:SetPresetResponse><tptz:PresetToken>" + std::to_string(preset) +
           "</tptz:PresetToken></tptz:SetPresetResponse>";
}

} // namespace ptzonvif
