// How soon a stop is on the line, whatever else the host is doing: the host
// runtime (its line scheduler, the raw TCP transport) on a paced line, a
// serial device server on loopback that passes the bytes on at 9600 8N1 and
// stamps each telegram with the time it is complete on its line
// (tools/tests/paced_line.h). Cameras 1 to 99 move; motions for random
// cameras are asked at a high rate; every 250 ms one camera is stopped and
// set moving again. A stop's latency is from its request to its last byte
// on the line. Then the way out stops all of them: its time is from the way
// out to the last stop's last byte, also in telegram times.
// scripts/bench_stop_latency.sh builds and runs it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "asio.h"
#include "host_runtime.h"
#include "paced_line.h"
#include "panasonic_wv_cs850_old.h"
#include "telegram_time.h"

namespace {

using namespace ptztools;
using testing::PacedLine;
using Clock = std::chrono::steady_clock;
using Kind = LineScheduler::Kind;

class Quiet final : public SessionObserver {
public:
    void callDone(const CallRecord &) override {}
};

const DriverApi &driver()
{
    static const DriverApi api{
        kivdll_init,    kivdll_release,     kivdll_getModelList, kivdll_getCapabilities,
        kivdll_getIcon, kivdll_handleEvent, kivdll_movePtz,      kivdll_execute};
    return api;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Run {
    int cameras = 99;
    int requestsPerSecond = 400;
    std::chrono::seconds length{20};
};

void measure(const Run &run)
{
    PacedLine line;
    asio::io_context io;
    Quiet quiet;
    HostRuntime runtime(io, driver(), readCapabilities(driver().getCapabilities(nullptr)),
                        HostSetup{line.portSpec(), {}, std::nullopt}, quiet);
    runtime.start();
    HostSession &session = runtime.session();
    LineScheduler &scheduler = runtime.scheduler();
    const auto telegram = telegramTime(LineSettings{});

    auto move = [&](int camera, int32_t pan) {
        scheduler.request(camera, pan == 0 ? Kind::Stop : Kind::Motion, [&, camera, pan] {
            session.selectCamera(camera);
            session.move(pan, 0, 0);
        });
    };
    for (int c = 1; c <= run.cameras; ++c)
        move(c, 1201);

    std::mt19937 random(7);
    std::uniform_int_distribution<int> anyCamera(1, run.cameras);
    std::uniform_int_distribution<int> anySpeed(500, 9000);
    asio::steady_timer requests(io), stops(io), end(io);
    const auto period = std::chrono::microseconds(1'000'000 / run.requestsPerSecond);
    std::function<void()> ask = [&] {
        move(anyCamera(random), anySpeed(random));
        requests.expires_at(requests.expiry() + period);
        requests.async_wait([&](boost::system::error_code ec) {
            if (!ec)
                ask();
        });
    };
    // Each stop: its camera, when it was asked.
    std::vector<std::pair<int, Clock::time_point>> asked;
    int next = 0;
    std::function<void()> stopOne = [&] {
        const int camera = 1 + (next++ * 37) % run.cameras;
        asked.push_back({camera, Clock::now()});
        move(camera, 0);
        stops.expires_after(std::chrono::milliseconds(250));
        stops.async_wait([&, camera](boost::system::error_code ec) {
            if (ec)
                return;
            move(camera, 1201); // moving again, for the next round
            stopOne();
        });
    };
    requests.expires_after(std::chrono::seconds(2)); // after the first round of moves
    requests.async_wait([&](boost::system::error_code ec) {
        if (!ec)
            ask();
    });
    stops.expires_after(std::chrono::seconds(3));
    stops.async_wait([&](boost::system::error_code ec) {
        if (!ec)
            stopOne();
    });
    end.expires_after(run.length);
    end.async_wait([&](boost::system::error_code) {
        requests.cancel();
        stops.cancel();
        io.stop();
    });
    io.run();
    io.restart();

    // The stops, each matched to the first stop telegram of its camera
    // after its request.
    const auto telegrams = line.telegrams();
    std::vector<double> latencies;
    std::size_t from = 0;
    for (const auto &[camera, when] : asked) {
        while (from < telegrams.size() && telegrams[from].arrived < when)
            ++from;
        for (std::size_t i = from; i < telegrams.size(); ++i)
            if (telegrams[i].bytes == testing::panTiltStop(camera)) {
                latencies.push_back(ms(telegrams[i].onWire - when));
                break;
            }
    }
    std::sort(latencies.begin(), latencies.end());

    // The way out, with every camera moving.
    for (int c = 1; c <= run.cameras; ++c)
        move(c, 1201);
    io.run_for(std::chrono::seconds(4));
    const std::size_t before = line.telegrams().size();
    const auto leaving = Clock::now();
    runtime.leave(WayOut::bySignal(15));
    line.waitFor([&](const auto &t) {
        std::size_t n = 0;
        for (std::size_t i = before; i < t.size(); ++i)
            n += t[i].bytes.find(";GCF:2021364:2022000") != std::string::npos;
        return n >= static_cast<std::size_t>(run.cameras);
    });
    const auto last = line.telegrams().back().onWire;
    const double wayOut = ms(last - leaving);

    std::printf("cameras moving            %d\n", run.cameras);
    std::printf("motion requests           %d a second\n", run.requestsPerSecond);
    std::printf("telegram time             %.1f ms\n", ms(telegram));
    std::printf("stops measured            %zu of %zu\n", latencies.size(), asked.size());
    if (!latencies.empty()) {
        const auto at = [&](double q) {
            return latencies[std::min(latencies.size() - 1,
                                      static_cast<std::size_t>(q * latencies.size()))];
        };
        std::printf("stop latency, median      %.1f ms (%.2f telegram times)\n", at(0.5),
                    at(0.5) / ms(telegram));
        std::printf("stop latency, 99th pct    %.1f ms (%.2f telegram times)\n", at(0.99),
                    at(0.99) / ms(telegram));
        std::printf("stop latency, worst       %.1f ms (%.2f telegram times)\n", latencies.back(),
                    latencies.back() / ms(telegram));
    }
    std::printf("way out, %d stops         %.1f ms (%.2f telegram times)\n", run.cameras, wayOut,
                wayOut / ms(telegram));
}

} // namespace

int main(int argc, char **argv)
{
    Run run;
    if (argc > 1)
        run.requestsPerSecond = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        run.length = std::chrono::seconds(std::max(5, std::atoi(argv[2])));
    measure(run);
    return 0;
}
