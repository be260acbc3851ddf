#include "pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port_error.h"
#include "posix_fd.h"
#include "serial_transport.h"

namespace ptztools {

PseudoTerminal::PseudoTerminal(asio::io_context &io, const LineSettings &settings)
    : controller_(io), terminal_(io),
      reader_(controller_, [this](const boost::system::error_code &ec) {
          return terminalPath_ + ": cannot read: " + ec.message();
      })
{
    UniqueFd controller(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (controller.get() < 0)
        throw PortError(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
    if (::grantpt(controller.get()) != 0 || ::unlockpt(controller.get()) != 0)
        throw PortError(std::string("cannot unlock the pseudo-terminal: ") + std::strerror(errno));
    char name[128];
    if (::ptsname_r(controller.get(), name, sizeof name) != 0)
        throw PortError(std::string("cannot name the pseudo-terminal: ") + std::strerror(errno));
    terminalPath_ = name;
    openSerialDevice(terminal_, terminalPath_);
    applyLineSettings(terminal_, settings, terminalPath_);
    controller_.assign(controller.release());
    controller_.non_blocking(true);
}

void PseudoTerminal::start(Handlers handlers) { reader_.start(std::move(handlers)); }

void PseudoTerminal::stop() { reader_.stop(); }

void PseudoTerminal::write(std::string_view bytes)
{
    writeAllBytes(controller_.native_handle(), bytes, 2000, terminalPath_);
}

LineSettings PseudoTerminal::settings() { return readLineSettings(terminal_, terminalPath_); }

} // namespace ptztools
