// What one request costs the gateway's only thread before any credential is
// looked at: the whole request path (OnvifDevice::handle, reading included)
// and a WS-Discovery probe, on hostile inputs up to the 64 KiB request
// limit. Goal: at most 5 ms each (bench/README.md).
#include <benchmark/benchmark.h>

#include <string>

#include "discovery.h"
#include "hostile_requests.h"
#include "onvif_device.h"
#include "soap_request.h"

namespace {

using bench::declarations;
using bench::filled;
using bench::kEnvelopeOpen;

constexpr std::string_view kPtz = "http://www.onvif.org/ver20/ptz/wsdl";

// The inputs, each as a client could send it without any credential.
std::string namespaceFlood() { return bench::namespaceFlood(); }

std::string bindingsAtTheBound() // the most bindings in scope, the prefix looked up the deepest
{
    return filled("<p:Envelope xmlns:p=\"http://www.w3.org/2003/05/soap-envelope\"" +
                      declarations(ptzonvif::kMaxNamespaceBindings - 2, "n") + "><p:Body><p:a>",
                  "<p:b/>", "</p:a></p:Body></p:Envelope>");
}

std::string attributesAtTheBound()
{
    std::string element = "<b";
    for (std::size_t i = 0; i < ptzonvif::kMaxAttributes; ++i)
        element += " a" + std::to_string(i) + "=\"\"";
    return filled(std::string(kEnvelopeOpen) + "><s:Body><a>", element + "/>",
                  "</a></s:Body></s:Envelope>");
}

std::string longNamespace() // the longest namespace name, bound to every small element
{
    return filled(std::string(kEnvelopeOpen) + " xmlns:p=\"urn:" +
                      std::string(ptzonvif::kMaxNamespaceLength - 4, 'x') + "\"><s:Body><a>",
                  "<p:b/>", "</a></s:Body></s:Envelope>");
}

std::string deepNesting() // elements at the deepest nesting accepted, over and over
{
    std::string nest;
    for (int i = 0; i < ptzonvif::kMaxElementDepth - 3; ++i)
        nest += "<c>";
    for (int i = 0; i < ptzonvif::kMaxElementDepth - 3; ++i)
        nest += "</c>";
    return filled(std::string(kEnvelopeOpen) + "><s:Body><a>", nest, "</a></s:Body></s:Envelope>");
}

std::string references() // character references, every one checked and translated
{
    return filled(std::string(kEnvelopeOpen) + "><s:Body><a>", "&#x20AC;",
                  "</a></s:Body></s:Envelope>");
}

std::string discoveryFlood() // a probe with every word a scope to match
{
    return filled(std::string(kEnvelopeOpen) +
                      " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Body>"
                      "<d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types><d:Scopes>",
                  "onvif://www.onvif.org/type/ptz ", "</d:Scopes></d:Probe></s:Body></s:Envelope>");
}

std::string getStatus() // an ordinary request, for scale (refused: no credentials)
{
    return std::string(kEnvelopeOpen) + "><s:Body><GetStatus xmlns=\"" + std::string(kPtz) +
           "\"><ProfileToken>profile_1</ProfileToken></GetStatus></s:Body></s:Envelope>";
}

struct NoCameras final : ptzonvif::CameraControl {
    void continuousMove(int, int32_t, int32_t, int32_t, std::chrono::milliseconds) override {}
    void stop(int, bool, bool) override {}
    int32_t gotoPreset(int, int32_t) override { return 0; }
    int32_t setPreset(int, int32_t) override { return 0; }
    ptzonvif::MotionState motion(int) const override { return {}; }
};

void handle(benchmark::State &state, std::string (*make)())
{
    const std::string body = make();
    NoCameras cameras;
    ptzonvif::UsernameTokenCheck credentials("admin", "password");
    ptzonvif::DeviceDescription description;
    description.model = "bench";
    description.fallbackHost = "127.0.0.1:8080";
    description.cameras = {1};
    ptztools::AxisSteps axis;
    axis.steps = {{0, 1, 15}};
    ptzonvif::OnvifDevice device(description, ptzonvif::VelocityMap(axis, axis), cameras,
                                 credentials, [](const std::string &) {});
    for (auto _ : state) {
        auto reply = device.handle({ptzonvif::kPtzPath, body, "127.0.0.1:8080", "bench",
                                    std::chrono::system_clock::now()});
        benchmark::DoNotOptimize(reply);
    }
    state.counters["bytes"] = static_cast<double>(body.size());
}

void probe(benchmark::State &state, std::string (*make)())
{
    const std::string datagram = make();
    const ptzonvif::DiscoveryIdentity identity{
        "urn:uuid:00000000-0000-0000-0000-000000000000",
        {"onvif://www.onvif.org/type/ptz", "onvif://www.onvif.org/name/bench"},
        {"http://127.0.0.1:8080/onvif/device_service"}};
    for (auto _ : state) {
        auto reply = ptzonvif::probeMatchesFor(datagram, identity, "urn:uuid:1");
        benchmark::DoNotOptimize(reply);
    }
    state.counters["bytes"] = static_cast<double>(datagram.size());
}

} // namespace

BENCHMARK_CAPTURE(handle, get_status, getStatus)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(handle, namespace_flood, namespaceFlood)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(handle, bindings_at_the_bound, bindingsAtTheBound)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(handle, attributes_at_the_bound, attributesAtTheBound)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(handle, long_namespace, longNamespace)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(handle, deep_nesting, deepNesting)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(handle, references, references)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(probe, namespace_flood, namespaceFlood)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(probe, scopes_flood, discoveryFlood)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
