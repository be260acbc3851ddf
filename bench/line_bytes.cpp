// Writes SIZE bytes of a busy camera line, the same every run: eight
// cameras driven as a host drives them, telegrams of every kind, with a
// little noise between them, as a day's capture of raw line bytes would
// hold. The input of the ptzmon speed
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
    const std::string directions = "89ABCDEF", digits = "0123456789ABCDEF", keys = "2453A";
    std::mt19937 random(20261223);
    auto pick = [&](const std::string &from) { return from[random() % from.size()]; };
    auto panTilt = [&](int address, char direction, char pan, char tilt) {
        return header(address, 'F') + "202136" + direction + ":2022" + pan + tilt + "0\x03";
    };
    auto lens = [&](int address, char code) {
        return header(address, '7') + "202122" + code + "\x03";
    };
    auto menu = [&](int address, char code) {
        return header(address, '7') + "002194" + code + "\x03";
    };
    // Eight cameras, each driven as a host drives one: a motion, renewed a
    // few times, then stopped; now and then a zoom or a focus drive and its
    // stop; rarely a visit to the menu. A little noise between telegrams.
    std::string line;
    while (line.size() < size) {
        const int address = 1 + static_cast<int>(random() % 8);
        const unsigned what = random() % 100;
        if (what < 70) {
            const std::string motion =
                panTilt(address, pick(directions), pick(digits), pick(digits));
            for (unsigned renewals = random() % 6; renewals > 0; --renewals)
                line += motion;
            line += motion + panTilt(address, '4', '0', '0');
        } else if (what < 85) {
            const char drive = "8CEA"[random() % 4];
            line += lens(address, drive) + lens(address, drive) + lens(address, '4');
        } else if (what < 88) {
            line += menu(address, '0');
            for (unsigned n = 1 + random() % 6; n > 0; --n)
                line += menu(address, pick(keys));
            line += menu(address, '1');
        } else if (what < 89) {
            for (unsigned n = 1 + random() % 20; n > 0; --n)
                line += static_cast<char>(random() % 256);
        } else {
            line += menu(address, pick(keys)); // keys outside the menu: a joystick's buttons
        }
    }
    line.resize(size);
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size() || std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 2;
    }
    return 0;
}
