// The line's bytes taken apart into telegrams and runs of bytes that are
// none, one table look-up a byte and no allocation. It splits the stream
// exactly where the telegram decoder does (telegram_decoder.h), so that a
// day's capture is analysed at the speed of reading it; the decoder gives the
// words of each telegram when they are shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan_events.h"

namespace ptztools {

class FrameScanner {
public:
    // keepJunk: hand over the bytes of every run that is no telegram (for
    // showing them); otherwise only their count.
    explicit FrameScanner(bool keepJunk = false) : keepJunk_(keepJunk) {}

    // A telegram cut off at the end waits for the next call.
    void feed(std::string_view bytes, ScanSink &sink);
    // Reports what is held: a run of noise, a telegram begun (as `why`:
    // CutByQuiet or CutAtEnd).
    void flush(ScanSink &sink, JunkCause why);
    bool holdsBytes() const { return state_ != 0 || junkLength_ != 0; }

private:
    void reportJunk(ScanSink &sink);
    void telegramDone(const char *frame, std::uint8_t frameIndex, ScanSink &sink);
    // Reads telegrams that lie whole in the input; true when one ended.
    bool readInPlace(const unsigned char *&p, const unsigned char *begin, const unsigned char *end,
                     ScanSink &sink);

    bool keepJunk_;
    std::uint8_t state_ = 0; // the automaton's state
    std::array<char, 26> frame_{};
    std::size_t junkLength_ = 0;
    std::size_t junkPrefix_ = 0;
    JunkCause junkCause_ = JunkCause::BetweenTelegrams;
    std::string kept_;
};

} // namespace ptztools
