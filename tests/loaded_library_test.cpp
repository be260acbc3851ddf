// The built library as a host loads it: opened at run time, the eight
// exports looked up by name, and a whole session of two cameras driven
// through them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "recording_transmitter.h"

namespace pwc::test {
namespace {

using Telegrams = std::vector<std::string>;

struct Exports {
    decltype(&kivdll_init) init;
    decltype(&kivdll_release) release;
    decltype(&kivdll_getModelList) getModelList;
    decltype(&kivdll_getCapabilities) getCapabilities;
    decltype(&kivdll_getIcon) getIcon;
    decltype(&kivdll_handleEvent) handleEvent;
    decltype(&kivdll_movePtz) movePtz;
    decltype(&kivdll_execute) execute;
};

class LoadedLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle_ = dlopen(DRIVER_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        lookup(api.init, "kivdll_init");
        lookup(api.release, "kivdll_release");
        lookup(api.getModelList, "kivdll_getModelList");
        lookup(api.getCapabilities, "kivdll_getCapabilities");
        lookup(api.getIcon, "kivdll_getIcon");
        lookup(api.handleEvent, "kivdll_handleEvent");
        lookup(api.movePtz, "kivdll_movePtz");
        lookup(api.execute, "kivdll_execute");
    }

    void TearDown() override
    {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }

    template <typename F> void lookup(F &function, const char *name)
    {
        function = reinterpret_cast<F>(dlsym(handle_, name));
        ASSERT_NE(function, nullptr) << name;
    }

    Exports api{};

private:
    void *handle_ = nullptr;
};

// Every transmission must come back with the context of its own camera.
void expectContext(const RecordingTransmitter &line)
{
    for (const Transmission &t : line.sent) {
        EXPECT_EQ(t.context, &line);
    }
}

TEST_F(LoadedLibrary, WholeSession)
{
    EXPECT_STREQ(api.getModelList(nullptr)[0], "Panasonic WV-CS850 old");
    EXPECT_EQ(api.getModelList(nullptr)[1], nullptr);
    EXPECT_NE(std::string(api.getCapabilities(nullptr)).find("<presetRange>1-64</presetRange>"),
              std::string::npos);
    EXPECT_EQ(api.getIcon(nullptr, 0, nullptr), nullptr);

    RecordingTransmitter line;
    DriverInstance *camera =
        api.init(&line, 77, "<config><parameter name=\"address\">23</parameter></config>",
                 &RecordingTransmitter::record, 0);
    ASSERT_NE(camera, nullptr);

    // Menu navigation.
    api.handleEvent(camera, "OPEN_CLOSE_MENU", "press");
    api.handleEvent(camera, "SOUTH", "press");
    api.handleEvent(camera, "SOUTH", "release");
    api.handleEvent(camera, "OK", "press");
    api.handleEvent(camera, "OPEN_CLOSE_MENU", "press");
    expectContext(line);
    EXPECT_EQ(line.take(), (Telegrams{telegram("<STX>AD23;GC7:0021940<ETX>"),
                                      telegram("<STX>AD23;GC7:0021944<ETX>"),
                                      telegram("<STX>AD23;GC7:002194A<ETX>"),
                                      telegram("<STX>AD23;GC7:0021941<ETX>")}));

    // A motion kept alive by refreshes, with focus in between.
    const Telegrams motion = {telegram("<STX>AD23;GCF:202136B:2022530<ETX>"),
                              telegram("<STX>AD23;GC7:2021228<ETX>")};
    EXPECT_EQ(api.movePtz(camera, 700, 100, 1), 0);
    EXPECT_EQ(line.take(), motion);
    EXPECT_EQ(api.execute(camera, 256, 0), -1);
    EXPECT_EQ(line.take(), motion);
    EXPECT_EQ(api.execute(camera, 19, 3), 0);
    EXPECT_EQ(api.execute(camera, 19, 0), 0);
    EXPECT_EQ(line.take(), (Telegrams{telegram("<STX>AD23;GC7:202122E<ETX>"),
                                      telegram("<STX>AD23;GC7:2021224<ETX>")}));
    EXPECT_EQ(api.execute(camera, 256, 0), -1);
    EXPECT_EQ(line.take(), motion);

    // Stop, after which refreshes send nothing.
    EXPECT_EQ(api.movePtz(camera, 0, 0, 0), 0);
    EXPECT_EQ(line.take(), (Telegrams{telegram("<STX>AD23;GCF:2021364:2022000<ETX>"),
                                      telegram("<STX>AD23;GC7:2021224<ETX>")}));
    EXPECT_EQ(api.execute(camera, 256, 0), -1);

    // Presets in and out of range.
    EXPECT_EQ(api.execute(camera, 102, 1), 0);
    EXPECT_EQ(api.execute(camera, 103, 64), 0);
    EXPECT_EQ(api.execute(camera, 102, 65), -2);
    EXPECT_EQ(api.execute(camera, 103, 0), -2);
    EXPECT_EQ(api.execute(camera, 105, 1), -1);
    EXPECT_TRUE(line.sent.empty());

    api.release(camera);
}

TEST_F(LoadedLibrary, TwoCamerasKeepTheirOwnAddressMotionAndMenu)
{
    RecordingTransmitter lineA;
    RecordingTransmitter lineB;
    DriverInstance *a = api.init(&lineA, 0, "<parameter name='address'>4</parameter>",
                                 &RecordingTransmitter::record, 0);
    DriverInstance *b = api.init(&lineB, 0, "<parameter name='address'>-3</parameter>",
                                 &RecordingTransmitter::record, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    api.handleEvent(a, "OPEN_CLOSE_MENU", "press");
    api.movePtz(b, -1201, 0, 0);
    api.handleEvent(b, "OPEN_CLOSE_MENU", "press");
    api.movePtz(a, 0, 47, 0);
    api.execute(a, 256, 0);
    api.execute(b, 256, 0);
    api.handleEvent(a, "OPEN_CLOSE_MENU", "press");
    api.movePtz(a, 0, 0, 0);
    api.execute(a, 256, 0);
    api.execute(b, 256, 0);

    expectContext(lineA);
    expectContext(lineB);
    EXPECT_EQ(lineA.take(), (Telegrams{telegram("<STX>AD04;GC7:0021940<ETX>"),
                                       telegram("<STX>AD04;GCF:202136A:2022020<ETX>"),
                                       telegram("<STX>AD04;GCF:202136A:2022020<ETX>"),
                                       telegram("<STX>AD04;GC7:0021941<ETX>"),
                                       telegram("<STX>AD04;GCF:2021364:2022000<ETX>")}));
    EXPECT_EQ(lineB.take(), (Telegrams{telegram("<STX>AD-0;GCF:2021368:2022600<ETX>"),
                                       telegram("<STX>AD-0;GC7:0021940<ETX>"),
                                       telegram("<STX>AD-0;GCF:2021368:2022600<ETX>"),
                                       telegram("<STX>AD-0;GCF:2021368:2022600<ETX>")}));
    api.release(a);
    api.release(b);
}

} // namespace
} // namespace pwc::test
