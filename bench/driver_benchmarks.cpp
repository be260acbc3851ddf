// Time per call of the driver's entry points, each called through a
// pointer as a host calls it, and beside them the floor: the bare transmit
// call the driver cannot avoid.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "host_side.h"
#include "interface/driver_instance.h"
#include "parameter_texts.h"

namespace pwc::bench {
namespace {

const EntryPoints entry = entryPoints();
constexpr std::size_t mask = speedCount - 1;

// One camera on a line that only reads its telegrams.
struct Camera {
    Line line;
    DriverInstance *instance =
        entry.init(&line, 0, "<parameter name='address'>7</parameter>", entry.send, 0);
    Camera() = default;
    Camera(const Camera &) = delete;
    Camera &operator=(const Camera &) = delete;
    ~Camera()
    {
        benchmark::DoNotOptimize(line.checksum);
        entry.release(instance);
    }
};

// --- The floor -------------------------------------------------------------

void floor_send_26(benchmark::State &state)
{
    Line line;
    for (auto _ : state) {
        entry.send(&line, floorTelegram26, 26);
    }
    benchmark::DoNotOptimize(line.checksum);
}
BENCHMARK(floor_send_26);

void floor_send_18(benchmark::State &state)
{
    Line line;
    for (auto _ : state) {
        entry.send(&line, floorTelegram18, 18);
    }
    benchmark::DoNotOptimize(line.checksum);
}
BENCHMARK(floor_send_18);

void floor_empty_call(benchmark::State &state)
{
    Camera camera;
    for (auto _ : state) {
        benchmark::DoNotOptimize(entry.empty(camera.instance, 0, 0, 0));
    }
}
BENCHMARK(floor_empty_call);

// --- Motion ----------------------------------------------------------------

void movePtz_moving(benchmark::State &state)
{
    Camera camera;
    const auto &speeds = movingSpeeds();
    std::size_t i = 0;
    for (auto _ : state) {
        const PanTilt &speed = speeds[i++ & mask];
        entry.movePtz(camera.instance, speed.pan, speed.tilt, 0);
    }
}
BENCHMARK(movePtz_moving);

void movePtz_stopping(benchmark::State &state)
{
    Camera camera;
    for (auto _ : state) {
        camera.instance->lastPan = 120100; // moving at step 6, as after a move
        entry.movePtz(camera.instance, 0, 0, 0);
    }
}
BENCHMARK(movePtz_stopping);

void movePtz_idle(benchmark::State &state)
{
    Camera camera;
    for (auto _ : state) {
        benchmark::DoNotOptimize(entry.movePtz(camera.instance, 0, 0, 0));
    }
}
BENCHMARK(movePtz_idle);

void refresh_pan_tilt(benchmark::State &state)
{
    Camera camera;
    entry.movePtz(camera.instance, 1201, -47, 0);
    for (auto _ : state) {
        entry.execute(camera.instance, 256, 0);
    }
}
BENCHMARK(refresh_pan_tilt);

// --- Focus and menu keys ---------------------------------------------------

void focus(benchmark::State &state)
{
    Camera camera;
    const auto &values = focusValues();
    std::size_t i = 0;
    for (auto _ : state) {
        entry.execute(camera.instance, 19, values[i++ & mask]);
    }
}
BENCHMARK(focus);

void menu_key(benchmark::State &state)
{
    Camera camera;
    const auto &buttons = menuButtons();
    std::size_t i = 0;
    for (auto _ : state) {
        entry.handleEvent(camera.instance, buttons[i++ & mask], "press");
    }
}
BENCHMARK(menu_key);

// The same button again and again, as when a host repeats a held key: the
// branch predictor learns the name, which it cannot in menu_key.
void menu_key_repeated(benchmark::State &state)
{
    Camera camera;
    for (auto _ : state) {
        entry.handleEvent(camera.instance, "NORTH", "press");
    }
}
BENCHMARK(menu_key_repeated);

// --- Creating instances ----------------------------------------------------

void initRelease(benchmark::State &state, const std::string &text)
{
    Line line;
    for (auto _ : state) {
        entry.release(entry.init(&line, 0, text.c_str(), entry.send, 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void init_release_short(benchmark::State &state) { initRelease(state, shortParameterText()); }
BENCHMARK(init_release_short);

void init_release_many_elements(benchmark::State &state)
{
    initRelease(state, manyElementsText(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(init_release_many_elements)->Arg(64 << 10)->Arg(1 << 20);

void init_release_slow_scan(benchmark::State &state)
{
    initRelease(state, slowScanText(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(init_release_slow_scan)->Arg(64 << 10)->Arg(1 << 20);

} // namespace
} // namespace pwc::bench
