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
                      failed(reason);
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
        return failure;
    if (end == 0 && dropped_ == 0)
        return std::nullopt;
    const std::string_view lines(partial_.data(), end);
    std::string batch;
    if (dropped_ > 0 && dropNote_)
        batch = dropNote_(dropped_);
    batch += lines;
    if (writer_.offer(batch)) {
        dropped_ = 0;
    } else if (end > 0) {
        const std::uint64_t lost = std::max<std::uint64_t>(1, linesIn(lines));
        dropped_ += lost;
        droppedTotal_ += lost;
    }
    partial_.erase(0, end);
    return std::nullopt;
}

std::optional<std::string> QueuedOutput::put(std::string_view text)
{
    partial_ += text;
    return hand(true);
}

std::optional<std::string> QueuedOutput::sync() { return hand(false); }

bool QueuedOutput::settle(std::chrono::milliseconds patience)
{
    if (!flush())
        return false;
    const bool done = writer_.settle(patience);
    std::optional<std::string> reason = writer_.failure();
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
