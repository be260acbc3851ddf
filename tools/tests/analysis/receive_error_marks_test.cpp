// A real terminal (a pseudo-terminal's terminal end) asked to mark receive
// errors: a pty makes no framing errors, but it does double a true 0xFF, so
// the marks are on and the analysis counts that byte once.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "line_analysis.h"
#include "line_tap.h"
#include "port_error.h"
#include "receive_error_marks.h"

namespace ptztools {
namespace {

std::string readFor(int fd, std::size_t want)
{
    std::string got;
    char buffer[256];
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

TEST(ReceiveErrorMarks, ATerminalAskedToMarkDoublesATrue0xFF)
{
    const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(controller, 0);
    ASSERT_EQ(::grantpt(controller), 0);
    ASSERT_EQ(::unlockpt(controller), 0);
    const int terminal = ::open(::ptsname(controller), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(terminal, &tio), 0);
    ::cfmakeraw(&tio);
    tio.c_iflag |= IGNPAR | ISTRIP; // as a serial library may leave them
    ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &tio), 0);

    markReceiveErrors(terminal, "pty");
    ASSERT_EQ(::tcgetattr(terminal, &tio), 0);
    EXPECT_EQ(tio.c_iflag & (PARMRK | INPCK), static_cast<tcflag_t>(PARMRK | INPCK));
    EXPECT_EQ(tio.c_iflag & (IGNPAR | ISTRIP | IGNBRK | BRKINT), 0u);

    const std::string sent = "\x02\xff\x80z";
    ASSERT_EQ(::write(controller, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    const std::string heard = readFor(terminal, sent.size() + 1);
    EXPECT_EQ(heard, "\x02\xff\xff\x80z") << "0xFF doubled, bit 7 kept";

    LineAnalysis analysis(AnalysisSettings{});
    LineTap tap(analysis, nullptr, true);
    EXPECT_EQ(tap.received(heard, 0), sent);
    tap.finish(1);
    EXPECT_EQ(analysis.figures().bytes, sent.size());
    EXPECT_EQ(analysis.figures().framingErrors, 0u);
    ::close(terminal);
    ::close(controller);
}

TEST(ReceiveErrorMarks, ANonTerminalGivesAClearError)
{
    const int fd = ::open("/dev/null", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_THROW(markReceiveErrors(fd, "/dev/null"), PortError);
    ::close(fd);
}

} // namespace
} // namespace ptztools
