// Fuzz target: the input decoded into a series of init, move, execute,
// event and release calls on up to three instances. After every call the
// telegrams on each line and the call's result are checked against a small
// model of what the camera must receive:
//   - every telegram is well formed and carries its own instance's address;
// The model takes the codes from the camera protocol's tables and steps
// speeds by a plain search of its own.
//   - only the instance called transmits, and only the telegrams its call
//     stands for (pan/tilt and zoom for a motion, focus for command 19, a
//     menu key for a press);
//   - results are only those the command table allows;
//   - a refresh re-sends exactly the moving part of the last motion.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "panasonic_wv_cs850_old.h"
#include "telegram_shape.h"

namespace {

using namespace pwc::fuzz;

// Reads the input front to back; past its end every byte is zero.
class InputReader {
public:
    InputReader(const uint8_t *data, std::size_t size) : data_(data), left_(size) {}

    bool done() const { return left_ == 0; }

    uint8_t byte()
    {
        if (left_ == 0) {
            return 0;
        }
        --left_;
        return *data_++;
    }

    // One of the listed values, a small number around zero, or any 32 bits.
    template <std::size_t N> int32_t number(const std::array<int32_t, N> &interesting)
    {
        const uint8_t choice = byte();
        if (choice < N) {
            return interesting[choice];
        }
        if (choice < 192) {
            return static_cast<int32_t>(choice) - 128;
        }
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | byte();
        }
        return static_cast<int32_t>(value);
    }

private:
    const uint8_t *data_;
    std::size_t left_;
};

constexpr std::array<int32_t, 34> interestingSpeeds = {
    0,          1,         -1,        5,      15,       16,        33,       34,        -34,
    1201,       -1201,     1514,      -1513,  2241,     4026,      7883,     11166,     11167,
    12024,      -12024,    20000,     -20000, 21474836, -21474836, 21474837, -21474837, 100000000,
    -100000000, INT32_MAX, INT32_MIN, 706,    -706,     9456,      3};

constexpr std::array<int32_t, 24> interestingCommands = {
    19, 20, 32,  33,  102, 103, 104, 256,  0,   1,   18,        21,
    31, 34, 101, 105, 255, 257, -1,  -256, 119, 356, INT32_MAX, INT32_MIN};

constexpr std::array<int32_t, 12> interestingValues = {0, 1,   -1,  64,        65,        63,
                                                       2, -64, 100, INT32_MAX, INT32_MIN, 999};

constexpr std::array<int32_t, 14> interestingAddresses = {
    1, 0, 7, 12, 99, 100, 123, -1, -5, -9, -10, -123, INT32_MAX, INT32_MIN};

constexpr std::array<const char *, 11> eventNames = {
    "OPEN_CLOSE_MENU", "OPEN_MENU_S", "OK", "NORTH",           "SOUTH", "WEST", "EAST",
    "north",           "OK ",         "",   "OPEN_CLOSE_MENUS"};

constexpr std::array<const char *, 5> actions = {"press", "release", "Press", "", "press "};

// The digit of the camera's speed step nearest to a host speed, found by a
// plain search over the steps rather than the driver's lookup.
char speedDigit(int32_t hostSpeed)
{
    // Beyond +-21474836 the driver moves at the top step.
    const int64_t v = std::min<int64_t>(std::llabs(int64_t{hostSpeed}), 21474836);
    const auto &steps = protocol::speedSteps;
    std::size_t best = 0;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (std::llabs(v - steps[i]) <= std::llabs(v - steps[best])) {
            best = i; // exactly halfway the higher step wins
        }
    }
    return protocol::speedDigits[best];
}

int sign(int32_t v) { return (v > 0) - (v < 0); }

char directionCode(int32_t pan, int32_t tilt)
{
    return protocol::directionCode(sign(pan), sign(tilt));
}

// One camera as the host sees it: its instance, its line, and what the
// driver should remember about it.
struct Camera {
    DriverInstance *instance = nullptr;
    bool transmits = true;
    std::string address = "01";
    bool menuOpen = false;
    bool panTiltMoving = false;
    bool zoomMoving = false;
    std::vector<std::string> refreshed; // what command 256 must send
    std::vector<std::string> line;      // sent during the current call
};

int32_t record(void *context, const char *bytes, int32_t length)
{
    FUZZ_CHECK(bytes != nullptr);
    FUZZ_CHECK(length == 18 || length == 26);
    auto *camera = static_cast<Camera *>(context);
    camera->line.emplace_back(bytes, static_cast<std::size_t>(length));
    return length;
}

std::string addressField(int32_t address)
{
    char written[16];
    std::snprintf(written, sizeof written, "%.2d", address);
    return std::string(written, 2);
}

class Session {
public:
    explicit Session(InputReader &input) : input_(input) {}

    ~Session()
    {
        for (Camera &camera : cameras_) {
            kivdll_release(camera.instance);
        }
    }

