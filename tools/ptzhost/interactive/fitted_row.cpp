#include "fitted_row.h"

#include <algorithm>

namespace ptztools {
namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the first `columns` characters of a text.
std::size_t prefixBytes(std::string_view text, std::size_t columns)
{
    std::size_t at = 0;
    for (std::size_t taken = 0; at < text.size(); ++at) {
        if (continuationByte(text[at]))
            continue;
        if (taken == columns)
            break;
        ++taken;
    }
    return at;
}

} // namespace

std::size_t displayWidth(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !continuationByte(c); }));
}

std::string paintable(std::string_view text)
{
    std::string shown(text);
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return shown;
}

std::string fittedRow(const RowForms &forms, std::size_t width)
{
    if (forms.empty())
        return {};
    for (const std::string &form : forms)
        if (displayWidth(form) <= width)
            return paintable(form);
    const std::string &shortest = forms.back();
    return paintable(std::string_view(shortest).substr(0, prefixBytes(shortest, width)));
}

std::vector<std::string> wrappedRows(std::string_view text, std::size_t width, std::size_t maxRows)
{
    std::vector<std::string> rows;
    width = std::max<std::size_t>(width, 1);
    std::string_view rest = text;
    while (!rest.empty() && rows.size() < maxRows) {
        if (displayWidth(rest) <= width) {
            rows.push_back(paintable(rest));
            rest = {};
            break;
        }
        // The last space within the width (or just past it) ends the row.
        const std::size_t limit = prefixBytes(rest, width);
        std::size_t cut = rest.substr(0, limit + 1).rfind(' ');
        std::size_t next = cut + 1;
        if (cut == std::string_view::npos || cut == 0)
            cut = next = limit; // one word longer than the row
        std::string_view row = rest.substr(0, cut);
        while (!row.empty() && row.back() == ' ')
            row.remove_suffix(1);
        rows.push_back(paintable(row));
        rest = rest.substr(next);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
    }
    if (rows.empty())
        rows.emplace_back();
    return rows;
}

} // namespace ptztools
