/*
 * Sends the bytes through the scanner, which calls back here with telegrams and junk; these go on
 * to the camera table or the figures, and to the observer. The callbacks carry no time of their
 * own and use now_, so it must be set before the scanner is fed or flushed. Runaways gather in
 * found_, and report passes them on and empties it.
 */
#include "line_analysis.h"

namespace ptztools {

// The table's limit is in microseconds: 1500 ms + 1500 ms become 3000000.
LineAnalysis::LineAnalysis(const AnalysisSettings &settings, AnalysisObserver *observer,
                           bool keepJunk)
    : settings_(settings), observer_(observer), scanner_(keepJunk),
      cameras_((settings.timerInterval + settings.margin).count() * kMicrosPerMs, settings.timed)
{
}

void LineAnalysis::telegram(const FrameFacts &frame)
{
    ++figures_.telegrams;
    cameras_.telegram(frame, now_, found_);
    if (observer_ != nullptr)
        observer_->telegram(frame, now_);
    report(now_);
}

void LineAnalysis::junk(const JunkFacts &j)
{
    figures_.junk(j);
    if (observer_ != nullptr)
        observer_->junk(j, now_);
}

void LineAnalysis::report(Micros now)
{
    if (found_.empty())
        return;
    if (observer_ != nullptr)
        for (const RunawayNotice &n : found_)
            observer_->runaway(n, now);
    // Cleared without an observer too, or the list would keep growing.
    found_.clear();
}

void LineAnalysis::quietCheck(Micros now)
{
    if (settings_.timed && figures_.arrivals != 0 &&
        now - figures_.lastArrival >= kQuietLineMicros && scanner_.holdsBytes()) {
        now_ = now;
        scanner_.flush(*this, JunkCause::CutByQuiet);
    }
}

void LineAnalysis::arrived(std::string_view bytes, Micros now)
{
    if (bytes.empty())
        return;
    // Must run before the figures take in this arrival, as the silence is measured from the
    // previous one.
    quietCheck(now);
    if (settings_.timed) {
        // Busy lines have no idle ticks: motions overdue show here too.
        cameras_.overdue(now, found_);
        report(now);
    }
    figures_.arrived(bytes.size(), now);
    now_ = now;
    scanner_.feed(bytes, *this);
}

void LineAnalysis::markedByte(char byte, Micros now)
{
    // The byte still goes through the scanner, where it can break or complete a telegram.
    ++figures_.framingErrors;
    arrived(std::string_view(&byte, 1), now);
}

void LineAnalysis::tick(Micros now)
{
    quietCheck(now);
    cameras_.overdue(now, found_);
    report(now);
}

void LineAnalysis::finish(Micros now)
{
    now_ = now;
    // No more bytes can complete a telegram half read, so it is reported as junk.
    scanner_.flush(*this, JunkCause::CutAtEnd);
    cameras_.overdue(now, found_);
    report(now);
    figures_.end = now;
}

} // namespace ptztools
