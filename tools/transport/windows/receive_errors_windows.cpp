// Boost.Asio first: it brings winsock2.h, which must come before windows.h.
#include "receive_errors.h"

#include <windows.h>

#include "receive_error_flags.h"

namespace ptztools {

static_assert(comm_error::kReceiveQueueOverflow == CE_RXOVER);
static_assert(comm_error::kOverrun == CE_OVERRUN);
static_assert(comm_error::kParity == CE_RXPARITY);
static_assert(comm_error::kFraming == CE_FRAME);
static_assert(comm_error::kBreak == CE_BREAK);

ReceiveErrorReport reportReceiveErrors(asio::serial_port &, const std::string &)
{
    // A COM port flags its receive errors whether asked or not.
    return ReceiveErrorReport::CountedApart;
}

std::uint64_t takeReceiveErrors(asio::serial_port &port)
{
    // Asking also clears the flags, and lets a port that stopped on an error
    // go on reading. A port that cannot be asked (gone, closed) has nothing
    // to tell; its loss is reported by the read.
    if (!port.is_open())
        return 0;
    DWORD flags = 0;
    COMSTAT status{};
    if (::ClearCommError(port.native_handle(), &flags, &status) == 0)
        return 0;
    return framingOrParityErrors(static_cast<std::uint32_t>(flags));
}

} // namespace ptztools
