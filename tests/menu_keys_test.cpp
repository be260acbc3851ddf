// Menu-key telegrams and the menu state they keep.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "driver_fixture.h"

namespace pwc::test {
namespace {

class MenuKeys : public DriverTest {};

std::string menuKey(char code, const char *address = "01")
{
    return telegram(std::string("<STX>AD") + address + ";GC7:002194" + code + "<ETX>");
}

TEST_F(MenuKeys, EachKeySendsItsCode)
{
    const std::pair<const char *, char> keys[] = {
        {"OPEN_MENU_S", 'C'}, {"OK", 'A'},   {"NORTH", '2'},
        {"SOUTH", '4'},       {"WEST", '5'}, {"EAST", '3'},
    };
    DriverInstance *instance = create();
    for (const auto &[name, code] : keys) {
        kivdll_handleEvent(instance, name, "press");
        const auto sent = line.sent;
        ASSERT_EQ(line.take(), std::vector<std::string>{menuKey(code)}) << name;
        EXPECT_EQ(sent[0].context, &line);
    }
    // None of them opened the menu.
    kivdll_handleEvent(instance, "OPEN_CLOSE_MENU", "press");
    EXPECT_EQ(line.take(), std::vector<std::string>{menuKey('0')});
}

TEST_F(MenuKeys, EastAtAddressTwelve)
{
    kivdll_handleEvent(createWithAddress(12), "EAST", "press");
    EXPECT_EQ(line.take(), std::vector<std::string>{telegram("<STX>AD12;GC7:0021943<ETX>")});
}

TEST_F(MenuKeys, OpenCloseMenuAlternates)
{
    DriverInstance *instance = create();
    for (int i = 0; i < 3; ++i) {
        kivdll_handleEvent(instance, "OPEN_CLOSE_MENU", "press");
    }
    EXPECT_EQ(line.take(), (std::vector<std::string>{menuKey('0'), menuKey('1'), menuKey('0')}));
}

TEST_F(MenuKeys, OpenMenuSLeavesTheMenuStateAlone)
{
    DriverInstance *instance = create();
    kivdll_handleEvent(instance, "OPEN_MENU_S", "press");
    kivdll_handleEvent(instance, "OPEN_CLOSE_MENU", "press");
    EXPECT_EQ(line.take(), (std::vector<std::string>{menuKey('C'), menuKey('0')}));
}

TEST_F(MenuKeys, OtherActionsAndNamesSendNothing)
{
    DriverInstance *instance = create();
    for (const char *action : {"release", "Press", "", "press ", "pressed"}) {
        kivdll_handleEvent(instance, "OPEN_CLOSE_MENU", action);
        kivdll_handleEvent(instance, "NORTH", action);
    }
    for (const char *name : {"north", "", "OPEN_CLOSE_MENU ", "OKAY", "O", "ZOOM_IN"}) {
        kivdll_handleEvent(instance, name, "press");
    }
    EXPECT_TRUE(line.sent.empty());
    kivdll_handleEvent(instance, "OPEN_CLOSE_MENU", "press");
    EXPECT_EQ(line.take(), std::vector<std::string>{menuKey('0')});
}

} // namespace
} // namespace pwc::test
