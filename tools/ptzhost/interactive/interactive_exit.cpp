#include "interactive_exit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "setup_error.h"

namespace ptztools {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kIgnored[] = {SIGTSTP, SIGPIPE};

// The write end of the pipe, for the handler; -1 while none is installed.
volatile std::sig_atomic_t signalPipe = -1;

extern "C" void noteSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (signalPipe >= 0)
        (void)!::write(signalPipe, &number, 1); // a full pipe already says enough
    errno = saved;
}

} // namespace

InteractiveSignals::InteractiveSignals()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw SetupError(std::string("cannot make the signal pipe: ") + std::strerror(errno));
    read_ = UniqueFd(ends[0]);
    write_ = UniqueFd(ends[1]);
    signalPipe = write_.get();

    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the loop learns of the signal from the pipe
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &previous_[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < std::size(kIgnored); ++i)
        sigaction(kIgnored[i], &ignore, &previous_[std::size(kSignals) + i]);
}

InteractiveSignals::~InteractiveSignals()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &previous_[i], nullptr);
    for (std::size_t i = 0; i < std::size(kIgnored); ++i)
        sigaction(kIgnored[i], &previous_[std::size(kSignals) + i], nullptr);
    signalPipe = -1;
}

int InteractiveSignals::take()
{
    unsigned char number = 0;
    if (::read(read_.get(), &number, 1) != 1)
        return 0;
    return number;
}

} // namespace ptztools
