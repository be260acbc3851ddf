// The file --record writes: a regular file, a device, or a FIFO that
// another program reads (ptzmon --json). POSIX: posix/record_file_posix.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ptztools {

class RecordFile {
public:
    virtual ~RecordFile() = default;
    // Writes every byte; throws OutputError naming the file and the
    // system's reason (a full disk, a reader that went away).
    virtual void write(std::string_view bytes) = 0;
};

// Opens without waiting: a FIFO with no reader is refused at once, with a
// message, rather than hanging the host before its first call. Throws
// SetupError.
std::unique_ptr<RecordFile> openRecordFile(const std::string &path);

} // namespace ptztools
