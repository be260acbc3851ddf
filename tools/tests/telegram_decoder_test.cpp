// The decoder against every telegram kind and code, and against streams that
// are broken in the ways a real line breaks them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "telegram_decoder.h"

namespace ptztools {
namespace {

// Builds one whole telegram. Counting from 0, STX is at position 0, the two address characters at
// 3 and 4, the group at 8 and the body from 10 on. The positions in the expected error texts
// further down rest on this layout, so a change here shifts them all.
std::string frame(const std::string &address, char group, const std::string &body)
{
    // The literal is split after \x02 because a hex escape takes in as many hex digits as follow
    // it: written in one piece, the A and D would become part of the escape.
    return "\x02"
           "AD" +
           address + ";GC" + group + ":" + body + "\x03";
}
// The direction code lands at position 16, the pan digit at 22 and the tilt digit at 23, with ETX
// at 25, which makes 26 bytes. The digits are passed as characters and not checked, so the tests
// can also build broken telegrams, such as a pan digit of 'G'.
std::string panTilt(char direction, char pan, char tilt, const std::string &address = "01")
{
    return frame(address, 'F', std::string("202136") + direction + ":2022" + pan + tilt + "0");
}
// With a body of seven characters the code sits at position 16 and ETX at 17, 18 bytes in all;
// menu() gives the same shape.
std::string lens(char code) { return frame("01", '7', std::string("202122") + code); }
std::string menu(char code) { return frame("01", '7', std::string("002194") + code); }

// One line per item: the meaning, or "malformed: REASON".
std::vector<std::string> describe(const std::vector<DecodedItem> &items)
{
    std::vector<std::string> out;
    for (const auto &item : items) {
        if (const auto *t = std::get_if<Telegram>(&item))
            out.push_back(t->meaning);
        else
            out.push_back("malformed: " + std::get<Malformed>(item).reason);
    }
    return out;
}

// Decodes a complete input in one go. The flush after the feed marks the end of the input and
// brings out a telegram still unfinished there; without it the "at end of input" cases would lose
// their last item.
std::vector<DecodedItem> decodeAll(const std::string &bytes)
{
    TelegramDecoder d;
    auto items = d.feed(bytes);
    auto rest = d.flush();
    items.insert(items.end(), rest.begin(), rest.end());
    return items;
}

struct KindCase {
    std::string bytes;
    TelegramKind kind;
    std::string meaning;
};

TEST(TelegramDecoder, DecodesEveryKindAndCode)
{
    const std::vector<KindCase> cases{
        // The driver's pan 1201 on address 1, byte for byte.
        {std::string("\x02"
                     "AD01;GCF:202136C:2022600\x03",
                     26),
         TelegramKind::PanTilt, "pan right step 6, tilt stop"},
        {panTilt('4', '0', '0'), TelegramKind::PanTilt, "pan/tilt stop"},
        {panTilt('8', '3', '0'), TelegramKind::PanTilt, "pan left step 3, tilt stop"},
        {panTilt('9', 'F', '5'), TelegramKind::PanTilt, "pan left step 15, tilt up step 5"},
        {panTilt('A', '0', 'A'), TelegramKind::PanTilt, "pan stop, tilt up step 10"},
        {panTilt('B', '1', '2'), TelegramKind::PanTilt, "pan right step 1, tilt up step 2"},
        {panTilt('D', '6', '2'), TelegramKind::PanTilt, "pan right step 6, tilt down step 2"},
        {panTilt('E', '0', 'E'), TelegramKind::PanTilt, "pan stop, tilt down step 14"},
        {panTilt('F', '9', 'B'), TelegramKind::PanTilt, "pan left step 9, tilt down step 11"},
        {lens('4'), TelegramKind::ZoomFocusStop, "zoom/focus stop"},
        {lens('8'), TelegramKind::Zoom, "zoom in"},
        {lens('C'), TelegramKind::Zoom, "zoom out"},
        {lens('E'), TelegramKind::Focus, "focus far"},
        {lens('A'), TelegramKind::Focus, "focus near"},
        {menu('0'), TelegramKind::MenuKey, "menu open"},
        {menu('1'), TelegramKind::MenuKey, "menu close"},
        {menu('C'), TelegramKind::MenuKey, "menu key OPEN_MENU_S"},
        {menu('A'), TelegramKind::MenuKey, "menu key OK"},
        {menu('2'), TelegramKind::MenuKey, "menu key NORTH"},
        {menu('4'), TelegramKind::MenuKey, "menu key SOUTH"},
        {menu('5'), TelegramKind::MenuKey, "menu key WEST"},
        {menu('3'), TelegramKind::MenuKey, "menu key EAST"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.meaning);
        auto item = decodeOne(c.bytes);
        const auto *t = std::get_if<Telegram>(&item);
        // The streamed text is evaluated only when the assertion fails. On success the item holds
        // a Telegram, and std::get<Malformed> would throw.
        ASSERT_NE(t, nullptr) << std::get<Malformed>(item).reason;
        EXPECT_EQ(t->kind, c.kind);
        EXPECT_EQ(t->meaning, c.meaning);
        EXPECT_EQ(t->address, "01");
        // The telegram must carry its complete frame, STX and ETX included, not just the body.
        EXPECT_EQ(t->bytes, c.bytes);
    }
}

TEST(TelegramDecoder, ReadsTheAddressFieldAsWritten)
{
    // The field is two characters compared as text: "07" keeps its leading zero, and a minus sign
    // is accepted in the first place.
    for (std::string address : {"00", "07", "42", "99", "-0", "-1"}) {
        auto item = decodeOne(panTilt('C', '6', '0', address));
        ASSERT_TRUE(std::holds_alternative<Telegram>(item)) << address;
        EXPECT_EQ(std::get<Telegram>(item).address, address);
    }
}

TEST(TelegramDecoder, TakesTheMotionApart)
{
    // Direction code '9' is left and up, so pan is -1 and tilt is +1. The speed characters are hex
    // digits: 'F' gives step 15. A malformed result would make std::get throw and so fail the
    // test.
    auto t = std::get<Telegram>(decodeOne(panTilt('9', 'F', '5')));
    EXPECT_EQ(t.motion.panDirection, -1);
    EXPECT_EQ(t.motion.tiltDirection, 1);
    EXPECT_EQ(t.motion.panStep, 15);
    EXPECT_EQ(t.motion.tiltStep, 5);
}

struct StreamCase {
    const char *name;
    std::string bytes;
    std::vector<std::string> items;
};

// Each fault must cost exactly one item, and the good telegram after it must still be decoded.
// With the wrong 'X' at position 2, for instance, the rest of that frame up to the next STX adds
// no second item.
TEST(TelegramDecoder, ReportsMalformedBytesAndResynchronisesAtTheNextStx)
{
    // An intact 18-byte telegram that shows whether the decoder has found its place again. Cutting
    // it with substr(0, 17) removes just the ETX, so the 'Z' put after it stands at position 17.
    const std::string ok = menu('A');
    const std::vector<StreamCase> cases{
        {"truncated before the next telegram",
         menu('A').substr(0, 12) + ok,
         {"malformed: truncated telegram (12 bytes) before the next STX", "menu key OK"}},
        {"truncated at end of input",
         ok + panTilt('C', '6', '0').substr(0, 20),
         {"menu key OK", "malformed: truncated telegram (20 bytes) at end of input"}},
        {"bytes between telegrams",
         ok + "xy\r\n" + ok,
         {"menu key OK", "malformed: bytes between telegrams", "menu key OK"}},
        {"bytes before the first telegram",
         std::string("\x03\x03", 2) + ok,
         {"malformed: bytes between telegrams", "menu key OK"}},
        {"bad ETX on a short telegram",
         menu('A').substr(0, 17) + "Z" + ok,
         {"malformed: expected ETX at position 17, got 'Z'", "menu key OK"}},
        {"bad ETX on a pan/tilt telegram",
         panTilt('C', '6', '0').substr(0, 25) + "\x04" + ok,
         {"malformed: expected ETX at position 25, got 0x04", "menu key OK"}},
        {"a pan/tilt body cut short by an ETX",
         panTilt('C', '6', '0').substr(0, 17) + "\x03" + ok,
         {"malformed: expected ':' at position 17, got 0x03", "menu key OK"}},
        {"wrong fixed character",
         "\x02"
         "AX01;GC7:002194A\x03" +
             ok,
         {"malformed: expected 'D' at position 2, got 'X'", "menu key OK"}},
        {"address not a number",
         "\x02"
         "ADx1;GC7:002194A\x03" +
             ok,
         {"malformed: expected an address digit at position 3, got 'x'", "menu key OK"}},
        {"unknown group",
         "\x02"
         "AD01;GC8:002194A\x03" +
             ok,
         {"malformed: expected group 'F' or '7' at position 8, got '8'", "menu key OK"}},
        {"unknown body",
         frame("01", '7', "102194A") + ok,
         {"malformed: expected '2' or '0' at position 10, got '1'", "menu key OK"}},
        {"unknown direction code",
         panTilt('5', '0', '0') + ok,
         {"malformed: expected a direction code at position 16, got '5'", "menu key OK"}},
        {"unknown lens code",
         lens('B') + ok,
         {"malformed: expected a zoom or focus code at position 16, got 'B'", "menu key OK"}},
        {"unknown menu key",
         menu('9') + ok,
         {"malformed: expected a menu key code at position 16, got '9'", "menu key OK"}},
        {"speed digit out of range",
         panTilt('C', 'G', '0') + ok,
         {"malformed: expected a speed digit 0-F at position 22, got 'G'", "menu key OK"}},
        {"lower-case speed digit",
         panTilt('C', 'a', '0') + ok,
         {"malformed: expected a speed digit 0-F at position 22, got 'a'", "menu key OK"}},
        {"a NUL inside a telegram",
         menu('A').substr(0, 5) + std::string(1, '\0') + ok,
         {"malformed: expected ';' at position 5, got 0x00", "menu key OK"}},
        {"a lone STX at the end",
         ok + "\x02",
         {"menu key OK", "malformed: truncated telegram (1 bytes) at end of input"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the whole list also catches extra items and a wrong order, not just a missing
        // reason.
        EXPECT_EQ(describe(decodeAll(c.bytes)), c.items);
    }
}

// Where the input is cut must not show in the result. With pieces of 1 the leading "zz" comes in
// two feeds yet must still be one "bytes between telegrams" item, so the decoder has to carry its
// state from one feed to the next.
TEST(TelegramDecoder, DecodesTheSameWhateverTheBytesArriveInPieces)
{
    const std::string stream = "zz" + panTilt('B', '1', '2') + lens('8').substr(0, 9) + menu('0') +
                               "\x02"
                               "AD01;GCQ" +
                               lens('4');
    const auto whole = describe(decodeAll(stream));
    // One decoder serves all the pieces of a round. Pieces of 1 cut between all bytes, and 25 is
    // one short of a pan/tilt telegram, so no single piece can hold that one whole.
    for (std::size_t piece : {1u, 2u, 7u, 25u}) {
        TelegramDecoder d;
        std::vector<DecodedItem> items;
        for (std::size_t i = 0; i < stream.size(); i += piece) {
            // substr shortens the last piece to what is left, so the stream's length need not be a
            // multiple of the piece size.
            auto got = d.feed(std::string_view(stream).substr(i, piece));
            items.insert(items.end(), got.begin(), got.end());
        }
        // Flushed once, after the last piece: a flush between pieces would report a telegram that
        // is merely split as truncated.
        auto rest = d.flush();
        items.insert(items.end(), rest.begin(), rest.end());
        EXPECT_EQ(describe(items), whole) << "pieces of " << piece;
    }
}

TEST(TelegramDecoder, AccountsForEveryRandomByteAndFindsTheTelegramsAmongThem)
{
    const std::vector<std::string> good{panTilt('D', '6', '2'), lens('C'), menu('3'), lens('4')};
    // The fixed seed repeats the same number sequence on each run, so a failing round can be
    // reproduced.
    std::mt19937 random(20261222);
    // A junk length of 0 puts telegrams back to back. The range of pick must match the four
    // entries of good.
    std::uniform_int_distribution<int> byte(0, 255), length(0, 40), pick(0, 3);
    for (int round = 0; round < 500; ++round) {
        std::string stream;
        std::vector<std::string> planted;
        for (int part = 0; part < 6; ++part) {
            for (int n = length(random); n > 0; --n) {
                // STX and the frame's own letters often, so broken frames are common.
                int b = byte(random);
                // Values below 40 become STX, 40 to 79 pick a frame character (43 gives '1'), and
                // the rest stay as they are. A raw 3 therefore turns into STX too: the junk never
                // contains an ETX and cannot complete a telegram by itself.
                stream += static_cast<char>(b < 40 ? 0x02 : b < 80 ? "AD01;GC7:F"[b % 10] : b);
            }
            planted.push_back(good[static_cast<std::size_t>(pick(random))]);
            stream += planted.back();
        }
        auto items = decodeAll(stream);
        std::string seen;
        std::vector<std::string> telegrams;
        for (const auto &item : items) {
            // Works for both kinds of item because each has a bytes member; joined in order, they
            // must rebuild the stream.
            std::visit([&](const auto &i) { seen += i.bytes; }, item);
            if (const auto *t = std::get_if<Telegram>(&item))
                telegrams.push_back(t->bytes);
        }
        ASSERT_EQ(seen, stream) << "every byte in exactly one item, in order";
        // Every planted telegram comes out whole, in order, whatever preceded it.
        std::size_t next = 0;
        // Walks both lists in step, moving on in planted only at a match. The bound is tested
        // first, so planted is not read past its end once all have been found.
        for (const auto &t : telegrams)
            if (next < planted.size() && t == planted[next])
                ++next;
        ASSERT_EQ(next, planted.size()) << "round " << round;
    }
}

} // namespace
} // namespace ptztools
