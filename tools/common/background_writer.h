// A file, pipe or FIFO that a thread of its own writes, from a bounded
// queue: a reader that stops reading (a paused pager, a stalled program at
// the other end of a FIFO), a slow disk or a full one never holds up the
// event loop, and with it a telegram, a timer or a signal. The owner decides
// what to do with bytes that do not fit (the report drops whole lines, the
// record fails). A failed write is told once, on the loop.
//
// A thread rather than the loop itself: a regular file cannot be waited on
// by the loop, and on Windows neither can a console or a pipe.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "asio.h"

namespace ptztools {

// How long a reader gets at the end, after the stops, to take what waits
// for it (the report's last lines, a record's last bytes).
inline constexpr std::chrono::milliseconds kWriterSettleTime{2000};

class BackgroundWriter {
public:
    // Closes the descriptor when done with it, or leaves it open (standard
    // output).
    enum class Ownership { Close, Leave };

    // Writes to `fd` from now on; nothing else may write to it while this
    // object lives. `failed` runs on `io`'s loop, once, with the system's
    // reason ("Broken pipe"), unless this object has gone by then; `io`
    // must outlive this object.
    BackgroundWriter(asio::io_context &io, int fd, Ownership ownership, std::size_t capacity,
                     std::function<void(const std::string &reason)> failed);
    // Leaves what is still queued: call settle() first for the rest to be
    // written. A write still blocked on a reader that takes nothing is left
    // to end with the process.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter &) = delete;
    BackgroundWriter &operator=(const BackgroundWriter &) = delete;

    // Queues all of `bytes`, or nothing when they do not fit beside what
    // waits (false then): `capacity` bounds what waits beside the part the
    // writer is writing now. Nothing is queued once a write has failed.
    bool offer(std::string_view bytes);
    // The system's reason once a write has failed.
    std::optional<std::string> failure() const;
    // The failure is a reader that went away (a pipe that `head` closed).
    bool readerGone() const;
    // Bytes queued or being written, not yet taken by the file.
    std::size_t waiting() const;
    // How many bytes offer() takes now; only more once the writer has
    // taken some.
    std::size_t room() const;
    std::size_t capacity() const { return capacity_; }
    // Waits at most `patience` until everything queued is written; true
    // when it is (false too once a write has failed).
    bool settle(std::chrono::milliseconds patience);

    struct Shared; // the queue, between this object and the writing thread

private:
    std::size_t capacity_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<int> alive_; // for what is posted to the loop
    std::thread writer_;
};

} // namespace ptztools
