#include "capture_parser.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sstream>

#include "capture_format.h"
#include "port_error.h"

namespace ptztools {
namespace {

// An unsigned LEB128 number at `at`; false when the data ends inside it.
// Gives the offset of a number too long for 64 bits in `tooLong`.
bool readNumber(std::string_view data, std::size_t &at, std::uint64_t &n, bool &tooLong)
{
    n = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        if (at >= data.size())
            return false;
        const auto b = static_cast<unsigned char>(data[at++]);
        n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return true;
    }
    tooLong = true;
    return false;
}

std::string stepText(std::uint64_t micros)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.1f days",
                  static_cast<double>(micros) / static_cast<double>(capture::kMaxStepMicros));
    return text;
}

// Longer data records are handed on in pieces (none of the writers makes
// one: they write what one read or one telegram brought).
constexpr std::uint64_t kWholeRecord = 64 * 1024;

} // namespace

void CaptureParser::append(std::string_view bytes)
{
    buffer_.erase(0, at_);
    base_ += at_;
    at_ = 0;
    buffer_ += bytes;
}

void CaptureParser::damaged(const std::string &what, std::uint64_t offset) const
{
    throw CaptureError(name_ + ": " + what + " at byte " + std::to_string(offset) +
                       " (a damaged capture, or a newer one)");
}

void CaptureParser::checkHeaderWhole() const
{
    if (headerRead_)
        return;
    if (!capture::looksLikeCapture(buffer_))
        throw CaptureError(name_ + ": not a capture (it does not begin with \"ptzcap1\")");
    throw CaptureError(name_ + ": the capture's header line is cut off or too long");
}

void CaptureParser::header(std::string_view text)
{
    std::istringstream words{std::string(text)};
    bool haveLine = false;
    for (std::string word; words >> word;) {
        const std::size_t eq = word.find('=');
        const std::string key = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (key == "line") {
            try {
                line_ = parseLineSettings(value);
            } catch (const PortError &e) {
                throw CaptureError(name_ + ": the capture's " + e.what());
            }
            haveLine = true;
        } else if (key == "started") {
            started_ = value;
        }
    }
    if (!haveLine)
        throw CaptureError(name_ + ": the capture's header gives no line settings");
}

bool CaptureParser::readHeader()
{
    if (headerRead_)
        return true;
    const std::string_view data(buffer_);
    const std::string_view mark = capture::kMark;
    if (data.size() < mark.size()) {
        if (mark.substr(0, data.size()) != data)
            checkHeaderWhole();
        return false;
    }
    if (!capture::looksLikeCapture(data))
        checkHeaderWhole();
    const std::size_t eol = data.find('\n', mark.size());
    if (eol == std::string_view::npos || eol - mark.size() > capture::kMaxHeaderLine) {
        if (eol != std::string_view::npos || data.size() - mark.size() > capture::kMaxHeaderLine)
            checkHeaderWhole();
        return false;
    }
    header(data.substr(mark.size(), eol - mark.size()));
    headerRead_ = true;
    at_ = eol + 1;
    return true;
}

CaptureParser::Step CaptureParser::next(CaptureRecord &r)
{
    if (ended_)
        return Step::End;
    if (!headerRead_ && !readHeader())
        return Step::More;
    const std::string_view data(buffer_);
    if (dataLeft_ > 0) {
        if (at_ == data.size())
            return Step::More;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(dataLeft_, data.size() - at_));
        r = {CaptureRecord::Kind::Data, time_, data.substr(at_, n)};
        at_ += n;
        dataLeft_ -= n;
        return Step::Record;
    }
    std::size_t p = at_;
    const std::uint64_t offset = base_ + at_;
    if (p >= data.size())
        return Step::More;
    const char type = data[p++];
    if (type != capture::kData && type != capture::kMarked && type != capture::kEnd) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(type));
        damaged(std::string("unknown record type ") + hex, offset);
    }
    std::uint64_t step = 0;
    bool tooLong = false;
    if (!readNumber(data, p, step, tooLong)) {
        if (tooLong)
            damaged("a time step too long for 64 bits", offset);
        return Step::More;
    }
    // Checked: a step of more than a day, or one past the largest time, is
    // no writer's (writers mark a longer silence with empty records).
    if (step > capture::kMaxStepMicros)
        damaged("a time step of " + stepText(step) + ", more than a day,", offset);
    if (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - time_) < step)
        damaged("a time past the largest a capture holds", offset);
    const std::int64_t when = time_ + static_cast<std::int64_t>(step);
    switch (type) {
    case capture::kData: {
        std::uint64_t n = 0;
        if (!readNumber(data, p, n, tooLong)) {
            if (tooLong)
                damaged("a record length too long for 64 bits", offset);
            return Step::More;
        }
        // A record is handed on whole, unless it is longer than a piece.
        if (n > 0 && (p == data.size() || (n <= kWholeRecord && n > data.size() - p)))
            return Step::More;
        const std::size_t now =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, data.size() - p));
        r = {CaptureRecord::Kind::Data, when, data.substr(p, now)};
        dataLeft_ = n - now;
        p += now;
        break;
    }
    case capture::kMarked:
        if (p >= data.size())
            return Step::More;
        r = {CaptureRecord::Kind::Marked, when, data.substr(p, 1)};
        ++p;
        break;
    default:
        r = {CaptureRecord::Kind::End, when, {}};
        ended_ = true;
        break;
    }
    at_ = p;
    time_ = when;
    return Step::Record;
}

} // namespace ptztools
