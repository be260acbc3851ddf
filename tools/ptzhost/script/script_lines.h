// A script's bytes cut into its lines as they arrive: "\n", "\r\n" and a
// lone "\r" (old Mac editors, some terminal programs) all end a line, and the
// UTF-8 byte order mark that Notepad writes at the start is skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ptztools {

class ScriptLines {
public:
    // Takes the next bytes of the script.
    void feed(std::string_view bytes);
    // The next whole line, without its line end. With `inputEnded`, a last
    // line without a line end is whole too. Empty when no line is complete.
    std::optional<std::string> next(bool inputEnded);
    // Bytes taken that are not yet part of a line handed out.
    bool empty() const { return pending_.empty(); }

private:
    std::string pending_;
    bool atStart_ = true;      // the byte order mark may still come
    bool afterReturn_ = false; // a "\n" right after a "\r" ends no second line
};

} // namespace ptztools
