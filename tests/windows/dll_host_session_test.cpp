// A Windows host's view of the driver: the DLL loads by its file name, every
// entry point is found by its plain name, and whole sessions put exactly the
// camera's telegrams on the line.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver_dll.h"

namespace {

using pwc_test::DriverDll;

// The host's transmit function: records every telegram handed to it.
struct Line {
    std::vector<std::string> telegrams;
};

int32_t record(void *hostContext, const char *bytes, int32_t length)
{
    static_cast<Line *>(hostContext)->telegrams.emplace_back(bytes, static_cast<size_t>(length));
    return length;
}

// STX, the text between, ETX.
std::string framed(const std::string &text) { return '\x02' + text + '\x03'; }

std::string addressParameter(const char *value)
{
    return std::string("<parameter name='address'>") + value + "</parameter>";
}

TEST(WindowsDll, LoadsByFileNameAndFindsEveryEntryPointByItsPlainName)
{
    const HMODULE module = LoadLibraryA(pwc_test::driverFileName);
    ASSERT_NE(module, nullptr) << pwc_test::driverFileName << ": error " << GetLastError();
    for (const char *name :
         {"kivdll_init", "kivdll_release", "kivdll_getModelList", "kivdll_getCapabilities",
          "kivdll_getIcon", "kivdll_handleEvent", "kivdll_movePtz", "kivdll_execute"}) {
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    }
    EXPECT_NE(FreeLibrary(module), 0);
}

// The loader's attach and detach notifications succeed: the DLL survives a
// thread starting and ending while it is loaded, really unloads, and loads
// again.
TEST(WindowsDll, LoadsUnloadsAndLoadsAgain)
{
    for (int round = 0; round < 2; ++round) {
        const HMODULE module = LoadLibraryA(pwc_test::driverFileName);
        ASSERT_NE(module, nullptr) << "round " << round << ": error " << GetLastError();

        const HANDLE thread = CreateThread(
            nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        CloseHandle(thread);

        EXPECT_NE(FreeLibrary(module), 0);
        EXPECT_EQ(GetModuleHandleA(pwc_test::driverFileName), nullptr)
            << "still loaded after round " << round;
    }
}

TEST(WindowsDll, DescribesItselfWithoutAnInstance)
{
    const DriverDll dll;
    ASSERT_NE(dll.getModelList, nullptr);
    ASSERT_NE(dll.getCapabilities, nullptr);
    ASSERT_NE(dll.getIcon, nullptr);

    const char *const *models = dll.getModelList(nullptr);
    ASSERT_NE(models, nullptr);
    EXPECT_STREQ(models[0], "Panasonic WV-CS850 old");
    EXPECT_EQ(models[1], nullptr);

    EXPECT_STREQ(
        dll.getCapabilities(nullptr),
        "<caps><presetRange>1-64</presetRange><supports ptz='1' focus='manual'/>"
        "<parameter name='address'>1</parameter><interface><type>RS422</type>"
        "<settings>9600,8N1</settings></interface><timerInterval>1500</timerInterval></caps>");

    int unused = 0;
    EXPECT_EQ(dll.getIcon(&unused, 7, &unused), nullptr);
}

// Windows' long is 32 bits, Linux's 64: the address read from the parameter
// text must not depend on it. Each case shows up in the two address
// characters of a focus-stop telegram.
TEST(WindowsDll, ParameterTextGivesTheSameAddressAsOnLinux)
{
    const struct {
        std::string parameterText;
        const char *addressField;
    } cases[] = {
        {"", "01"},
        {addressParameter("7"), "07"},
        {addressParameter("abc"), "00"},
        {addressParameter("-7"), "-0"},
        {addressParameter("2147483647"), "21"},
        {addressParameter("2147483648"), "21"},
        {addressParameter("4294967297"), "21"},
        {addressParameter("99999999999"), "21"},
        {addressParameter("-2147483649"), "-2"},
        {addressParameter("-99999999999"), "-2"},
    };
    const DriverDll dll;
    ASSERT_NE(dll.init, nullptr);
    for (const auto &c : cases) {
        Line line;
        DriverInstance *instance = dll.init(&line, 0, c.parameterText.c_str(), record, 0);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(dll.execute(instance, 19, 0), 0);
        dll.release(instance);
        EXPECT_EQ(line.telegrams, std::vector<std::string>{framed(std::string("AD") +
                                                                  c.addressField + ";GC7:2021224")})
            << "parameter text: " << c.parameterText;
    }

    Line line;
    DriverInstance *instance = dll.init(&line, 0, nullptr, record, 0);
    ASSERT_NE(instance, nullptr);
    dll.execute(instance, 19, 0);
    dll.release(instance);
    EXPECT_EQ(line.telegrams, std::vector<std::string>{framed("AD01;GC7:2021224")})
        << "null parameter text";
}

// One camera at address 12 through menu keys, motion, refresh, focus,
// presets and a stop, every telegram byte for byte.
TEST(WindowsDll, DrivesAWholeSessionWithExactTelegrams)
{
    const DriverDll dll;
    ASSERT_NE(dll.init, nullptr);
    ASSERT_NE(dll.release, nullptr);
    ASSERT_NE(dll.handleEvent, nullptr);
    ASSERT_NE(dll.movePtz, nullptr);
    ASSERT_NE(dll.execute, nullptr);

    using Call = std::function<int32_t(DriverInstance *)>;
    const auto press = [&](const char *name, const char *action) -> Call {
        return [&dll, name, action](DriverInstance *instance) {
            dll.handleEvent(instance, name, action);
            return 0;
        };
    };
    const auto move = [&](int32_t pan, int32_t tilt, int32_t zoom) -> Call {
        return [&dll, pan, tilt, zoom](DriverInstance *instance) {
            return dll.movePtz(instance, pan, tilt, zoom);
        };
    };
    const auto command = [&](int32_t number, int32_t value) -> Call {
        return [&dll, number, value](DriverInstance *instance) {
            return dll.execute(instance, number, value);
        };
    };

    const std::string panRightSlowTiltDown = framed("AD12;GCF:202136D:2022620");
    const std::string zoomIn = framed("AD12;GC7:2021228");
    const struct {
        const char *what;
        Call call;
        int32_t result;
        std::vector<std::string> telegrams;
    } steps[] = {
        {"open the menu", press("OPEN_CLOSE_MENU", "press"), 0, {framed("AD12;GC7:0021940")}},
        {"menu east", press("EAST", "press"), 0, {framed("AD12;GC7:0021943")}},
        {"a release sends nothing", press("NORTH", "release"), 0, {}},
        {"close the menu", press("OPEN_CLOSE_MENU", "press"), 0, {framed("AD12;GC7:0021941")}},
        {"pan right", move(1201, 0, 0), 0, {framed("AD12;GCF:202136C:2022600")}},
        {"pan right, tilt down, zoom in", move(1201, -47, 9), 0, {panRightSlowTiltDown, zoomIn}},
        {"refresh", command(256, 0), -1, {panRightSlowTiltDown, zoomIn}},
        {"focus far", command(19, 5), 0, {framed("AD12;GC7:202122E")}},
        {"refresh after focus", command(256, 0), -1, {panRightSlowTiltDown, zoomIn}},
        {"preset out of range", command(102, 65), -2, {}},
        {"preset in range", command(103, 1), 0, {}},
        {"unsupported command", command(21, 0), -1, {}},
        {"pan left fast, tilt up, zoom stops",
         move(-20000, 700, 0),
         0,
         {framed("AD12;GCF:2021369:2022F50"), framed("AD12;GC7:2021224")}},
        {"stop", move(0, 0, 0), 0, {framed("AD12;GCF:2021364:2022000")}},
        {"refresh when idle", command(256, 0), -1, {}},
    };

    Line line;
    DriverInstance *instance = dll.init(&line, 42, addressParameter("12").c_str(), record, 43);
    ASSERT_NE(instance, nullptr);
    for (const auto &step : steps) {
        line.telegrams.clear();
        EXPECT_EQ(step.call(instance), step.result) << step.what;
        EXPECT_EQ(line.telegrams, step.telegrams) << step.what;
    }
    dll.release(instance);
}

} // namespace
