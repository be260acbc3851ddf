// Where ptzhost sends telegrams besides its report: a serial port, and a
// record file of the raw bytes that ptzmon can read back.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "host_session.h"
#include "serial_port.h"

namespace ptztools {

class PortSink final : public TelegramSink {
public:
    explicit PortSink(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}
    void send(std::string_view bytes) override { port_->writeAll(bytes); }

private:
    std::unique_ptr<SerialPort> port_;
};

class RecordSink final : public TelegramSink {
public:
    // Throws SetupError when the file cannot be created.
    explicit RecordSink(const std::string &path);
    void send(std::string_view bytes) override;

private:
    std::ofstream file_;
    std::string path_;
};

} // namespace ptztools
