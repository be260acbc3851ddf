#include "capture_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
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

namespace {

// An unsigned LEB128 number at `at`; false when the data ends inside it.
bool readNumber(std::string_view data, std::size_t &at, std::uint64_t &n, const std::string &name)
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
    throw CaptureError(name + ": a time or length in the capture is too long (byte " +
                       std::to_string(at) + ")");
}

} // namespace

bool readCaptureRecord(std::string_view data, std::size_t &at, std::int64_t &time, CaptureRecord &r,
                       const std::string &name)
{
    std::size_t p = at;
    if (p >= data.size())
        return false;
    const char type = data[p++];
    if (type != capture::kData && type != capture::kMarked && type != capture::kEnd) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(type));
        throw CaptureError(name + ": unknown record type " + hex + " at byte " +
                           std::to_string(at) + " (a damaged capture, or a newer one)");
    }
    std::uint64_t delta = 0;
    if (!readNumber(data, p, delta, name))
        return false;
    const std::int64_t when = time + static_cast<std::int64_t>(delta);
    switch (type) {
    case capture::kData: {
        std::uint64_t n = 0;
        if (!readNumber(data, p, n, name) || n > data.size() - p)
            return false;
        r = {CaptureRecord::Kind::Data, when, data.substr(p, static_cast<std::size_t>(n))};
        p += static_cast<std::size_t>(n);
        break;
    }
    case capture::kMarked:
        if (p >= data.size())
            return false;
        r = {CaptureRecord::Kind::Marked, when, data.substr(p, 1)};
        ++p;
        break;
    default:
        r = {CaptureRecord::Kind::End, when, {}};
        break;
    }
    at = p;
    time = when;
    return true;
}

bool CaptureReader::next(CaptureRecord &r)
{
    if (ended_)
        return false;
    if (!readCaptureRecord(contents_, at_, time_, r, name_)) {
        // Cut off: it ends at its last whole record.
        cutOff_ = true;
        r = {CaptureRecord::Kind::End, time_, {}};
    }
    ended_ = r.kind == CaptureRecord::Kind::End;
    return true;
}

void CaptureStream::feed(std::string_view bytes,
                         const std::function<void(const CaptureRecord &)> &handle)
{
    if (ended_)
        return;
    buffer_ += bytes;
    if (!headerRead_) {
        if (buffer_.size() < capture::kMark.size())
            return;
        const std::size_t eol = buffer_.find('\n', capture::kMark.size());
        if (eol == std::string::npos) {
            if (buffer_.size() > capture::kMark.size() + capture::kMaxHeaderLine)
                throw CaptureError(name_ + ": the capture's header line is cut off or too long");
            return;
        }
        CaptureReader header(buffer_.substr(0, eol + 1), name_);
        line_ = header.line();
        headerRead_ = true;
        at_ = eol + 1;
    }
    CaptureRecord r;
    while (!ended_ && readCaptureRecord(buffer_, at_, time_, r, name_)) {
        ended_ = r.kind == CaptureRecord::Kind::End;
        handle(r);
    }
    buffer_.erase(0, at_);
    at_ = 0;
}

} // namespace ptztools
