#include "pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port_error.h"

namespace ptztools {

PseudoTerminal::PseudoTerminal(const LineSettings &settings)
{
    controller_ = UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (controller_.get() < 0)
        throw PortError(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
    if (::grantpt(controller_.get()) != 0 || ::unlockpt(controller_.get()) != 0)
        throw PortError(std::string("cannot unlock the pseudo-terminal: ") + std::strerror(errno));
    char name[128];
    if (::ptsname_r(controller_.get(), name, sizeof name) != 0)
        throw PortError(std::string("cannot name the pseudo-terminal: ") + std::strerror(errno));
    terminalPath_ = name;
    terminal_ = UniqueFd(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (terminal_.get() < 0)
        throw PortError(terminalPath_ + ": cannot open: " + std::strerror(errno));
    applyLineSettings(terminal_.get(), settings, terminalPath_);
    int flags = ::fcntl(controller_.get(), F_GETFL);
    ::fcntl(controller_.get(), F_SETFL, flags | O_NONBLOCK);
}

ReadResult PseudoTerminal::read(char *buffer, std::size_t size, int timeoutMs)
{
    return readWithTimeout(controller_.get(), buffer, size, timeoutMs, terminalPath_);
}

} // namespace ptztools
