// ptzonvif --web on a pseudo-terminal: the JSON API with its Digest
// authentication and its refusals, the page's socket and its Origin check,
// and the control page itself in Debian's chromium (puppeteer-core), each
// telegram checked byte for byte as the camera line carries it.
#include <gtest/gtest.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

#include "asio.h"
#include "digest_auth.h"
#include "onvif_gateway_fixture.h"
#include "onvif_test_support.h"
#include "position/modelled_dome_fixture.h"

namespace {

using namespace ptzonvif::gateway_test;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

// A connection to the gateway on the loopback address.
tcp::socket connected(boost::asio::io_context &io, int port)
{
    tcp::socket socket(io);
    // This overload of connect throws on failure, so a gateway that does not listen ends the test
    // here. The socket refers to the caller's io_context, which must outlive it.
    socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                 static_cast<unsigned short>(port)));
    return socket;
}

// A page's socket, as the page's script uses it.
class PageSocket {
public:
    // Opens the socket and completes the upgrade. The authorization must have been computed for
    // GET on /api/socket, since method and target enter the digest. A refused upgrade makes the
    // handshake throw, so tests of refusals build their request by hand.
    PageSocket(int port, const std::string &auth)
    {
        ws_.emplace(connected(io_, port));
        // The decorator has to be set before the handshake, which calls it to add the headers. It
        // holds references to the constructor's parameters, which still live at that point.
        ws_->set_option(websocket::stream_base::decorator([&](websocket::request_type &r) {
            r.set(http::field::authorization, auth);
            r.set(http::field::origin, "http://127.0.0.1:" + std::to_string(port));
        }));
        ws_->handshake("127.0.0.1:" + std::to_string(port), "/api/socket");
    }
    void send(const std::string &text) { ws_->write(boost::asio::buffer(text)); }
    // The next message of `type` (for `camera`, when one is named), passing
    // over the others.
    nlohmann::json next(const std::string &type, std::optional<int> camera = std::nullopt)
    {
        // Messages passed over are dropped, not kept for later, so a test must ask for messages in
        // the order in which they arrive. The read blocks with no time limit of its own: a message
        // that never comes holds the test here.
        for (;;)
            if (auto said = read(); said["type"] == type && (!camera || said["camera"] == *camera))
                return said;
    }
    // The next message, whatever it is.
    nlohmann::json read()
    {
        // One read takes exactly one whole message, and the stream itself keeps bytes of a later
        // one, so a fresh buffer for each call loses nothing.
        beast::flat_buffer buffer;
        ws_->read(buffer);
        return nlohmann::json::parse(beast::buffers_to_string(buffer.data()));
    }
    // The next motion message for `camera`.
    nlohmann::json motion(int camera) { return next("motion", camera); }
    // The next motion message for `camera` that `wanted` picks.
    template <typename Wanted> nlohmann::json motionWhere(int camera, Wanted wanted)
    {
        // Skips motion messages that do not fit, such as those left over from an earlier turn,
        // until the predicate accepts one. Like next(), it drops what it skips.
        for (;;)
            if (auto said = motion(camera); wanted(said))
                return said;
    }
    // Does the closing handshake, which the gateway takes as the page going away: a motion that
    // this page still holds is then stopped.
    void close() { ws_->close(websocket::close_code::normal); }

private:
    // Declared before ws_ so that it is destroyed after it, as the stream refers to this context.
    boost::asio::io_context io_;
    // Optional because the stream can be made only from a connected socket, which the
    // constructor's body obtains.
    std::optional<websocket::stream<tcp::socket>> ws_;
};

// Filled as an aggregate in the order status, body, fields, so the order of these members matters
// to request().
struct Reply {
    unsigned status = 0;
    std::string body;
    std::string header(beast::string_view name) const
    {
        // A header that is absent reads as an empty string, which lets a test check that no cookie
        // is set by comparing with "".
        const auto found = fields.find(name);
        return found == fields.end() ? "" : std::string(found->value());
    }
    std::string header(http::field field) const { return header(http::to_string(field)); }
    http::fields fields;
};

// Starts a gateway with --web for each test and offers an HTTP client with Digest authentication.
// Requests go over connections of their own, while the telegrams they cause are read from the
// pseudo-terminal through the base fixture.
class ControlPage : public GatewayOnPty {
protected:
    void SetUp() override
    {
        // tls is read here, after the constructors have run, so a derived fixture chooses TLS by
        // setting it in its constructor.
        if (tls)
            startGateway({"--web", "--tls-cert", TLS_CERT, "--tls-key", TLS_KEY});
        else
            startGateway({"--web"});
    }

    std::string nonce()
    {
        // Asks without credentials to be challenged. This must stay unauthenticated: an
        // authenticated request calls authorization(), which calls nonce() again, without end.
        const Reply challenge = request(http::verb::get, "/", "", "", false);
        std::smatch m;
        // The text needs a name of its own because the match results point into it. With no match,
        // the expectation fails and an empty nonce is returned.
        const std::string text = challenge.header(http::field::www_authenticate);
        EXPECT_TRUE(std::regex_search(text, m, std::regex("nonce=\"([^\"]+)\""))) << text;
        return m[1];
    }

    std::string authorization(const std::string &method, const std::string &target,
                              const std::string &pass)
    {
        // Each header gets a nonce fetched for it, so the count nc=00000001 is right every time. A
        // header fits one request with this same method and target, since both are hashed into the
        // response.
        const std::string n = nonce();
        const std::string cnonce = std::to_string(++cnonces_);
        // The values written in the header and those given to digestResponse must agree, including
        // nc and cnonce, or the gateway works out another response and answers 401.
        return "Digest username=\"operator\", realm=\"ptzonvif\", nonce=\"" + n + "\", uri=\"" +
               target + "\", algorithm=SHA-256, qop=auth, nc=00000001, cnonce=\"" + cnonce +
               "\", response=\"" +
               ptzonvif::digestResponse(
                   {"operator", "ptzonvif", pass, method, target, n, "00000001", cnonce}) +
               "\"";
    }

