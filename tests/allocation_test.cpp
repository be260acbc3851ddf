// Heap use: the instance is the only allocation, and when it cannot be had
// kivdll_init answers null instead of throwing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "recording_transmitter.h"

namespace {

// The counters of this test program's own operator new; they stand for
// the driver's every heap request.
long allocations = 0;
bool refuseAllocations = false;

void *allocate(std::size_t size)
{
    if (refuseAllocations) {
        return nullptr;
    }
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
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
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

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
