// What the benchmarks and the instruction count share: a host's transmit
// function that does the least a real one must (it reads the telegram), the
// driver's entry points as a host holds them (pointers, as from
// GetProcAddress or dlsym), and tables of host speeds that change from call
// to call so that no branch predictor can learn them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "panasonic_wv_cs850_old.h"

namespace pwc::bench {

struct Line {
    uint64_t checksum = 0;
};

// Reads the telegram's code character and length into the checksum.
int32_t transmit(void *context, const char *bytes, int32_t length);

// An exported-function-shaped call that does nothing: the floor for an idle
// kivdll_movePtz.
int32_t emptyMove(DriverInstance *instance, int32_t pan, int32_t tilt, int32_t zoom);

struct EntryPoints {
    decltype(&kivdll_init) init;
    decltype(&kivdll_release) release;
    decltype(&kivdll_movePtz) movePtz;
    decltype(&kivdll_execute) execute;
    decltype(&kivdll_handleEvent) handleEvent;
    ::sendBytes send;
    decltype(&emptyMove) empty;
};

// The pointers, laundered so that the compiler cannot turn the calls back
// into direct ones.
EntryPoints entryPoints();

inline constexpr std::size_t speedCount = 4096; // a power of two
struct PanTilt {
    int32_t pan;
    int32_t tilt;
};

// Non-zero pan and tilt speeds over the whole range of the speed steps,
// with random signs, from a fixed seed.
const std::array<PanTilt, speedCount> &movingSpeeds();

// Random focus values: negative, zero and positive.
const std::array<int32_t, speedCount> &focusValues();

// The seven menu buttons in random order, one per call.
const std::array<const char *, speedCount> &menuButtons();

// Prebuilt telegrams of each length, for the floor.
extern const char floorTelegram26[26];
extern const char floorTelegram18[18];

} // namespace pwc::bench
