// How long the bytes written to a serial device server need on its line:
// the server passes them on at the line's baud rate, and one that closes its
// port throws away what it has not passed on yet. A host that is ending
// waits that long before it closes the connection.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace ptztools {

class LinePace {
public:
    // 8N1 and the like: ten bits a byte, start and stop bit included.
    explicit LinePace(int baud) : baud_(baud > 0 ? baud : 9600) {}

    void wrote(std::size_t bytes, std::chrono::steady_clock::time_point now)
    {
        const Seconds left = owed_ - std::chrono::duration_cast<Seconds>(now - last_);
        owed_ = std::max(Seconds(0), left) + lineTime(bytes);
        last_ = now;
    }
    // Until when the bytes written are still on their way.
    std::chrono::steady_clock::time_point done() const
    {
        return last_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(owed_);
    }

private:
    using Seconds = std::chrono::duration<double>;
    Seconds lineTime(std::size_t bytes) const
    {
        return Seconds(10.0 * static_cast<double>(bytes) / baud_);
    }

    int baud_;
    Seconds owed_{0};
    std::chrono::steady_clock::time_point last_{};
};

} // namespace ptztools
