#include "telegram_sinks.h"

#include <cerrno>
#include <cstring>

#include "setup_error.h"

namespace ptztools {

RecordSink::RecordSink(const std::string &path)
    : file_(path, std::ios::binary | std::ios::trunc), path_(path)
{
    if (!file_)
        throw SetupError(path + ": cannot create the record file: " + std::strerror(errno));
}

void RecordSink::send(std::string_view bytes)
{
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file_.flush();
    if (!file_)
        throw SetupError(path_ + ": cannot write the record file");
}

} // namespace ptztools