    // One request on a connection of its own; with `authenticate`, after
    // the challenge, as curl --digest does it.
    Reply request(http::verb verb, const std::string &target, const std::string &body,
                  const std::string &contentType = "application/json", bool authenticate = true,
                  const std::string &pass = "correct horse", const std::string &origin = "")
    {
        // With authenticate set, this makes two exchanges: authorization() first fetches the
        // challenge on one connection, then the request itself goes out on another.
        const std::string auth =
            authenticate ? authorization(std::string(http::to_string(verb)), target, pass) : "";
        http::request<http::string_body> r{verb, target, 11};
        r.set(http::field::host, "127.0.0.1:" + std::to_string(httpPort));
        if (!auth.empty())
            r.set(http::field::authorization, auth);
        // An empty content type or origin leaves the header out altogether, which is not the same
        // to the gateway as sending it empty.
        if (!contentType.empty())
            r.set(http::field::content_type, contentType);
        if (!origin.empty())
            r.set(http::field::origin, origin);
        r.body() = body;
        // Sets Content-Length from the body, so it has to come after the body is assigned.
        r.prepare_payload();
        const http::response<http::string_body> response = exchange(r);
        Reply reply{response.result_int(), response.body(), {}};
        // Fields are copied by their text name, so headers that Beast has no constant for are kept
        // too. set() replaces, so of a repeated header the last value remains.
        for (const auto &field : response)
            reply.fields.set(field.name_string(), field.value());
        return reply;
    }

    // One request and its answer, on a connection of its own: TLS when the
    // gateway serves it (trusting the tests' own certificate).
    http::response<http::string_body> exchange(const http::request<http::string_body> &r)
    {
        boost::asio::io_context client;
        tcp::socket socket = connected(client, httpPort);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        // Failures on either path are thrown, not returned: a connection closed before a response
        // makes http::read throw, which the test of plain HTTP on the TLS port relies on.
        if (!tls) {
            http::write(socket, r);
            http::read(socket, buffer, response);
            return response;
        }
        boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
        // The tests' certificate is the one trusted here, and with verify_peer the handshake
        // throws when the gateway presents one that does not lead to it.
        context.load_verify_file(TLS_CERT);
        context.set_verify_mode(boost::asio::ssl::verify_peer);
        beast::ssl_stream<tcp::socket> stream(std::move(socket), context);
        stream.handshake(boost::asio::ssl::stream_base::client);
        http::write(stream, r);
        http::read(stream, buffer, response);
        return response;
    }

    // Chooses both the gateway's options in SetUp and the client's side in exchange(). Changing it
    // after SetUp alters the client alone.
    bool tls = false;

    // A stop for camera 1 through the API; the telegrams that follow are
    // its promised stop exactly when nothing moved before it.
    void expectNothingMovedThenStop()
    {
        // The line is read in order, so a telegram sent by an earlier request would stand before
        // the stop and fail the first comparison. This shows that nothing moved without waiting
        // for a silence.
        EXPECT_EQ(request(http::verb::post, "/api/cameras/1/stop", "").status, 200u);
        for (const std::string &expected : promisedStop(1))
            expectTelegram(expected, "the stop, first on the line since the refusals");
    }

    // Counts up so that no two headers of a test share a cnonce.
    unsigned cnonces_ = 0;
};

TEST_F(ControlPage, TheApiListsTheCamerasAndMovesForTheDurationAsked)
{
    const Reply cameras = request(http::verb::get, "/api/cameras", "", "");
    ASSERT_EQ(cameras.status, 200u) << cameras.body;
    const auto listed = nlohmann::json::parse(cameras.body);
    EXPECT_EQ(listed["cameras"].size(), 2u);
    EXPECT_EQ(listed["cameras"][1]["camera"], 2);
    // The gateway is started without --max-move-ms, so 5000 is its default. The refused duration
    // of 5001 and the test of endless renewal rest on it.
    EXPECT_EQ(listed["max_move_ms"], 5000);
    // An empty string here means that the header is absent: the API sets no cookie.
    EXPECT_EQ(cameras.header(http::field::set_cookie), "");
    EXPECT_NE(cameras.header("Content-Security-Policy").find("frame-ancestors 'none'"),
              std::string::npos);

    // Taken before the request goes out, so the time measured to the stop includes the request
    // itself and cannot come out shorter than the motion.
    const auto asked = Clock::now();
    const Reply moved =
        request(http::verb::post, "/api/cameras/1/move", R"({"pan":1,"duration_ms":800})");
    ASSERT_EQ(moved.status, 200u) << moved.body;
    const auto state = nlohmann::json::parse(moved.body);
    EXPECT_EQ(state["moving"], true);
    EXPECT_EQ(state["pan_step"], 15);
    expectTelegram(kRightTop1, "the move at the top step");
    const auto stop = telegram(10s);
    ASSERT_TRUE(stop) << log();
    EXPECT_EQ(stop->bytes, kPanTiltStop1);
    // Its own end, not an earlier one.
    EXPECT_GE(stop->at - asked, 700ms);

    // One move may steer several axes. Pan/tilt and zoom travel in separate telegrams, pan/tilt
    // first, whatever the order of the keys in the JSON.
    ASSERT_EQ(request(http::verb::post, "/api/cameras/2/move", R"({"zoom":-0.2,"tilt":-1,
              "duration_ms":4000})")
                  .status,
              200u);
    expectTelegram(kTiltDownTop2, "tilt down");
    expectTelegram(frame("AD02;GC7:202122C"), "zoom out");
    // Sent well before the 4000 ms are over, so the stop telegram comes from this request and not
    // from the move's own end.
    const Reply stopped = request(http::verb::post, "/api/cameras/2/stop", "", "");
    EXPECT_EQ(stopped.status, 200u) << stopped.body;
    EXPECT_EQ(nlohmann::json::parse(stopped.body)["moving"], false);
    expectTelegram(kPanTiltStop2, "the stop");
}

