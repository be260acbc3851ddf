// Walks the parameter elements of the host's set-up text,
// <parameter name='NAME'>VALUE</parameter>, in order. Lives only while an
// instance is configured.
#pragma once

#include <cstddef>

namespace pwc {

class ParameterScanner {
public:
    static constexpr std::size_t maxLength = 64; // of a name and of a value

    // Starts at the beginning of the text and finds the first element. A null
    // text has none.
    explicit ParameterScanner(const char *text);

    // True while the scan is not over; name() and value() then hold the
    // current element.
    [[nodiscard]] bool valid() const { return cursor_ != nullptr; }

    // Moves to the next element.
    void next();

    [[nodiscard]] const char *name() const { return name_; }
    [[nodiscard]] const char *value() const { return value_; }

private:
    // Tries to match one element starting at the '<' at `start`; on a match
    // stores its name and value and returns the first character after its
    // closing tag, else returns null.
    const char *match(const char *start);

    const char *cursor_;
    char name_[maxLength + 1] = {};
    char value_[maxLength + 1] = {};
};

} // namespace pwc
