// Writes SIZE bytes of a busy camera line, the same every run: telegrams of
// every kind for eight addresses, with a little noise between them, as a
// day's capture of raw line bytes would hold. The input of the ptzmon speed
// figures (scripts/bench_ptzmon.sh).
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::string header(int address, char group)
{
    char text[16];
    std::snprintf(text, sizeof text,
                  "\x02"
                  "AD%02d;GC%c:",
                  address, group);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: line_bytes SIZE FILE\n");
        return 2;
    }
    const std::size_t size = std::strtoull(argv[1], nullptr, 10);
    std::FILE *out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 2;
    }
    const std::string directions = "489ABCDEF", digits = "0123456789ABCDEF", lens = "48CEA",
                      keys = "01CA2453";
    std::mt19937 random(20261223);
    auto pick = [&](const std::string &from) { return from[random() % from.size()]; };
    std::string line;
    while (line.size() < size) {
        const int address = 1 + static_cast<int>(random() % 8);
        const unsigned kind = random() % 100;
        if (kind < 60)
            line += header(address, 'F') + "202136" + pick(directions) + ":2022" + pick(digits) +
                    pick(digits) + "0\x03";
        else if (kind < 80)
            line += header(address, '7') + "202122" + pick(lens) + "\x03";
        else if (kind < 97)
            line += header(address, '7') + "002194" + pick(keys) + "\x03";
        else
            for (unsigned n = 1 + random() % 20; n > 0; --n)
                line += static_cast<char>(random() % 256);
    }
    line.resize(size);
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size() || std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 2;
    }
    return 0;
}
