#include "host_side.h"

#include <random>

namespace pwc::bench {

int32_t transmit(void *context, const char *bytes, int32_t length)
{
    static_cast<Line *>(context)->checksum += static_cast<unsigned char>(bytes[16]) + length;
    return length;
}

int32_t emptyMove(DriverInstance *, int32_t, int32_t, int32_t) { return 0; }

namespace {

template <typename T> T launder(T pointer)
{
    // An empty asm that claims to change the pointer: the compiler must call
    // through whatever it holds.
    asm volatile("" : "+r"(pointer));
    return pointer;
}

} // namespace

EntryPoints entryPoints()
{
    return {launder(&kivdll_init),    launder(&kivdll_release),     launder(&kivdll_movePtz),
            launder(&kivdll_execute), launder(&kivdll_handleEvent), launder(&transmit),
            launder(&emptyMove)};
}

const std::array<PanTilt, speedCount> &movingSpeeds()
{
    static const std::array<PanTilt, speedCount> speeds = [] {
        std::array<PanTilt, speedCount> s{};
        std::mt19937 random(20261223);
        std::uniform_int_distribution<int32_t> magnitude(1, 13000);
        std::bernoulli_distribution negative(0.5);
        for (PanTilt &p : s) {
            p.pan = negative(random) ? -magnitude(random) : magnitude(random);
            p.tilt = negative(random) ? -magnitude(random) : magnitude(random);
        }
        return s;
    }();
    return speeds;
}

const std::array<int32_t, speedCount> &focusValues()
{
    static const std::array<int32_t, speedCount> values = [] {
        std::array<int32_t, speedCount> v{};
        std::mt19937 random(1912);
        std::uniform_int_distribution<int32_t> value(-1, 1);
        for (int32_t &f : v) {
            f = value(random);
        }
        return v;
    }();
    return values;
}

const std::array<const char *, speedCount> &menuButtons()
{
    static const std::array<const char *, speedCount> buttons = [] {
        constexpr const char *names[] = {"OPEN_CLOSE_MENU", "OPEN_MENU_S", "OK",  "NORTH",
                                         "SOUTH",           "WEST",        "EAST"};
        std::array<const char *, speedCount> b{};
        std::mt19937 random(2194);
        std::uniform_int_distribution<std::size_t> pick(0, std::size(names) - 1);
        for (const char *&name : b) {
            name = names[pick(random)];
        }
        return b;
    }();
    return buttons;
}

const char floorTelegram26[26] = {'\x02', 'A', 'D', '0', '1', ';', 'G', 'C',   'F',
                                  ':',    '2', '0', '2', '1', '3', '6', 'C',   ':',
                                  '2',    '0', '2', '2', '6', '0', '0', '\x03'};
const char floorTelegram18[18] = {'\x02', 'A', 'D', '0', '1', ';', 'G', 'C', '7',
                                  ':',    '0', '0', '2', '1', '9', '4', '2', '\x03'};

} // namespace pwc::bench
