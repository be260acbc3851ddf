#include "line_monitor.h"

namespace ptztools {

void LineMonitor::hand(const std::vector<DecodedItem> &items, MonitorTime now)
{
    for (const DecodedItem &item : items)
        for (LineObserver *o : observers_) {
            if (const auto *t = std::get_if<Telegram>(&item))
                o->telegram(*t, now);
            else
                o->malformed(std::get<Malformed>(item), now);
        }
}

void LineMonitor::received(std::string_view bytes, MonitorTime now)
{
    for (LineObserver *o : observers_)
        o->bytes(bytes, now);
    lastBytes_ = now;
    // Fed in pieces, so that a long run of noise is handed on every 4 KiB.
    while (!bytes.empty()) {
        const std::size_t room = kNoisePiece - std::min(kNoisePiece, decoder_.skippedBytes());
        const std::string_view piece = bytes.substr(0, std::max<std::size_t>(room, 1));
        bytes.remove_prefix(piece.size());
        hand(decoder_.feed(piece), now);
        if (decoder_.skippedBytes() >= kNoisePiece)
            hand(decoder_.flushSkipped(), now);
    }
    if (decoder_.skippedBytes() == 0) {
        noiseSince_.reset();
    } else if (!noiseSince_) {
        noiseSince_ = now;
    } else if (now - *noiseSince_ >= kQuietLine) {
        hand(decoder_.flushSkipped(), now);
        noiseSince_.reset();
    }
    // Busy lines have no quiet ticks: the observers get one here too.
    for (LineObserver *o : observers_)
        o->tick(now);
}

void LineMonitor::tick(MonitorTime now)
{
    if (lastBytes_ && now - *lastBytes_ >= kQuietLine && decoder_.holdsBytes()) {
        hand(decoder_.flush("when the line went quiet"), now);
        noiseSince_.reset();
    } else if (noiseSince_ && now - *noiseSince_ >= kQuietLine) {
        hand(decoder_.flushSkipped(), now);
        noiseSince_.reset();
    }
    for (LineObserver *o : observers_)
        o->tick(now);
}

void LineMonitor::lineNote(const std::string &message, MonitorTime now)
{
    for (LineObserver *o : observers_)
        o->lineNote(message, now);
}

void LineMonitor::flush(MonitorTime now, std::string_view why)
{
    hand(decoder_.flush(why), now);
    noiseSince_.reset();
}

void LineMonitor::finish(MonitorTime now)
{
    hand(decoder_.flush(), now);
    for (LineObserver *o : observers_)
        o->finish(now);
}

} // namespace ptztools
