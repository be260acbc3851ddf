// One line of a host script, read into a call. The script language:
//   camera N                 select the camera with bus address N
//   params TEXT              parameter text for the next instance created
//   move PAN TILT ZOOM       continuous motion, all zero to stop
//   exec COMMAND VALUE       a numbered command
//   event NAME [ACTION]      a button event, ACTION defaults to press
//   wait MS                  let time pass (refreshes go on)
//   release                  release the selected camera's instance
//   # ...                    a comment; blank lines are skipped too
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ptztools {

struct ScriptCall {
    enum class Verb { Camera, Params, Move, Exec, Event, Wait, Release };
    Verb verb = Verb::Release;
    std::vector<int32_t> numbers; // camera, move, exec, wait
    std::string text;             // params text, event name
    std::string action;           // event action
};

struct NoCall {}; // blank or comment

struct ScriptLineError {
    std::string message;
};

using ScriptLine = std::variant<NoCall, ScriptCall, ScriptLineError>;

ScriptLine readScriptLine(std::string_view line);

} // namespace ptztools
