// The script mode on the event loop: lines are taken from the script as
// they arrive (a file, or a pipe whose writer takes its time) and run one
// after the other; a `wait` lets its time pass on a timer. Meanwhile the
// loop goes on with everything else: the refreshes, the signals, the
// line. A line that calls the driver runs when the line scheduler gives it
// its turn (a stop before the refreshes of other cameras). The script ends at its end of input, or
// with a read error, which is a failure, not the end.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "asio.h"
#include "host_report.h"
#include "host_session.h"
#include "line_scheduler.h"
#include "script_lines.h"
#include "transport.h"

namespace ptztools {

class ScriptSession {
public:
    struct End {
        std::optional<std::string> readFailure; // the script could not be read to its end
    };

    ScriptSession(asio::io_context &io, ByteStream &script, HostSession &session,
                  LineScheduler &scheduler, HostReport &report);

    // Starts reading. `ended` is called on the loop once the last line ran
    // or reading failed. A failure of the line or an output in a call
    // (PortError, OutputError) is handed to `failed`; the script stops. One
    // line runs a turn of the loop, so that a signal or a failure that comes
    // meanwhile stops the script before its next line.
    void start(std::function<void(const End &)> ended,
               std::function<void(const std::exception &)> failed);
    // No more lines are run.
    void stop();

    int failedLines() const { return failed_; }

private:
    void runLines();
    void runLine(const std::string &text);
    void next();

    asio::io_context &io_;
    ByteStream &script_;
    HostSession &session_;
    LineScheduler &scheduler_;
    HostReport &report_;
    asio::steady_timer wait_;
    // The script still being read is work for the loop, also where the
    // stream's reads are not the loop's own (a reader thread on Windows).
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> reading_;
    ScriptLines lines_; // read, not yet run
    bool inputEnded_ = false;
    std::optional<std::string> readFailure_;
    bool waiting_ = false;
    bool turnPosted_ = false; // the next line runs on the loop's next turn
    bool stopped_ = false;
    int number_ = 0;
    int failed_ = 0;
    std::function<void(const End &)> ended_;
    std::function<void(const std::exception &)> callFailed_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // for what is posted to the loop
};

} // namespace ptztools
