// One row of the interactive screen fitted to the screen's width: a row
// comes in several forms, longest first, each saying what the row is for
// (the camera, the step, the call and the driver's answer) in fewer words
// than the one before; the longest that fits is shown. Shared by the
// terminal and the Windows console, which only paint what comes out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ptztools {

// The forms of one row, longest first.
using RowForms = std::vector<std::string>;

// The columns a text takes: one a character (UTF-8 sequences count once).
std::size_t displayWidth(std::string_view text);

// A text as it may be painted: control characters (from a telegram, a
// system message) shown as '?', so that nothing moves the cursor.
std::string paintable(std::string_view text);

// The longest form that fits `width` columns. When even the shortest does
// not (a narrow window, a long port name), the shortest cut at the width,
// on a character's boundary. Empty for no forms.
std::string fittedRow(const RowForms &forms, std::size_t width);

// A free text (a status message, an error) broken at spaces into rows of
// at most `width` columns, at most `maxRows` of them; a word longer than a
// row is broken inside, and a text that needs more rows is cut at the end
// of the last. At least one row, empty for an empty text.
std::vector<std::string> wrappedRows(std::string_view text, std::size_t width, std::size_t maxRows);

} // namespace ptztools
