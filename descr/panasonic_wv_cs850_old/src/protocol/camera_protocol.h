// The camera's telegrams as data: the frame, the group characters, the
// fixed bodies of the four telegram kinds, and the direction, zoom, focus,
// menu-key and speed codes. The driver builds its telegrams from these
// tables; the tools' line decoder and the fuzz checks read them back with
// them. Header-only and constexpr, on the standard library alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pwc::protocol {

inline constexpr char stx = '\x02';
inline constexpr char etx = '\x03';

// --- The frame ---------------------------------------------------------------
//
// Every telegram is one fixed layout of characters. A layout holds the
// telegram's fixed characters as they go on the line and, in lower case
// (which no telegram carries), the places of its variable fields:
//   a  the two characters of the bus address
//   g  the group character
//   c  the code character (direction, zoom, focus or menu key)
//   p  the pan speed digit, t the tilt speed digit

inline constexpr char addressField = 'a';
inline constexpr char groupField = 'g';
inline constexpr char codeField = 'c';
inline constexpr char panDigitField = 'p';
inline constexpr char tiltDigitField = 't';

// Positions 0 to 9, shared by every kind.
inline constexpr std::string_view headerLayout = "\x02"
                                                 "ADaa;GCg:";
inline constexpr std::size_t headerLength = headerLayout.size();
inline constexpr std::size_t addressPosition = headerLayout.find(addressField); // 3 and 4
inline constexpr std::size_t groupPosition = headerLayout.find(groupField);

// Group characters at the group position.
inline constexpr char panTiltGroup = 'F';
inline constexpr char commonGroup = '7'; // zoom, focus and menu keys

enum class Kind : uint8_t { panTilt, lens, menuKey }; // lens: zoom and focus

struct Layout {
    Kind kind;
    char group;
    std::string_view body; // from the end of the header to the ETX, included
};

inline constexpr std::array<Layout, 3> layouts = {{
    {Kind::panTilt, panTiltGroup, "202136c:2022pt0\x03"},
    {Kind::lens, commonGroup, "202122c\x03"},
    {Kind::menuKey, commonGroup, "002194c\x03"},
}};

constexpr const Layout &layoutOf(Kind kind) { return layouts[static_cast<std::size_t>(kind)]; }

constexpr std::size_t lengthOf(Kind kind) { return headerLength + layoutOf(kind).body.size(); }

// What belongs at one position of a telegram of the kind: a fixed character
// or a field letter.
constexpr char layoutAt(Kind kind, std::size_t position)
{
    const Layout &layout = layoutOf(kind);
    if (position < headerLength) {
        return position == groupPosition ? layout.group : headerLayout[position];
    }
    return layout.body[position - headerLength];
}

// Position of a field in telegrams of the kind.
constexpr std::size_t positionOf(Kind kind, char field)
{
    return headerLength + layoutOf(kind).body.find(field);
}

inline constexpr std::size_t panTiltLength = lengthOf(Kind::panTilt);
inline constexpr std::size_t shortLength = lengthOf(Kind::lens); // zoom, focus, menu key
inline constexpr std::size_t codePosition = positionOf(Kind::panTilt, codeField);
inline constexpr std::size_t panDigitPosition = positionOf(Kind::panTilt, panDigitField);
inline constexpr std::size_t tiltDigitPosition = positionOf(Kind::panTilt, tiltDigitField);

static_assert(panTiltLength == 26 && shortLength == 18 && lengthOf(Kind::menuKey) == shortLength);
static_assert(addressPosition == 3 && groupPosition == 8 && headerLength == 10);
static_assert(codePosition == positionOf(Kind::lens, codeField) &&
              codePosition == positionOf(Kind::menuKey, codeField) && codePosition == 16);
static_assert(panDigitPosition == 22 && tiltDigitPosition == 23);

// --- Codes -------------------------------------------------------------------

// Pan/tilt direction codes from the signs of pan (+1 right) and tilt (+1 up).
struct DirectionCode {
    char code;
    int8_t pan;
    int8_t tilt;
};

inline constexpr char stopCode = '4'; // pan/tilt, zoom and focus alike

