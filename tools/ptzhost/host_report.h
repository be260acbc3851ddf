// What ptzhost prints: every call with its result, every telegram with the
// call that caused it, in words or as one JSON object a line.
#pragma once

#include <ostream>
#include <string>

#include "host_session.h"

namespace ptztools {

class HostReport final : public SessionObserver {
public:
    HostReport(std::ostream &out, bool json) : out_(out), json_(json) {}

    // The script line being run; 0 outside a script.
    void setLine(int line) { line_ = line; }

    void callDone(const CallRecord &record) override;
    void lineError(int line, const std::string &message);
    void note(const std::string &message);

    std::ostream &stream() { return out_; }
    bool json() const { return json_; }

private:
    std::ostream &out_;
    bool json_;
    int line_ = 0;
};

} // namespace ptztools
