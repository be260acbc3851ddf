// The telegram frame: the address field and the header every kind shares.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "control/telegram_frame.h"
#include "driver_fixture.h"

namespace pwc::test {
namespace {

std::string field(int32_t address)
{
    const AddressField f = addressField(address);
    return {f.chars[0], f.chars[1]};
}

TEST(AddressField, FirstTwoCharactersOfTwoDigitDecimal)
{
    const std::pair<int32_t, const char *> cases[] = {
        {0, "00"},   {1, "01"},    {7, "07"},           {9, "09"},
        {10, "10"},  {42, "42"},   {99, "99"},          {100, "10"},
        {123, "12"}, {999, "99"},  {1000, "10"},        {2147483647, "21"},
        {-1, "-0"},  {-5, "-0"},   {-9, "-0"},          {-10, "-1"},
        {-99, "-9"}, {-123, "-1"}, {-2147483647, "-2"}, {-2147483647 - 1, "-2"},
    };
    for (const auto &[address, expected] : cases) {
        EXPECT_EQ(field(address), expected) << address;
    }
}

TEST(AddressField, AgreesWithPrintfForEveryDigitCount)
{
    // Every power of ten and its neighbours, both signs.
    for (int64_t p = 1; p <= 10'000'000'000; p *= 10) {
        for (int64_t v : {p - 1, p, p + 1, -(p - 1), -p, -(p + 1)}) {
            if (v < INT32_MIN || v > INT32_MAX) {
                continue;
            }
            char printed[16];
            std::snprintf(printed, sizeof printed, "%.2d", static_cast<int>(v));
            EXPECT_EQ(field(static_cast<int32_t>(v)), std::string(printed, 2)) << v;
        }
    }
}

class FrameTest : public DriverTest {};

TEST_F(FrameTest, HeaderCarriesAddressAndGroup)
{
    const std::pair<int, const char *> cases[] = {
        {1, "<STX>AD01;GC7:0021942<ETX>"},  {7, "<STX>AD07;GC7:0021942<ETX>"},
        {0, "<STX>AD00;GC7:0021942<ETX>"},  {100, "<STX>AD10;GC7:0021942<ETX>"},
        {-1, "<STX>AD-0;GC7:0021942<ETX>"}, {-123, "<STX>AD-1;GC7:0021942<ETX>"},
    };
    for (const auto &[address, expected] : cases) {
        kivdll_handleEvent(createWithAddress(address), "NORTH", "press");
        EXPECT_EQ(line.take(), std::vector<std::string>{telegram(expected)}) << address;
    }
}

TEST_F(FrameTest, WriteHeaderWritesTenCharacters)
{
    DriverInstance *instance = createWithAddress(42);
    char buffer[12] = "..........x";
    writeHeader(*instance, panTiltGroup, buffer);
    EXPECT_EQ(std::string(buffer, 11), telegram("<STX>AD42;GCF:x"));
}

} // namespace
} // namespace pwc::test
