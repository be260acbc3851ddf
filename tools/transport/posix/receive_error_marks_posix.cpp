#include <termios.h>

#include <cerrno>
#include <cstring>

#include "port_error.h"
#include "receive_error_marks.h"
#include "receive_errors.h"

namespace ptztools {

void markReceiveErrors(int fd, const std::string &what)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        throw PortError(what + ": cannot read its line settings: " + std::strerror(errno));
    // INPCK: without it many UART drivers report neither parity nor framing
    // errors. IGNPAR would drop the errored bytes, ISTRIP cut every byte to
    // 7 bits, IGNBRK and BRKINT hide a break or turn it into a signal.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNPAR | ISTRIP | IGNBRK | BRKINT);
    tio.c_iflag |= PARMRK | INPCK;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        throw PortError(what + ": cannot ask it to mark receive errors: " + std::strerror(errno));
}

ReceiveErrorReport reportReceiveErrors(asio::serial_port &port, const std::string &what)
{
    markReceiveErrors(port.native_handle(), what);
    return ReceiveErrorReport::MarkedInBytes;
}

std::uint64_t takeReceiveErrors(asio::serial_port &) { return 0; }

} // namespace ptztools
