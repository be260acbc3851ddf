// The set-up text: which parameter elements the scanner finds, and the
// address an instance takes from them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver_fixture.h"
#include "interface/driver_instance.h"
#include "interface/integer_text.h"
#include "interface/parameter_scanner.h"

namespace pwc::test {
namespace {

using Elements = std::vector<std::pair<std::string, std::string>>;

Elements scan(const char *text)
{
    Elements found;
    for (ParameterScanner scanner(text); scanner.valid(); scanner.next()) {
        found.emplace_back(scanner.name(), scanner.value());
    }
    return found;
}

struct ScanCase {
    const char *what;
    std::string text;
    Elements expected;
};

const std::string name64(64, 'n');
const std::string name65(65, 'n');
const std::string value64(64, '7');
const std::string value65(65, '7');

TEST(ParameterScanner, FindsTheElementsTheGrammarAllows)
{
    const ScanCase cases[] = {
        {"empty text", "", {}},
        {"no element", "address=7", {}},
        {"plain element", "<parameter name='address'>7</parameter>", {{"address", "7"}}},
        {"spaces around = and before >",
         "<parameter name = \"address\" >7</parameter>",
         {{"address", "7"}}},
        {"every kind of white space",
         "<parameter\t\n\v\f\r name\r\n=\t'address'\n>7</parameter>",
         {{"address", "7"}}},
        {"value keeps its spaces",
         "<parameter name=\"address\">  7</parameter>",
         {{"address", "  7"}}},
        {"no space after parameter", "<parametername='address'>7</parameter>", {{"address", "7"}}},
        {"quotes are not checked", "<parameter name=xaddress'>7</parameter>", {{"address", "7"}}},
        {"quotes need not match", "<parameter name='address\">7</parameter>", {{"address", "7"}}},
        {"name ends at the first quote of either kind",
         "<parameter name='add\"ress'>7</parameter>",
         {}},
        {"elements back to back",
         "x<parameter name='a'>1</parameter><parameter name='b'>2</parameter>",
         {{"a", "1"}, {"b", "2"}}},
        {"inside other tags",
         "<list><parameter name='a'>3</parameter><x/><parameter name='b'>4</parameter></list>",
         {{"a", "3"}, {"b", "4"}}},
        {"empty name", "<parameter name=''>7</parameter>", {}},
        {"empty value", "<parameter name='a'></parameter>", {}},
        {"missing closing tag", "<parameter name='a'>7", {}},
        {"wrong closing tag", "<parameter name='a'>7</param>", {}},
        {"value with < fails", "<parameter name='a'>7<8</parameter>", {}},
        {"missing =", "<parameter name 'a'>7</parameter>", {}},
        {"missing >", "<parameter name='a' 7</parameter>", {}},
        {"text ends after =", "<parameter name=", {}},
        {"text ends inside the name", "<parameter name='addr", {}},
        {"text ends after the name", "<parameter name='a", {}},
        {"upper case tag", "<Parameter name='a'>7</parameter>", {}},
        {"64-character name", "<parameter name='" + name64 + "'>7</parameter>", {{name64, "7"}}},
        {"65-character name with its quote", "<parameter name='" + name65 + "'>7</parameter>", {}},
        {"65th name character taken as closing quote",
         "<parameter name='" + name65 + ">7</parameter>",
         {{name64, "7"}}},
        {"64-character value", "<parameter name='a'>" + value64 + "</parameter>", {{"a", value64}}},
        {"65-character value", "<parameter name='a'>" + value65 + "</parameter>", {}},
        {"a failed element does not hide the next",
         "<parameter name='a'></parameter><parameter name='b'>2</parameter>",
         {{"b", "2"}}},
        {"unterminated closing tag after a stray <", "<<parameter name='a'>1</parameter", {}},
        {"element inside a failed one's name",
         "<parameter name='<parameter name='b'>2</parameter>",
         {{"b", "2"}}},
        {"runs of <", "<<<<parameter name='a'>1</parameter>", {{"a", "1"}}},
    };
    for (const ScanCase &c : cases) {
        EXPECT_EQ(scan(c.text.c_str()), c.expected) << c.what << ": " << c.text;
    }
}

TEST(ParameterScanner, NullTextHasNoElements) { EXPECT_FALSE(ParameterScanner(nullptr).valid()); }

TEST(IntegerText, ReadsLikeStrtolClampedTo32Bits)
{
    const std::pair<const char *, int32_t> cases[] = {
        {"7", 7},
        {"  \t\n12", 12},
        {"+5", 5},
        {"-7", -7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 3", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"99999999999999999999999999999999999999999999", 2147483647},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(readInteger(text), expected) << '"' << text << '"';
    }
}

class AddressFromParameters : public DriverTest {};

TEST_F(AddressFromParameters, TakesTheLastAddressElement)
{
    const std::pair<std::string, int32_t> cases[] = {
        {"", 1},
        {"<parameter name='speed'>7</parameter>", 1},
        {"<parameter name='address'>7</parameter>", 7},
        {"x<parameter name='address'>12</parameter><parameter name='address'>13</parameter>", 13},
        {"<list><parameter name='address'>3</parameter><parameter name='address'>4</parameter></list>",
         4},
        {"<parameter name='Address'>5</parameter>", 1},
        {"<parameter name='address '>5</parameter>", 1},
        {"<parameter name='address'>9</parameter><parameter name='address'>" + value65 +
             "</parameter>",
         9},
        {"<parameter name='address'>abc</parameter>", 0},
        {"<parameter name='address'>-7</parameter>", -7},
        {"<parameter name='address'>99999999999</parameter>", 2147483647},
        {"<parameter name='address'>-99999999999</parameter>", -2147483647 - 1},
        {"<parameter name='address'>8</parameter><parameter name='speed'>3</parameter>", 8},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(create(text.c_str())->address, expected) << text;
    }
    EXPECT_EQ(create(nullptr)->address, 1);
}

TEST_F(AddressFromParameters, NewInstanceStartsIdleWithMenuClosed)
{
    int marker = 0;
    DriverInstance *instance = kivdll_init(&marker, -5, "<parameter name='address'>7</parameter>",
                                           &RecordingTransmitter::record, 1LL << 40);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->hostContext, &marker);
    EXPECT_EQ(instance->hostHandle, -5);
    EXPECT_EQ(instance->hostReserved, 1LL << 40);
    EXPECT_EQ(instance->sendBytes, &RecordingTransmitter::record);
    kivdll_release(instance);

    // Idle, with the menu closed, as the host sees it.
    DriverInstance *camera = create();
    kivdll_execute(camera, 256, 0);
    EXPECT_TRUE(line.sent.empty());
    kivdll_handleEvent(camera, "OPEN_CLOSE_MENU", "press");
    EXPECT_EQ(line.take(), std::vector<std::string>{telegram("<STX>AD01;GC7:0021940<ETX>")});
}

} // namespace
} // namespace pwc::test
