// What the scanner tells about the line: a telegram, or a run of bytes that
// is none. Both are views, valid only during the call that hands them over.
#pragma once

#include <cstddef>
#include <string_view>

#include "telegram.h"

namespace ptztools {

struct FrameFacts {
    std::string_view bytes; // the whole telegram, STX to ETX
    TelegramKind kind = TelegramKind::MenuKey;
    char code = 0;        // the code character at position 16
    PanTiltMotion motion; // pan/tilt telegrams only

    std::string_view addressField() const { return bytes.substr(3, 2); }
};

// Why a run of bytes forms no telegram.
enum class JunkCause {
    BetweenTelegrams, // bytes outside any telegram: noise
    Broken,           // a telegram begun, then a wrong byte (and what followed up to the next STX)
    CutByStx,         // a telegram begun, then a new STX before it ended
    CutByQuiet,       // a telegram begun, then the line went quiet
    CutAtEnd,         // a telegram begun when the input ended
};

struct JunkFacts {
    std::size_t length = 0;
    // Bytes of a telegram that were right before it broke off (0 for noise
    // between telegrams). A run that starts with STX 'A' 'D' was a telegram.
    std::size_t framePrefix = 0;
    JunkCause cause = JunkCause::BetweenTelegrams;
    std::string_view bytes; // the run itself, when the scanner keeps it; else empty
};

class ScanSink {
public:
    virtual void telegram(const FrameFacts &frame) = 0;
    virtual void junk(const JunkFacts &junk) = 0;

protected:
    ~ScanSink() = default;
};

} // namespace ptztools
