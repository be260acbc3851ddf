/*
 * Runs the bytes through the automaton and hands telegrams and runs of junk to the sink in the
 * order they stood on the line. Outside a telegram it jumps to the next STX; inside one it reads
 * in place if the longest telegram would still fit in the input, and otherwise byte by byte into a
 * buffer that lasts between calls. A broken telegram and the bytes after it are held as one run
 * until the next STX or a flush. The bytes handed to the sink are views of the input or of the
 * scanner's own buffers, so a sink that needs them later must copy them.
 */
#include "frame_scanner.h"

#include <cstring>

#include "frame_grammar.h"

namespace ptztools {
namespace {

using grammar::kAutomaton;

// Indexed by a byte's unsigned value, so that decoding is a look-up. Entries that are not filled
// in stay zero.
struct CodeTables {
    std::array<signed char, 256> pan{}, tilt{};
    std::array<TelegramKind, 256> lens{};
    std::array<std::uint8_t, 256> hex{};
};

constexpr CodeTables makeCodeTables()
{
    CodeTables t;
    namespace protocol = grammar::protocol;
    for (const auto &d : protocol::directionCodes) {
        t.pan[static_cast<unsigned char>(d.code)] = d.pan;
        t.tilt[static_cast<unsigned char>(d.code)] = d.tilt;
    }
    for (char c : {protocol::zoomCodes.negative, protocol::zoomCodes.positive})
        t.lens[static_cast<unsigned char>(c)] = TelegramKind::Zoom;
    for (char c : {protocol::focusCodes.negative, protocol::focusCodes.positive})
        t.lens[static_cast<unsigned char>(c)] = TelegramKind::Focus;
    // Zoom and focus share their stop: one telegram stops both.
    t.lens[static_cast<unsigned char>(protocol::stopCode)] = TelegramKind::ZoomFocusStop;
    // A digit's step is its place in speedDigits, so the order of that string sets the values.
    for (std::size_t i = 0; i < protocol::speedDigits.size(); ++i)
        t.hex[static_cast<unsigned char>(protocol::speedDigits[i])] = static_cast<std::uint8_t>(i);
    return t;
}

constexpr CodeTables kCodes = makeCodeTables();

} // namespace

void FrameScanner::reportJunk(ScanSink &sink)
{
    // Telegrams that follow each other directly leave nothing between them to report.
    if (junkLength_ == 0)
        return;
    // The sink gets a view of kept_, so the clearing has to wait until it returns. The cause goes
    // back to the default, which a broken telegram replaces when it starts a run.
    sink.junk({junkLength_, junkPrefix_, junkCause_, kept_});
    junkLength_ = 0;
    junkPrefix_ = 0;
    junkCause_ = JunkCause::BetweenTelegrams;
    kept_.clear();
}

void FrameScanner::telegramDone(const char *bytes, std::uint8_t frameIndex, ScanSink &sink)
{
    // The index comes from the done code, kDone + 2 giving 2. It serves both as a frame and as a
    // place in kPatterns, so the two must keep the same order.
    const auto frame = static_cast<grammar::Frame>(frameIndex);
    FrameFacts f;
    f.bytes = std::string_view(bytes, grammar::kPatterns[frameIndex].length);
    f.code = bytes[grammar::kCodePosition];
    const auto code = static_cast<unsigned char>(f.code);
    switch (frame) {
    case grammar::Frame::panTilt:
        f.kind = TelegramKind::PanTilt;
        // A direction, -1, 0 or 1, kept in a signed char: no character.
        f.motion.panDirection = kCodes.pan[code];   // NOLINT(bugprone-signed-char-misuse)
        f.motion.tiltDirection = kCodes.tilt[code]; // NOLINT(bugprone-signed-char-misuse)
        f.motion.panStep = kCodes.hex[static_cast<unsigned char>(bytes[grammar::kPanDigit])];
        f.motion.tiltStep = kCodes.hex[static_cast<unsigned char>(bytes[grammar::kTiltDigit])];
        break;
    case grammar::Frame::lens:
        f.kind = kCodes.lens[code];
        break;
    case grammar::Frame::menuKey:
        f.kind = TelegramKind::MenuKey;
        break;
    }
    sink.telegram(f);
}

// True means a telegram was completed or broken and the state is outside again. False means the
// rest must go through the buffer: `p` is then unchanged, or just behind the STX that cut a
// telegram short.
bool FrameScanner::readInPlace(const unsigned char *&p, const unsigned char *begin,
                               const unsigned char *end, ScanSink &sink)
{
    // With its STX just behind and room for a whole telegram ahead, a
    // telegram is read where it lies, with no copy.
    while (state_ == 1 && p > begin && p[-1] == static_cast<unsigned char>(kStx) &&
           end - p >= static_cast<std::ptrdiff_t>(grammar::kMaxLength) - 1) {
        const auto *frame = reinterpret_cast<const char *>(p - 1);
        const unsigned char *q = p;
        std::uint8_t s = 1, next = 0;
        unsigned char c = 0;
        // Needs no check against `end`: at least 25 bytes follow the STX, and the automaton ends a
        // telegram by its 26th byte at the latest. The done codes and kFault are all at or above
        // kDone, so one comparison finds either.
        do {
            c = *q++;
            next = kAutomaton.next[s][c];
            if (next < grammar::kDone)
                s = next;
        } while (next < grammar::kDone);
        // Counted from the STX as 0: if the byte at position 5 breaks the telegram, `q` has moved
        // 5 past `p`.
        const auto pos = static_cast<std::size_t>(q - p); // where the byte that ended it stands
        p = q;
        if (next == grammar::kFault && c == static_cast<unsigned char>(kStx)) {
            // The STX that cut the telegram is left out of the junk, as it opens the next one.
            sink.junk({pos, pos, JunkCause::CutByStx,
                       keepJunk_ ? std::string_view(frame, pos) : std::string_view()});
            continue; // the new telegram's STX is just behind
        }
        if (next == grammar::kFault) {
            // The breaking byte belongs to the run, so the length is one more than the prefix that
            // still fitted a telegram.
            junkLength_ = pos + 1u;
            junkPrefix_ = pos;
            junkCause_ = JunkCause::Broken;
            if (keepJunk_)
                kept_.assign(frame, pos + 1u);
        } else {
            telegramDone(frame, static_cast<std::uint8_t>(next - grammar::kDone), sink);
        }
        state_ = grammar::kOutside;
        return true;
    }
    return false;
}

void FrameScanner::feed(std::string_view bytes, ScanSink &sink)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *p = begin;
    const auto *end = p + bytes.size();
    while (p < end) {
        if (state_ == grammar::kOutside) {
            const auto *stx = static_cast<const unsigned char *>(
                std::memchr(p, kStx, static_cast<std::size_t>(end - p)));
            const auto *stop = stx != nullptr ? stx : end;
            if (stop != p) {
                // Adds to what is held, which may have begun with a broken telegram or in an
                // earlier call.
                junkLength_ += static_cast<std::size_t>(stop - p);
                if (keepJunk_)
                    kept_.append(reinterpret_cast<const char *>(p),
                                 static_cast<std::size_t>(stop - p));
            }
            if (stx == nullptr)
                return;
            // Must come before the new telegram is read, or the sink would get the junk after it.
            reportJunk(sink);
            // Stored even if the telegram is then read in place, because the buffered loop and
            // flush expect it there when the input ends too soon.
            frame_[0] = kStx;
            state_ = 1;
            p = stx + 1;
        }
        if (readInPlace(p, begin, end, sink))
            continue;
        while (p < end) {
            const unsigned char c = *p++;
            // The state alone tells the position, so a telegram split between calls goes on where
            // it stopped: with 10 bytes held, the next goes to frame_[10].
            const std::uint8_t pos = kAutomaton.position[state_];
            const std::uint8_t next = kAutomaton.next[state_][c];
            frame_[pos] = static_cast<char>(c);
            if (next < grammar::kDone) {
                state_ = next;
                continue;
            }
            if (next == grammar::kFault) {
                if (c == static_cast<unsigned char>(kStx)) {
                    // A new telegram begins before this one ended.
                    sink.junk(
                        {pos, pos, JunkCause::CutByStx,
                         keepJunk_ ? std::string_view(frame_.data(), pos) : std::string_view()});
                    frame_[0] = kStx;
                    state_ = 1;
                    continue;
                }
                junkLength_ = pos + 1u;
                junkPrefix_ = pos;
                junkCause_ = JunkCause::Broken;
                if (keepJunk_)
                    kept_.assign(frame_.data(), pos + 1u);
            } else {
                telegramDone(frame_.data(), static_cast<std::uint8_t>(next - grammar::kDone), sink);
            }
            state_ = grammar::kOutside;
            // Back to the outer loop, where the search for the next STX and reading in place can
            // take over again.
            break;
        }
    }
}

void FrameScanner::flush(ScanSink &sink, JunkCause why)
{
    // At most one of the two reports below is made, since the STX that begins a telegram has
    // already reported any junk held.
    reportJunk(sink);
    if (state_ == grammar::kOutside)
        return;
    // The position of the next byte is also the number of bytes held, STX included.
    const std::size_t held = kAutomaton.position[state_];
    sink.junk(
        {held, held, why, keepJunk_ ? std::string_view(frame_.data(), held) : std::string_view()});
    state_ = grammar::kOutside;
}

} // namespace ptztools