    void step()
    {
        const uint8_t op = input_.byte();
        Camera &camera = cameras_[(op >> 3) % cameras_.size()];
        std::vector<std::string> expected;
        switch (op & 7) {
        case 0:
            init(camera);
            break;
        case 1:
            release(camera);
            break;
        case 2:
            expected = refresh(camera);
            break;
        case 3:
            expected = execute(camera);
            break;
        case 4:
            expected = event(camera);
            break;
        default:
            expected = move(camera);
            break;
        }
        checkLines(camera, expected);
    }

private:
    void init(Camera &camera)
    {
        kivdll_release(camera.instance);
        const uint8_t flags = input_.byte();
        const int32_t address = input_.number(interestingAddresses);
        camera = Camera{};
        camera.transmits = (flags & 1) == 0;
        std::string text;
        if ((flags & 2) == 0) {
            text = "<parameter name='address'>" + std::to_string(address) + "</parameter>";
            camera.address = addressField(address);
        }
        camera.instance = kivdll_init(&camera, 0, (flags & 2) == 0 ? text.c_str() : nullptr,
                                      camera.transmits ? &record : nullptr, 0);
        FUZZ_CHECK(camera.instance != nullptr);
    }

    static void release(Camera &camera)
    {
        kivdll_release(camera.instance);
        camera = Camera{};
    }

    std::vector<std::string> move(Camera &camera)
    {
        const int32_t pan = input_.number(interestingSpeeds);
        const int32_t tilt = input_.number(interestingSpeeds);
        const int32_t zoom = input_.number(interestingSpeeds);
        FUZZ_CHECK(kivdll_movePtz(camera.instance, pan, tilt, zoom) == 0);
        if (camera.instance == nullptr) {
            return {};
        }
        std::vector<std::string> sent;
        camera.refreshed.clear();
        if (pan != 0 || tilt != 0 || camera.panTiltMoving) {
            sent.push_back(panTiltTelegram(camera.address, directionCode(pan, tilt),
                                           speedDigit(pan), speedDigit(tilt)));
            camera.panTiltMoving = pan != 0 || tilt != 0;
            if (camera.panTiltMoving) {
                camera.refreshed.push_back(sent.back());
            }
        }
        if (zoom != 0 || camera.zoomMoving) {
            sent.push_back(
                zoomTelegram(camera.address, protocol::signCode(protocol::zoomCodes, zoom)));
            camera.zoomMoving = zoom != 0;
            if (camera.zoomMoving) {
                camera.refreshed.push_back(sent.back());
            }
        }
        return sent;
    }

    static std::vector<std::string> refresh(Camera &camera)
    {
        FUZZ_CHECK(kivdll_execute(camera.instance, KIVDLL_COMMAND_REFRESH, 0) ==
                   KIVDLL_RESULT_UNSUPPORTED);
        return camera.instance == nullptr ? std::vector<std::string>{} : camera.refreshed;
    }

    std::vector<std::string> execute(Camera &camera)
    {
        const int32_t command = input_.number(interestingCommands);
        const int32_t value = input_.number(interestingValues);
        if (command == KIVDLL_COMMAND_REFRESH) {
            return refresh(camera);
        }
        const int32_t result = kivdll_execute(camera.instance, command, value);
        if (camera.instance == nullptr) {
            FUZZ_CHECK(result == KIVDLL_RESULT_UNSUPPORTED);
            return {};
        }
        switch (command) {
        case KIVDLL_COMMAND_FOCUS:
            FUZZ_CHECK(result == KIVDLL_RESULT_HANDLED);
            return {focusTelegram(camera.address, protocol::signCode(protocol::focusCodes, value))};
        case KIVDLL_COMMAND_20:
        case KIVDLL_COMMAND_32_OFF:
        case KIVDLL_COMMAND_33_ON:
        case KIVDLL_COMMAND_104:
            FUZZ_CHECK(result == KIVDLL_RESULT_HANDLED);
            return {};
        case KIVDLL_COMMAND_PRESET_102:
        case KIVDLL_COMMAND_PRESET_103:
            FUZZ_CHECK(result == (value >= KIVDLL_PRESET_FIRST && value <= KIVDLL_PRESET_LAST
                                      ? KIVDLL_RESULT_HANDLED
                                      : KIVDLL_RESULT_PRESET_OUT_OF_RANGE));
            return {};
        default:
            FUZZ_CHECK(result == KIVDLL_RESULT_UNSUPPORTED);
            return {};
        }
    }

    std::vector<std::string> event(Camera &camera)
    {
        const std::string_view name = eventNames[input_.byte() % eventNames.size()];
        const std::string_view action = actions[input_.byte() % actions.size()];
        kivdll_handleEvent(camera.instance, name.data(), action.data());
        if (camera.instance == nullptr || action != protocol::pressAction) {
            return {};
        }
        if (name == protocol::openCloseMenuEvent) {
            const char code = camera.menuOpen ? protocol::menuCloseCode : protocol::menuOpenCode;
            camera.menuOpen = !camera.menuOpen;
            return {menuKeyTelegram(camera.address, code)};
        }
        for (const protocol::MenuKey &key : protocol::menuKeys) {
            if (name == key.event) {
                return {menuKeyTelegram(camera.address, key.code)};
            }
        }
        return {};
    }

    // The called camera's line holds what its call stands for, every
    // telegram on it is well formed, and no other line carries anything.
    void checkLines(Camera &called, const std::vector<std::string> &expected)
    {
        for (const std::string &telegram : called.line) {
            FUZZ_CHECK(isWellFormed(telegram, called.address));
        }
        FUZZ_CHECK(called.line == (called.transmits ? expected : std::vector<std::string>{}));
        called.line.clear();
        for (const Camera &camera : cameras_) {
            FUZZ_CHECK(camera.line.empty());
        }
    }

    InputReader &input_;
    std::array<Camera, 3> cameras_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    InputReader input(data, size);
    Session session(input);
    while (!input.done()) {
        session.step();
    }
    return 0;
}
