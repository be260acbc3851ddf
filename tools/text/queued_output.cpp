#include "queued_output.h"

#include <algorithm>

namespace ptztools {
namespace {

int descriptorOf(std::FILE *file)
{
#ifdef _WIN32
    return _fileno(file);
#else
    return fileno(file);
#endif
}

int flushedDescriptor(std::FILE *file)
{
    std::fflush(file);
    return descriptorOf(file);
}

std::uint64_t linesIn(std::string_view text)
{
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

QueuedOutput::QueuedOutput(asio::io_context &io, std::FILE *file, std::string name,
                           std::size_t capacity)
    : Output(std::move(name)),
      writer_(io, flushedDescriptor(file), BackgroundWriter::Ownership::Leave, capacity,
              [this](const std::string &reason) {
                  if (!failed())
                      failed(writerFailure(reason));
              })
{
    dropNote_ = [this](std::uint64_t lines) {
        return droppedLinesMessage(lines, this->name()) + "\n";
    };
}

QueuedOutput::~QueuedOutput() { settle(kOutputSettleTime); }

std::optional<std::string> QueuedOutput::hand(bool wholeLinesOnly)
{
    std::size_t end = partial_.size();
    if (wholeLinesOnly) {
        const auto newline = partial_.rfind('\n');
        if (newline == std::string::npos)
            return std::nullopt;
        end = newline + 1;
    }
    if (auto failure = writer_.failure())
        return writerFailure(*failure);
    if (end == 0 && dropped_ == 0)
        return std::nullopt;
    const std::string note = dropped_ > 0 && dropNote_ ? dropNote_(dropped_) : std::string();
    // Only this thread adds to the queue: the room can only grow meanwhile.
    if (writer_.room() >= note.size() + end) {
        writer_.offer(note);
        writer_.offer(std::string_view(partial_.data(), end));
        dropped_ = 0;
        partial_.erase(0, end);
        return std::nullopt;
    }
    // No room: the lines wait here for the reader, half as much as the
    // queue holds (so that they and their note fit in it once it is empty);
    // beyond that the oldest whole lines go.
    const std::size_t bound = writer_.capacity() / 2;
    if (partial_.size() > bound) {
        const auto keep = partial_.find('\n', partial_.size() - bound);
        const std::size_t cut = keep == std::string::npos ? end : keep + 1;
        const std::uint64_t lost =
            std::max<std::uint64_t>(1, linesIn(std::string_view(partial_.data(), cut)));
        dropped_ += lost;
        droppedTotal_ += lost;
        partial_.erase(0, cut);
    }
    return std::nullopt;
}

std::string QueuedOutput::writerFailure(const std::string &reason)
{
    if (writer_.readerGone())
        setReaderGone();
    return reason;
}

std::optional<std::string> QueuedOutput::put(std::string_view text)
{
    partial_ += text;
    return hand(true);
}

std::optional<std::string> QueuedOutput::sync() { return hand(false); }

bool QueuedOutput::settle(std::chrono::milliseconds patience)
{
    // What still waits here goes as the reader makes room, until the
    // patience is over.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (flush() && (!partial_.empty() || dropped_ > 0) &&
           std::chrono::steady_clock::now() < deadline)
        writer_.settle(std::chrono::milliseconds(10));
    if (failed())
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const bool done =
        writer_.settle(std::max(left, std::chrono::milliseconds(0))) && partial_.empty();
    std::optional<std::string> reason = writer_.failure();
    if (reason)
        reason = writerFailure(*reason);
    if (!reason && !done)
        reason = "the reader did not take the rest of the report within " +
                 std::to_string(patience.count()) + " ms";
    else if (!reason && dropped_ > 0)
        reason = "the reader did not keep up: the last " + std::to_string(dropped_) +
                 " report lines were dropped";
    if (reason && !failed())
        failed(reason);
    return !failed();
}

} // namespace ptztools
