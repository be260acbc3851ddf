#include "background_writer.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#    include <io.h>
#else
#    include <pthread.h>
#    include <signal.h>
#    include <unistd.h>
#endif

#include "write_error.h"

namespace ptztools {

struct BackgroundWriter::Shared {
    ~Shared()
    {
        if (ownership == Ownership::Close && fd >= 0)
#ifdef _WIN32
            ::_close(fd);
#else
            ::close(fd);
#endif
    }

    std::mutex lock;
    std::condition_variable wake;    // the writer: something to write, or the end
    std::condition_variable written; // settle(): the queue is empty
    std::string queue;               // waiting
    std::size_t inWrite = 0;         // bytes of the batch the writer holds
    bool closing = false;
    std::optional<std::string> failure;
    bool readerGone = false;        // the failure is a reader that went away
    asio::io_context *io = nullptr; // where a failure is told; none once the owner has gone
    std::function<void(const std::string &)> failed; // runs on the loop
    std::weak_ptr<int> ownerAlive;                   // for what is posted to the loop
    int fd = -1;
    Ownership ownership = Ownership::Leave;
};

namespace {

struct WriteFailure {
    std::string reason; // the system's
    bool readerGone;    // write_error.h
};

// Writes every byte, telling each part written; why, when that failed.
std::optional<WriteFailure> writeAll(int fd, const std::string &bytes,
                                     const std::function<void(std::size_t)> &wrote)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        forgetWriteError();
#ifdef _WIN32
        const int n =
            ::_write(fd, bytes.data() + done,
                     static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1U << 20)));
#else
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
#endif
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            wrote(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return WriteFailure{"nothing was written", false};
        return WriteFailure{std::strerror(errno), writeFoundNoReader()};
    }
    return std::nullopt;
}

void writeQueue(const std::shared_ptr<BackgroundWriter::Shared> &shared)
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
        if (shared->queue.empty() || shared->closing)
            return;
        std::string batch;
        batch.swap(shared->queue);
        shared->inWrite = batch.size();
        hold.unlock();
        auto failure = writeAll(shared->fd, batch, [&](std::size_t n) {
            const std::lock_guard<std::mutex> partly(shared->lock);
            shared->inWrite -= n;
        });
        hold.lock();
        shared->inWrite = 0;
        if (failure) {
            shared->failure = failure->reason;
            shared->readerGone = failure->readerGone;
            shared->queue.clear();
            if (shared->io != nullptr)
                asio::post(*shared->io, [failed = shared->failed, alive = shared->ownerAlive,
                                         reason = failure->reason] {
                    if (!alive.expired() && failed)
                        failed(reason);
                });
            shared->written.notify_all();
            return;
        }
        if (shared->queue.empty())
            shared->written.notify_all();
    }
}

} // namespace

BackgroundWriter::BackgroundWriter(asio::io_context &io, int fd, Ownership ownership,
                                   std::size_t capacity,
                                   std::function<void(const std::string &reason)> failed)
    : capacity_(capacity), shared_(std::make_shared<Shared>()), alive_(std::make_shared<int>(0))
{
    shared_->fd = fd;
    shared_->ownership = ownership;
    shared_->io = &io;
    shared_->failed = std::move(failed);
    shared_->ownerAlive = alive_;
    writer_ = std::thread(writeQueue, shared_);
}

BackgroundWriter::~BackgroundWriter()
{
    bool blocked = false;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->io = nullptr;
        shared_->closing = true;
        shared_->queue.clear();
        blocked = shared_->inWrite > 0;
        shared_->wake.notify_all();
    }
    // The writer owns its share of the queue and the descriptor: left
    // behind, it touches nothing else.
    if (blocked)
        writer_.detach();
    else
        writer_.join();
}

bool BackgroundWriter::offer(std::string_view bytes)
{
    std::lock_guard<std::mutex> hold(shared_->lock);
    if (shared_->failure || shared_->closing)
        return false;
    if (shared_->queue.size() + bytes.size() > capacity_)
        return false;
    if (bytes.empty())
        return true;
    shared_->queue += bytes;
    shared_->wake.notify_one();
    return true;
}

std::optional<std::string> BackgroundWriter::failure() const
{
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->failure;
}

bool BackgroundWriter::readerGone() const
{
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->readerGone;
}

std::size_t BackgroundWriter::waiting() const
{
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->queue.size() + shared_->inWrite;
}

std::size_t BackgroundWriter::room() const
{
    std::lock_guard<std::mutex> hold(shared_->lock);
    if (shared_->failure || shared_->closing)
        return 0;
    return capacity_ - std::min(capacity_, shared_->queue.size());
}

bool BackgroundWriter::settle(std::chrono::milliseconds patience)
{
    std::unique_lock<std::mutex> hold(shared_->lock);
    shared_->written.wait_for(hold, patience, [&] {
        return shared_->failure || (shared_->queue.empty() && shared_->inWrite == 0);
    });
    return !shared_->failure && shared_->queue.empty() && shared_->inWrite == 0;
}

} // namespace ptztools
