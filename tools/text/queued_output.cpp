#include "queued_output.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#ifdef _WIN32
#    include <io.h>
#else
#    include <pthread.h>
#    include <signal.h>
#    include <unistd.h>
#endif

namespace ptztools {

struct QueuedOutput::Shared {
    std::mutex lock;
    std::condition_variable wake;    // the writer: something to write, or the end
    std::condition_variable written; // settle(): the queue is empty
    std::string queue;               // whole lines, waiting
    bool writing = false;            // the writer holds a batch
    bool closing = false;
    std::optional<std::string> failure;
    std::uint64_t dropped = 0;      // lines dropped and not yet noted
    std::uint64_t droppedTotal = 0; // lines dropped in all
    asio::io_context *io = nullptr; // where a failure is told; none once the owner has gone
    std::function<void(const std::string &)> tell; // runs on the loop
    std::size_t capacity = 0;
    int fd = -1;
};

namespace {

int descriptorOf(std::FILE *file)
{
#ifdef _WIN32
    return _fileno(file);
#else
    return fileno(file);
#endif
}

// Writes every byte; the system's reason when that failed.
std::optional<std::string> writeAll(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
#ifdef _WIN32
        const int n =
            ::_write(fd, bytes.data() + done,
                     static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1U << 20)));
#else
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
#endif
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? std::strerror(errno) : "nothing was written";
    }
    return std::nullopt;
}

void writeQueue(const std::shared_ptr<QueuedOutput::Shared> &shared)
{
#ifndef _WIN32
    // Signals are the loop's: none may cut a write short here.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
#endif
    std::unique_lock<std::mutex> hold(shared->lock);
    for (;;) {
        shared->wake.wait(hold, [&] { return !shared->queue.empty() || shared->closing; });
        if (shared->queue.empty())
            return; // closing, and all written
        std::string batch;
        batch.swap(shared->queue);
        shared->writing = true;
        hold.unlock();
        auto failure = writeAll(shared->fd, batch);
        hold.lock();
        shared->writing = false;
        if (failure) {
            shared->failure = std::move(failure);
            shared->queue.clear();
            if (shared->io != nullptr)
                asio::post(*shared->io,
                           [tell = shared->tell, reason = *shared->failure] { tell(reason); });
            shared->written.notify_all();
            return;
        }
        if (shared->queue.empty())
            shared->written.notify_all();
    }
}

std::uint64_t linesIn(std::string_view text)
{
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

QueuedOutput::QueuedOutput(asio::io_context &io, std::FILE *file, std::string name,
                           std::size_t capacity)
    : Output(std::move(name)), io_(io), shared_(std::make_shared<Shared>())
{
    std::fflush(file);
    shared_->fd = descriptorOf(file);
    shared_->capacity = capacity;
    shared_->io = &io_;
    shared_->tell = [this, alive = std::weak_ptr<int>(alive_)](const std::string &reason) {
        if (!alive.expired() && !failed())
            failed(reason);
    };
    dropNote_ = [this](std::uint64_t lines) {
        return droppedLinesMessage(lines, this->name()) + "\n";
    };
    writer_ = std::thread(writeQueue, shared_);
}

QueuedOutput::~QueuedOutput()
{
    settle(kOutputSettleTime);
    bool blocked = false;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->io = nullptr;
        shared_->closing = true;
        blocked = shared_->writing;
        shared_->wake.notify_all();
    }
    // A writer still blocked on a reader that takes nothing is left to end
    // with the process; it touches nothing but its own queue.
    if (blocked)
        writer_.detach();
    else
        writer_.join();
}

std::optional<std::string> QueuedOutput::hand(bool wholeLinesOnly)
{
    std::size_t end = partial_.size();
    if (wholeLinesOnly) {
        const auto newline = partial_.rfind('\n');
        if (newline == std::string::npos)
            return std::nullopt;
        end = newline + 1;
    }
    const std::string_view lines(partial_.data(), end);
    std::string note;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        if (shared_->failure)
            return shared_->failure;
        if (end == 0 && shared_->dropped == 0)
            return std::nullopt;
        if (shared_->dropped > 0 && dropNote_)
            note = dropNote_(shared_->dropped);
        if (shared_->queue.size() + note.size() + lines.size() <= shared_->capacity) {
            shared_->queue += note;
            shared_->queue += lines;
            shared_->dropped = 0;
            shared_->wake.notify_one();
        } else if (end > 0) {
            const std::uint64_t lost = std::max<std::uint64_t>(1, linesIn(lines));
            shared_->dropped += lost;
            shared_->droppedTotal += lost;
        }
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
    std::unique_lock<std::mutex> hold(shared_->lock);
    const bool done = shared_->written.wait_for(hold, patience, [&] {
        return shared_->failure || (shared_->queue.empty() && !shared_->writing);
    });
    std::optional<std::string> reason = shared_->failure;
    if (!done)
        reason = "the reader did not take the rest of the report within " +
                 std::to_string(patience.count()) + " ms";
    else if (!reason && shared_->dropped > 0)
        reason = "the reader did not keep up: the last " + std::to_string(shared_->dropped) +
                 " report lines were dropped";
    hold.unlock();
    if (reason && !failed())
        failed(reason);
    return !failed();
}

std::uint64_t QueuedOutput::droppedLines() const
{
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->droppedTotal;
}

} // namespace ptztools
