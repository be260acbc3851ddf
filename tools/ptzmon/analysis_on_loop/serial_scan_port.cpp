#include "serial_scan_port.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "native_io.h"
#include "port_error.h"
#include "receive_error_marks.h"
#include "serial_transport.h"

namespace ptztools {
namespace {

constexpr int kSliceMs = 100;

} // namespace

SerialScanPort::SerialScanPort(asio::io_context &io, const std::string &path,
                               std::function<bool()> stopped)
    : io_(io), port_(io), path_(path), stopped_(std::move(stopped))
{
    openSerialDevice(port_, path);
}

void SerialScanPort::setLine(const LineSettings &line)
{
    applyLineSettings(port_, line, path_);
    markReceiveErrors(port_.native_handle(), path_);
    discardBuffers(port_);
}

std::string SerialScanPort::listen(std::chrono::milliseconds howLong)
{
    std::string heard;
    char buffer[512];
    const auto until = std::chrono::steady_clock::now() + howLong;
    while (std::chrono::steady_clock::now() < until) {
        io_.poll();
        if (stopped_ && stopped_())
            break;
        pollfd p{port_.native_handle(), POLLIN, 0};
        const int ready = ::poll(&p, 1, kSliceMs);
        if (ready < 0 && errno != EINTR)
            throw PortError(path_ + ": cannot wait for input: " + std::strerror(errno));
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(port_.native_handle(), buffer, sizeof buffer);
        if (n > 0)
            heard.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            throw PortError(path_ + ": the line went away while listening");
    }
    return heard;
}

} // namespace ptztools
