// Turns raw line bytes (bench/line_bytes.cpp) into a capture as ptzmon
// --capture would write it on a 9600 8N1 line: the bytes in runs of 1 to
// 64, as a serial port's reads hand them over, each run at the time the
// line took to carry the bytes before it. The input of ptzmon's memory
// figures (scripts/bench_ptzmon_memory.sh).
#include <cstdio>
#include <random>
#include <string>

#include "capture_encoder.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: capture_bytes RAW CAPTURE\n");
        return 2;
    }
    std::FILE *in = std::fopen(argv[1], "rb");
    std::FILE *out = std::fopen(argv[2], "wb");
    if (in == nullptr || out == nullptr) {
        std::perror(in == nullptr ? argv[1] : argv[2]);
        return 2;
    }
    const ptztools::LineSettings line; // 9600,8N1: 10 bits a byte
    std::string record = ptztools::CaptureEncoder::header(line, "2026-12-24T00:00:00Z");
    ptztools::CaptureEncoder encoder;
    std::mt19937 random(20261224);
    std::int64_t bytesBefore = 0;
    char run[64];
    for (;;) {
        const std::size_t n = std::fread(run, 1, 1 + random() % sizeof run, in);
        if (n == 0)
            break;
        bytesBefore += static_cast<std::int64_t>(n);
        encoder.data(std::string_view(run, n), bytesBefore * 10 * 1000000 / line.baud, record);
        if (std::fwrite(record.data(), 1, record.size(), out) != record.size()) {
            std::perror(argv[2]);
            return 2;
        }
        record.clear();
    }
    encoder.end(bytesBefore * 10 * 1000000 / line.baud, record);
    const bool written = std::fwrite(record.data(), 1, record.size(), out) == record.size();
    if (!written || std::fclose(out) != 0 || std::ferror(in)) {
        std::perror("capture_bytes");
        return 2;
    }
    std::fclose(in);
    return 0;
}
