// The password file: what is taken, what is refused, and what is warned
// about, on real files in a scratch folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "password_file.h"
#include "scratch_dir.h"
#include "setup_error.h"

namespace ptzonvif {
namespace {

namespace fs = std::filesystem;

struct PasswordFile : ::testing::Test {
    ptztools::testing::ScratchDir scratch{"ptzonvif-password"};
    fs::path folder = scratch.dir();
    std::vector<std::string> warnings;

    void SetUp() override { fs::permissions(folder, fs::perms::owner_all); }

    fs::path file(const std::string &name, const std::string &text, fs::perms perms)
    {
        fs::path path = folder / name;
        std::ofstream(path) << text;
        fs::permissions(path, perms);
        return path;
    }

    // The password, or the refusal's message.
    std::string read(const fs::path &path)
    {
        try {
            return "password " +
                   readPasswordFile(path, [this](const std::string &w) { warnings.push_back(w); });
        } catch (const ptztools::SetupError &e) {
            return e.what();
        }
    }
};

TEST_F(PasswordFile, TakesTheFirstLineOfAFileOnlyItsOwnerReads)
{
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char *what;
        std::string text;
        fs::perms perms;
        std::string expected; // the password, or a part of the refusal
    } cases[] = {
        {"a line", "s3cret\nrest\n", ownerOnly, "password s3cret"},
        {"CR LF", "s3cret\r\n", ownerOnly, "password s3cret"},
        {"no line end", "s3cret", fs::perms::owner_read, "password s3cret"},
        {"group may read", "s3cret\n", ownerOnly | fs::perms::group_read, "open to its group"},
        {"others may write", "s3cret\n", ownerOnly | fs::perms::others_write, "open to its group"},
        {"empty", "", ownerOnly, "holds no password"},
        {"too long", std::string(1025, 'x'), ownerOnly, "longer than 1024"},
    };
    for (const Case &c : cases) {
        const std::string got = read(file("pw", c.text, c.perms));
        EXPECT_NE(got.find(c.expected), std::string::npos) << c.what << ": " << got;
    }
    EXPECT_NE(read(folder).find("not a regular file"), std::string::npos);
    EXPECT_NE(read(folder / "missing").find("cannot open"), std::string::npos);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PasswordFile, RefusesAFifoWithoutWaitingForAWriter)
{
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto result = std::async(std::launch::async, [&] { return read(fifo); });
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Free the waiting open, so that the test ends with its failure.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        ADD_FAILURE() << "readPasswordFile waits on a FIFO";
    }
    EXPECT_NE(result.get().find("not a regular file"), std::string::npos);
}

TEST_F(PasswordFile, RefusesAFileOfAnotherUser)
{
    fs::path path = "/etc/passwd"; // root's: another user's unless the tests run as root
    if (::geteuid() == 0) {
        path = file("pw", "s3cret\n", fs::perms::owner_read);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    EXPECT_NE(read(path).find("is owned by user"), std::string::npos) << read(path);
}

TEST_F(PasswordFile, WarnsOfAFolderOthersMayWriteTo)
{
    const fs::path path = file("pw", "s3cret\n", fs::perms::owner_read);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    EXPECT_EQ(read(path), "password s3cret");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(folder.string()), std::string::npos) << warnings[0];
}

} // namespace
} // namespace ptzonvif
