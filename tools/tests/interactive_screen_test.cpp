// The interactive screen as both platforms paint it: every row fitted to
// the window's width by its shorter forms, the result of each row (the
// camera, the step, the call's answer, what was sent) kept at 80, 60 and 40
// columns; free text wrapped; the help at the bottom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_probe.h"
#include "fake_clock.h"
#include "fitted_row.h"
#include "host_session.h"
#include "interactive_keys.h"
#include "interactive_log.h"
#include "linked_driver.h"
#include "screen_layout.h"

namespace ptztools {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> texts(const std::vector<ScreenRow> &rows)
{
    std::vector<std::string> out;
    for (const ScreenRow &row : rows)
        out.push_back(row.text);
    return out;
}

// A session on the linked driver whose calls the log lists.
struct Scene {
    FakeClock clock;
    ActivityLog log{100};
    HostSession session{linkedDriver(), clock, 1500ms, log};
    KeyController keys{0ms, probeSpeedSteps(linkedDriver(), Axis::Pan)};

    void press(std::initializer_list<Key> pressed)
    {
        for (Key key : pressed)
            keys.press(key, 0ms);
    }
    ScreenView view(std::string status = {}, std::vector<RowForms> joystick = {},
                    KeyHelp help = KeyHelp::PressAgainStops) const
    {
        return {"Panasonic WV-CS850 old",
                "1",
                "port /dev/ttyUSB0",
                1500ms,
                keys,
                log,
                std::move(status),
                std::move(joystick),
                help};
    }
};

Key ch(char c) { return Key{Key::Kind::Char, c}; }
const Key kRight{Key::Kind::Right};
const Key kUp{Key::Kind::Up};

// The joystick's rows as joystickScreenLines gives them.
const std::vector<RowForms> kJoystick{{"joystick: Virtual Controller", "Virtual Controller"},
                                      {"  pan +0.50 step 7 right   tilt -0.05 stop",
                                       "pan +0.50 step 7 right  tilt -0.05 stop",
                                       "pan step 7 right  tilt stop", "right 7  tilt stop"}};

// At step 15, moving on every axis, a preset being typed, a long status,
// and the log of a fast motion: today's 80 columns cut off the refresh and
// the call's answer.
TEST(InteractiveScreen, EveryRowKeepsItsResultAt80And60And40Columns)
{
    Scene scene;
    scene.session.selectCamera(1);
    scene.clock.advance(3250ms);
    scene.session.move(12024, 12024, 0);
    scene.session.execute(102, 12);
    scene.press({kRight, kUp, ch('z'), ch('n')});
    for (int i = 0; i < 9; ++i)
        scene.press({ch('+')});
    scene.press({ch('1'), ch('2')});
    const ScreenView view =
        scene.view("no other camera open: c N Enter opens one, Back then steps to it", kJoystick);

    const struct {
        int columns;
        std::vector<std::string> rows;
    } cases[]{
        {80,
         {
             "ptzhost  Panasonic WV-CS850 old  camera 1  port /dev/ttyUSB0  refresh 1500 ms",
             "speed step 15 of 0-15 (host speed 11167)",
             "motion: pan right, tilt up at step 15, zoom in, focus near",
             "preset 12_   (g goes to it, Esc cancels)",
             "joystick: Virtual Controller",
             "  pan +0.50 step 7 right   tilt -0.05 stop",
             "no other camera open: c N Enter opens one, Back then steps to it",
             "last telegrams:",
             "cam 1 camera 1, nothing sent",
             "   3.250s cam 1   pan right step 15, tilt up step 15  (move 12024 12024 0 -> 0)",
             "                    exec 102 12 -> 0, nothing sent",
             "arrows pan/tilt (same arrow again: stop)  space stop all  +/- speed  q quit",
             "PgUp/PgDn or z/x zoom in/out  f/n focus far/near  (again: stop)",
             "m menu  s menu S  Enter OK  Esc leave menu  N g preset N  c N Enter camera N",
             "stick pan/tilt  LT/RT zoom  LB/RB focus  Start menu (D-pad, A OK)  Back camera",
         }},
        {60,
         {
             "camera 1  port /dev/ttyUSB0  refresh 1500 ms",
             "speed step 15 of 0-15 (host speed 11167)",
             "motion: pan right, tilt up at step 15, zoom in, focus near",
             "preset 12_   (g goes to it, Esc cancels)",
             "joystick: Virtual Controller",
             "  pan +0.50 step 7 right   tilt -0.05 stop",
             "no other camera open: c N Enter opens one, Back then steps",
             "to it",
             "last telegrams:",
             "3.250s cam 1 pan right step 15, tilt up step 15 -> 0",
             "                    exec 102 12 -> 0, nothing sent",
             "arrows pan/tilt (again: stop)  space stop  +/- speed  q quit",
             "PgUp/PgDn z/x zoom in/out  f/n focus far/near  (again: stop)",
             "m menu  Enter OK  Esc leave  N g preset  c N Enter camera",
             "stick move  LT/RT zoom  LB/RB focus  Start menu  Back camera",
         }},
        {40,
         {
             "camera 1  port /dev/ttyUSB0",
             "speed step 15 of 0-15 (host speed 11167)",
             "right up step 15, zoom in, focus near",
             "preset 12_   (g goes to it, Esc cancels)",
             "joystick: Virtual Controller",
             "pan +0.50 step 7 right  tilt -0.05 stop",
             "no other camera open: c N Enter opens",
             "one, Back then steps to it",
             "last telegrams:",
             "1 pan right 15, tilt up 15 -> 0",
             "cam 1 exec 102 12 -> 0, nothing sent",
             "arrows move  space stop  q quit",
             "z/x zoom  f/n focus  +/- speed",
             "m menu  N g preset  c N Enter camera",
             "LT/RT zoom  LB/RB focus  Start menu",
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns");
        const std::vector<ScreenRow> rows = screenRows(view, 15, c.columns);
        EXPECT_EQ(texts(rows), c.rows);
        ASSERT_EQ(rows.size(), 15u);
        EXPECT_EQ(rows.front().style, RowStyle::Heading);
        EXPECT_EQ(rows[c.columns == 80 ? 7 : 8].style, RowStyle::Underlined);
        EXPECT_EQ(rows.back().style, RowStyle::Help);
    }
}

// The rows that change with the mode: the menu, a camera address being
// typed, nothing moving, the Windows console's held keys.
TEST(InteractiveScreen, MenuModeEntryAndHeldKeysFitEachWidth)
{
    const struct {
        const char *keys; // typed before
        KeyHelp help;
        std::size_t row;
        std::vector<std::string> atWidths; // at 80, 60, 40
    } cases[]{
        {"m",
         KeyHelp::PressAgainStops,
         1,
         {"speed step 6 of 0-15   MENU: arrows send NORTH/SOUTH/WEST/EAST, Esc leaves",
          "step 6 of 0-15   MENU: arrows send N/S/W/E, Esc leaves",
          "step 6 of 0-15  MENU, Esc leaves"}},
        {"c42",
         KeyHelp::PressAgainStops,
         3,
         {"camera 42_   (Enter switches, Esc cancels)",
          "camera 42_   (Enter switches, Esc cancels)",
          "camera 42_  (Enter: switch, Esc: cancel)"}},
        {"",
         KeyHelp::PressAgainStops,
         2,
         {"motion: stopped", "motion: stopped", "motion: stopped"}},
        {"",
         KeyHelp::HoldMoves,
         7,
         {"arrows pan/tilt (hold: move, let go: stop)  space stop all  +/- speed  q quit",
          "arrows pan/tilt (hold)  space stop  +/- speed  q quit",
          "arrows move (hold)  space stop  q quit"}},
        {"",
         KeyHelp::HoldMoves,
         8,
         {"PgUp/PgDn or z/x zoom in/out  f/n focus far/near  (hold: move, let go: stop)",
          "PgUp/PgDn z/x zoom in/out  f/n focus far/near  (hold)",
          "z/x zoom  f/n focus  +/- speed"}},
    };
    for (const auto &c : cases) {
        Scene scene;
        for (const char *k = c.keys; *k != '\0'; ++k)
            scene.press({ch(*k)});
        const ScreenView view = scene.view({}, {}, c.help);
        const int widths[]{80, 60, 40};
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message()
                         << "after \"" << c.keys << "\" at " << widths[i] << " columns");
            EXPECT_EQ(screenRows(view, 10, widths[i]).at(c.row).text, c.atWidths[i]);
        }
    }
}

// A screen too short for all: the key help keeps the bottom rows, the top
// rows what is left; every row is there, none wider than the screen.
TEST(InteractiveScreen, AShortOrNarrowScreenKeepsTheHelpAtTheBottomAndNothingWider)
{
    Scene scene;
    const std::vector<ScreenRow> rows = screenRows(scene.view(), 5, 80);
    EXPECT_EQ(texts(rows),
              (std::vector<std::string>{
                  // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one row, in two pieces
                  "ptzhost  Panasonic WV-CS850 old  camera 1  port /dev/ttyUSB0  "
                  "refresh 1500 ms",
                  "speed step 6 of 0-15 (host speed 954)",
                  "arrows pan/tilt (same arrow again: stop)  space stop all  +/- "
                  "speed  q quit",
                  "PgUp/PgDn or z/x zoom in/out  f/n focus far/near  (again: stop)",
                  "m menu  s menu S  Enter OK  Esc leave menu  N g preset N  c N "
                  "Enter camera N"}));
    EXPECT_TRUE(screenRows(scene.view(), 0, 80).empty());
    for (const ScreenRow &row : screenRows(scene.view("a status"), 12, 12))
        EXPECT_LE(displayWidth(row.text), 12u) << row.text;
}

TEST(FittedRow, TheLongestFormThatFitsOrTheShortestCut)
{
    const RowForms forms{"camera 1  port COM3  refresh 1500 ms", "camera 1  port COM3", "camera 1"};
    const struct {
        RowForms forms;
        std::size_t width;
        std::string shown;
    } cases[]{
        {forms, 80, "camera 1  port COM3  refresh 1500 ms"},
        {forms, 36, "camera 1  port COM3  refresh 1500 ms"}, // exactly the width
        {forms, 35, "camera 1  port COM3"},
        {forms, 8, "camera 1"},
        {forms, 5, "camer"}, // narrower than any form
        {{}, 10, ""},
        {{"Zoom \xc3\xa9t\xc3\xa9"}, 9, "Zoom \xc3\xa9t\xc3\xa9"}, // UTF-8: one column a character
        {{"Zoom \xc3\xa9t\xc3\xa9"}, 6, "Zoom \xc3\xa9"},          // cut between characters
        {{"line\r\nend\x1b[2J"}, 80, "line??end?[2J"},             // nothing moves the cursor
    };
    for (const auto &c : cases)
        EXPECT_EQ(fittedRow(c.forms, c.width), c.shown)
            << (c.forms.empty() ? "" : c.forms.front()) << " at " << c.width;
}

TEST(FittedRow, FreeTextIsWrappedAtSpacesAndCutAfterItsLastRow)
{
    using Rows = std::vector<std::string>;
    const struct {
        std::string text;
        std::size_t width, maxRows;
        Rows rows;
    } cases[]{
        {"", 40, 3, {""}},
        {"camera 3 selected", 40, 3, {"camera 3 selected"}},
        {"the menu is open: m closes it, Esc leaves menu mode",
         20,
         3,
         {"the menu is open: m", "closes it, Esc", "leaves menu mode"}},
        {"the menu is open: m closes it, Esc leaves menu mode",
         20,
         2,
         {"the menu is open: m", "closes it, Esc"}},
        {"/dev/serial/by-id/usb-FTDI: no such device",
         16,
         4,
         {"/dev/serial/by-i", "d/usb-FTDI: no", "such device"}},
        {"ends  with  spaces   ", 6, 5, {"ends", "with", "spaces"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wrappedRows(c.text, c.width, c.maxRows), c.rows) << c.text;
}

} // namespace
} // namespace ptztools
