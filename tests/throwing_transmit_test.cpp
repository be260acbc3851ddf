// A C++ host whose transmit function throws: the telegram it threw on is
// lost, nothing else is. The call goes on with its other telegrams, gives
// its own result, and leaves the instance as a returning transmit function
// would have, which the calls after it show.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording_transmitter.h"

namespace pwc::test {
namespace {

using Telegrams = std::vector<std::string>;

// Records every telegram; throws, after recording it, on the chosen
// telegram of the next call.
struct ThrowingLine {
    Telegrams sent;
    int throwOn = 0; // 1 for the call's first telegram, 2 for its second; 0 never

    static int32_t send(void *context, const char *bytes, int32_t length)
    {
        auto *self = static_cast<ThrowingLine *>(context);
        self->sent.emplace_back(bytes, static_cast<std::size_t>(length));
        if (--self->throwOn == 0) {
            throw std::runtime_error("line gone");
        }
        return length;
    }

    Telegrams take()
    {
        Telegrams taken;
        taken.swap(sent);
        return taken;
    }
};

using Call = std::function<int32_t(DriverInstance *)>;

Call move(int32_t pan, int32_t tilt, int32_t zoom)
{
    return [=](DriverInstance *i) { return kivdll_movePtz(i, pan, tilt, zoom); };
}
Call execute(int32_t command, int32_t value)
{
    return [=](DriverInstance *i) { return kivdll_execute(i, command, value); };
}
Call press(const char *event)
{
    return [=](DriverInstance *i) {
        kivdll_handleEvent(i, event, "press");
        return 0;
    };
}

TEST(ThrowingTransmit, TheInstanceEndsAsIfTheTransmitFunctionHadReturned)
{
    const Call refresh = execute(KIVDLL_COMMAND_REFRESH, 0);
    struct Case {
        const char *what;
        std::vector<Call> before;
        Call throwing;
        int throwOn;
        int32_t result;
        Telegrams sent; // by the throwing call, the one it threw on included
        Call after;
        Telegrams sentAfter;
    };
    const Case cases[] = {
        {"a zoom telegram throws: the new motion is kept whole",
         {move(1201, 0, 0)},
         move(-20000, 700, 5),
         2,
         0,
         {telegram("<STX>AD01;GCF:2021369:2022F50<ETX>"), telegram("<STX>AD01;GC7:2021228<ETX>")},
         refresh,
         {telegram("<STX>AD01;GCF:2021369:2022F50<ETX>"), telegram("<STX>AD01;GC7:2021228<ETX>")}},
        {"a pan/tilt telegram throws: the zoom telegram still goes",
         {},
         move(-20000, 700, 5),
         1,
         0,
         {telegram("<STX>AD01;GCF:2021369:2022F50<ETX>"), telegram("<STX>AD01;GC7:2021228<ETX>")},
         refresh,
         {telegram("<STX>AD01;GCF:2021369:2022F50<ETX>"), telegram("<STX>AD01;GC7:2021228<ETX>")}},
        {"a stop throws: the camera is idle, a refresh sends nothing",
         {move(1201, 0, 0)},
         move(0, 0, 0),
         1,
         0,
         {telegram("<STX>AD01;GCF:2021364:2022000<ETX>")},
         refresh,
         {}},
        {"a refresh throws: it still answers as the refresh, the motion stays",
         {move(0, 3555, -1)},
         refresh,
         1,
         KIVDLL_RESULT_UNSUPPORTED,
         {telegram("<STX>AD01;GCF:202136A:2022090<ETX>"), telegram("<STX>AD01;GC7:202122C<ETX>")},
         refresh,
         {telegram("<STX>AD01;GCF:202136A:2022090<ETX>"), telegram("<STX>AD01;GC7:202122C<ETX>")}},
        {"a focus telegram throws: the command is handled",
         {},
         execute(KIVDLL_COMMAND_FOCUS, 1),
         1,
         KIVDLL_RESULT_HANDLED,
         {telegram("<STX>AD01;GC7:202122E<ETX>")},
         execute(KIVDLL_COMMAND_FOCUS, 0),
         {telegram("<STX>AD01;GC7:2021224<ETX>")}},
        {"the menu key throws: the menu state flips all the same",
         {},
         press("OPEN_CLOSE_MENU"),
         1,
         0,
         {telegram("<STX>AD01;GC7:0021940<ETX>")},
         press("OPEN_CLOSE_MENU"),
         {telegram("<STX>AD01;GC7:0021941<ETX>")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ThrowingLine line;
        DriverInstance *camera = kivdll_init(&line, 0, nullptr, &ThrowingLine::send, 0);
        ASSERT_NE(camera, nullptr);
        for (const Call &call : c.before) {
            call(camera);
        }
        line.take();
        line.throwOn = c.throwOn;
        EXPECT_EQ(c.throwing(camera), c.result);
        EXPECT_EQ(line.take(), c.sent);
        line.throwOn = 0;
        c.after(camera);
        EXPECT_EQ(line.take(), c.sentAfter);
        kivdll_release(camera);
    }
}

TEST(ThrowingTransmit, AlwaysThrowingLeavesResultsAsTheCommandTableGivesThem)
{
    const sendBytes throwing = [](void *, const char *, int32_t) -> int32_t { throw 42; };
    DriverInstance *camera = kivdll_init(nullptr, 0, nullptr, throwing, 0);
    ASSERT_NE(camera, nullptr);
    kivdll_handleEvent(camera, "OK", "press");
    EXPECT_EQ(kivdll_movePtz(camera, 1, 0, 1), 0);
    EXPECT_EQ(kivdll_execute(camera, KIVDLL_COMMAND_FOCUS, 1), KIVDLL_RESULT_HANDLED);
    EXPECT_EQ(kivdll_execute(camera, KIVDLL_COMMAND_REFRESH, 0), KIVDLL_RESULT_UNSUPPORTED);
    EXPECT_EQ(kivdll_execute(camera, KIVDLL_COMMAND_PRESET_102, 65),
              KIVDLL_RESULT_PRESET_OUT_OF_RANGE);
    EXPECT_EQ(kivdll_movePtz(camera, 0, 0, 0), 0);
    kivdll_release(camera);
}

} // namespace
} // namespace pwc::test
