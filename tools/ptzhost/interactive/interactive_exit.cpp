#include "interactive_exit.h"

#include <signal.h>

namespace ptztools {

struct SuspendIgnored::Impl {
    struct sigaction previous {};
};

SuspendIgnored::SuspendIgnored() : impl_(std::make_unique<Impl>())
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGTSTP, &ignore, &impl_->previous);
}

SuspendIgnored::~SuspendIgnored() { ::sigaction(SIGTSTP, &impl_->previous, nullptr); }

} // namespace ptztools
