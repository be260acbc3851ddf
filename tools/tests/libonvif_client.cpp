// Drives the ONVIF gateway with Debian's libonvif (the library behind
// onvif-util and onvif-gui), one flow a run:
//   libonvif_client PORT USER PASSWORD FLOW
// FLOW is "connect" (the connect flow as onvif-util runs it: time, services,
// profile, stream address, device) or "move-stop" (connect, a move to the
// right at full speed, and a stop right after it). Prints one JSON object:
// what libonvif read, and "failed" with the first call that failed and its
// error. libonvif keeps memory it never frees; it runs in a process of its
// own so that the tests' leak checks see only the gateway's tests.
#include <onvif.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

int main(int argc, char **argv)
try {
    if (argc != 5) {
        std::cerr << "usage: libonvif_client PORT USER PASSWORD connect|move-stop\n";
        return 2;
    }
    const std::string flow = argv[4];
    auto camera = std::make_unique<OnvifData>();
    std::memset(camera.get(), 0, sizeof(OnvifData));
    std::snprintf(camera->xaddrs, sizeof camera->xaddrs, "http://127.0.0.1:%s/onvif/device_service",
                  argv[1]);
    std::snprintf(camera->device_service, sizeof camera->device_service,
                  "POST /onvif/device_service HTTP/1.1\r\n");
    std::snprintf(camera->username, sizeof camera->username, "%s", argv[2]);
    std::snprintf(camera->password, sizeof camera->password, "%s", argv[3]);

    nlohmann::json out;
    auto step = [&](const char *name, int result) {
        if (result != 0 && !out.contains("failed"))
            out["failed"] = std::string(name) + ": " + camera->last_error;
        return result == 0;
    };
    const bool connected = step("GetSystemDateAndTime", getTimeOffset(camera.get())) &&
                           step("GetCapabilities", getCapabilities(camera.get())) &&
                           step("GetProfiles", getProfileToken(camera.get(), 0));
    out["timezone"] = camera->timezone;
    out["timeOffset"] = static_cast<long long>(camera->time_offset);
    out["media"] = camera->media_service;
    out["ptz"] = camera->ptz_service;
    out["imaging"] = camera->imaging_service;
    out["profile"] = camera->profileToken;
    if (connected && flow == "connect") {
        // Within the second of GetProfiles: the same nonce and Created.
        step("GetProfile", getProfile(camera.get())) &&
            step("GetStreamUri", getStreamUri(camera.get())) &&
            step("GetDeviceInformation", getDeviceInformation(camera.get()));
        out["streamUri"] = camera->stream_uri;
    } else if (connected && flow == "move-stop") {
        step("ContinuousMove", continuousMove(1.0F, 0.0F, 0.0F, camera.get())) &&
            step("Stop", moveStop(0, camera.get()));
    } else if (connected) {
        std::cerr << "unknown flow " << flow << "\n";
        return 2;
    }
    std::cout << out.dump() << std::endl;
    return 0;
} catch (const std::exception &e) {
    std::cerr << "libonvif_client: " << e.what() << "\n";
    return 2;
}