inline constexpr std::array<DirectionCode, 9> directionCodes = {{
    {stopCode, 0, 0},
    {'8', -1, 0},
    {'9', -1, 1},
    {'A', 0, 1},
    {'B', 1, 1},
    {'C', 1, 0},
    {'D', 1, -1},
    {'E', 0, -1},
    {'F', -1, -1},
}};

constexpr char directionCode(int pan, int tilt)
{
    for (const DirectionCode &d : directionCodes) {
        if (d.pan == pan && d.tilt == tilt) {
            return d.code;
        }
    }
    return '\0';
}

// Codes that follow the sign of a value: zoom and focus.
struct SignCodes {
    char negative;
    char stop;
    char positive;
};

inline constexpr SignCodes zoomCodes = {'C', stopCode, '8'};  // out, stop, in
inline constexpr SignCodes focusCodes = {'A', stopCode, 'E'}; // near, stop, far

constexpr char signCode(const SignCodes &codes, int32_t value)
{
    if (value > 0) {
        return codes.positive;
    }
    return value < 0 ? codes.negative : codes.stop;
}

// The menu keys: event names of the host and their key codes. The one
// OPEN_CLOSE_MENU event sends the open or the close code by the menu state.
struct MenuKey {
    std::string_view event;
    char code;
};

inline constexpr std::string_view openCloseMenuEvent = "OPEN_CLOSE_MENU";
inline constexpr char menuOpenCode = '0';
inline constexpr char menuCloseCode = '1';

inline constexpr std::array<MenuKey, 6> menuKeys = {{
    {"OPEN_MENU_S", 'C'},
    {"OK", 'A'},
    {"NORTH", '2'},
    {"SOUTH", '4'},
    {"WEST", '5'},
    {"EAST", '3'},
}};

// The action word that sends a menu key.
inline constexpr std::string_view pressAction = "press";

// True when the character is one of the codes that telegrams of the kind
// carry at the code position.
constexpr bool isCode(Kind kind, char c)
{
    switch (kind) {
    case Kind::panTilt:
        for (const DirectionCode &d : directionCodes) {
            if (d.code == c) {
                return true;
            }
        }
        return false;
    case Kind::lens:
        return c == zoomCodes.negative || c == zoomCodes.stop || c == zoomCodes.positive ||
               c == focusCodes.negative || c == focusCodes.stop || c == focusCodes.positive;
    case Kind::menuKey:
        for (const MenuKey &key : menuKeys) {
            if (key.code == c) {
                return true;
            }
        }
        return c == menuOpenCode || c == menuCloseCode;
    }
    return false;
}

// --- Speed steps -------------------------------------------------------------

// The 16 pan and tilt speed steps in host units, ascending, and the digit
// that names each step in the pan/tilt telegram.
inline constexpr std::array<int32_t, 16> speedSteps = {
    10, 21, 47, 100, 319, 706, 1201, 1827, 2654, 3555, 4497, 5752, 7163, 8602, 10310, 12024};

inline constexpr std::string_view speedDigits = "0123456789ABCDEF";

// The step a speed digit names, or -1.
constexpr int stepOfDigit(char digit)
{
    const std::size_t at = speedDigits.find(digit);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// --- Writing a telegram ------------------------------------------------------

// The variable fields of one telegram. The speed digits belong to pan/tilt
// telegrams only.
struct Fields {
    char address[2] = {'0', '0'};
    char code = stopCode;
    char panDigit = speedDigits[0];
    char tiltDigit = speedDigits[0];
};

// Writes the telegram of the kind with these fields into out, which holds
// at least lengthOf(kind) characters, and returns that length.
constexpr std::size_t encode(Kind kind, const Fields &fields, char *out)
{
    const std::size_t length = lengthOf(kind);
    for (std::size_t at = 0; at < length; ++at) {
        switch (const char c = layoutAt(kind, at)) {
        case addressField:
            out[at] = fields.address[at == addressPosition ? 0 : 1];
            break;
        case codeField:
            out[at] = fields.code;
            break;
        case panDigitField:
            out[at] = fields.panDigit;
            break;
        case tiltDigitField:
            out[at] = fields.tiltDigit;
            break;
        default:
            out[at] = c;
            break;
        }
    }
    return length;
}

} // namespace pwc::protocol
