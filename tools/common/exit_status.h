// The exit statuses of the tools.
#pragma once

namespace ptztools {

inline constexpr int kStatusDone = 0;
inline constexpr int kStatusBadLines = 1;     // ptzhost: script lines that failed
inline constexpr int kStatusFailed = 2;       // usage, set-up, port or output failure
inline constexpr int kStatusSignalBase = 128; // + the signal's number
// A tool that only reads and prints, whose reader went away (`ptzmon FILE |
// head`): it ends quietly, with the status a shell shows for a program that
// SIGPIPE (13) ended, on Windows too.
inline constexpr int kStatusReaderGone = kStatusSignalBase + 13;

} // namespace ptztools
