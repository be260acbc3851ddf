#include "web_gateway.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "page_assets.h"

namespace ptzonvif {
namespace {

using nlohmann::json;

constexpr std::chrono::seconds kFiguresEvery{1};

// No script, style, image or connection but the gateway's own; no framing,
// no form posts, no base URI.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

HttpReply text(unsigned status, std::string body)
{
    HttpReply reply{status, std::move(body), "text/plain; charset=utf-8", {}};
    addPageHeaders(reply);
    return reply;
}

HttpReply jsonReply(unsigned status, const json &body)
{
    HttpReply reply{status, body.dump() + "\n", "application/json", {}};
    addPageHeaders(reply);
    return reply;
}

HttpReply problem(unsigned status, const std::string &why)
{
    return jsonReply(status, {{"error", why}});
}

HttpReply notAllowed(std::string_view allowed)
{
    HttpReply reply = problem(405, "use " + std::string(allowed));
    reply.headers.emplace_back("Allow", std::string(allowed));
    return reply;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// "application/json", with or without parameters.
bool isJson(std::string_view contentType)
{
    const std::string type = lower(contentType.substr(0, contentType.find(';')));
    const auto first = type.find_first_not_of(' ');
    const auto last = type.find_last_not_of(' ');
    return first != std::string::npos && type.substr(first, last - first + 1) == "application/json";
}

std::optional<int> cameraNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || text.size() > 3)
        return std::nullopt;
    return value;
}

} // namespace

void addPageHeaders(HttpReply &reply)
{
    reply.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("X-Frame-Options", "DENY");
    reply.headers.emplace_back("Referrer-Policy", "no-referrer");
    reply.headers.emplace_back("Cache-Control", "no-store");
}

WebGateway::WebGateway(boost::asio::io_context &io, WebControl &control, DigestAuth &auth,
                       LineHealth &health, bool encrypted, Log log)
    : io_(io), control_(control), auth_(auth), health_(health), encrypted_(encrypted),
      log_(std::move(log)), figures_(io)
{
    tick();
}

WebGateway::~WebGateway()
{
    try {
        close();
    } catch (const boost::system::system_error &) {
        // A timer the system cannot cancel goes with the gateway all the same.
    }
}

void WebGateway::close()
{
    closed_ = true;
    figures_.cancel();
}

void WebGateway::tick()
{
    figures_.expires_after(kFiguresEvery);
    figures_.async_wait([this](const boost::system::error_code &error) {
        if (error || closed_)
            return;
        const json figures = health_.snapshot();
        if (control_.anyPage())
            control_.broadcast(figures);
        tick();
    });
}

std::optional<HttpReply> WebGateway::refusal(const HttpRequestView &request, TimePoint now)
{
    const DigestVerdict verdict =
        auth_.check(request.method, request.target, request.authorization, now);
    if (verdict == DigestVerdict::Accepted)
        return std::nullopt;
    if (verdict != DigestVerdict::Missing)
        log_("refused " + std::string(request.method) + " " + std::string(request.target) +
             " from " + request.peer + ": " + std::string(describe(verdict)));
    HttpReply reply = text(401, "the gateway's user name and password are needed\n");
    reply.headers.emplace_back("WWW-Authenticate",
                               auth_.challenge(now, verdict == DigestVerdict::Stale));
    return reply;
}

bool WebGateway::sameOrigin(const HttpRequestView &request) const
{
    if (request.origin.empty())
        return true; // not a browser: the credentials alone decide
    return lower(request.origin) == (encrypted_ ? "https://" : "http://") + lower(request.host);
}

HttpReply WebGateway::handle(const HttpRequestView &request, TimePoint now)
{
    if (auto refused = refusal(request, now))
        return *refused;
    const std::string_view path = request.target.substr(0, request.target.find('?'));
    if (path == kCamerasPath || path.substr(0, kCamerasPath.size() + 1) == "/api/cameras/")
        return api(request, path.substr(kCamerasPath.size()));
    if (path == kSocketPath)
        return text(426, "this is the page's WebSocket\n");
    const auto asset = pageAsset(path);
    if (!asset)
        return text(404, "no such page\n");
    if (request.method != "GET")
        return notAllowed("GET");
    HttpReply reply{200, std::string(asset->bytes), std::string(asset->contentType), {}};
    addPageHeaders(reply);
    return reply;
}

