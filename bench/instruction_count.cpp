// The hot calls in loops of their own, for valgrind's callgrind to count:
// scripts/instruction_count.sh collects only inside the counted_* functions
// and divides by the number of calls, so each figure is one call together
// with its share of the calling loop and of the host's transmit function.
//
//   instruction_count CASE CALLS
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/speed_steps.h"
#include "host_side.h"

namespace {

using namespace pwc::bench;

const EntryPoints entry = entryPoints();
constexpr std::size_t mask = speedCount - 1;
constexpr const char *oneElement = "<parameter name='address'>7</parameter>";

Line line;
DriverInstance *camera = nullptr;

} // namespace

extern "C" {

__attribute__((noinline)) void counted_movePtz_moving(std::size_t calls)
{
    const PanTilt *speeds = movingSpeeds().data();
    for (std::size_t i = 0; i < calls; ++i) {
        entry.movePtz(camera, speeds[i & mask].pan, speeds[i & mask].tilt, 0);
    }
}

// What a moving call cannot do without: the two step lookups alone, on
// the same speeds, in a loop of the same shape.
__attribute__((noinline)) void counted_step_searches(std::size_t calls)
{
    const PanTilt *speeds = movingSpeeds().data();
    int32_t sum = 0;
    for (std::size_t i = 0; i < calls; ++i) {
        sum += pwc::stepHostSpeed(pwc::panSpeedSteps, speeds[i & mask].pan).index;
        sum += pwc::stepHostSpeed(pwc::tiltSpeedSteps, speeds[i & mask].tilt).index;
    }
    line.checksum += static_cast<uint64_t>(sum);
}

__attribute__((noinline)) void counted_movePtz_idle(std::size_t calls)
{
    for (std::size_t i = 0; i < calls; ++i) {
        entry.movePtz(camera, 0, 0, 0);
    }
}

__attribute__((noinline)) void counted_refresh_pan_tilt(std::size_t calls)
{
    for (std::size_t i = 0; i < calls; ++i) {
        entry.execute(camera, 256, 0);
    }
}

__attribute__((noinline)) void counted_focus(std::size_t calls)
{
    const int32_t *values = focusValues().data();
    for (std::size_t i = 0; i < calls; ++i) {
        entry.execute(camera, 19, values[i & mask]);
    }
}

__attribute__((noinline)) void counted_menu_key(std::size_t calls)
{
    const char *const *buttons = menuButtons().data();
    for (std::size_t i = 0; i < calls; ++i) {
        entry.handleEvent(camera, buttons[i & mask], "press");
    }
}

__attribute__((noinline)) void counted_init_release_short(std::size_t calls)
{
    for (std::size_t i = 0; i < calls; ++i) {
        entry.release(entry.init(&line, 0, oneElement, entry.send, 0));
    }
}

} // extern "C"

int main(int argc, char **argv)
{
    struct Case {
        const char *name;
        void (*run)(std::size_t);
        bool panTiltMoving;
    };
    constexpr Case cases[] = {
        {"movePtz_moving", counted_movePtz_moving, false},
        {"step_searches", counted_step_searches, false},
        {"movePtz_idle", counted_movePtz_idle, false},
        {"refresh_pan_tilt", counted_refresh_pan_tilt, true},
        {"focus", counted_focus, false},
        {"menu_key", counted_menu_key, false},
        {"init_release_short", counted_init_release_short, false},
    };
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CASE CALLS\ncases:", argv[0]);
        for (const Case &c : cases) {
            std::fprintf(stderr, " %s", c.name);
        }
        std::fprintf(stderr, "\n");
        return 2;
    }
    const std::size_t calls = std::strtoull(argv[2], nullptr, 10);
    for (const Case &c : cases) {
        if (std::strcmp(c.name, argv[1]) == 0) {
            // The tables are built before counting starts.
            movingSpeeds();
            focusValues();
            menuButtons();
            camera = entry.init(&line, 0, oneElement, entry.send, 0);
            if (c.panTiltMoving) {
                entry.movePtz(camera, 1201, -47, 0);
            }
            c.run(calls);
            entry.release(camera);
            std::printf("%llu\n", static_cast<unsigned long long>(line.checksum));
            return 0;
        }
    }
    std::fprintf(stderr, "unknown case %s\n", argv[1]);
    return 2;
}
