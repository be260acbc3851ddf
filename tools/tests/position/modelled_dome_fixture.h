// ptzonvif with a calibration on the pseudo-terminal of `ptzmon --virtual`
// with the same calibration: the gateway keeps its estimate, the modelled
// dome tells where it really points with every telegram it hears.
#pragma once

#include <gtest/gtest.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "asio.h"
#include "modelled_dome.h"
#include "onvif_test_support.h"
#include "scratch_dir.h"
#include "tool_process.h"

namespace ptztools::testing {

using namespace std::chrono_literals;

// A dome at a quarter of the speeds of a typical fast one, 30°/s at the
// top step: the modelled dome hears each telegram when its program is
// scheduled, and on a busy machine that is now and then a few milliseconds
// late, which the speed of the step turns into an error of the test's own.
// An endless pan, a tilt from straight down to horizontal, a two-second
// zoom.
inline constexpr const char *kFastDome = R"([camera.1]
pan_degrees_per_second  = [0.0250, 0.0525, 0.1175, 0.2500, 0.7975, 1.7650, 3.0025, 4.5675, 6.6350, 8.8875, 11.2425, 14.3800, 17.9075, 21.5050, 25.7750, 30.0600]
tilt_degrees_per_second = [0.0250, 0.0525, 0.1175, 0.2500, 0.7975, 1.7650, 3.0025, 4.5675, 6.6350, 8.8875, 11.2425, 14.3800, 17.9075, 21.5050, 25.7750, 30.0600]
pan_endless = true
tilt_range_degrees = [-90.0, 0.0]
zoom_seconds = 2.0
field_of_view_degrees = [48.0, 2.4]
)";

struct DomeAt {
    double pan = 0.0, tilt = 0.0, zoom = 0.0;
};

struct GatewayStatus {
    DomeAt at; // from the generic position space: pan x × 180, tilt -45 + y × 45
    bool panTiltMoving = false, zoomMoving = false;
};

// An AbsoluteMove in the generic space to x, y and zoom.
inline std::string absoluteMove(double x, double y, double zoom)
{
    return "AbsoluteMove><ProfileToken>profile_1</ProfileToken><Position><PanTilt x=\"" +
           std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\" xmlns=\"http://www.onvif.org/ver10/schema\"/><Zoom x=\"" + std::to_string(zoom) +
           "\" xmlns=\"http://www.onvif.org/ver10/schema\"/></Position></AbsoluteMove>";
}

inline double panError(double a, double b)
{
    double d = std::fmod(a - b + 540.0, 360.0) - 180.0;
    return std::abs(d);
}

class GatewayOnModelledDome : public ::testing::Test {
protected:
    ScratchDir scratch{"ptz_position_gateway"};
    std::unique_ptr<ToolProcess> dome, gateway;
    int httpPort = 0;
    int nonce = 0;

    void TearDown() override
    {
        if (HasFailure())
            std::printf("the gateway's log:\n%s\n", log().c_str());
        for (auto *p : {&gateway, &dome})
            if (*p) {
                (*p)->signal(SIGTERM);
                (*p)->wait();
            }
    }

