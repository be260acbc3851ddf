// A capture reads back record for record, with its times; damaged ones give
// a clear error or end at their last whole record.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "capture_format.h"
#include "capture_reader.h"
#include "capture_writer.h"
#include "scratch_dir.h"

namespace ptztools {
namespace {

class CaptureFile : public ::testing::Test {
protected:
    std::string path(const std::string &name) const { return scratch_.path(name); }
    std::string contents(const std::string &name) const { return scratch_.read(name); }
    testing::ScratchDir scratch_{"ptz_capture"};
    asio::io_context io_;
};

std::string listed(CaptureReader &reader)
{
    std::string out;
    for (CaptureRecord r; reader.next(r);) {
        const char *kind = r.kind == CaptureRecord::Kind::Data     ? "D"
                           : r.kind == CaptureRecord::Kind::Marked ? "E"
                                                                   : "Z";
        out +=
            std::string(kind) + "@" + std::to_string(r.micros) + ":" + std::string(r.bytes) + " ";
    }
    return out;
}

TEST_F(CaptureFile, ReadsBackWhatWasWrittenWithItsTimes)
{
    {
        CaptureWriter w(io_, path("c"), {19200, 8, 'E', 1}, "2026-12-23T08:30:00Z");
        w.data("\x02"
               "AD05",
               0);
        w.data("abc", 127);        // one byte of time
        w.data("d", 128);          // two
        w.marked('X', 128);        // the same time again
        w.data("e", 5000000000LL); // 83 minutes later
        w.end(5000000001LL);
    }
    const std::string bytes = contents("c");
    EXPECT_EQ(bytes.substr(0, 8), "ptzcap1\n");
    EXPECT_EQ(bytes.substr(8, 44), "line=19200,8E1 started=2026-12-23T08:30:00Z\n");
    // Record 2 by hand: 'D', time 127 in one byte, length 3, the bytes.
    EXPECT_NE(bytes.find(std::string("D\x7f\x03"
                                     "abc")),
              std::string::npos);
    EXPECT_NE(bytes.find(std::string("D\x01\x01"
                                     "d")),
              std::string::npos);

    CaptureReader reader(path("c"));
    EXPECT_EQ(reader.line(), (LineSettings{19200, 8, 'E', 1}));
    EXPECT_EQ(reader.started(), "2026-12-23T08:30:00Z");
    EXPECT_EQ(listed(reader), "D@0:\x02"
                              "AD05 D@127:abc D@128:d E@128:X D@5000000000:e "
                              "Z@5000000001: ");
    EXPECT_FALSE(reader.cutOff());
}

TEST_F(CaptureFile, ACaptureThroughAPipeGivesItsRecordsAsTheyComeIn)
{
    {
        CaptureWriter w(io_, path("c"), {9600, 8, 'N', 1}, "x");
        w.data("one", 1000);
        w.marked('\x00', 1000);
        w.data(std::string(300, 'z'), 200000); // a length of two bytes
        w.end(300000);
    }
    const std::string whole = contents("c");
    CaptureReader reader(whole, "file");
    const std::string expected = listed(reader);
    // Byte by byte, and in two pieces cut anywhere.
    std::vector<std::vector<std::string>> ways;
    std::vector<std::string> bytes;
    for (char c : whole)
        bytes.emplace_back(1, c);
    ways.push_back(bytes);
    for (std::size_t cut = 1; cut < whole.size(); cut += 7)
        ways.push_back({whole.substr(0, cut), whole.substr(cut)});
    for (const auto &pieces : ways) {
        CaptureStream stream("pipe");
        std::string got;
        for (const auto &piece : pieces)
            stream.feed(piece, [&](const CaptureRecord &r) {
                const char *kind = r.kind == CaptureRecord::Kind::Data     ? "D"
                                   : r.kind == CaptureRecord::Kind::Marked ? "E"
                                                                           : "Z";
                got += std::string(kind) + "@" + std::to_string(r.micros) + ":" +
                       std::string(r.bytes) + " ";
            });
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(stream.ended());
        EXPECT_EQ(stream.micros(), 300000);
    }
    CaptureStream bad("pipe");
    EXPECT_THROW(bad.feed("ptzcap1\nline=9600,8N1\nQ", [](const CaptureRecord &) {}), CaptureError);
}

TEST_F(CaptureFile, ACaptureCutOffEndsAtItsLastWholeRecord)
{
    {
        CaptureWriter w(io_, path("c"), {9600, 8, 'N', 1}, "x");
        w.data("one", 1000);
        w.data("two", 2000);
    }
    const std::string whole = contents("c");
    // Without its end record, and cut inside the last record's bytes.
    for (const std::string &cut : {whole, whole.substr(0, whole.size() - 1)}) {
        CaptureReader reader(cut, "cut");
        const std::string expected =
            cut == whole ? "D@1000:one D@2000:two Z@2000: " : "D@1000:one Z@1000: ";
        EXPECT_EQ(listed(reader), expected);
        EXPECT_TRUE(reader.cutOff());
    }
}

// A silence of days is kept, a day a step; a record longer than a piece
// comes in pieces with its time, read from a file or through a pipe.
TEST_F(CaptureFile, LongSilencesAndLongRecordsReadBackAsWritten)
{
    constexpr std::int64_t day = 86400LL * 1000 * 1000;
    std::string big(200 * 1024, 'b');
    for (std::size_t i = 0; i < big.size(); i += 997)
        big[i] = static_cast<char>('a' + i % 26);
    {
        CaptureWriter w(io_, path("c"), {9600, 8, 'N', 1}, "x");
        w.data("one", 5);
        w.data(big, 3 * day + day / 2);
        w.end(3 * day + day / 2 + 1);
    }
    const auto gather = [](const std::vector<CaptureRecord> &records) {
        std::string out, bytes;
        std::int64_t at = -1;
        for (const CaptureRecord &r : records) {
            if (r.micros != at && !bytes.empty()) {
                out += "D@" + std::to_string(at) + ":" + std::to_string(bytes.size()) + " ";
                bytes.clear();
            }
            at = r.micros;
            if (r.kind == CaptureRecord::Kind::End)
                out += "Z@" + std::to_string(r.micros);
            bytes += r.bytes;
        }
        return out;
    };
    const std::string expected =
        "D@5:3 D@302400000000:" + std::to_string(big.size()) + " Z@302400000001";
    std::vector<CaptureRecord> records;
    std::string joined;
    CaptureReader reader(path("c"));
    std::deque<std::string> kept; // a record's bytes last until the next read; these stay
    for (CaptureRecord r; reader.next(r);) {
        kept.emplace_back(r.bytes);
        records.push_back(r);
        records.back().bytes = kept.back();
        EXPECT_LE(r.bytes.size(), 64u * 1024) << "in pieces";
    }
    EXPECT_EQ(gather(records), expected);
    for (const auto &k : kept)
        joined += k;
    EXPECT_EQ(joined, "one" + big);

    const std::string whole = contents("c");
    CaptureStream stream("pipe");
    records.clear();
    kept.clear();
    for (std::size_t at = 0; at < whole.size(); at += 1000)
        stream.feed(whole.substr(at, 1000), [&](const CaptureRecord &r) {
            kept.emplace_back(r.bytes);
            records.push_back(r);
            records.back().bytes = kept.back();
        });
    EXPECT_EQ(gather(records), expected);
}

TEST_F(CaptureFile, WhatIsNoCaptureGivesOneClearError)
{
    struct Case {
        std::string bytes, message;
    };
    const std::vector<Case> cases{
        {"\x02"
         "AD05;GC7:0021940\x03",
         "bad: not a capture (it does not begin with \"ptzcap1\")"},
        {"ptzcap1\nstarted=x\n", "bad: the capture's header gives no line settings"},
        {"ptzcap1\nline=9601,8N1\n", "bad: the capture's unsupported line settings"},
        {"ptzcap1\nline=9600,8N1", "bad: the capture's header line is cut off or too long"},
        {"ptzcap1\nline=9600,8N1\nQ\x01", "bad: unknown record type 0x51 at byte 22"},
        // A day and a microsecond; a step of 2^62 us; one beyond 64 bits.
        {"ptzcap1\nline=9600,8N1\nD\x01\x01xD\x81\xc0\x9a\x84\xc9\x02\x01x",
         "bad: a time step of 1.0 days, more than a day, at byte 26"},
        {"ptzcap1\nline=9600,8N1\nE" + std::string(8, '\x80') + "\x40x",
         "bad: a time step of 53375995.6 days, more than a day, at byte 22"},
        {"ptzcap1\nline=9600,8N1\nZ" + std::string(10, '\xff') + "\x01",
         "bad: a time step too long for 64 bits at byte 22"},
    };
    for (const auto &c : cases) {
        try {
            CaptureReader reader(c.bytes, "bad");
            CaptureRecord r;
            while (reader.next(r)) {
            }
            ADD_FAILURE() << c.bytes;
        } catch (const CaptureError &e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
        }
    }
    // Through a pipe, a byte at a time, the same message for a damaged
    // record (a header cut off may yet go on there).
    for (const auto &c : cases) {
        if (c.message.find(" at byte ") == std::string::npos)
            continue;
        try {
            CaptureStream stream("bad");
            for (char b : c.bytes)
                stream.feed(std::string_view(&b, 1), [](const CaptureRecord &) {});
            ADD_FAILURE() << c.bytes;
        } catch (const CaptureError &e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
        }
    }
    EXPECT_THROW(CaptureWriter(io_, path("no/such/dir/c"), {}, "x"), CaptureError);
    EXPECT_THROW(CaptureReader(path("missing")), CaptureError);
}

// The file a capture is written to, as a writer may find it: a FIFO whose
// reader stops reading, one whose reader goes, one nobody reads, a full
// disk. No call ever waits on the file; each failure names the file and
// its reason, thrown by the call or told on the loop as it happens.
TEST_F(CaptureFile, AFileThatTakesNothingHoldsUpNoWriteAndFailsWithItsReason)
{
    ::signal(SIGPIPE, SIG_IGN);
    // A FIFO of its own for each: a writer left blocked on the first would
    // still hold it open.
    const std::string stalled = path("stalled.fifo"), gone = path("gone.fifo"),
                      unread = path("unread.fifo");
    for (const std::string &fifo : {stalled, gone, unread})
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string record(1000, 'r');
    std::int64_t micros = 0;
    {
        SCOPED_TRACE("a reader that stops reading");
        const int reader = ::open(stalled.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        CaptureWriter w(io_, stalled, {9600, 8, 'N', 1}, "x");
        std::size_t handed = 0;
        try {
            for (; handed < 4 * kCaptureBacklog; handed += record.size())
                w.data(record, ++micros);
            ADD_FAILURE() << "4 MiB handed to a reader that reads nothing";
        } catch (const CaptureError &e) {
            EXPECT_NE(std::string(e.what()).find(stalled + ": cannot write the capture: its "
                                                           "reader took nothing more while "),
                      std::string::npos)
                << e.what();
        }
        // The backlog (records a little longer than their bytes), and what
        // the FIFO itself holds.
        EXPECT_GE(handed, kCaptureBacklog * 9 / 10);
        EXPECT_LE(handed, kCaptureBacklog + 1024 * 1024);
        ::close(reader);
    }
    {
        SCOPED_TRACE("a reader that goes");
        const int reader = ::open(gone.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        CaptureWriter w(io_, gone, {9600, 8, 'N', 1}, "x", "the record file");
        std::optional<std::string> told;
        w.onFailure([&](const std::string &message) { told = message; });
        ::close(reader);
        w.data(record, 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!told && std::chrono::steady_clock::now() < deadline) {
            io_.restart(); // a loop with nothing to do stops
            io_.run_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(told, gone + ": cannot write the record file: Broken pipe");
        EXPECT_THROW(w.data(record, 2), CaptureError) << "and it stays failed";
    }
    struct Refused {
        std::string path, message;
    };
    for (const Refused &c : {Refused{unread, unread + ": cannot open the capture: a FIFO that no "
                                                      "program reads (start its reader first)"},
                             Refused{"/dev/full", "/dev/full: cannot write the capture: No space "
                                                  "left on device"}}) {
        SCOPED_TRACE(c.path);
        try {
            CaptureWriter w(io_, c.path, {9600, 8, 'N', 1}, "x");
            ADD_FAILURE() << "taken";
        } catch (const CaptureError &e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

} // namespace
} // namespace ptztools
