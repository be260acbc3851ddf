// What the driver does when the host passes nothing where it should pass
// something: no crash, nothing sent, the same results.
#include <gtest/gtest.h>

#include <cstring>

#include "driver_fixture.h"

namespace pwc::test {
namespace {

TEST(HostMisuse, NullInstanceDoesNothing)
{
    EXPECT_EQ(kivdll_movePtz(nullptr, 1201, 0, 0), 0);
    EXPECT_EQ(kivdll_execute(nullptr, 19, 1), -1);
    EXPECT_EQ(kivdll_execute(nullptr, 20, 0), -1);
    kivdll_handleEvent(nullptr, "OK", "press");
    kivdll_release(nullptr);
}

class NullTexts : public DriverTest {};

TEST_F(NullTexts, NullEventNameOrActionDoesNothing)
{
    DriverInstance *camera = create();
    kivdll_handleEvent(camera, nullptr, "press");
    kivdll_handleEvent(camera, "OPEN_CLOSE_MENU", nullptr);
    kivdll_handleEvent(camera, nullptr, nullptr);
    EXPECT_TRUE(line.sent.empty());
    kivdll_handleEvent(camera, "OPEN_CLOSE_MENU", "press");
    EXPECT_EQ(line.take(), std::vector<std::string>{telegram("<STX>AD01;GC7:0021940<ETX>")});
}

TEST(HostMisuse, WithoutTransmitFunctionResultsStayTheSame)
{
    DriverInstance *camera =
        kivdll_init(nullptr, 0, "<parameter name='address'>3</parameter>", nullptr, 0);
    ASSERT_NE(camera, nullptr);
    kivdll_handleEvent(camera, "OPEN_CLOSE_MENU", "press");
    EXPECT_EQ(kivdll_movePtz(camera, -1201, 47, 2), 0);
    EXPECT_EQ(kivdll_execute(camera, 256, 0), -1);
    EXPECT_EQ(kivdll_execute(camera, 19, 1), 0);
    EXPECT_EQ(kivdll_execute(camera, 102, 65), -2);
    EXPECT_EQ(kivdll_movePtz(camera, 0, 0, 0), 0);
    kivdll_release(camera);
}

TEST(Descriptors, ModelListCapabilitiesAndIcon)
{
    const char *const *models = kivdll_getModelList(nullptr);
    ASSERT_NE(models, nullptr);
    EXPECT_STREQ(models[0], "Panasonic WV-CS850 old");
    EXPECT_EQ(models[1], nullptr);
    int anything = 0;
    EXPECT_EQ(kivdll_getModelList(&anything), models);

    EXPECT_STREQ(kivdll_getCapabilities(&anything),
                 "<caps><presetRange>1-64</presetRange><supports ptz='1' focus='manual'/>"
                 "<parameter name='address'>1</parameter><interface><type>RS422</type>"
                 "<settings>9600,8N1</settings></interface><timerInterval>1500</timerInterval>"
                 "</caps>");
    EXPECT_EQ(kivdll_getCapabilities(nullptr), kivdll_getCapabilities(&anything));

    EXPECT_EQ(kivdll_getIcon(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(kivdll_getIcon(&anything, -1, &anything), nullptr);
    EXPECT_EQ(kivdll_getIcon(&anything, INT32_MAX, nullptr), nullptr);
}

} // namespace
} // namespace pwc::test
