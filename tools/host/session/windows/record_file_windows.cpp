// The record file on Windows: a file written through the C library, which
// keeps the system's reason in errno.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host_session.h"
#include "record_file.h"
#include "setup_error.h"

namespace ptztools {
namespace {

class StdioRecordFile final : public RecordFile {
public:
    StdioRecordFile(std::FILE *file, std::string path) : file_(file), path_(std::move(path)) {}
    ~StdioRecordFile() override { std::fclose(file_); }
    StdioRecordFile(const StdioRecordFile &) = delete;
    StdioRecordFile &operator=(const StdioRecordFile &) = delete;

    void write(std::string_view bytes) override
    {
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() &&
            std::fflush(file_) == 0)
            return;
        const int error = errno;
        std::clearerr(file_);
        throw OutputError(path_ + ": cannot write the record file: " +
                          (error != 0 ? std::strerror(error) : "the write failed"));
    }

private:
    std::FILE *file_;
    std::string path_;
};

} // namespace

std::unique_ptr<RecordFile> openRecordFile(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw SetupError(path + ": cannot open the record file: " + std::strerror(errno));
    return std::make_unique<StdioRecordFile>(file, path);
}

} // namespace ptztools
