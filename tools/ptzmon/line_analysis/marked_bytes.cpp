/*
 * Takes receive-error marks out of a byte stream with a three-state machine. state_ outlives each
 * feed, so a mark may be split between reads. Clean stretches go to the sink as views of the
 * input, marked bytes one at a time, and flush gives out what state_ still stands for when the
 * input ends.
 */
#include "marked_bytes.h"

#include <cstring>

namespace ptztools {
namespace {

// Cast to char so that the comparison with bytes[i] holds whether char is signed or not.
constexpr char kMark = static_cast<char>(0xFF);
constexpr char kOne[1] = {kMark};

} // namespace

void MarkedByteParser::feed(std::string_view bytes, MarkedSink &sink)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        switch (state_) {
        case State::Plain: {
            const void *found = std::memchr(bytes.data() + i, kMark, bytes.size() - i);
            const std::size_t end =
                found == nullptr
                    ? bytes.size()
                    : static_cast<std::size_t>(static_cast<const char *>(found) - bytes.data());
            if (end > i)
                sink.clean(bytes.substr(i, end - i));
            if (found == nullptr)
                return;
            state_ = State::Escape;
            i = end + 1;
            break;
        }
        case State::Escape:
            if (bytes[i] == kMark) {
                sink.clean(std::string_view(kOne, 1));
                state_ = State::Plain;
                ++i;
            } else if (bytes[i] == '\0') {
                state_ = State::Marked;
                ++i;
            } else {
                // Not a mark the terminal makes: the 0xFF was a byte of its own.
                sink.clean(std::string_view(kOne, 1));
                // i stays where it is, so this byte is read again as Plain: 0xFF 'A' gives 0xFF,
                // then 'A'.
                state_ = State::Plain;
            }
            break;
        case State::Marked:
            sink.marked(bytes[i]);
            state_ = State::Plain;
            ++i;
            break;
        }
    }
}

void MarkedByteParser::flush(MarkedSink &sink)
{
    if (state_ == State::Escape)
        sink.clean(std::string_view(kOne, 1));
    else if (state_ == State::Marked)
        sink.marked('\0'); // 0xFF 0x00 and the input ended: the error byte is lost
    state_ = State::Plain;
}

} // namespace ptztools
