#include "request_log.h"

#include <algorithm>

#include "utf8_text.h"

namespace ptzonvif {

std::string escapeLogText(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escaped = [&](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0f];
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\\') {
            out += "\\\\";
            ++at;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += static_cast<char>(byte);
            ++at;
        } else if (const Utf8Char c = decodeUtf8(text, at);
                   c.length > 1 && c.code >= 0xa0) { // past the C1 controls
            out.append(text.substr(at, c.length));
            at += c.length;
        } else {
            escaped(byte);
            ++at;
        }
    }
    return out;
}

RateLimitedLog::RateLimitedLog(Sink sink, Limits limits)
    : RateLimitedLog(std::move(sink), limits, [] { return Clock::now(); })
{
}

RateLimitedLog::RateLimitedLog(Sink sink, Limits limits, std::function<Clock::time_point()> now)
    : sink_(std::move(sink)), limits_(limits), now_(std::move(now)), tokens_(limits.burst),
      last_(now_())
{
}

void RateLimitedLog::operator()(std::string_view line)
{
    const Clock::time_point now = now_();
    const std::chrono::duration<double> passed = now - last_;
    last_ = now;
    tokens_ = std::min(limits_.burst, tokens_ + std::max(0.0, passed.count()) * limits_.perSecond);
    if (tokens_ < 1) {
        ++dropped_;
        return;
    }
    tokens_ -= 1;
    flush();
    sink_(escapeLogText(line));
}

void RateLimitedLog::flush()
{
    if (dropped_ == 0)
        return;
    sink_("(" + std::to_string(dropped_) + (dropped_ == 1 ? " log line" : " log lines") +
          " dropped)");
    dropped_ = 0;
}

} // namespace ptzonvif
