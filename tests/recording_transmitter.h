// A fake transmit function for the tests: it records every telegram the
// driver hands over, with the context pointer it came with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panasonic_wv_cs850_old.h"

namespace pwc::test {

struct Transmission {
    void *context;
    std::string bytes;
};

struct RecordingTransmitter {
    std::vector<Transmission> sent;

    static int32_t record(void *context, const char *bytes, int32_t length)
    {
        auto *self = static_cast<RecordingTransmitter *>(context);
        self->sent.push_back({context, std::string(bytes, static_cast<std::size_t>(length))});
        return length;
    }

    // The telegrams alone, in the order sent; clears the record.
    std::vector<std::string> take()
    {
        std::vector<std::string> telegrams;
        for (const Transmission &t : sent) {
            telegrams.push_back(t.bytes);
        }
        sent.clear();
        return telegrams;
    }
};

// A telegram written readably: "<STX>" and "<ETX>" stand for 0x02 and 0x03.
inline std::string telegram(std::string readable)
{
    for (const auto &[name, byte] : {std::pair{"<STX>", '\x02'}, std::pair{"<ETX>", '\x03'}}) {
        for (auto at = readable.find(name); at != std::string::npos; at = readable.find(name)) {
            readable.replace(at, 5, 1, byte);
        }
    }
    return readable;
}

} // namespace pwc::test
