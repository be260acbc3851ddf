#include "output.h"

#include <cerrno>
#include <cstring>

#include "exit_status.h"
#include "write_error.h"

namespace ptztools {

bool Output::failed(std::optional<std::string> reason)
{
    if (!reason)
        return false;
    failure_ = name_ + ": cannot write: " + *reason;
    if (listener_)
        listener_(*failure_);
    return true;
}

bool Output::write(std::string_view text)
{
    if (failure_)
        return false;
    if (failed(put(text)))
        return false;
    return batched_ || flush();
}

bool Output::flush()
{
    if (failure_)
        return false;
    return !failed(sync());
}

std::string droppedLinesMessage(std::uint64_t lines, const std::string &outputName)
{
    return std::to_string(lines) + " report line" + (lines == 1 ? "" : "s") +
           " dropped: " + outputName + " did not take them in time";
}

int printedStatus(const Output &out, const std::function<int(const std::string &)> &fail)
{
    if (!out.failed())
        return kStatusDone;
    return out.readerGone() ? kStatusReaderGone : fail(*out.failure());
}

std::optional<std::string> FileOutput::writeFailure()
{
    if (writeFoundNoReader())
        setReaderGone();
    const int error = errno;
    std::clearerr(file_);
    return error != 0 ? std::strerror(error) : "the write failed";
}

std::optional<std::string> FileOutput::put(std::string_view text)
{
    forgetWriteError();
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size())
        return std::nullopt;
    return writeFailure();
}

std::optional<std::string> FileOutput::sync()
{
    forgetWriteError();
    if (std::fflush(file_) == 0)
        return std::nullopt;
    return writeFailure();
}

std::optional<std::string> StreamOutput::put(std::string_view text)
{
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out_)
        return std::nullopt;
    out_.clear();
    return "the stream failed";
}

std::optional<std::string> StreamOutput::sync()
{
    out_.flush();
    if (out_)
        return std::nullopt;
    out_.clear();
    return "the stream failed";
}

} // namespace ptztools
