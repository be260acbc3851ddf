// A serial device server on loopback for the tests and the benchmarks: it
// takes a host's raw TCP connection (tcp:127.0.0.1:PORT) and passes the
// bytes on as its line would, one after the other at the line's rate, each
// stamped with the time it is complete on that line. What the host wrote
// faster than the line carries waits in the server, as in a real one, and
// shows in the stamps: a telegram's wire time minus its arrival is the
// time it waited behind the others.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ptztools::testing {

// The pan/tilt stop this camera protocol sends camera `camera` (two digits).
inline std::string panTiltStop(int camera)
{
    std::string digits = std::to_string(camera % 100);
    if (digits.size() < 2)
        digits.insert(0, "0");
    return "\x02"
           "AD" +
           digits + ";GCF:2021364:2022000\x03";
}

class PacedLine {
public:
    using Clock = std::chrono::steady_clock;

    struct Telegram {
        std::string bytes;         // STX to ETX
        Clock::time_point arrived; // its last byte reached the server
        Clock::time_point onWire;  // its last byte is complete on the line
    };

    // `bitsPerByte`: 10 at 8N1.
    explicit PacedLine(int baud = 9600, int bitsPerByte = 10)
        : byteTime_(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(static_cast<double>(bitsPerByte) / baud)))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("paced line: cannot listen on loopback");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~PacedLine()
    {
        done_ = true;
        thread_.join();
        ::close(listener_);
    }
    PacedLine(const PacedLine &) = delete;
    PacedLine &operator=(const PacedLine &) = delete;

    std::string portSpec() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
    Clock::duration byteTime() const { return byteTime_; }

    std::vector<Telegram> telegrams() const
    {
        std::lock_guard lock(mutex_);
        return telegrams_;
    }
    bool closed() const { return closed_; }

    // Waits (at most `patience`, generous) until `ready` holds of the
    // telegrams so far.
    bool waitFor(const std::function<bool(const std::vector<Telegram> &)> &ready,
                 std::chrono::milliseconds patience = std::chrono::seconds(30)) const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] { return ready(telegrams_); });
    }

    // How many telegrams were still waiting in the server, ahead of
    // telegram `i`, when it arrived.
    static std::size_t waitingAhead(const std::vector<Telegram> &t, std::size_t i)
    {
        std::size_t ahead = 0;
        for (std::size_t j = 0; j < i; ++j)
            if (t[j].onWire > t[i].arrived)
                ++ahead;
        return ahead;
    }

private:
    void serve()
    {
        int connection = -1;
        while (!done_ && connection < 0) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        Clock::time_point lineFree{};
        std::string pending;
        char buffer[4096];
        while (!done_ && connection >= 0) {
            pollfd p{connection, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            const auto now = Clock::now();
            if (n <= 0) {
                closed_ = true;
                changed_.notify_all();
                break;
            }
            std::lock_guard lock(mutex_);
            for (ssize_t k = 0; k < n; ++k) {
                lineFree = std::max(lineFree, now) + byteTime_;
                pending += buffer[k];
                if (buffer[k] == '\x03') {
                    telegrams_.push_back({pending, now, lineFree});
                    pending.clear();
                }
            }
            changed_.notify_all();
        }
        if (connection >= 0)
            ::close(connection);
    }

    Clock::duration byteTime_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::thread thread_;
    std::atomic<bool> done_{false}, closed_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Telegram> telegrams_;
};

} // namespace ptztools::testing
