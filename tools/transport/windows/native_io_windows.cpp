// Writes with a deadline, draining and purging on Windows. Boost.Asio opens
// a COM port for overlapped I/O and sets its time-outs so that reads return
// what has come; a write is given a total time-out here, so that a line that
// takes nothing ends the write with what it took instead of a hang. Sockets
// wait for room with select() before each send.
#include "native_io.h"
#include "port_error.h"
#include "windows_error.h"

// After asio.h (through native_io.h), which puts winsock2.h before windows.h.
#include <windows.h>

namespace ptztools {

void writeAllWithin(asio::serial_port &port, std::string_view bytes,
                    std::chrono::milliseconds timeout, const std::string &what)
{
    HANDLE handle = port.native_handle();
    COMMTIMEOUTS timeouts{};
    if (!::GetCommTimeouts(handle, &timeouts))
        throw PortError(what +
                        ": cannot read its time-outs: " + windowsErrorText(::GetLastError()));
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(timeout.count());
    ::SetCommTimeouts(handle, &timeouts);
    std::size_t done = 0;
    while (done < bytes.size()) {
        boost::system::error_code ec;
        const std::size_t n = port.write_some(asio::buffer(bytes.substr(done)), ec);
        if (ec && ec != asio::error::operation_aborted)
            throw PortError(what + ": cannot write: " + ec.message());
        if (n == 0)
            throw PortError(what + ": the device takes no more bytes (waited " +
                            std::to_string(timeout.count()) + " ms)");
        done += n;
    }
}

void writeAllWithin(asio::ip::tcp::socket &socket, std::string_view bytes,
                    std::chrono::milliseconds timeout, const std::string &what)
{
    const SOCKET s = socket.native_handle();
    std::size_t done = 0;
    while (done < bytes.size()) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval wait{static_cast<long>(timeout.count() / 1000),
                     static_cast<long>((timeout.count() % 1000) * 1000)};
        const int ready = ::select(0, nullptr, &writable, nullptr, &wait);
        if (ready == SOCKET_ERROR)
            throw PortError(what + ": cannot wait for output: " +
                            windowsErrorText(static_cast<unsigned long>(::WSAGetLastError())));
        if (ready == 0)
            throw PortError(what + ": the connection takes no more bytes (waited " +
                            std::to_string(timeout.count()) + " ms)");
        const int n = ::send(s, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (n == SOCKET_ERROR) {
            const int error = ::WSAGetLastError();
            if (error == WSAEWOULDBLOCK)
                continue;
            throw PortError(
                what + ": cannot write: " + windowsErrorText(static_cast<unsigned long>(error)));
        }
        done += static_cast<std::size_t>(n);
    }
}

void finishSending(asio::ip::tcp::socket &socket, std::chrono::milliseconds patience)
{
    const SOCKET s = socket.native_handle();
    if (::shutdown(s, SD_SEND) == SOCKET_ERROR)
        return;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    char dropped[256];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval wait{static_cast<long>(left.count() / 1000),
                     static_cast<long>((left.count() % 1000) * 1000)};
        if (::select(0, &readable, nullptr, nullptr, &wait) <= 0)
            return;
        const int n = ::recv(s, dropped, sizeof dropped, 0);
        if (n == 0 || (n == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK))
            return; // closed by the other end, or gone
    }
}

void drainOutput(asio::serial_port &port, const std::string &what)
{
    // On a COM port, FlushFileBuffers returns once the driver's transmit
    // buffer is empty.
    if (!::FlushFileBuffers(port.native_handle()))
        throw PortError(what + ": cannot drain the output: " + windowsErrorText(::GetLastError()));
}

// Windows gives a COM port to one program at a time: Boost.Asio opens it
// with no sharing, and a second open fails as busy.
void lockExclusively(asio::serial_port &, const std::string &) {}

void discardBuffers(asio::serial_port &port)
{
    ::PurgeComm(port.native_handle(), PURGE_RXCLEAR | PURGE_TXCLEAR);
}

void discardOutput(asio::serial_port &port)
{
    ::PurgeComm(port.native_handle(), PURGE_TXABORT | PURGE_TXCLEAR);
}

std::optional<std::size_t> outputQueued(asio::serial_port &) { return std::nullopt; }

} // namespace ptztools
