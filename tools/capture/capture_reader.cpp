#include "capture_reader.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace ptztools {
namespace {

// A block of the file: large enough that reading costs little, small
// enough that memory stays flat.
constexpr std::size_t kBlock = 64 * 1024;

} // namespace

CaptureReader::CaptureReader(const std::string &path) : name_(path), parser_(path)
{
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_)
        throw CaptureError(path + ": cannot open: " + std::strerror(errno));
    readHeader();
}

CaptureReader::CaptureReader(std::string contents, std::string name)
    : contents_(std::move(contents)), name_(name), parser_(std::move(name))
{
    readHeader();
}

void CaptureReader::readHeader()
{
    while (!parser_.readHeader())
        if (!fill())
            parser_.checkHeaderWhole();
}

bool CaptureReader::fill()
{
    if (!file_) {
        if (contents_.empty())
            return false;
        parser_.append(contents_);
        contents_ = {};
        return true;
    }
    std::array<char, kBlock> block;
    const std::size_t n = std::fread(block.data(), 1, block.size(), file_.get());
    if (n == 0 && std::ferror(file_.get()))
        throw CaptureError(name_ + ": cannot read: " + std::strerror(errno));
    parser_.append(std::string_view(block.data(), n));
    return n > 0;
}

bool CaptureReader::next(CaptureRecord &r)
{
    while (!ended_) {
        switch (parser_.next(r)) {
        case CaptureParser::Step::Record:
            if (r.kind == CaptureRecord::Kind::Data && r.bytes.empty())
                continue; // it only carries time
            ended_ = r.kind == CaptureRecord::Kind::End;
            return true;
        case CaptureParser::Step::End:
            ended_ = true;
            break;
        case CaptureParser::Step::More:
            if (!fill()) {
                // Cut off: it ends at its last whole record.
                cutOff_ = true;
                ended_ = true;
                r = {CaptureRecord::Kind::End, parser_.micros(), {}};
                return true;
            }
            break;
        }
    }
    return false;
}

void CaptureStream::feed(std::string_view bytes,
                         const std::function<void(const CaptureRecord &)> &handle)
{
    if (ended_)
        return;
    parser_.append(bytes);
    CaptureRecord r;
    while (parser_.next(r) == CaptureParser::Step::Record) {
        ended_ = r.kind == CaptureRecord::Kind::End;
        if (r.kind != CaptureRecord::Kind::Data || !r.bytes.empty())
            handle(r);
        if (ended_)
            return;
    }
}

} // namespace ptztools
