// Takes a byte stream from the line apart into telegrams. Every byte ends up
// in exactly one item: a decoded telegram or a malformed run. After any fault
// the decoder skips to the next STX and starts again there.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "telegram.h"

namespace ptztools {

using DecodedItem = std::variant<Telegram, Malformed>;

class TelegramDecoder {
public:
    // Decodes as far as the bytes go; a telegram cut off at the end waits for
    // the next call.
    std::vector<DecodedItem> feed(std::string_view bytes);

    // The line went quiet or the input ended: whatever is still held is
    // reported, a partial telegram as truncated.
    std::vector<DecodedItem> flush(std::string_view why = "at end of input");

    bool holdsBytes() const { return !frame_.empty() || !skipped_.empty(); }

    // Bytes outside any telegram held so far (a long run of noise), and
    // reporting them now, before the next STX, leaving a telegram being
    // read alone.
    std::size_t skippedBytes() const { return skipped_.size(); }
    std::vector<DecodedItem> flushSkipped();

private:
    void take(char byte, std::vector<DecodedItem> &out);
    void reportSkipped(std::vector<DecodedItem> &out);

    std::string frame_;    // a telegram being read, from its STX on
    unsigned fitting_ = 0; // the telegram kinds whose layout frame_ fits, one bit each
    std::string skipped_;  // bytes outside any telegram
    std::string skippedReason_;
};

// Decodes one complete run of bytes that should be exactly one telegram.
DecodedItem decodeOne(std::string_view bytes);

} // namespace ptztools
