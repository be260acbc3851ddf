// The stage between the line and the observers: decodes the bytes and hands
// every telegram and malformed run on. Noise with no STX in it is handed on
// in pieces (every 250 ms or 4 KiB) rather than held until the next
// telegram; a telegram left half-read when the line goes quiet for 250 ms
// is reported as truncated.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "line_observer.h"
#include "telegram_decoder.h"

namespace ptztools {

inline constexpr std::size_t kNoisePiece = 4096;

class LineMonitor {
public:
    void addObserver(LineObserver &observer) { observers_.push_back(&observer); }

    void received(std::string_view bytes, MonitorTime now);
    // A regular tick from the loop.
    void tick(MonitorTime now);
    void lineNote(const std::string &message, MonitorTime now);
    // The line ended (or a connection to it): whatever is held is reported.
    void flush(MonitorTime now, std::string_view why);
    // End of input: reports what is still held, then tells the observers.
    void finish(MonitorTime now);

private:
    void hand(const std::vector<DecodedItem> &items, MonitorTime now);

    std::vector<LineObserver *> observers_;
    TelegramDecoder decoder_;
    std::optional<MonitorTime> lastBytes_;
    std::optional<MonitorTime> noiseSince_; // when the noise held now began
};

} // namespace ptztools
