#include <cstdio>

#include "write_error.h"

namespace ptztools {

Printed printToStandardOutput(std::string_view text)
{
    forgetWriteError();
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return Printed::Done;
    const Printed why = writeFoundNoReader() ? Printed::ReaderGone : Printed::Failed;
    std::clearerr(stdout);
    return why;
}

} // namespace ptztools
