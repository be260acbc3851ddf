// The capture file: every byte heard on a camera line with its arrival
// time, small enough to mail and read back exactly.
//
//   "ptzcap1\n"                          8 bytes, the file's mark
//   "line=9600,8N1 started=...\n"        one text line of KEY=VALUE words: the
//                                        line settings (required) and the UTC
//                                        time listening began; readers pass
//                                        over keys they do not know
//   records, each a type byte, then the time in microseconds since the
//   previous record (the first: since listening began) as an unsigned
//   LEB128 number (7 bits a byte, low bits first, high bit set on all but
//   the last byte), then:
//     'D' LEB128 n, n bytes              bytes that arrived at that time; an
//                                        empty one (n = 0) only carries time
//     'E' 1 byte                         a byte received with a framing or
//                                        parity error (0x00 for a break)
//     'Z'                                listening ended; nothing follows
//
// No time step is longer than a day: a writer marks a longer silence with
// empty data records, one a day; a longer step is a damaged capture. A
// capture cut off (no 'Z') reads to its last whole record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ptztools::capture {

inline constexpr std::string_view kMark = "ptzcap1\n";
inline constexpr char kData = 'D';
inline constexpr char kMarked = 'E';
inline constexpr char kEnd = 'Z';
// Longer header lines are no capture's.
inline constexpr std::size_t kMaxHeaderLine = 1024;
// The longest time step between two records: a day, in microseconds.
inline constexpr std::uint64_t kMaxStepMicros = 24ULL * 3600 * 1000 * 1000;

inline bool looksLikeCapture(std::string_view start)
{
    return start.substr(0, kMark.size()) == kMark;
}

} // namespace ptztools::capture
