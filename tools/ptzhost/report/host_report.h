// What ptzhost prints: every call with its result, every telegram with the
// call that caused it, script errors and notes; in words or as one JSON
// object a line, through one renderer.
#pragma once

#include <string>

#include "host_session.h"
#include "renderer.h"

namespace ptztools {

class HostReport final : public SessionObserver {
public:
    explicit HostReport(Renderer &renderer) : renderer_(renderer) {}

    // The script line being run; 0 outside a script.
    void setLine(int line) { line_ = line; }

    void callDone(const CallRecord &record) override;
    void lineError(int line, const std::string &message);
    void note(const std::string &message);

    Renderer &renderer() { return renderer_; }

private:
    Renderer &renderer_;
    int line_ = 0;
};

} // namespace ptztools
