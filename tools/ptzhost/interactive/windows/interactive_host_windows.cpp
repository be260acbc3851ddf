// The interactive mode is not in the Windows build yet: script mode,
// describe and ports are.
#include "interactive_host.h"
#include "setup_error.h"

namespace ptztools {

int runInteractive(asio::io_context &, const DriverApi &, const InteractiveOptions &,
                   const std::vector<TelegramSink *> &, PortSink *)
{
    throw SetupError("the interactive mode is not in the Windows build yet; give a SCRIPT (or "
                     "pipe one in), as in the README's first script");
}

} // namespace ptztools
