// What a Windows COM port tells of its receive errors: ClearCommError hands
// back flags, one for each kind of error since it was last asked, not a count
// of the bytes. The flags' values are the Windows API's (CE_RXOVER and so on,
// checked against <windows.h> in windows/receive_errors_windows.cpp); here so
// that the mapping is pure and tested on every platform.
#pragma once

#include <cstdint>

namespace ptztools {

namespace comm_error {
inline constexpr std::uint32_t kReceiveQueueOverflow = 0x0001; // CE_RXOVER
inline constexpr std::uint32_t kOverrun = 0x0002;              // CE_OVERRUN
inline constexpr std::uint32_t kParity = 0x0004;               // CE_RXPARITY
inline constexpr std::uint32_t kFraming = 0x0008;              // CE_FRAME
inline constexpr std::uint32_t kBreak = 0x0010;                // CE_BREAK
} // namespace comm_error

// The framing and parity errors the flags of one ClearCommError call stand
// for: at least one of each kind flagged. A break counts as one, as a POSIX
// terminal marks it (a marked 0x00), since a line held low is what a wrong
// baud rate or swapped wires look like too.
//
// Overruns (the UART's or the driver's queue full) are left out: they are
// bytes lost because the reader came late, not bytes that arrived wrong, and
// counting them would send a technician after the baud rate for no reason.
// The bytes they lost show as telegrams broken off.
constexpr std::uint64_t framingOrParityErrors(std::uint32_t flags)
{
    return ((flags & comm_error::kFraming) != 0 ? 1U : 0U) +
           ((flags & comm_error::kParity) != 0 ? 1U : 0U) +
           ((flags & comm_error::kBreak) != 0 ? 1U : 0U);
}

} // namespace ptztools