TEST_F(ControlPage, BadRequestsGetAClear4xxAndNothingMoves)
{
    // Each case has the right password, so the status comes from what the case is named for. The
    // values sit near the limits where there are any, such as 5001 ms against a longest move of
    // 5000.
    const struct {
        const char *what;
        http::verb verb;
        std::string target, body, contentType, origin;
        unsigned status;
    } cases[] = {
        {"no duration", http::verb::post, "/api/cameras/1/move", R"({"pan":1})", "application/json",
         "", 400},
        {"a zero duration", http::verb::post, "/api/cameras/1/move", R"({"pan":1,"duration_ms":0})",
         "application/json", "", 400},
        {"a negative duration", http::verb::post, "/api/cameras/1/move",
         R"({"pan":1,"duration_ms":-5})", "application/json", "", 400},
        {"a fractional duration", http::verb::post, "/api/cameras/1/move",
         R"({"pan":1,"duration_ms":1.5})", "application/json", "", 400},
        {"longer than --max-move-ms", http::verb::post, "/api/cameras/1/move",
         R"({"pan":1,"duration_ms":5001})", "application/json", "", 400},
        {"pan beyond 1", http::verb::post, "/api/cameras/1/move",
         R"({"pan":1.5,"duration_ms":500})", "application/json", "", 400},
        {"tilt as text", http::verb::post, "/api/cameras/1/move",
         R"({"tilt":"up","duration_ms":500})", "application/json", "", 400},
        {"zoom null", http::verb::post, "/api/cameras/1/move", R"({"zoom":null,"duration_ms":500})",
         "application/json", "", 400},
        {"an unknown key", http::verb::post, "/api/cameras/1/move",
         R"({"pan":1,"speed":2,"duration_ms":500})", "application/json", "", 400},
        {"not JSON", http::verb::post, "/api/cameras/1/move", "pan=1&duration_ms=500",
         "application/json", "", 400},
        {"a JSON array", http::verb::post, "/api/cameras/1/move", "[1,0,0,500]", "application/json",
         "", 400},
        {"a body cut off", http::verb::post, "/api/cameras/1/move", R"({"pan":1,"durat)",
         "application/json", "", 400},
        {"a form's content type", http::verb::post, "/api/cameras/1/move",
         R"({"pan":1,"duration_ms":500})", "text/plain", "", 415},
        {"an unknown camera", http::verb::post, "/api/cameras/7/move",
         R"({"pan":1,"duration_ms":500})", "application/json", "", 404},
        {"camera 100, whose bus address is 00", http::verb::post, "/api/cameras/100/move",
         R"({"pan":1,"duration_ms":500})", "application/json", "", 404},
        {"no camera number", http::verb::post, "/api/cameras/x/move",
         R"({"pan":1,"duration_ms":500})", "application/json", "", 404},
        {"an unknown action", http::verb::post, "/api/cameras/1/spin",
         R"({"pan":1,"duration_ms":500})", "application/json", "", 404},
        {"GET on a move", http::verb::get, "/api/cameras/1/move", "", "", "", 405},
        {"a preset of a camera without calibration", http::verb::post, "/api/cameras/1/preset",
         R"({"preset":1})", "application/json", "", 404},
        {"a preset by its name", http::verb::post, "/api/cameras/1/preset", R"({"preset":"Gate"})",
         "application/json", "", 400},
        {"a preset with a speed", http::verb::post, "/api/cameras/1/preset",
         R"({"preset":1,"speed":2})", "application/json", "", 400},
        {"another site's page", http::verb::post, "/api/cameras/1/move",
         R"({"pan":1,"duration_ms":500})", "application/json", "http://camera-hijack.example", 403},
        {"another site's page, stopping", http::verb::post, "/api/cameras/1/stop", "", "",
         "http://camera-hijack.example", 403},
    };
    for (const auto &c : cases) {
        const Reply reply =
            request(c.verb, c.target, c.body, c.contentType, true, "correct horse", c.origin);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        // A 405 is checked by its status alone; the other refusals must carry a JSON object with a
        // non-empty "error".
        if (c.status != 405) {
            // Parsing without exceptions gives a discarded value for a body that is not JSON.
            // contains() is false on it, so the case fails with its name and the loop goes on.
            const auto said = nlohmann::json::parse(reply.body, nullptr, false);
            EXPECT_TRUE(said.contains("error") && !said["error"].get<std::string>().empty())
                << c.what << ": " << reply.body;
        }
    }
    // One check after the loop covers all the cases, since a telegram from any of them would still
    // be waiting ahead of the stop.
    expectNothingMovedThenStop();
}

