// The ONVIF gateway's request path: arbitrary bytes as the body of a request
// to each of its services. Whatever arrives, the answer is a well-formed
// SOAP envelope, a request without valid credentials reaches no camera, and
// the reader neither crashes nor recurses without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "onvif_device.h"
#include "soap_request.h"

namespace {

struct NoCameras final : ptzonvif::CameraControl {
    bool called = false;
    void continuousMove(int, int32_t, int32_t, int32_t, std::chrono::milliseconds) override
    {
        called = true;
    }
    void stop(int, bool, bool) override { called = true; }
    int32_t gotoPreset(int, int32_t) override { return called = true, 0; }
    int32_t setPreset(int, int32_t) override { return called = true, 0; }
    ptzonvif::MotionState motion(int) const override { return {}; }
};

ptztools::AxisSteps someSteps()
{
    ptztools::AxisSteps axis;
    axis.steps = {{0, 1, 15}, {1, 16, 33}, {15, 11167, 21474836}};
    return axis;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char *>(data), size);

    const ptzonvif::ParsedRequest parsed = ptzonvif::parseSoapRequest(body);
    FUZZ_CHECK(parsed.request.has_value() == (parsed.problem == ptzonvif::RequestProblem::None));

    NoCameras cameras;
    // The fuzzer cannot forge a digest for this password.
    ptzonvif::UsernameTokenCheck credentials("admin", "a password nobody guesses",
                                             {std::chrono::seconds(300), 64 * 56});
    ptzonvif::DeviceDescription description;
    description.model = "fuzz";
    description.fallbackHost = "127.0.0.1:8080";
    description.cameras = {1, 2};
    description.presetFirst = 1;
    description.presetLast = 64;
    ptzonvif::OnvifDevice device(description, ptzonvif::VelocityMap(someSteps(), someSteps()),
                                 cameras, credentials, [](const std::string &) {});
    for (const std::string_view path : {ptzonvif::kDevicePath, ptzonvif::kPtzPath}) {
        const ptzonvif::HttpReply reply =
            device.handle({path, body, "gateway:8080", "fuzz", std::chrono::system_clock::now()});
        FUZZ_CHECK(ptzonvif::parseSoapRequest(reply.body).problem ==
                   ptzonvif::RequestProblem::None);
        FUZZ_CHECK(reply.status == 200 || reply.status == 400 || reply.status == 500);
    }
    FUZZ_CHECK(!cameras.called);
    return 0;
}
