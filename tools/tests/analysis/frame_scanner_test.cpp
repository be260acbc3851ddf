// The fast scanner splits every stream where the telegram decoder does: the
// same telegrams, the same malformed runs, chunk boundaries anywhere.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame_scanner.h"
#include "line_bytes.h"
#include "telegram_decoder.h"

namespace ptztools {
namespace {

using testing::lens;
using testing::menuKey;
using testing::panTilt;

// "T:<bytes>" for a telegram, "M:<bytes>" for a malformed run.
struct Recorder final : ScanSink {
    // kept has to match the keepJunk given to the scanner, since junk() checks the bytes against
    // it.
    explicit Recorder(bool kept = true) : kept(kept) {}
    void telegram(const FrameFacts &f) override { items.push_back("T:" + std::string(f.bytes)); }
    // causes and prefixes get an entry for junk only, while items also holds the telegrams, so the
    // same index need not mean the same run in them.
    void junk(const JunkFacts &j) override
    {
        // A scanner that keeps no junk still tells the run's length but hands over no bytes.
        EXPECT_EQ(j.bytes.size(), kept ? j.length : 0);
        items.push_back("M:" + std::string(j.bytes));
        causes.push_back(j.cause);
        prefixes.push_back(j.framePrefix);
    }
    bool kept;
    std::vector<std::string> items;
    std::vector<JunkCause> causes;
    std::vector<std::size_t> prefixes;
};

// The reference side of the comparison: the decoder's items in the same "T:" and "M:" form as the
// Recorder's, so that the two lists can be compared whole.
std::vector<std::string> decoderItems(const std::vector<std::string> &chunks)
{
    TelegramDecoder decoder;
    std::vector<std::string> out;
    auto take = [&](const std::vector<DecodedItem> &items) {
        for (const auto &item : items) {
            if (const auto *t = std::get_if<Telegram>(&item))
                out.push_back("T:" + t->bytes);
            else
                out.push_back("M:" + std::get<Malformed>(item).bytes);
        }
    };
    for (const auto &c : chunks)
        take(decoder.feed(c));
    // What the decoder still holds after the last chunk comes out only here; without it a stream
    // cut off at its end would lose its last run.
    take(decoder.flush());
    return out;
}

std::vector<std::string> scannerItems(const std::vector<std::string> &chunks)
{
    // The junk bytes have to be kept here, or each "M:" item would be empty and differ from the
    // decoder's.
    FrameScanner scanner(true);
    Recorder r;
    for (const auto &c : chunks)
        scanner.feed(c, r);
    // The cause is needed for the call but not compared; only the items are returned.
    scanner.flush(r, JunkCause::CutAtEnd);
    return r.items;
}

// Every way to cut `stream` in two, and byte by byte.
std::vector<std::vector<std::string>> cuts(const std::string &stream)
{
    std::vector<std::vector<std::string>> out{{stream}};
    // Both parts keep at least one byte. A stream of 4 bytes gives 5 ways: whole, three cuts, and
    // byte by byte.
    for (std::size_t i = 1; i < stream.size(); ++i)
        out.push_back({stream.substr(0, i), stream.substr(i)});
    std::vector<std::string> bytes;
    for (char c : stream)
        bytes.emplace_back(1, c);
    out.push_back(bytes);
    return out;
}

TEST(FrameScanner, SplitsLikeTheDecoderWhereverTheReadsEnd)
{
    const std::string good = panTilt("05", 'C', '6', '0');
    // Some STX bytes are written \002 because a hex escape has no length limit: \x02AD5 would take
    // the A, D and 5 as digits too, while an octal escape ends after three.
    const std::vector<std::string> streams{
        good + lens("12", '8') + lens("12", '4') + lens("12", 'E') + lens("12", 'A') +
            menuKey("-1", 'C'),
        "noise" + good + "\xff\x01" + menuKey("99", '0'),
        good.substr(0, 12) + good,                // cut off by the next STX
        good.substr(0, 23) + "X" + "tail" + good, // a wrong speed digit
        "\x02\x02\x02" + lens("07", 'C'),
        lens("07", '9') + lens("07", 'C'),                                      // no such lens code
        menuKey("07", '4').substr(0, 10) + "1" + menuKey("07", '4').substr(11), // '1' at 10
        good.substr(0, 25), // cut off at the end
        "\002AD5",
        std::string("\002AD05;GC7:002194\x03",
                    17), // a menu key with no code
    };
    for (const auto &stream : streams)
        for (const auto &chunks : cuts(stream))
            ASSERT_EQ(scannerItems(chunks), decoderItems(chunks)) << stream;
}

TEST(FrameScanner, SplitsLikeTheDecoderOnRandomStreams)
{
    // The seed is fixed and the numbers are used without a library distribution, whose results may
    // differ between libraries, so a failing round comes back the same on each run.
    std::mt19937 random(20261223);
    const std::vector<std::string> pieces{panTilt("05", 'B', 'F', '3'),
                                          lens("12", '8'),
                                          menuKey("33", 'A'),
                                          "\x02",
                                          "\002AD",
                                          "\x03",
                                          "GC7",
                                          ";",
                                          "\xff",
                                          "\002AD05;GCF:2021"};
    for (int round = 0; round < 300; ++round) {
        std::string stream;
        for (int i = 0; i < 40; ++i) {
            // About one draw in four is a random byte; the rest are whole telegrams or fragments,
            // so that telegrams often begin, break off and complete.
            if (random() % 4 == 0)
                stream += static_cast<char>(random() % 256);
            else
                stream += pieces[random() % pieces.size()];
        }
        std::vector<std::string> chunks;
        for (std::size_t at = 0; at < stream.size();) {
            // n may run past the end: with 10 bytes left and n = 25, substr gives the 10 and at
            // passes the size, which ends the loop. The 1 + keeps each step moving forward.
            const std::size_t n = 1 + random() % 40;
            chunks.push_back(stream.substr(at, n));
            at += n;
        }
        ASSERT_EQ(scannerItems(chunks), decoderItems(chunks)) << round;
    }
}

TEST(FrameScanner, TellsWhyARunIsNoTelegram)
{
    const std::string good = lens("05", '8');
    FrameScanner scanner;
    Recorder r(false);
    // Three runs and a telegram: "xy" before any STX, 6 bytes cut by the next STX, then 9 good
    // bytes broken by "?". The "zz" joins that broken run instead of starting another.
    scanner.feed("xy" + good.substr(0, 6) + good.substr(0, 9) + "?" + "zz" + good, r);
    scanner.feed(good.substr(0, 4), r);
    // The caller names the cause of a flush, and it comes back with the 4 bytes still waiting.
    scanner.flush(r, JunkCause::CutByQuiet);
    EXPECT_EQ(r.causes, (std::vector<JunkCause>{JunkCause::BetweenTelegrams, JunkCause::CutByStx,
                                                JunkCause::Broken, JunkCause::CutByQuiet}));
    // The prefix counts only the bytes that fitted a telegram: 9 for the broken run, although
    // "?zz" makes it 12 long.
    EXPECT_EQ(r.prefixes, (std::vector<std::size_t>{0, 6, 9, 4}));
    ASSERT_EQ(r.items.size(), 5u);
    EXPECT_EQ(r.items[3], "T:" + good);
    EXPECT_EQ(r.items[2], "M:") << "without keepJunk only the count is given";
}

TEST(FrameScanner, TakesTheFactsOutOfEachKind)
{
    struct Case {
        std::string bytes;
        TelegramKind kind;
        int pan, tilt, panStep, tiltStep;
    };
    // Speeds are hex digits, so 'F' is step 15. The code alone does not settle the kind: '4' is a
    // pan/tilt without motion in one row and a zoom and focus stop in another.
    const std::vector<Case> cases{
        {panTilt("05", '9', 'F', '5'), TelegramKind::PanTilt, -1, 1, 15, 5},
        {panTilt("05", 'D', '6', '2'), TelegramKind::PanTilt, 1, -1, 6, 2},
        {panTilt("05", '4', '0', '0'), TelegramKind::PanTilt, 0, 0, 0, 0},
        {lens("05", 'C'), TelegramKind::Zoom, 0, 0, 0, 0},
        {lens("05", 'E'), TelegramKind::Focus, 0, 0, 0, 0},
        {lens("05", '4'), TelegramKind::ZoomFocusStop, 0, 0, 0, 0},
        {menuKey("05", '1'), TelegramKind::MenuKey, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // A new sink for each case, so facts of an earlier telegram cannot pass for this one's; if
        // none arrives, bytes stays empty and the first check fails.
        struct One final : ScanSink {
            void telegram(const FrameFacts &f) override
            {
                facts = f;
                bytes = f.bytes;
            }
            void junk(const JunkFacts &) override { ADD_FAILURE() << "junk"; }
            FrameFacts facts;
            std::string bytes;
        } one;
        FrameScanner scanner;
        // There is no flush: a telegram has to be told as soon as its last byte is fed.
        scanner.feed(c.bytes, one);
        EXPECT_EQ(one.bytes, c.bytes);
        EXPECT_EQ(one.facts.kind, c.kind) << c.bytes;
        // Counted from the STX as 0, the code stands at byte 16 in each kind listed here.
        EXPECT_EQ(one.facts.code, c.bytes[16]);
        // Kinds without motion must report zeros here, not leftovers.
        EXPECT_EQ(one.facts.motion.panDirection, c.pan) << c.bytes;
        EXPECT_EQ(one.facts.motion.tiltDirection, c.tilt) << c.bytes;
        EXPECT_EQ(one.facts.motion.panStep, c.panStep) << c.bytes;
        EXPECT_EQ(one.facts.motion.tiltStep, c.tiltStep) << c.bytes;
    }
}

} // namespace
} // namespace ptztools
