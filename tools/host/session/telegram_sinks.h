// Where ptzhost sends telegrams besides its report: the line (a serial
// port, a serial device server), and a record file: a capture of the bytes
// sent with their times, that ptzmon reads back (capture_format.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "asio.h"
#include "capture_writer.h"
#include "host_session.h"
#include "line_settings.h"
#include "transport.h"

namespace ptztools {

class PortSink final : public TelegramSink {
public:
    explicit PortSink(std::unique_ptr<Transport> port) : port_(std::move(port)) {}
    void send(std::string_view bytes) override { port_->write(bytes); }
    bool carriesLine() const override { return true; }
    Transport &transport() { return *port_; }

private:
    std::unique_ptr<Transport> port_;
};

class RecordSink final : public TelegramSink {
public:
    // `line`: the settings the line would have. Throws SetupError when the
    // file cannot be opened or its header not taken.
    RecordSink(asio::io_context &io, const std::string &path, const LineSettings &line);
    // A record the way out did not finish (a set-up that failed after it
    // was opened) still gets its end record.
    ~RecordSink() override;
    RecordSink(const RecordSink &) = delete;
    RecordSink &operator=(const RecordSink &) = delete;
    // Throws OutputError with the system's reason, or when the reader has
    // fallen too far behind (kCaptureBacklog).
    void send(std::string_view bytes) override;
    void onFailure(std::function<void(const std::string &message)> listener) override;
    // Writes the end record and waits for the reader to take the rest.
    void finish(std::chrono::milliseconds patience) override;

private:
    std::int64_t micros() const;

    std::optional<CaptureWriter> capture_;
    std::chrono::steady_clock::time_point start_;
    bool done_ = false; // failed, or finished
};

} // namespace ptztools
