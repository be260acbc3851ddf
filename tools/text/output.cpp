#include "output.h"

#include <cerrno>
#include <cstring>

namespace ptztools {

bool Output::write(std::string_view text)
{
    if (failure_)
        return false;
    if (auto reason = put(text)) {
        failure_ = name_ + ": cannot write: " + *reason;
        if (listener_)
            listener_(*failure_);
        return false;
    }
    return true;
}

std::optional<std::string> FileOutput::put(std::string_view text)
{
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    const bool flushed = std::fflush(file_) == 0;
    if (written && flushed)
        return std::nullopt;
    const int error = errno;
    std::clearerr(file_);
    return error != 0 ? std::strerror(error) : "the write failed";
}

std::optional<std::string> StreamOutput::put(std::string_view text)
{
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
    if (out_)
        return std::nullopt;
    out_.clear();
    return "the stream failed";
}

} // namespace ptztools
