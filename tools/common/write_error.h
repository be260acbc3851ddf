// Why a write to standard output or a file has just failed, read right
// after it: whether the reader at the other end has gone (a pager that
// quit, `| head` that has its lines). A tool that only reads and prints
// ends quietly then, with kStatusReaderGone (exit_status.h). POSIX:
// write_error_posix.cpp, Windows: write_error_windows.cpp.
#pragma once

#include <string_view>

namespace ptztools {

// Forgets the last write's error; call right before the write.
void forgetWriteError();

// True when the write that has just failed found no reader: EPIPE (SIGPIPE
// is ignored, see exit_signals.h); on Windows WriteFile's ERROR_NO_DATA (a
// pipe whose reader closed it), ERROR_PIPE_NOT_CONNECTED (the same under
// Wine) or ERROR_BROKEN_PIPE, which the C runtime keeps as the write's
// system error.
bool writeFoundNoReader();

// How printing a text to standard output went (the help, the version).
enum class Printed { Done, ReaderGone, Failed };
// Writes all of `text` to standard output and flushes it.
Printed printToStandardOutput(std::string_view text);

} // namespace ptztools
