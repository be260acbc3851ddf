// The field technician's questions answered from the line's bytes: do
// telegrams arrive, for which addresses, garbled or not, and does the host
// renew its motions in time. Fed the bytes with their arrival times; says
// what it found as it goes (to an observer) and in a summary at the end.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "camera_table.h"
#include "frame_scanner.h"
#include "line_figures.h"
#include "line_settings.h"

namespace ptztools {

struct AnalysisSettings {
    // A motion whose next telegram comes later than the host's timer
    // interval plus the margin ran away. The margin is one interval unless
    // told otherwise: one refresh lost is one too many.
    std::chrono::milliseconds timerInterval{1500};
    std::chrono::milliseconds margin{1500};
    std::optional<int> expectAddress;
    LineSettings line;
    // Whether the bytes carry their arrival times (a live line, a capture),
    // or not (a file of raw bytes): then nothing is said about time.
    bool timed = true;
};

// Told as the analysis goes, for the per-telegram report and the live table.
class AnalysisObserver {
public:
    virtual void telegram(const FrameFacts &frame, Micros now) = 0;
    virtual void junk(const JunkFacts &junk, Micros now) = 0;
    virtual void runaway(const RunawayNotice &notice, Micros now) = 0;

protected:
    ~AnalysisObserver() = default;
};

// A telegram begun and then silent this long was cut off (telegram.h).
inline constexpr Micros kQuietLineMicros =
    std::chrono::duration_cast<std::chrono::microseconds>(kQuietLine).count();

class LineAnalysis final : private ScanSink {
public:
    // observer may be null; keepJunk hands it the bytes of malformed runs.
    explicit LineAnalysis(const AnalysisSettings &settings, AnalysisObserver *observer = nullptr,
                          bool keepJunk = false);

    // Bytes that arrived at `now`.
    void arrived(std::string_view bytes, Micros now);
    // A byte the port marked with a framing or parity error.
    void markedByte(char byte, Micros now);
    // Framing or parity errors the port reported apart from the bytes (a
    // Windows COM port), which byte unknown.
    void receiveErrors(std::uint64_t count) { figures_.framingErrors += count; }
    // The bytes' times are a capture's: a host's record shows when the host
    // wrote them, which may be faster than the line carries them.
    void timesRecorded() { figures_.recordedTimes = true; }
    // No bytes lately: finds the motions overdue by now and cuts off a
    // telegram left half-read on a quiet line.
    void tick(Micros now);
    // Listening ended at `now`.
    void finish(Micros now);

    const AnalysisSettings &settings() const { return settings_; }
    const CameraTable &cameras() const { return cameras_; }
    const LineFigures &figures() const { return figures_; }

private:
    void telegram(const FrameFacts &frame) override;
    void junk(const JunkFacts &junk) override;
    void quietCheck(Micros now);
    void report(Micros now);

    AnalysisSettings settings_;
    AnalysisObserver *observer_;
    FrameScanner scanner_;
    CameraTable cameras_;
    LineFigures figures_;
    Micros now_ = 0;
    std::vector<RunawayNotice> found_;
};

} // namespace ptztools
