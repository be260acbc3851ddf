// Writes a capture file (capture_format.h) as the bytes arrive: ptzmon's
// --capture and ptzhost's --record. A thread of its own writes the file
// (BackgroundWriter), so that a FIFO whose reader stalls, a slow disk or a
// full one never holds up the event loop, and with it a telegram, a timer
// or a signal; a capture that cannot keep up fails, it does not wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "asio.h"
#include "background_writer.h"
#include "capture_encoder.h"
#include "line_settings.h"

namespace ptztools {

class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How much of a capture may wait for its reader: about a minute of a
// 9600-baud line that carries bytes without a pause, in the capture's form.
inline constexpr std::size_t kCaptureBacklog = 1024 * 1024;

class CaptureWriter {
public:
    // Creates (or empties) the file and writes its mark and header line,
    // waiting at most kWriterSettleTime for the file to take them; a FIFO
    // that no program reads is refused at once rather than waited for.
    // `started` is the UTC time listening began, e.g. 2026-12-23T08:30:00Z;
    // `what` names the file in messages ("the record file"). Throws
    // CaptureError naming the file and the system's reason.
    CaptureWriter(asio::io_context &io, const std::string &path, const LineSettings &line,
                  const std::string &started, std::string what = "the capture");
    // Without end(), waits at most kWriterSettleTime for the file to take
    // what waits.
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter &) = delete;
    CaptureWriter &operator=(const CaptureWriter &) = delete;

    // `micros`: since listening began; never less than the time before.
    // Each throws CaptureError when a write has failed (a full disk, a
    // reader gone) or the reader has not taken the last kCaptureBacklog
    // bytes.
    void data(std::string_view bytes, std::int64_t micros);
    void marked(char byte, std::int64_t micros);
    // Listening ended: the end record, then waits at most `patience` for
    // the file to take the rest.
    void end(std::int64_t micros, std::chrono::milliseconds patience = kWriterSettleTime);
    // A write that fails in the background, told on the loop as it fails,
    // unless a call above has thrown it already.
    void onFailure(std::function<void(const std::string &message)> listener)
    {
        failed_ = std::move(listener);
    }

    const std::string &path() const { return path_; }

private:
    void put(std::string_view bytes);
    void settle(std::chrono::milliseconds patience);
    [[noreturn]] void fail(const std::string &reason);

    std::string path_, what_;
    std::function<void(const std::string &)> failed_;
    bool told_ = false; // the failure went out, thrown or to failed_
    bool ended_ = false;
    BackgroundWriter file_;
    CaptureEncoder encoder_;
    std::string record_;
};

// The descriptor a capture is written through: created or emptied, opened
// without waiting for a FIFO's reader, and blocking from then on. `what`
// as above. Throws CaptureError. POSIX: posix/capture_file_posix.cpp.
int openCaptureFile(const std::string &path, const std::string &what);

// Now in UTC, as the header's `started` wants it.
std::string utcNow();

} // namespace ptztools
