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
    : controller_(io), terminal_(io)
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

void PseudoTerminal::start(Handlers handlers)
{
    handlers_ = std::move(handlers);
    readMore();
}

void PseudoTerminal::stop()
{
    handlers_ = {};
    boost::system::error_code ignored;
    controller_.cancel(ignored);
}

void PseudoTerminal::readMore()
{
    controller_.async_read_some(
        asio::buffer(buffer_),
        [this, alive = guard_.token()](boost::system::error_code ec, std::size_t n) {
            if (alive.expired() || !handlers_.ended)
                return;
            if (ec) {
                if (ec == asio::error::operation_aborted)
                    return;
                auto ended = std::move(handlers_.ended);
                handlers_ = {};
                ended(terminalPath_ + ": cannot read: " + ec.message());
                return;
            }
            handlers_.received(std::string_view(buffer_.data(), n));
            if (handlers_.ended)
                readMore();
        });
}

void PseudoTerminal::write(std::string_view bytes)
{
    writeAllBytes(controller_.native_handle(), bytes, 2000, terminalPath_);
}

LineSettings PseudoTerminal::settings() { return readLineSettings(terminal_, terminalPath_); }

} // namespace ptztools