HttpReply WebGateway::api(const HttpRequestView &request, std::string_view rest)
{
    if (rest.empty() || rest == "/") {
        if (request.method != "GET")
            return notAllowed("GET");
        json cameras = json::array();
        for (const int camera : control_.cameras()) {
            json state = control_.cameraState(camera, WebControl::kApi);
            if (json presets = control_.presetList(camera); !presets.is_null())
                state["presets"] = std::move(presets);
            cameras.push_back(std::move(state));
        }
        return jsonReply(
            200, {{"cameras", cameras}, {"max_move_ms", control_.settings().maxMove.count()}});
    }
    // /N/move, /N/stop or /N/preset
    const auto slash = rest.find('/', 1);
    const auto camera = cameraNumber(
        rest.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
    const std::string_view action =
        slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (!camera || (action != "move" && action != "stop" && action != "preset"))
        return problem(404, "the API has /api/cameras, /api/cameras/N/move, "
                            "/api/cameras/N/stop and /api/cameras/N/preset");
    if (request.method != "POST")
        return notAllowed("POST");
    if (!sameOrigin(request))
        return problem(403, "a request from another site's page");
    if (!control_.knows(*camera))
        return problem(404, "no camera " + std::to_string(*camera) + " on this line");
    if (action == "stop") {
        control_.stop(*camera, "stopped");
        return jsonReply(200, control_.cameraState(*camera, WebControl::kApi));
    }
    if (!isJson(request.contentType))
        return problem(415, "the body is JSON: Content-Type: application/json");
    if (action == "preset")
        return preset(*camera, request.body);
    return move(*camera, request.body);
}

HttpReply WebGateway::preset(int camera, std::string_view body)
{
    const json request = json::parse(body, nullptr, false);
    if (!request.is_object() || request.size() != 1 || !request.contains("preset"))
        return problem(400, "the body is a JSON object with the preset's number: {\"preset\":1}");
    const json &number = request["preset"];
    if (!number.is_number_integer() ||
        number.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
        number.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())
        return problem(400, "\"preset\" is a preset's number, as GET /api/cameras lists them");
    if (const auto refused = control_.recall(camera, WebControl::kApi, number.get<std::int32_t>()))
        return problem(refused->status, refused->message);
    return jsonReply(200, control_.cameraState(camera, WebControl::kApi));
}

HttpReply WebGateway::move(int camera, std::string_view body)
{
    const json request = json::parse(body, nullptr, false);
    if (!request.is_object())
        return problem(400, "the body is a JSON object: {\"pan\":0.5,\"tilt\":0,\"zoom\":0,"
                            "\"duration_ms\":1000}");
    for (const auto &[key, value] : request.items())
        if (key != "pan" && key != "tilt" && key != "zoom" && key != "duration_ms")
            return problem(400, "unknown key \"" + key +
                                    "\": the keys are pan, tilt, zoom "
                                    "and duration_ms");
    Deflection deflection;
    const std::pair<const char *, double *> axes[] = {
        {"pan", &deflection.pan}, {"tilt", &deflection.tilt}, {"zoom", &deflection.zoom}};
    for (const auto &[name, value] : axes) {
        const auto found = request.find(name);
        if (found == request.end())
            continue;
        if (!found->is_number() || !std::isfinite(found->get<double>()) ||
            std::abs(found->get<double>()) > 1.0)
            return problem(400, std::string("\"") + name + "\" is a number from -1 to 1");
        *value = found->get<double>();
    }
    const auto duration = request.find("duration_ms");
    const auto maxMove = control_.settings().maxMove.count();
    if (duration == request.end())
        return problem(400, "\"duration_ms\" is needed: every move has an end");
    if (!duration->is_number_integer() || duration->get<std::int64_t>() <= 0 ||
        duration->get<std::int64_t>() > maxMove)
        return problem(400, "\"duration_ms\" is a whole number of milliseconds from 1 to " +
                                std::to_string(maxMove) + " (--max-move-ms)");
    control_.moveFor(camera, deflection, std::chrono::milliseconds(duration->get<std::int64_t>()));
    return jsonReply(200, control_.cameraState(camera, WebControl::kApi));
}

namespace {

// One page's socket: its messages to the control, its close a detach.
class PageSocket final : public SocketListener {
public:
    explicit PageSocket(WebControl &control) : control_(control) {}

    void opened(std::weak_ptr<SocketLink> link) override
    {
        page_ = control_.attach([link](const std::string &message) {
            if (const auto open = link.lock())
                open->send(message);
        });
    }
    void received(std::string_view text) override { control_.received(page_, text); }
    void closed() override { control_.detach(page_); }

private:
    WebControl &control_;
    WebControl::Steerer page_ = -1;
};

} // namespace

UpgradeAnswer WebGateway::upgrade(const HttpRequestView &request, TimePoint now)
{
    if (auto refused = refusal(request, now))
        return {*refused, nullptr};
    if (request.target != kSocketPath)
        return {text(404, "the page's socket is " + std::string(kSocketPath) + "\n"), nullptr};
    if (!sameOrigin(request)) {
        log_("refused the socket of " + request.peer + ": Origin " + std::string(request.origin));
        return {text(403, "a socket from another site's page\n"), nullptr};
    }
    if (closed_)
        return {text(503, "the gateway is leaving\n"), nullptr};
    return {{}, std::make_shared<PageSocket>(control_)};
}

} // namespace ptzonvif