TEST_F(ControlPage, AWrongPasswordGetsNeitherPageNorApiNorSocket)
{
    for (const char *target : {"/", "/control.js", "/api/cameras"}) {
        const Reply refused = request(http::verb::get, target, "", "", true, "wrong horse");
        EXPECT_EQ(refused.status, 401u) << target;
        // The page has an element with the id "pad", which the request with the right password
        // finds below. Its absence here shows that the 401 carries none of the page.
        EXPECT_EQ(refused.body.find("pad"), std::string::npos) << target;
        EXPECT_NE(refused.header(http::field::www_authenticate).find("SHA-256"), std::string::npos);
    }
    EXPECT_EQ(request(http::verb::post, "/api/cameras/1/move", R"({"pan":1,"duration_ms":900})",
                      "application/json", true, "wrong horse")
                  .status,
              401u);
    // No Authorization header at all is refused in the same way as a wrong password.
    EXPECT_EQ(request(http::verb::post, "/api/cameras/1/move", R"({"pan":1,"duration_ms":900})",
                      "application/json", false)
                  .status,
              401u);
    // The same target with the right password, so that the refusals above are known to come from
    // the password and not from a page that is never served.
    const Reply page = request(http::verb::get, "/", "", "");
    EXPECT_EQ(page.status, 200u);
    EXPECT_NE(page.body.find("id=\"pad\""), std::string::npos);
    EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
    EXPECT_NE(page.header("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
    expectNothingMovedThenStop();
}

TEST_F(ControlPage, TheSocketWantsThePasswordAndTheGatewaysOwnOrigin)
{
    const std::string own = "http://127.0.0.1:" + std::to_string(httpPort);
    // The status of an upgrade, as a browser would ask for it.
    const auto upgrade = [&](const std::string &pass, const std::string &origin) {
        // Built by hand because the WebSocket client would throw on a refusal, while this test
        // wants the status. A new header is made for each attempt, as each has its own nonce.
        const std::string auth = authorization("GET", "/api/socket", pass);
        boost::asio::io_context client;
        tcp::socket socket = connected(client, httpPort);
        http::request<http::empty_body> r{http::verb::get, "/api/socket", 11};
        r.set(http::field::host, "127.0.0.1:" + std::to_string(httpPort));
        r.set(http::field::connection, "Upgrade");
        r.set(http::field::upgrade, "websocket");
        r.set(http::field::sec_websocket_version, "13");
        // A fixed key is enough, as the answer's Sec-WebSocket-Accept is not looked at.
        r.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
        r.set(http::field::authorization, auth);
        r.set(http::field::origin, origin);
        http::write(socket, r);
        beast::flat_buffer buffer;
        http::response_parser<http::empty_body> response;
        response.skip(true); // a 101 has no body
        // Only the header is read: after a 101 the connection carries WebSocket frames, and
        // reading on would wait for a body that does not come. The socket closes when the lambda
        // returns.
        http::read_header(socket, buffer, response);
        return response.get().result_int();
    };
    // One thing is wrong at a time: first the password with the right origin, then the origin with
    // the right password. The last attempt has both right and shows that the request itself is
    // well formed.
    EXPECT_EQ(upgrade("wrong horse", own), 401u);
    EXPECT_EQ(upgrade("correct horse", "http://camera-hijack.example"), 403u);
    EXPECT_EQ(upgrade("correct horse", "null"), 403u);
    EXPECT_EQ(upgrade("correct horse", own), 101u);

    // Opened, it greets with the cameras and the renewal the page keeps.
    PageSocket ws(httpPort, authorization("GET", "/api/socket", "correct horse"));
    // Uses read() and not next(), so that the greeting must be the very first message.
    const auto hello = ws.read();
    EXPECT_EQ(hello["type"], "hello");
    EXPECT_EQ(hello["cameras"], nlohmann::json::array({1, 2}));
    EXPECT_EQ(hello["renew_ms"], 250);
    // A message it cannot read is answered, and moves nothing.
    ws.send(R"({"type":"move","camera":1,"pan":2})");
    // The pan of 2 sent above lies outside the range, and the answer names the range allowed.
    EXPECT_NE(ws.next("error")["message"].get<std::string>().find("from -1 to 1"),
              std::string::npos);
    ws.close();
    expectNothingMovedThenStop();
}

TEST_F(ControlPage, OfTwoPagesTheLastWinsAndEachSeesTheOthersMotion)
{
    // Both pages are open before anything moves, so each is told of every change that follows.
    PageSocket first(httpPort, authorization("GET", "/api/socket", "correct horse"));
    PageSocket second(httpPort, authorization("GET", "/api/socket", "correct horse"));
    // The greeting's state of camera 1 on each.
    EXPECT_EQ(first.motion(1)["moving"], false);
    EXPECT_EQ(second.motion(1)["moving"], false);

    // The telegram is awaited before the other page sends. Without that the two moves, on separate
    // connections, could reach the gateway in either order.
    first.send(R"({"type":"move","camera":1,"pan":1})");
    expectTelegram(kRightTop1, "the first page's move");
    EXPECT_EQ(first.motion(1)["by"], "this page");
    // The same motion is described to each page from its own side: "this page" to the one that
    // steers, "another page" to the other.
    const auto seenBySecond = second.motion(1);
    EXPECT_EQ(seenBySecond["by"], "another page");
    EXPECT_EQ(seenBySecond["pan"], 1);
    EXPECT_EQ(seenBySecond["pan_step"], 15);

    second.send(R"({"type":"move","camera":1,"pan":-1})");
    expectTelegram(kLeftTop1, "the second page's move wins");
    EXPECT_EQ(second.motion(1)["by"], "this page");
    const auto seenByFirst = first.motion(1);
    EXPECT_EQ(seenByFirst["by"], "another page");
    EXPECT_EQ(seenByFirst["pan"], -1);

    // The first page lets go: not its motion any more, nothing stops.
    first.send(R"({"type":"release","camera":1})");
    // The second page closes: its motion stops.
    second.close();
    // The telegram would be the same had the first page's release caused the stop. What tells the
    // two apart is the reason given below, "the page closed".
    expectTelegram(kPanTiltStop1, "the closed page's motion stopped");
    const auto ended = first.motion(1);
    EXPECT_EQ(ended["moving"], false);
    EXPECT_EQ(ended["ended"], "the page closed");
    first.close();
}

TEST_F(ControlPage, APageRenewingWithoutEndIsStoppedAtTheLongestMove)
{
    // Renewals keep a motion going but do not extend it past the longest move. The test renews for
    // 7 s against a limit of 5 s, which leaves about 2 s of renewals that must have no effect.
    PageSocket page(httpPort, authorization("GET", "/api/socket", "correct horse"));
    const auto start = Clock::now();
    std::vector<Telegram> heard;
    // Renewed every 250 ms for 7 s; --max-move-ms is 5000.
    while (Clock::now() - start < 7s) {
        page.send(R"({"type":"move","camera":1,"pan":1})");
        const auto next = Clock::now() + 250ms;
        // The time between renewals is spent reading the line. The remaining wait is cut to whole
        // milliseconds and kept at 1 ms or more, so the last fraction before the next renewal
        // still gives a valid time limit.
        while (Clock::now() < next)
            if (auto t = telegram(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::max(next - Clock::now(), Clock::duration(1ms)))))
                heard.push_back(*t);
    }
    std::vector<std::string> bytes;
    for (const Telegram &t : heard)
        bytes.push_back(t.bytes);
    // The first stop counts. Telegrams before it are the motion and its refreshes, and their
    // number is left open.
    const auto stop = std::find(bytes.begin(), bytes.end(), kPanTiltStop1);
    ASSERT_NE(stop, bytes.end()) << log();
    EXPECT_EQ(bytes.front(), kRightTop1);
    const auto stoppedAt = heard[static_cast<std::size_t>(stop - bytes.begin())].at;
    // The lower bound stands 100 ms below the limit of 5000 to leave room for timing.
    EXPECT_GE(stoppedAt - start, 4900ms);
    // The renewals after it start nothing: the page must let go first.
    EXPECT_EQ(stop + 1, bytes.end()) << log();
    // The release is what makes the next move count as a new press. The same move message without
    // it had no effect just before.
    page.send(R"({"type":"release","camera":1})");
    page.send(R"({"type":"move","camera":1,"pan":1})");
    expectTelegram(kRightTop1, "a new press after the release");
    page.close();
    expectTelegram(kPanTiltStop1, "the page closed");
}

TEST_F(ControlPage, WithoutACalibrationNoCameraOffersPresetsAndARecallMovesNothing)
{
    const auto listed =
        nlohmann::json::parse(request(http::verb::get, "/api/cameras", "", "").body);
    for (const auto &camera : listed["cameras"])
        EXPECT_FALSE(camera.contains("presets")) << camera.dump();
    PageSocket page(httpPort, authorization("GET", "/api/socket", "correct horse"));
    // Without a calibration the greeting still has "presets", as an empty object keyed by camera.
    // In the API's list the key is missing from each camera instead.
    EXPECT_EQ(page.next("hello")["presets"], nlohmann::json::object());
    page.send(R"({"type":"preset","camera":1,"preset":1})");
    EXPECT_NE(page.next("error")["message"].get<std::string>().find("camera 1 has no presets"),
              std::string::npos);
    page.close();
    expectNothingMovedThenStop();
}

// Camera 1 with a calibration (the modelled dome's: 30°/s at the top
// step), camera 2 without.
class ControlPageWithCalibration : public ControlPage {
protected:
    // Replaces ControlPage's SetUp and does not call it, since that would start a gateway without
    // the calibration.
    void SetUp() override
    {
        // The file stream is a temporary, closed at the end of the statement, so the whole
        // calibration is on disk before the gateway is started and reads it.
        std::ofstream(scratch.dir() / "dome.toml") << ptztools::testing::kFastDome;
        startGateway({"--web", "--calibration", (scratch.dir() / "dome.toml").string()});
    }

    // An operation of the PTZ service for camera 1, with the gateway's
    // credentials; the answer's body, which must be an OK.
    std::string ptz(const std::string &operation, const std::string &inner)
    {
        namespace onvif = ptzonvif::testing;
        // The profile token comes first in the operation, before the caller's own elements.
        const std::string body = "<" + operation +
                                 " xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>" +
                                 "profile_1</ProfileToken>" + inner + "</" + operation + ">";
        // The credentials travel in the SOAP security header, with a new nonce for each call, so
        // HTTP Digest is switched off for this request.
        const Reply reply =
            request(http::verb::post, "/onvif/ptz_service",
                    onvif::envelope(
                        onvif::securityHeader("operator", "correct horse",
                                              "nonce-" + std::to_string(++soapNonces_),
                                              onvif::isoCreated(std::chrono::system_clock::now())),
                        body),
                    "application/soap+xml", false);
        EXPECT_EQ(reply.status, 200u) << operation << ": " << reply.body;
        return reply.body;
    }

    // Camera 1 turned right for `ms` through the API, its stop on the line.
    void turnRight(int ms)
    {
        // An ASSERT in this helper leaves the helper alone and not the test that called it; the
        // test goes on with the failure recorded.
        ASSERT_EQ(request(http::verb::post, "/api/cameras/1/move",
                          R"({"pan":1,"duration_ms":)" + std::to_string(ms) + "}")
                      .status,
                  200u);
        expectTelegram(kRightTop1, "turned right");
        // The motion outlasts the refresh interval, so repeats of the right-turn telegram may
        // stand before its stop. Waiting for the stop leaves the line empty for the step that
        // follows.
        expectAfterRefreshes(kPanTiltStop1, kRightTop1, "the turn's end");
    }

    // Waits for `expected`, with nothing before it but the refreshes of the
    // motion `held`.
    void expectAfterRefreshes(const std::string &expected, const std::string &held,
                              const char *what)
    {
        for (;;) {
            const auto t = telegram();
            ASSERT_TRUE(t) << what << ": nothing arrived\n" << log();
            if (t->bytes == expected)
                return;
            // Anything other than a refresh of the held motion fails, so a stray stop or another
            // direction cannot slip past.
            ASSERT_EQ(t->bytes, held) << what << "\n" << log();
        }
    }

    // A stop through the API: what came on the line before its promised
    // stop.
    std::vector<std::string> telegramsBeforeAStop()
    {
        // The promised stop serves as an end mark: telegrams are gathered until the last ones
        // equal it, then it is cut off. This yields everything sent earlier with no need to guess
        // when the line has gone quiet.
        EXPECT_EQ(request(http::verb::post, "/api/cameras/1/stop", "").status, 200u);
        const std::vector<std::string> stop = promisedStop(1);
        std::vector<std::string> heard;
        // The size is compared first, because the tail can be looked at only once that many
        // telegrams have been gathered.
        while (heard.size() < stop.size() ||
               !std::equal(stop.begin(), stop.end(), heard.end() - 3)) {
            const auto t = telegram();
            if (!t) {
                // When the line falls silent without the mark, the failure is recorded and what
                // was heard is returned whole, for the caller's own checks.
                ADD_FAILURE() << "no promised stop\n" << log();
                return heard;
            }
            heard.push_back(t->bytes);
        }
        heard.resize(heard.size() - stop.size());
        return heard;
    }

    int soapNonces_ = 0;
};

TEST_F(ControlPageWithCalibration, EveryPageLearnsThePresetsAndARecallGoesBackThere)
{
    PageSocket first(httpPort, authorization("GET", "/api/socket", "correct horse"));
    PageSocket second(httpPort, authorization("GET", "/api/socket", "correct horse"));
    // Offered for camera 1, none set yet; camera 2 keeps none.
    EXPECT_EQ(first.next("hello")["presets"], nlohmann::json({{"1", nlohmann::json::array()}}));
    // Read and dropped, so that the second page too is known to be greeted before presets change.
    second.next("hello");

    // Five ways to ask wrongly: a camera without a calibration, a number not yet set, a name in
    // place of a number, no preset and no camera. Each must be answered with its own reason.
    const struct {
        const char *message, *answer;
    } refusals[] = {
        {R"({"type":"preset","camera":2,"preset":1})", "camera 2 has no presets"},
        {R"({"type":"preset","camera":1,"preset":1})", "camera 1 has no preset 1"},
        {R"({"type":"preset","camera":1,"preset":"Gate"})", "\"preset\" is a preset's number"},
        {R"({"type":"preset","camera":1})", "\"preset\" is a preset's number"},
        {R"({"type":"preset","preset":1})", "\"preset\" needs a \"camera\""},
    };
    for (const auto &r : refusals) {
        first.send(r.message);
        EXPECT_NE(first.next("error")["message"].get<std::string>().find(r.answer),
                  std::string::npos)
            << r.message;
    }
    EXPECT_EQ(request(http::verb::post, "/api/cameras/1/preset", R"({"preset":1})").status, 404u);
    // Covers the refusals on the socket and the one through the API together, before the first
    // real preset exists.
    expectNothingMovedThenStop();

    // Set through ONVIF where the camera points: every page is told.
    EXPECT_NE(ptz("SetPreset", "<PresetName>Gate</PresetName>")
                  .find("<tptz:PresetToken>1</tptz:PresetToken>"),
              std::string::npos);
    // The nested braces make an array with one object in it, the form in which a page and the API
    // both list presets.
    const nlohmann::json gate = nlohmann::json::array({{{"number", 1}, {"name", "Gate"}}});
    EXPECT_EQ(first.next("presets", 1)["presets"], gate);
    EXPECT_EQ(second.next("presets", 1)["presets"], gate);
    const auto listed =
        nlohmann::json::parse(request(http::verb::get, "/api/cameras", "", "").body);
    EXPECT_EQ(listed["cameras"][0]["presets"], gate);
    EXPECT_FALSE(listed["cameras"][1].contains("presets"));

    // Turned away, then recalled by the first page: the camera turns back
    // left, the top step first and slower ones for the approach, and stops.
    turnRight(3000);
    // The turn of 3 s at 30° a second leaves the camera about 90° to the right of the preset, far
    // enough for the way back to begin at the top step.
    first.send(R"({"type":"preset","camera":1,"preset":1})");
    // "preset" is null in motion messages that belong to no recall. Waiting for one that is not
    // null skips those that the turn left in the socket.
    const auto hasPreset = [](const nlohmann::json &m) { return !m["preset"].is_null(); };
    const auto going = first.motionWhere(1, hasPreset);
    EXPECT_EQ(going["moving"], true);
    EXPECT_EQ(going["by"], "this page");
    EXPECT_EQ(going["preset"], gate[0]);
    EXPECT_EQ(second.motionWhere(1, hasPreset)["by"], "another page");
    expectTelegram(kLeftTop1, "back at the top step");
    const auto arrived =
        first.motionWhere(1, [](const nlohmann::json &m) { return m["moving"] == false; });
    EXPECT_EQ(arrived["ended"], "at preset \"Gate\"");
    // Every telegram of the recall is on the line once it is done.
    const std::vector<std::string> approach = telegramsBeforeAStop();
    ASSERT_FALSE(approach.empty()) << log();
    EXPECT_EQ(approach.back(), kPanTiltStop1);
    // Matches a pan to the left at any step digit from 0 to E, which is every one below the top
    // step's F. The literal is split so that the A after \x02 does not become part of the escape.
    const std::regex panLeftSlower("\x02"
                                   "AD01;GCF:2021368:2022[0-9A-E]00\x03");
    // At least one slower step must appear, or the camera would have come to its preset at full
    // speed.
    EXPECT_TRUE(std::any_of(approach.begin(), approach.end(), [&](const std::string &t) {
        return std::regex_match(t, panLeftSlower);
    })) << log();
    // Nothing else may be on the line: no tilt, as the turn changed only the pan, and no turn to
    // the right.
    for (const std::string &t : approach)
        EXPECT_TRUE(t == kLeftTop1 || t == kPanTiltStop1 || std::regex_match(t, panLeftSlower))
            << t;

    // Recalled through the API, then the second page steers: its move takes
    // the camera over, and when it lets go nothing of the recall goes on.
    turnRight(3000);
    const Reply recalled = request(http::verb::post, "/api/cameras/1/preset", R"({"preset":1})");
    ASSERT_EQ(recalled.status, 200u) << recalled.body;
    EXPECT_EQ(nlohmann::json::parse(recalled.body)["preset"], gate[0]);
    EXPECT_EQ(first.motionWhere(1, hasPreset)["by"], "the JSON API");
    expectTelegram(kLeftTop1, "back at the top step");
    // Sent while the recall is still at the top step, which the distance of the second turn leaves
    // time for. Only refreshes of the left turn may come before the new motion.
    second.send(R"({"type":"move","camera":1,"pan":1})");
    expectAfterRefreshes(kRightTop1, kLeftTop1, "the second page takes over");
    // Asks for a moving camera with no preset, which passes over the recall's own messages and
    // finds the one for the takeover.
    const auto taken = first.motionWhere(
        1, [](const nlohmann::json &m) { return m["moving"] == true && m["preset"].is_null(); });
    EXPECT_EQ(taken["by"], "another page");
    second.send(R"({"type":"release","camera":1})");
    expectAfterRefreshes(kPanTiltStop1, kRightTop1, "the second page lets go");
    // Had the recall been set aside and not ended, it would go on after the release and its
    // telegrams would come before this stop.
    expectNothingMovedThenStop();

    // Removed through ONVIF: every page is told.
    ptz("RemovePreset", "<PresetToken>1</PresetToken>");
    // Removing the last preset sends an empty array, so the pages can tell a camera with none set
    // from one that keeps no presets.
    EXPECT_EQ(first.next("presets", 1)["presets"], nlohmann::json::array());
    EXPECT_EQ(second.next("presets", 1)["presets"], nlohmann::json::array());
    first.close();
    second.close();
}

// The page in chromium, driven by control_page_client.js, whose lines (what
// it did) and the camera line's telegrams are read together, each stamped
// when it came.
class PageInBrowser : public ControlPage {
protected:
    void SetUp() override
    {
        // Checked before the gateway is started. Under CI a missing browser is a failure, so that
        // these tests cannot drop out unnoticed; elsewhere they are skipped.
        if (!fs::exists(fs::path(ONVIF_NODE_MODULES) / "puppeteer-core" / "package.json") ||
            !fs::exists(CHROMIUM)) {
            if (underCi())
                FAIL() << "puppeteer-core in " << ONVIF_NODE_MODULES << " or " << CHROMIUM
                       << " is missing";
            GTEST_SKIP() << "no puppeteer-core or chromium";
        }
        ControlPage::SetUp();
    }

    void TearDown() override
    {
        // TearDown runs after a skipped or failed SetUp as well, when there is no browser. Where
        // there is one, it is ended before the gateway it is connected to.
        if (browser) {
            browser->signal(SIGTERM);
            browser->wait();
            browser.reset();
        }
        ControlPage::TearDown();
    }

    void openPage(const std::string &scenario, const std::string &pass = "correct horse")
    {
        // The scenario's name tells the client what to do. Its standard output is read row by row
        // in pump(), while its errors go to a file that is printed when a check fails.
        browser = std::make_unique<ptztools::testing::ToolProcess>(
            std::vector<std::string>{"node", PAGE_CLIENT, std::to_string(httpPort), "operator",
                                     pass, scenario, tls ? "https" : "http"},
            ptztools::testing::ToolStreams{
                .errors = (dir / "browser.log").string(),
                .environment = {"NODE_PATH=" + std::string(ONVIF_NODE_MODULES),
                                "CHROMIUM=" + std::string(CHROMIUM)}});
    }

    // Reads both for a moment.
    void pump()
    {
        // An io_context that has run out of work stays stopped and would return at once from every
        // later call, so it is restarted first.
        if (io.stopped())
            io.restart();
        io.run_one_for(std::chrono::milliseconds(10));
        // Telegrams and page lines read in one round get the same stamp. Times are those of
        // reading, not of sending, which is why the tests compare them with some slack.
        const auto now = Clock::now();
        // Cuts one telegram at each ETX. Bytes after the last ETX stay in pending until the rest
        // of their telegram has come.
        for (auto etx = pending.find('\x03'); etx != std::string::npos;
             etx = pending.find('\x03')) {
            seen.push_back({pending.substr(0, etx + 1), now});
            pending.erase(0, etx + 1);
        }
        // A few milliseconds' patience: the row's is counted in whole ones.
        while (const auto row = browser->row(std::chrono::milliseconds(5)))
            said.push_back({*row, now});
    }

    // When the page said `line` (a line starting with it), waiting for it.
    Clock::time_point pageSaid(const std::string &line, std::chrono::seconds limit = 90s)
    {
        // Searches from the first line said, not from where the last call ended, so a line that
        // came while the test waited for a telegram is still found, with the time it came.
        // Repeated lines give the first one's time.
        const auto end = Clock::now() + limit;
        for (std::size_t next = 0; Clock::now() < end; pump())
            for (; next < said.size(); ++next) {
                // The client reports its own trouble in lines that start with "failed". They are
                // recorded as failures, but the wait goes on.
                if (said[next].bytes.rfind("failed", 0) == 0)
                    ADD_FAILURE() << said[next].bytes << "\n" << browserLog();
                if (said[next].bytes.rfind(line, 0) == 0)
                    return said[next].at;
            }
        ADD_FAILURE() << "the page never said \"" << line << "\"\n" << browserLog() << log();
        // After a timeout the present moment stands in for the time, so the caller can go on to
        // its other checks with the failure already recorded.
        return Clock::now();
    }

    // The first telegram after `from` (an index into seen), waiting for it.
    std::optional<Telegram> seenAt(std::size_t index, std::chrono::seconds limit = 20s)
    {
        // Pumps until seen reaches past the index. Telegrams already read are returned at once,
        // and the page's lines are gathered meanwhile.
        const auto end = Clock::now() + limit;
        while (seen.size() <= index && Clock::now() < end)
            pump();
        if (seen.size() <= index)
            return std::nullopt;
        return seen[index];
    }

    // Index of the first `bytes` at or after `from`, waiting for it.
    std::optional<std::size_t> find(const std::string &bytes, std::size_t from,
                                    std::chrono::seconds limit = 20s)
    {
        // The limit counts for each telegram awaited, not for the whole search: refreshes of a
        // motion start it anew, and the search gives up when none comes for that long.
        for (std::size_t i = from;; ++i) {
            const auto t = seenAt(i, limit);
            if (!t)
                return std::nullopt;
            if (t->bytes == bytes)
                return i;
        }
    }

    std::string browserLog() const
    {
        // Joins the page's lines, each with "page: " in front, and the client's error output.
        // Tests search this text as well as print it.
        std::ifstream in(dir / "browser.log");
        std::string out;
        for (const Telegram &line : said)
            out += "page: " + line.bytes + "\n";
        return out + std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::unique_ptr<ptztools::testing::ToolProcess> browser;
    std::vector<Telegram> seen; // telegrams, stamped when read
    // Telegram serves here as a text with its time: bytes holds a line without being a telegram.
    std::vector<Telegram> said; // the page's lines, stamped when read
};

TEST_F(PageInBrowser, HoldingThePadMovesAtTheTopStepAndLettingGoStops)
{
    openPage("hold");
    pageSaid("pressed");
    const auto moving = find(kRightTop1, 0);
    ASSERT_TRUE(moving) << browserLog() << log();
    const auto released = pageSaid("released");
    // Held 2 s, far beyond the 750 ms a renewal may be late: nothing but the
    // motion (and its refresh) while held.
    const auto stop = find(kPanTiltStop1, *moving);
    ASSERT_TRUE(stop) << browserLog() << log();
    // Refreshes repeat the motion's own bytes, so a single differing telegram means that the
    // motion broke off or changed while the pad was held.
    for (std::size_t i = *moving; i < *stop; ++i)
        EXPECT_EQ(seen[i].bytes, kRightTop1);
    // The allowance of 50 ms is for the page's line and the telegram being read in different
    // rounds.
    EXPECT_GE(seen[*stop].at, released - 50ms) << "stopped while still held";
    EXPECT_LE(seen[*stop].at - released, 1s);
    pageSaid("done");
    EXPECT_NE(browserLog().find("page: Moving: pan right at step 15 (this page)"),
              std::string::npos)
        << browserLog();
    EXPECT_NE(browserLog().find("page: Stopped: released"), std::string::npos) << browserLog();
    EXPECT_NE(browserLog().find("link not encrypted"), std::string::npos) << browserLog();
}

TEST_F(PageInBrowser, APageGoneSilentStopsWithinASecond)
{
    openPage("silent");
    const auto moving = find(kRightTop1, 0);
    ASSERT_TRUE(moving) << browserLog() << log();
    const auto paused = pageSaid("paused");
    const auto stop = find(kPanTiltStop1, *moving);
    ASSERT_TRUE(stop) << browserLog() << log();
    // Without this lower bound, a motion that ended too early, while the page was still renewing,
    // would pass as a quick stop.
    EXPECT_GE(seen[*stop].at, paused - 50ms) << "stopped before the page went silent";
    // A renewal may be up to 750 ms late, so 1 s leaves about 250 ms for the stop to be sent and
    // read.
    EXPECT_LE(seen[*stop].at - paused, 1s);
}

TEST_F(PageInBrowser, ClosingTheTabStops)
{
    openPage("close");
    const auto moving = find(kRightTop1, 0);
    ASSERT_TRUE(moving) << browserLog() << log();
    const auto closed = pageSaid("closed");
    const auto stop = find(kPanTiltStop1, *moving);
    ASSERT_TRUE(stop) << browserLog() << log();
    // There is no lower bound here, as the stop may well be on the line before the client reports
    // the tab closed.
    EXPECT_LE(seen[*stop].at - closed, 1s);
}

TEST_F(PageInBrowser, TheArrowsSteerAndSpaceStopsEveryCamera)
{
    openPage("keys");
    const auto moving = find(kLeftTop1, 0);
    ASSERT_TRUE(moving) << browserLog() << log();
    const auto released = pageSaid("released");
    const auto stop = find(kPanTiltStop1, *moving);
    ASSERT_TRUE(stop) << browserLog() << log();
    EXPECT_GE(seen[*stop].at, released - 50ms);
    pageSaid("space");
    // Space must send the promised stop of camera 1 and then that of camera 2, though only camera
    // 1 was moved.
    std::vector<std::string> expected = promisedStop(1);
    for (const std::string &t : promisedStop(2))
        expected.push_back(t);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Counts on from the telegram just after the first stop, so nothing may stand between it
        // and the stops that the space key sends.
        const auto t = seenAt(*stop + 1 + i);
        ASSERT_TRUE(t) << "the stop of every camera\n" << browserLog() << log();
        EXPECT_EQ(t->bytes, expected[i]) << i;
    }
}

TEST_F(PageInBrowser, WithoutACalibrationThePageOffersNoPresets)
{
    openPage("presets");
    pageSaid("presets: none (hidden)");
    pageSaid("done");
    // Has to come before the next check, which reads the line directly and would not see telegrams
    // that pump() already took. The message after << is evaluated on failure alone, so front() is
    // not called on an empty vector.
    EXPECT_TRUE(seen.empty()) << seen.front().bytes;
    expectNothingMovedThenStop();
}

TEST_F(PageInBrowser, AWrongPasswordGetsNoPage)
{
    openPage("login", "wrong horse");
    pageSaid("status 401");
    pageSaid("done");
    EXPECT_TRUE(seen.empty()) << seen.front().bytes;
    expectNothingMovedThenStop();
}

// The gateway behind TLS (--tls-cert, --tls-key): ONVIF and the page alike.
class ControlPageOverTls : public ControlPage {
protected:
    // Set in the constructor because SetUp, which runs later, picks the gateway's options by it.
    ControlPageOverTls() { tls = true; }
};

TEST_F(ControlPageOverTls, ServesOnvifAndTheApiOverTlsOnly)
{
    const Reply cameras = request(http::verb::get, "/api/cameras", "", "");
    EXPECT_EQ(cameras.status, 200u) << cameras.body;
    ASSERT_EQ(
        request(http::verb::post, "/api/cameras/1/move", R"({"pan":-1,"duration_ms":4000})").status,
        200u);
    expectTelegram(kLeftTop1, "a move over TLS");
    EXPECT_EQ(request(http::verb::post, "/api/cameras/1/stop", "", "").status, 200u);
    expectTelegram(kPanTiltStop1, "its stop");
    // ONVIF's service addresses say https.
    http::request<http::string_body> soap{http::verb::post, "/onvif/device_service", 11};
    // The host sent here, with its port, is what the service address in the answer is expected to
    // repeat, now with https in front.
    soap.set(http::field::host, "127.0.0.1:" + std::to_string(httpPort));
    soap.set(http::field::content_type, "application/soap+xml");
    soap.body() =
        R"(<?xml version="1.0"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><GetCapabilities xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>)";
    soap.prepare_payload();
    const auto capabilities = exchange(soap);
    EXPECT_EQ(capabilities.result_int(), 200u) << capabilities.body();
    EXPECT_NE(capabilities.body().find("<tt:XAddr>https://127.0.0.1:" + std::to_string(httpPort) +
                                       "/onvif/ptz_service</tt:XAddr>"),
              std::string::npos)
        << capabilities.body();
    // Plain HTTP on the TLS port gets no answer.
    tls = false;
    // The gateway still expects TLS; only the client was switched to plain HTTP above. The
    // exchange must end in an exception, not in a reply of whatever status.
    EXPECT_THROW(request(http::verb::get, "/", "", "", false), boost::system::system_error);
}

class PageInBrowserOverTls : public PageInBrowser {
protected:
    // The flag also makes openPage() give the client "https" as its scheme.
    PageInBrowserOverTls() { tls = true; }
};

TEST_F(PageInBrowserOverTls, ThePageSteersOverTlsAndSaysTheLinkIsEncrypted)
{
    openPage("hold");
    const auto moving = find(kRightTop1, 0);
    ASSERT_TRUE(moving) << browserLog() << log();
    pageSaid("released");
    ASSERT_TRUE(find(kPanTiltStop1, *moving)) << browserLog() << log();
    pageSaid("done");
    // The page's text over plain HTTP reads "link not encrypted", which this search does not
    // match.
    EXPECT_NE(browserLog().find("page: link encrypted"), std::string::npos) << browserLog();
}

} // namespace
