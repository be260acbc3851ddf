// The ONVIF device the gateway presents: the Device, Media and PTZ services
// (the Profile S PTZ subset) over the cameras of one line, one video source,
// one media profile, one PTZ node and one PTZ configuration per camera.
// Takes a request body and answers with a whole SOAP response; the HTTP
// server around it knows nothing of SOAP.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "camera_control.h"
#include "camera_positions.h"
#include "soap_writer.h"
#include "username_token_check.h"
#include "velocity_map.h"
#include "xml_element.h"

namespace ptzonvif {

inline constexpr std::string_view kDevicePath = "/onvif/device_service";
inline constexpr std::string_view kMediaPath = "/onvif/media_service";
inline constexpr std::string_view kPtzPath = "/onvif/ptz_service";
// Every path under this one reaches the services; the namespace of a
// request's operation picks the service.
inline constexpr std::string_view kServicePathPrefix = "/onvif/";

struct DeviceDescription {
    std::string manufacturer;
    std::string model;    // the driver's first model
    std::string firmware; // the gateway's version
    std::string serial;
    std::string hardwareId;
    std::string fallbackHost;    // host:port for service addresses when a request names none
    std::string scheme = "http"; // of the service addresses: "https" behind TLS
    std::vector<int> cameras;    // bus addresses
    std::map<int, std::string> streamUris;
    std::optional<int> presetFirst, presetLast;
    // Presets the gateway keeps itself for a calibrated camera: tokens 1 to
    // this.
    int positionPresets = 0;
    std::chrono::milliseconds maxMove{10000};
};

struct HttpReply {
    HttpReply() = default;
    HttpReply(unsigned status, std::string body, std::string contentType = {},
              std::vector<std::pair<std::string, std::string>> headers = {})
        : status(status), body(std::move(body)), contentType(std::move(contentType)),
          headers(std::move(headers))
    {
    }

    unsigned status = 200;
    std::string body;
    std::string contentType;                                  // a SOAP envelope when empty
    std::vector<std::pair<std::string, std::string>> headers; // further header fields
};

struct DeviceRequest {
    std::string_view path;
    std::string_view body;
    std::string_view host; // the Host header, as the client wrote it
    std::string_view peer; // for the log
    std::chrono::system_clock::time_point now;
};

class OnvifDevice {
public:
    using Log = std::function<void(const std::string &)>;

    // `positions`: the cameras whose position is kept (none: no camera's).
    OnvifDevice(DeviceDescription description, VelocityMap velocity, CameraControl &cameras,
                UsernameTokenCheck &credentials, Log log, CameraPositions *positions = nullptr);

    HttpReply handle(const DeviceRequest &request);

    // The scopes of GetScopes and of WS-Discovery.
    std::vector<std::string> scopes() const;

private:
    struct Call;
    std::string dispatch(Call &call);
    std::string serviceAddress(const Call &call, std::string_view path) const;
    int cameraOfProfile(const XmlElement &operation) const;
    int cameraOfToken(std::string_view token, std::string_view prefix,
                      std::string_view detailCode) const;
    int32_t presetToken(std::string_view token) const;
    // A calibrated camera's calibration; none for another.
    const ptztools::CameraCalibration *positioned(int camera) const;
    bool anyPositioned() const;

    std::string deviceOperation(Call &call);
    std::string mediaOperation(Call &call);
    std::string ptzOperation(Call &call);

    std::string profileXml(int camera, std::string_view element) const;
    // A PTZ configuration as the element `prefix`:PTZConfiguration ("tt" in
    // a profile, "tptz" in the PTZ service's answers).
    std::string ptzConfigurationXml(int camera, std::string_view prefix) const;
    std::string nodeXml(int camera) const;
    std::string continuousMove(const Call &call, int camera);
    // The operations of a calibrated camera that need its position; empty
    // for an operation that is not one of them.
    std::string positionOperation(const Call &call, int camera);
    std::string setPositionPreset(const Call &call, int camera);

    DeviceDescription description_;
    VelocityMap velocity_;
    CameraControl &cameras_;
    UsernameTokenCheck &credentials_;
    Log log_;
    CameraPositions *positions_;
    std::map<int, std::map<int32_t, std::string>> presetNames_; // per camera: set in this run
};

} // namespace ptzonvif
