// The virtual camera's state and the host faults it flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_model.h"
#include "telegram_decoder.h"

namespace ptztools {
namespace {

using std::chrono::milliseconds;

// Frames the body as STX, "AD", address, ";GC", group, ":", body, ETX and decodes it, so the model
// is fed what the decoder makes of real bytes. A body that does not decode to a Telegram makes
// std::get throw and fails the test.
Telegram telegram(const std::string &address, char group, const std::string &body)
{
    // The literal is split after \x02 because a hex escape takes every hex digit that follows: the
    // A and D would become part of it.
    auto item = decodeOne("\x02"
                          "AD" +
                          address + ";GC" + group + ":" + body + "\x03");
    return std::get<Telegram>(item);
}
Telegram panRight(const std::string &address = "01")
{
    return telegram(address, 'F', "202136C:2022600");
}
Telegram panTiltStop() { return telegram("01", 'F', "2021364:2022000"); }
Telegram zoomIn() { return telegram("01", '7', "2021228"); }
Telegram lensStop() { return telegram("01", '7', "2021224"); }
Telegram focusFar() { return telegram("01", '7', "202122E"); }
// The cases below use '0' and 'C' as codes that open the menu, '1' as the one that closes it, and
// '2' and 'A' as navigation.
Telegram menuKey(char code) { return telegram("01", '7', std::string("002194") + code); }

struct Step {
    int atMs;
    Telegram telegram;
};

struct FlagCase {
    const char *name;
    std::vector<Step> steps;
    int checkAtMs;
    std::vector<std::string> flags; // "address: start of message"
};

// Replays the steps on a model with a 1500 ms interval and collects the flags in the order raised.
std::vector<std::string> run(const FlagCase &c)
{
    CameraModel model(milliseconds(1500));
    std::vector<std::string> flags;
    auto note = [&](const std::vector<CameraFlag> &got) {
        // Messages are cut to 30 characters, just enough for "motion not renewed for 3001 ms", so
        // the expected texts need no more than that.
        for (const auto &f : got)
            flags.push_back(f.address + ": " + f.message.substr(0, 30));
    };
    const MonitorTime start{};
    for (const auto &s : c.steps) {
        // The check comes before the telegram of the same moment, since receiving first would
        // renew a motion that is already overdue.
        note(model.check(start + milliseconds(s.atMs)));
        note(model.receive(s.telegram, start + milliseconds(s.atMs)));
    }
    note(model.check(start + milliseconds(c.checkAtMs)));
    note(model.check(start + milliseconds(c.checkAtMs))); // each stale motion flagged once
    return flags;
}

TEST(CameraModel, FlagsLostRefreshesAndMotionIntoAnOpenMenu)
{
    // A motion is stale when its last telegram is more than 3000 ms old. Renewed at 1500 and
    // checked at 4501, it is 3001 ms old and flagged. With two addresses, 01 is flagged by the
    // check at 4000, while 02, renewed at 4000, is 1000 ms old at 5000.
    const std::vector<FlagCase> cases{
        {"renewed in time", {{0, panRight()}, {1500, panRight()}, {3000, panTiltStop()}}, 9000, {}},
        {"not renewed within twice the interval",
         {{0, panRight()}, {1500, panRight()}},
         4501,
         {"01: motion not renewed for 3001 ms"}},
        {"exactly twice the interval is still in time", {{0, zoomIn()}}, 3000, {}},
        {"a zoom left running", {{0, zoomIn()}}, 3001, {"01: motion not renewed for 3001 ms"}},
        {"stopped, never stale", {{0, zoomIn()}, {100, lensStop()}}, 9000, {}},
        {"each address on its own",
         {{0, panRight("01")}, {2000, panRight("02")}, {4000, panRight("02")}},
         5000,
         {"01: motion not renewed for 4000 ms"}},
        {"motion into an open menu",
         {{0, menuKey('0')},
          {10, panRight()},
          {20, focusFar()},
          {30, panTiltStop()},
          {40, menuKey('1')},
          {50, zoomIn()},
          {60, lensStop()}},
         100,
         {"01: motion telegram while the menu", "01: motion telegram while the menu"}},
        {"OPEN_MENU_S opens the menu too",
         {{0, menuKey('C')}, {10, zoomIn()}, {20, lensStop()}},
         30,
         {"01: motion telegram while the menu"}},
        {"menu navigation is no motion",
         {{0, menuKey('0')}, {10, menuKey('2')}, {20, menuKey('A')}},
         30,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c), c.flags);
    }
}

TEST(CameraModel, KeepsTheStateOfEachAddressAndWhatItReceived)
{
    CameraModel model(milliseconds(1500));
    const MonitorTime t{};
    // All telegrams come at the same moment, so age plays no part. Both pan telegrams for 01 have
    // step 6, hence a count of 2 but a single entry in panSteps.
    for (const Telegram &tg :
         {menuKey('0'), menuKey('1'), panRight(), telegram("01", 'F', "202136D:2022620"), zoomIn(),
          focusFar(), telegram("07", 'F', "2021369:2022F50")})
        model.receive(tg, t);
    const CameraState &one = model.cameras().at("01");
    EXPECT_EQ(describeState(one),
              "menu closed, pan right step 6, tilt down step 2, zoom in, focus far");
    EXPECT_EQ(one.telegrams.at(TelegramKind::PanTilt), 2);
    EXPECT_EQ(one.telegrams.at(TelegramKind::MenuKey), 2);
    EXPECT_EQ(one.panSteps, (std::set<int>{6}));
    EXPECT_EQ(one.tiltSteps, (std::set<int>{2}));
    // One lens stop ends zoom and focus together, and leaves pan and tilt as they were.
    model.receive(lensStop(), t);
    EXPECT_EQ(describeState(model.cameras().at("01")),
              "menu closed, pan right step 6, tilt down step 2, zoom stop, focus stop");
    // Address 07 had one pan/tilt telegram and none for the lens, so its zoom and focus still show
    // their starting values.
    EXPECT_EQ(describeState(model.cameras().at("07")),
              "menu closed, pan left step 15, tilt up step 5, zoom stop, focus none yet");
}

} // namespace
} // namespace ptztools
