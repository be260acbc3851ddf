// Bytes from a POSIX terminal that marks receive errors (termios PARMRK,
// without IGNPAR and ISTRIP): a byte received with a framing or parity error
// arrives as 0xFF 0x00 X (a break as 0xFF 0x00 0x00), and a true 0xFF byte as
// 0xFF 0xFF. This takes the marks off again. Marks may be split across reads.
#pragma once

#include <string_view>

namespace ptztools {

class MarkedSink {
public:
    // Bytes received cleanly.
    virtual void clean(std::string_view bytes) = 0;
    // A byte received with a framing or parity error (0 for a break).
    virtual void marked(char byte) = 0;

protected:
    ~MarkedSink() = default;
};

class MarkedByteParser {
public:
    void feed(std::string_view bytes, MarkedSink &sink);
    // The input ended: a lone 0xFF held back was an ordinary byte.
    void flush(MarkedSink &sink);

private:
    enum class State { Plain, Escape, Marked } state_ = State::Plain;
};

} // namespace ptztools
