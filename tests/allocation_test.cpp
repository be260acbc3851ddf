// Heap use: the instance is the only allocation, and when it cannot be had
// kivdll_init answers null instead of throwing.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>
#include <string>

#include "recording_transmitter.h"

namespace {

// The counters of this test program's own operator new; they stand for
// the driver's every heap request.
long allocations = 0;
long frees = 0;
bool refuseAllocations = false;

void *allocate(std::size_t size)
{
    if (refuseAllocations) {
        return nullptr;
    }
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void deallocate(void *p)
{
    frees += p != nullptr ? 1 : 0;
    std::free(p);
}

} // namespace

void *operator new(std::size_t size)
{
    if (void *p = allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *p) noexcept { deallocate(p); }
void operator delete[](void *p) noexcept { deallocate(p); }
void operator delete(void *p, std::size_t) noexcept { deallocate(p); }
void operator delete[](void *p, std::size_t) noexcept { deallocate(p); }

namespace pwc::test {
namespace {

int32_t discard(void *, const char *, int32_t length) { return length; }

TEST(Allocation, OnePerInstanceNonePerCall)
{
    const long before = allocations;
    DriverInstance *camera =
        kivdll_init(nullptr, 0, "<parameter name='address'>7</parameter>", discard, 0);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(allocations - before, 1);

    const long afterInit = allocations;
    for (int32_t i = 0; i < 1000; ++i) {
        kivdll_movePtz(camera, (i * 37) % 20001 - 10000, (i * 91) % 14001 - 7000, i % 3 - 1);
        kivdll_execute(camera, 256, 0);
        kivdll_execute(camera, 19, i % 3 - 1);
        kivdll_execute(camera, 102, i % 70);
        kivdll_handleEvent(camera, i % 2 ? "OPEN_CLOSE_MENU" : "NORTH", "press");
    }
    kivdll_movePtz(camera, 0, 0, 0);
    EXPECT_EQ(allocations, afterInit);
    kivdll_release(camera);
}

// A long session on three cameras in a fixed pseudo-random order: instances
// made and released again with every kind of set-up text, motion, stops,
// refreshes, every command and value class, and button events known and
// unknown. Only kivdll_init allocates, once each time, and the releases
// give it all back.
TEST(Allocation, LongMixedSessionAllocatesOncePerInit)
{
    std::string many;
    while (many.size() < (64 << 10)) {
        many += "<parameter name='label'>gate</parameter><parameter name='address'>12</parameter>";
    }
    const std::string nearMisses = std::string(4096, '<') + "<parameter name='" +
                                   std::string(80, 'n') + "'>1</parameter>" +
                                   "<parameter name='address'>" + std::string(70, '7') + "</p";
    const std::array<const char *, 5> texts = {
        nullptr, "", "<parameter name='address'>7</parameter>", many.c_str(), nearMisses.c_str()};
    constexpr std::array<int32_t, 12> commands = {19,  20,  32, 33, 102, 103,
                                                  104, 256, 0,  18, 257, -1};
    constexpr std::array<const char *, 9> events = {
        "OPEN_CLOSE_MENU", "OPEN_MENU_S", "OK", "NORTH", "SOUTH", "WEST", "EAST", "north", ""};
    constexpr std::array<const char *, 3> actions = {"press", "release", ""};

    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    const auto speed = [&next]() {
        return next(4) == 0 ? 0 : static_cast<int32_t>(next(40001)) - 20000;
    };

    std::array<DriverInstance *, 3> cameras{};
    const long allocationsBefore = allocations;
    const long freesBefore = frees;
    long inits = 0;
    for (int step = 0; step < 20000; ++step) {
        DriverInstance *&camera = cameras[next(3)];
        switch (next(10)) {
        case 0:
            kivdll_release(camera);
            camera = kivdll_init(nullptr, 0, texts[next(texts.size())], discard, 0);
            ++inits;
            break;
        case 1:
            kivdll_release(camera);
            camera = nullptr;
            break;
        case 2:
            kivdll_movePtz(camera, 0, 0, 0);
            break;
        case 3:
        case 4:
            kivdll_execute(camera, commands[next(commands.size())],
                           static_cast<int32_t>(next(131)) - 65);
            break;
        case 5:
            kivdll_handleEvent(camera, events[next(events.size())], actions[next(actions.size())]);
            break;
        default:
            kivdll_movePtz(camera, speed(), speed(), speed());
            break;
        }
    }
    for (DriverInstance *&camera : cameras) {
        kivdll_release(camera);
    }
    EXPECT_GT(inits, 1000);
    EXPECT_EQ(allocations - allocationsBefore, inits);
    EXPECT_EQ(frees - freesBefore, inits);
}

TEST(Allocation, NoMemoryGivesNullInstance)
{
    refuseAllocations = true;
    DriverInstance *camera =
        kivdll_init(nullptr, 0, "<parameter name='address'>7</parameter>", discard, 0);
    refuseAllocations = false;
    EXPECT_EQ(camera, nullptr);
    // The host may pass that null on; nothing happens.
    EXPECT_EQ(kivdll_movePtz(camera, 1, 1, 1), 0);
    kivdll_release(camera);
}

} // namespace
} // namespace pwc::test