    // Both programs on `calibration`; `domeOptions` make the dome differ
    // from it (--speed-error ...), `gatewayOptions` are the gateway's own
    // (--web ...).
    void start(const std::string &calibration, const std::vector<std::string> &domeOptions = {},
               const std::vector<std::string> &gatewayOptions = {})
    {
        std::ofstream(scratch.path("password")) << "pw\n";
        std::filesystem::permissions(scratch.path("password"),
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
        startModelledDome(dome, scratch, calibration, domeOptions);
        if (HasFatalFailure())
            return;
        std::vector<std::string> gatewayArgs{PTZONVIF,
                                             "--port",
                                             scratch.path("line"),
                                             "--camera",
                                             "1",
                                             "--listen",
                                             "127.0.0.1:0",
                                             "--user",
                                             "operator",
                                             "--password-file",
                                             scratch.path("password"),
                                             "--calibration",
                                             scratch.path("dome.toml")};
        gatewayArgs.insert(gatewayArgs.end(), gatewayOptions.begin(), gatewayOptions.end());
        gatewayArgs.push_back(DRIVER);
        gateway = std::make_unique<ToolProcess>(gatewayArgs,
                                                ToolStreams{.errors = scratch.path("gateway.err")});
        for (;;) {
            const auto text = gateway->row(60s);
            ASSERT_TRUE(text) << "the gateway did not start: " << scratch.read("gateway.err");
            std::smatch m;
            if (std::regex_search(*text, m,
                                  std::regex("^listening on http://127.0.0.1:([0-9]+)/"))) {
                httpPort = std::stoi(m[1]);
                break;
            }
        }
    }

    std::string log() const { return scratch.read("gateway.err"); }

    // One PTZ request; the body of the answer (which must be an OK).
    std::string ptz(const std::string &operation)
    {
        namespace http = boost::beast::http;
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket(io);
        socket.connect(
            {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(httpPort)});
        http::request<http::string_body> request{http::verb::post, "/onvif/ptz_service", 11};
        request.set(http::field::host, "127.0.0.1");
        request.body() = ptzonvif::testing::envelope(
            ptzonvif::testing::securityHeader(
                "operator", "pw", "nonce-" + std::to_string(++nonce),
                ptzonvif::testing::isoCreated(std::chrono::system_clock::now())),
            "<" + operation.substr(0, operation.find_first_of(" >")) +
                " xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"" +
                operation.substr(operation.find_first_of(" >")));
        request.prepare_payload();
        http::write(socket, request);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(socket, buffer, response);
        EXPECT_EQ(response.result_int(), 200u) << operation << "\n" << response.body();
        return response.body();
    }

    GatewayStatus status()
    {
        const std::string body =
            ptz("GetStatus><ProfileToken>profile_1</ProfileToken></GetStatus>");
        GatewayStatus s;
        std::smatch m;
        if (std::regex_search(body, m,
                              std::regex("<tt:PanTilt x=\"([^\"]+)\" y=\"([^\"]+)\"[^>]*/><tt:Zoom "
                                         "x=\"([^\"]+)\"")))
            s.at = {std::stod(m[1]) * 180.0, -45.0 + std::stod(m[2]) * 45.0, std::stod(m[3])};
        else
            ADD_FAILURE() << "no position in " << body;
        s.panTiltMoving = body.find("<tt:PanTilt>MOVING</tt:PanTilt>") != std::string::npos;
        s.zoomMoving = body.find("<tt:Zoom>MOVING</tt:Zoom>") != std::string::npos;
        return s;
    }

    // Waits, telegram by telegram on the dome, until the gateway says the
    // camera is idle.
    void waitIdle()
    {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            const GatewayStatus s = status();
            if (!s.panTiltMoving && !s.zoomMoving)
                return;
            dome->row(100ms); // the next telegram, or a while without one
        }
        ADD_FAILURE() << "the move did not end\n" << log();
    }

    // Where the dome points once everything the gateway sent has reached
    // it: a Stop's telegrams mark the end (its lens stop is the last).
    DomeAt truth()
    {
        ptz("Stop><ProfileToken>profile_1</ProfileToken></Stop>");
        for (;;) {
            const auto line = dome->row(20s);
            if (!line) {
                ADD_FAILURE() << "the Stop's telegrams did not reach the dome\n" << log();
                return {};
            }
            // A line cut off by a wait that ended is no JSON: passed over.
            const auto item = nlohmann::json::parse(*line, nullptr, false);
            if (item.is_object() && item.value("kind", "") == "zoom/focus stop")
                return {item["pan_deg"].get<double>(), item["tilt_deg"].get<double>(),
                        item["zoom"].get<double>()};
        }
    }
};

} // namespace ptztools::testing
