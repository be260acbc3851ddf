#include "capture_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "capture_format.h"
#include "port_error.h"

namespace ptztools {
namespace {

std::string readWhole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CaptureError(path + ": cannot open: " + std::strerror(errno));
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad())
        throw CaptureError(path + ": cannot read: " + std::strerror(errno));
    return std::move(s).str();
}

} // namespace

CaptureReader::CaptureReader(const std::string &path) : CaptureReader(readWhole(path), path) {}

CaptureReader::CaptureReader(std::string contents, std::string name)
    : contents_(std::move(contents)), name_(std::move(name))
{
    readHeader();
}

void CaptureReader::readHeader()
{
    if (!capture::looksLikeCapture(contents_))
        throw CaptureError(name_ + ": not a capture (it does not begin with \"ptzcap1\")");
    at_ = capture::kMark.size();
    const std::size_t eol = contents_.find('\n', at_);
    if (eol == std::string::npos || eol - at_ > capture::kMaxHeaderLine)
        throw CaptureError(name_ + ": the capture's header line is cut off or too long");
    std::istringstream words(contents_.substr(at_, eol - at_));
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
    at_ = eol + 1;
}

bool CaptureReader::number(std::uint64_t &n)
{
    n = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        if (at_ >= contents_.size())
            return false;
        const auto b = static_cast<unsigned char>(contents_[at_++]);
        n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return true;
    }
    throw CaptureError(name_ + ": a time or length in the capture is too long (byte " +
                       std::to_string(at_) + ")");
}

bool CaptureReader::next(CaptureRecord &r)
{
    if (ended_)
        return false;
    const std::size_t start = at_;
    auto cut = [&] {
        cutOff_ = true;
        ended_ = true;
        r = {CaptureRecord::Kind::End, time_, {}};
        return true;
    };
    if (at_ >= contents_.size())
        return cut();
    const char type = contents_[at_++];
    std::uint64_t delta = 0;
    if (type != capture::kData && type != capture::kMarked && type != capture::kEnd) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(type));
        throw CaptureError(name_ + ": unknown record type " + hex + " at byte " +
                           std::to_string(start) + " (a damaged capture, or a newer one)");
    }
    if (!number(delta))
        return cut();
    const std::int64_t when = time_ + static_cast<std::int64_t>(delta);
    switch (type) {
    case capture::kData: {
        std::uint64_t n = 0;
        if (!number(n) || n > contents_.size() - at_)
            return cut();
        r = {CaptureRecord::Kind::Data, when,
             std::string_view(contents_).substr(at_, static_cast<std::size_t>(n))};
        at_ += static_cast<std::size_t>(n);
        break;
    }
    case capture::kMarked:
        if (at_ >= contents_.size())
            return cut();
        r = {CaptureRecord::Kind::Marked, when, std::string_view(contents_).substr(at_, 1)};
        ++at_;
        break;
    default:
        r = {CaptureRecord::Kind::End, when, {}};
        ended_ = true;
        break;
    }
    time_ = when;
    return true;
}

} // namespace ptztools
