#include "monitor_loop.h"

#include <chrono>

#include "posix_fd.h"

namespace ptztools {
namespace {

constexpr int kPollMs = 100;
constexpr int kDrainMs = 50;
// At 9600 baud a 26-byte telegram takes 27 ms; a gap this long inside one
// means it was cut off.
constexpr auto kQuietLine = std::chrono::milliseconds(250);

} // namespace

ReadResult FdByteSource::read(char *buffer, std::size_t size, int timeoutMs)
{
    return readWithTimeout(fd_, buffer, size, timeoutMs, name_);
}

void monitorSource(ByteSource &source, LineMonitor &monitor, const volatile std::sig_atomic_t &stop)
{
    char buffer[512];
    auto lastBytes = std::chrono::steady_clock::now();
    while (stop == 0) {
        ReadResult r = source.read(buffer, sizeof buffer, kPollMs);
        auto now = std::chrono::steady_clock::now();
        if (r.status == ReadResult::Status::Closed)
            break;
        if (r.status == ReadResult::Status::Data) {
            monitor.received(std::string_view(buffer, r.count), now);
            lastBytes = now;
        } else {
            monitor.idle(now, now - lastBytes >= kQuietLine);
        }
    }
    // Asked to stop: take in what the line still holds before the summary.
    while (stop != 0) {
        ReadResult r = source.read(buffer, sizeof buffer, kDrainMs);
        if (r.status != ReadResult::Status::Data)
            break;
        monitor.received(std::string_view(buffer, r.count), std::chrono::steady_clock::now());
    }
    monitor.finish(std::chrono::steady_clock::now());
}

} // namespace ptztools
