// The file --record writes: a regular file, a device, or a FIFO that
// another program reads (ptzmon --json). A thread of its own writes it
// (BackgroundWriter), so that a reader that stalls, a slow disk or a full
// one never holds up a telegram, a timer or a signal; a record that cannot
// keep up fails, it does not wait. Opening: posix/record_file_posix.cpp,
// windows/record_file_windows.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "asio.h"
#include "background_writer.h"

namespace ptztools {

// How much of the record may wait for its reader: about a minute of a
// 9600-baud line that sends without a pause, in the record's form.
inline constexpr std::size_t kRecordBacklog = 1024 * 1024;

class RecordFile {
public:
    // Opens without waiting: a FIFO with no reader is refused at once, with
    // a message, rather than hanging the host before its first call. Throws
    // SetupError. `failed` runs on `io`'s loop when a write fails, with the
    // message naming the file and the system's reason, unless write() has
    // told that failure already.
    RecordFile(asio::io_context &io, const std::string &path,
               std::function<void(const std::string &message)> failed);

    // Hands every byte to the writer. Throws OutputError naming the file
    // when a write has failed (a full disk, a reader that went away) or the
    // reader has not taken the last kRecordBacklog bytes.
    void write(std::string_view bytes);
    // Waits at most `patience` for the reader to take what waits (the
    // header, at the start; the rest, at the end). Throws OutputError when
    // it did not.
    void settle(std::chrono::milliseconds patience);
    const std::string &path() const { return path_; }

private:
    std::string message(const std::string &reason) const;
    [[noreturn]] void fail(const std::string &reason);

    std::string path_;
    std::function<void(const std::string &)> failed_;
    bool told_ = false; // the failure went out, thrown or to `failed`
    BackgroundWriter writer_;
};

// The descriptor a record is written through, opened for writing without
// waiting for a FIFO's reader, and blocking from then on (its writer is a
// thread of its own). Throws SetupError.
int openRecordDescriptor(const std::string &path);

} // namespace ptztools
