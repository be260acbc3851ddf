// A report on standard output that nobody can hold up: the lines go into a
// bounded queue, and a thread of its own writes them, so that a reader who
// stops reading (a paused pager, a pipe into a stalled program) never delays
// the event loop, and with it a telegram, a timer or a signal. What does not
// fit waits beside the queue, half as much as it holds, and goes with the
// next line written once there is room; beyond that the oldest lines are
// dropped, whole lines at a time, and counted. Once there is room again, a
// note in the report (its drop note: text or a JSON line) says how many
// lines were lost. A failed write is told on the loop, at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "asio.h"
#include "background_writer.h"
#include "output.h"

namespace ptztools {

// A report waits at most this long for its reader at the end, after the
// stops are out.
inline constexpr std::chrono::milliseconds kOutputSettleTime = kWriterSettleTime;
inline constexpr std::size_t kOutputQueueBytes = 256 * 1024;

class QueuedOutput final : public Output {
public:
    // Writes to `file`'s descriptor (standard output or error) from now on;
    // nothing else may write to it while this object lives. Failures are
    // handed to onFailure's listener on `io`'s loop; `io` must outlive this
    // object.
    QueuedOutput(asio::io_context &io, std::FILE *file, std::string name,
                 std::size_t capacity = kOutputQueueBytes);
    // Waits up to kOutputSettleTime for the reader to take the rest, then
    // leaves it.
    ~QueuedOutput() override;

    // Hands on what waits as the reader makes room, and waits for it to be
    // written, `patience` in all.
    bool settle(std::chrono::milliseconds patience) override;
    void setDropNote(std::function<std::string(std::uint64_t lines)> note) override
    {
        dropNote_ = std::move(note);
    }
    // Lines dropped so far because the reader did not keep up.
    std::uint64_t droppedLines() const { return droppedTotal_; }

protected:
    std::optional<std::string> put(std::string_view text) override;
    std::optional<std::string> sync() override;

private:
    std::optional<std::string> hand(bool wholeLinesOnly);
    // The writer's failure `reason`, told as a reader gone when it is one.
    std::string writerFailure(const std::string &reason);

    BackgroundWriter writer_;
    std::string partial_; // not yet a whole line
    std::function<std::string(std::uint64_t)> dropNote_;
    std::uint64_t dropped_ = 0;      // lines dropped and not yet noted
    std::uint64_t droppedTotal_ = 0; // lines dropped in all
};

} // namespace ptztools
