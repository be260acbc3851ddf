// Where ptzhost sends telegrams besides its report: the line (a serial
// port, a serial device server), and a record file of the raw bytes that
// ptzmon can read back.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "host_session.h"
#include "transport.h"

namespace ptztools {

class PortSink final : public TelegramSink {
public:
    explicit PortSink(std::unique_ptr<Transport> port) : port_(std::move(port)) {}
    void send(std::string_view bytes) override { port_->write(bytes); }
    Transport &transport() { return *port_; }

private:
    std::unique_ptr<Transport> port_;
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
