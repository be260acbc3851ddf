// Every telegram the driver can send, read back by the tools' line decoder:
// what the decoder makes of a call's telegrams is the call that made them.
// Motions at every speed step of both axes with every sign and every zoom
// direction, their stops and refreshes, focus, every menu key, and the
// address field of addresses of every shape.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "protocol/camera_protocol.h"
#include "recording_transmitter.h"
#include "telegram_decoder.h"

namespace pwc::test {
namespace {

using ptztools::DecodedItem;
using ptztools::Telegram;
using ptztools::TelegramKind;

int sign(int32_t v) { return (v > 0) - (v < 0); }

// A camera whose every telegram is decoded as it arrives.
class DecodedLine {
public:
    explicit DecodedLine(int32_t address)
    {
        const std::string text =
            "<parameter name='address'>" + std::to_string(address) + "</parameter>";
        instance_ = kivdll_init(&line_, 0, text.c_str(), &RecordingTransmitter::record, 0);
    }
    DecodedLine(const DecodedLine &) = delete;
    DecodedLine &operator=(const DecodedLine &) = delete;
    ~DecodedLine() { kivdll_release(instance_); }

    DriverInstance *instance() const { return instance_; }

    // The telegrams sent since the last call, each decoded on its own.
    std::vector<Telegram> take()
    {
        std::vector<Telegram> telegrams;
        for (const std::string &bytes : line_.take()) {
            const DecodedItem item = ptztools::decodeOne(bytes);
            const auto *t = std::get_if<Telegram>(&item);
            if (t == nullptr) {
                ADD_FAILURE() << "not decoded: " << std::get<ptztools::Malformed>(item).reason;
                continue;
            }
            EXPECT_EQ(t->bytes, bytes);
            telegrams.push_back(*t);
        }
        return telegrams;
    }

private:
    RecordingTransmitter line_;
    DriverInstance *instance_ = nullptr;
};

// What the decoded telegrams of one motion say: the pan and tilt signs and
// steps, and the zoom's direction; "none" for a telegram not sent.
struct DecodedMotion {
    bool panTiltSent = false;
    int pan = 0, panStep = 0, tilt = 0, tiltStep = 0;
    bool zoomSent = false;
    int zoom = 0;
};

DecodedMotion motionOf(const std::vector<Telegram> &telegrams)
{
    DecodedMotion m;
    for (const Telegram &t : telegrams) {
        if (t.kind == TelegramKind::PanTilt) {
            EXPECT_FALSE(m.panTiltSent || m.zoomSent) << "pan/tilt goes first, once";
            m.panTiltSent = true;
            m.pan = t.motion.panDirection;
            m.panStep = t.motion.panStep;
            m.tilt = t.motion.tiltDirection;
            m.tiltStep = t.motion.tiltStep;
        } else if (t.kind == TelegramKind::Zoom || t.kind == TelegramKind::ZoomFocusStop) {
            EXPECT_FALSE(m.zoomSent);
            m.zoomSent = true;
            m.zoom = t.kind == TelegramKind::ZoomFocusStop ? 0 : (t.meaning == "zoom in" ? 1 : -1);
            EXPECT_TRUE(t.kind == TelegramKind::ZoomFocusStop || t.meaning == "zoom in" ||
                        t.meaning == "zoom out")
                << t.meaning;
        } else {
            ADD_FAILURE() << "a motion sent " << t.meaning;
        }
    }
    return m;
}

void expectMotion(const DecodedMotion &m, int32_t pan, int panStep, int32_t tilt, int tiltStep,
                  int32_t zoom)
{
    EXPECT_TRUE(m.panTiltSent);
    EXPECT_EQ(m.pan, sign(pan));
    EXPECT_EQ(m.panStep, pan == 0 ? 0 : panStep);
    EXPECT_EQ(m.tilt, sign(tilt));
    EXPECT_EQ(m.tiltStep, tilt == 0 ? 0 : tiltStep);
    EXPECT_EQ(m.zoomSent, zoom != 0);
    EXPECT_EQ(m.zoom, sign(zoom));
}

TEST(RoundTrip, EveryMotionItsStopAndItsRefreshDecodeToTheCall)
{
    const auto &steps = protocol::speedSteps;
    for (int panStep = 0; panStep < 16; ++panStep) {
        for (int tiltStep = 0; tiltStep < 16; ++tiltStep) {
            for (const int panSign : {-1, 0, 1}) {
                for (const int tiltSign : {-1, 0, 1}) {
                    for (const int32_t zoom : {-7, 0, 7}) {
                        const int32_t pan = panSign * steps[static_cast<std::size_t>(panStep)];
                        const int32_t tilt = tiltSign * steps[static_cast<std::size_t>(tiltStep)];
                        if (pan == 0 && tilt == 0) {
                            continue; // zoom alone below
                        }
                        SCOPED_TRACE(std::to_string(pan) + " " + std::to_string(tilt) + " " +
                                     std::to_string(zoom));
                        DecodedLine camera(1);
                        kivdll_movePtz(camera.instance(), pan, tilt, zoom);
                        expectMotion(motionOf(camera.take()), pan, panStep, tilt, tiltStep, zoom);
                        kivdll_execute(camera.instance(), KIVDLL_COMMAND_REFRESH, 0);
                        expectMotion(motionOf(camera.take()), pan, panStep, tilt, tiltStep, zoom);
                        kivdll_movePtz(camera.instance(), 0, 0, 0);
                        const DecodedMotion stop = motionOf(camera.take());
                        EXPECT_TRUE(stop.panTiltSent);
                        EXPECT_EQ(stop.pan, 0);
                        EXPECT_EQ(stop.tilt, 0);
                        EXPECT_EQ(stop.zoomSent, zoom != 0);
                        EXPECT_EQ(stop.zoom, 0);
                    }
                }
            }
        }
    }
}

TEST(RoundTrip, ZoomAloneFocusAndMenuKeysDecodeToTheCall)
{
    DecodedLine camera(1);
    for (const int32_t zoom : {-1, 1}) {
        kivdll_movePtz(camera.instance(), 0, 0, zoom);
        const DecodedMotion m = motionOf(camera.take());
        EXPECT_FALSE(m.panTiltSent);
        EXPECT_TRUE(m.zoomSent);
        EXPECT_EQ(m.zoom, zoom);
        kivdll_movePtz(camera.instance(), 0, 0, 0);
        EXPECT_EQ(motionOf(camera.take()).zoom, 0);
    }

    const std::pair<int32_t, const char *> focus[] = {
        {5, "focus far"}, {-5, "focus near"}, {0, "zoom/focus stop"}};
    for (const auto &[value, meaning] : focus) {
        kivdll_execute(camera.instance(), KIVDLL_COMMAND_FOCUS, value);
        const std::vector<Telegram> sent = camera.take();
        ASSERT_EQ(sent.size(), 1U);
        EXPECT_EQ(sent[0].meaning, meaning);
    }

    const std::pair<const char *, const char *> keys[] = {
        {"OPEN_CLOSE_MENU", "menu open"},
        {"OPEN_CLOSE_MENU", "menu close"},
        {"OPEN_MENU_S", "menu key OPEN_MENU_S"},
        {"OK", "menu key OK"},
        {"NORTH", "menu key NORTH"},
        {"SOUTH", "menu key SOUTH"},
        {"WEST", "menu key WEST"},
        {"EAST", "menu key EAST"},
    };
    for (const auto &[event, meaning] : keys) {
        kivdll_handleEvent(camera.instance(), event, "press");
        const std::vector<Telegram> sent = camera.take();
        ASSERT_EQ(sent.size(), 1U) << event;
        EXPECT_EQ(sent[0].kind, TelegramKind::MenuKey);
        EXPECT_EQ(sent[0].meaning, meaning);
    }
}

TEST(RoundTrip, TheAddressFieldDecodesAsTheDriverWroteIt)
{
    const std::pair<int32_t, const char *> addresses[] = {
        {1, "01"},   {0, "00"},   {7, "07"},         {42, "42"},   {99, "99"},
        {100, "10"}, {-1, "-0"},  {-5, "-0"},        {-123, "-1"}, {INT32_MAX, "21"},
        {-30, "-3"}, {999, "99"}, {INT32_MIN, "-2"},
    };
    for (const auto &[address, field] : addresses) {
        DecodedLine camera(address);
        kivdll_movePtz(camera.instance(), 1201, -47, 3);
        kivdll_execute(camera.instance(), KIVDLL_COMMAND_FOCUS, 1);
        kivdll_handleEvent(camera.instance(), "OK", "press");
        const std::vector<Telegram> sent = camera.take();
        ASSERT_EQ(sent.size(), 4U);
        for (const Telegram &t : sent) {
            EXPECT_EQ(t.address, field) << address << ": " << t.meaning;
        }
    }
}

} // namespace
} // namespace pwc::test
