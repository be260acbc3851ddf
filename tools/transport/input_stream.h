// Reading a file, a pipe or standard input on the loop: a script arriving
// line by line, recorded line bytes. POSIX: posix/input_stream_posix.cpp.
#pragma once

#include <memory>
#include <string>

#include "asio.h"
#include "transport.h"

namespace ptztools {

// Opens the file at `path` ("-": standard input, named "standard input" in
// messages). A read error, a directory included, ends the stream with a
// failure that carries the system's reason. Throws PortError when the file
// cannot be opened: "PATH: cannot open WHAT: REASON" (WHAT, such as "the
// script", may be left out).
std::unique_ptr<ByteStream> openInputStream(asio::io_context &io, const std::string &path,
                                            const std::string &what = "");

} // namespace ptztools
