// Reading a file, a pipe or standard input on the loop, on Windows. An
// anonymous pipe (a script piped into the program) and the console cannot
// be waited on by the loop, so a reader thread makes blocking reads and
// posts what it read to the loop. The stream's end cancels the thread's
// read (CancelSynchronousIo); a read that cannot be cancelled leaves the
// thread to finish with the process, and it then posts nothing, since the
// mailbox it posts through is closed.
#include "input_stream.h"
#include "port_error.h"
#include "stream_guard.h"
#include "wide_text.h"
#include "windows_error.h"

#include <windows.h>

#include <array>
#include <future>
#include <mutex>
#include <thread>

namespace ptztools {
namespace {

// What the reader thread and the stream share. Posting happens under the
// lock and only while the stream is open, so that nothing reaches a loop or
// a stream that has gone.
struct Mailbox {
    std::mutex lock;
    asio::io_context *io = nullptr;
    HANDLE reader = nullptr; // the reader thread, for cancelling its read
    std::function<void(std::string bytes, std::optional<std::string> failure, bool end)> deliver;
};

class ThreadInputStream final : public ByteStream {
public:
    ThreadInputStream(asio::io_context &io, HANDLE handle, bool owned, std::string name)
        : io_(io), handle_(handle), owned_(owned), name_(std::move(name)),
          mailbox_(std::make_shared<Mailbox>())
    {
    }

    ~ThreadInputStream() override
    {
        stop();
        if (reader_.joinable()) {
            HANDLE thread = nullptr;
            {
                std::lock_guard<std::mutex> hold(mailbox_->lock);
                thread = mailbox_->reader;
                mailbox_->reader = nullptr;
            }
            if (thread != nullptr)
                ::CancelSynchronousIo(thread);
            // A console read may not cancel; the process is ending then, and
            // the thread goes with it.
            if (thread == nullptr || ::WaitForSingleObject(thread, 500) == WAIT_OBJECT_0)
                reader_.join();
            else
                reader_.detach();
            if (thread != nullptr)
                ::CloseHandle(thread);
        }
        if (owned_)
            ::CloseHandle(handle_);
    }

    const std::string &name() const override { return name_; }

    void start(Handlers handlers) override
    {
        handlers_ = std::move(handlers);
        {
            std::lock_guard<std::mutex> hold(mailbox_->lock);
            mailbox_->io = &io_;
            mailbox_->deliver = [this, alive = guard_.token()](std::string bytes,
                                                               std::optional<std::string> failure,
                                                               bool end) {
                if (alive.expired() || !handlers_.ended)
                    return;
                if (!bytes.empty())
                    handlers_.received(bytes);
                if (end && handlers_.ended) {
                    auto ended = std::move(handlers_.ended);
                    handlers_ = {};
                    ended(failure);
                }
            };
        }
        std::promise<void> registered;
        std::future<void> known = registered.get_future();
        reader_ = std::thread([handle = handle_, name = name_, mailbox = mailbox_,
                               registered = std::move(registered)]() mutable {
            {
                HANDLE self = nullptr;
                ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(),
                                  ::GetCurrentProcess(), &self, 0, FALSE, DUPLICATE_SAME_ACCESS);
                std::lock_guard<std::mutex> hold(mailbox->lock);
                mailbox->reader = self;
            }
            registered.set_value();
            std::array<char, 4096> buffer{};
            for (;;) {
                DWORD n = 0;
                const bool ok = ::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           &n, nullptr) != 0;
                const DWORD error = ok ? 0 : ::GetLastError();
                // A pipe whose writer closed reads as "broken pipe": its end.
                const bool end = !ok || n == 0;
                std::optional<std::string> failure;
                if (!ok && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF)
                    failure = name + ": cannot read: " + windowsErrorText(error);
                std::lock_guard<std::mutex> hold(mailbox->lock);
                if (mailbox->io == nullptr || error == ERROR_OPERATION_ABORTED)
                    return;
                asio::post(*mailbox->io, [deliver = mailbox->deliver,
                                          bytes = std::string(buffer.data(), ok ? n : 0), failure,
                                          end] { deliver(bytes, failure, end); });
                if (end)
                    return;
            }
        });
        // The thread's handle is known before anything can end the stream.
        known.wait();
    }

    void stop() override
    {
        handlers_ = {};
        std::lock_guard<std::mutex> hold(mailbox_->lock);
        mailbox_->io = nullptr;
    }

private:
    asio::io_context &io_;
    HANDLE handle_;
    bool owned_;
    std::string name_;
    std::shared_ptr<Mailbox> mailbox_;
    Handlers handlers_;
    std::thread reader_;
    StreamGuard guard_;
};

} // namespace

std::unique_ptr<ByteStream> openInputStream(asio::io_context &io, const std::string &path,
                                            const std::string &what)
{
    const std::string opening = what.empty() ? ": cannot open: " : ": cannot open " + what + ": ";
    if (path == "-") {
        HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        if (input == INVALID_HANDLE_VALUE || input == nullptr)
            throw PortError("standard input" + opening + windowsErrorText(::GetLastError()));
        return std::make_unique<ThreadInputStream>(io, input, false, "standard input");
    }
    HANDLE file =
        ::CreateFileW(widened(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw PortError(path + opening + windowsErrorText(::GetLastError()));
    return std::make_unique<ThreadInputStream>(io, file, true, path);
}

} // namespace ptztools
