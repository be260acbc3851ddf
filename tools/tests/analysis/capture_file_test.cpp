// A capture reads back record for record, with its times; damaged ones give
// a clear error or end at their last whole record.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "capture_format.h"
#include "capture_reader.h"
#include "capture_writer.h"

namespace ptztools {
namespace {

namespace fs = std::filesystem;

class CaptureFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ptz_capture_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    std::string contents(const std::string &name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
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
        CaptureWriter w(path("c"), {19200, 8, 'E', 1}, "2026-12-23T08:30:00Z");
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
        CaptureWriter w(path("c"), {9600, 8, 'N', 1}, "x");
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
        CaptureWriter w(path("c"), {9600, 8, 'N', 1}, "x");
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
    EXPECT_THROW(CaptureWriter(path("no/such/dir/c"), {}, "x"), CaptureError);
    EXPECT_THROW(CaptureReader(path("missing")), CaptureError);
}

} // namespace
} // namespace ptztools
