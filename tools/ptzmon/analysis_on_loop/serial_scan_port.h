// The baud scan's port on a real serial device: each setting set and read
// back, receive errors marked, what the device held before thrown away,
// then listened to for a while. A stop asked for (a signal) ends the
// listening early.
#pragma once

#include <functional>
#include <string>

#include "asio.h"
#include "baud_scan.h"

namespace ptztools {

class SerialScanPort final : public ScanPort {
public:
    // Throws PortError. `stopped` is asked now and then while listening; the
    // loop is polled meanwhile, so that its signal handlers run.
    SerialScanPort(asio::io_context &io, const std::string &path, std::function<bool()> stopped);

    void setLine(const LineSettings &line) override;
    std::string listen(std::chrono::milliseconds howLong) override;

private:
    asio::io_context &io_;
    asio::serial_port port_;
    std::string path_;
    std::function<bool()> stopped_;
};

} // namespace ptztools
