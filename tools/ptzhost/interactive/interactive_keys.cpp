#include "interactive_keys.h"

#include <algorithm>

#include "driver_probe.h"
#include "setup_error.h"

namespace ptztools {
namespace {

constexpr std::size_t kMaxDigits = 9; // keeps every number typed within 32 bits

using Kind = Key::Kind;

bool isDigit(Key key) { return key.kind == Kind::Char && key.ch >= '0' && key.ch <= '9'; }
bool isChar(Key key, char ch) { return key.kind == Kind::Char && key.ch == ch; }

} // namespace

KeyController::KeyController(std::chrono::milliseconds repeatWindow, const AxisSteps &steps,
                             int camera)
    : repeatWindow_(repeatWindow), camera_(camera)
{
    takeSteps(steps);
}

KeyController::KeyController(ReleasesReported, const AxisSteps &steps, int camera)
    : repeatWindow_(0), camera_(camera), releases_(true)
{
    takeSteps(steps);
}

void KeyController::takeSteps(const AxisSteps &steps)
{
    for (const StepRange &range : steps.steps)
        if (range.first)
            rungs_.push_back({range.step, *range.first});
    if (rungs_.empty())
        throw SetupError("the driver reaches no speed step");
    // The first step if the driver reaches it, else the fastest below it.
    for (std::size_t i = 0; i < rungs_.size() && rungs_[i].step <= kFirstSpeedStep; ++i)
        rung_ = i;
}

bool KeyController::repeated(Key key, std::chrono::milliseconds now)
{
    if (releases_) {
        const bool down = std::find(down_.begin(), down_.end(), key) != down_.end();
        if (!down)
            down_.push_back(key);
        return down;
    }
    bool same = havePrevious_ && previous_ == key && now - previousTime_ < repeatWindow_;
    havePrevious_ = true;
    previous_ = key;
    previousTime_ = now;
    return same;
}

MoveAction KeyController::moveAction() const
{
    return {motion_.pan * speed(), motion_.tilt * speed(), motion_.zoom * speed()};
}

// Stops whatever is moving: pan, tilt and zoom in one call, the focus drive
// with a command of its own.
void KeyController::stopAll(Outcome &out)
{
    if (motion_.pan != 0 || motion_.tilt != 0 || motion_.zoom != 0)
        out.actions.emplace_back(MoveAction{});
    if (motion_.focus != 0)
        out.actions.emplace_back(FocusAction{});
    motion_ = {};
}

// A second press stops, where no release is reported; where releases are,
// the press only starts and the release stops.
void KeyController::toggleAxis(int &axis, int direction, Outcome &out)
{
    axis = axis == direction && !releases_ ? 0 : direction;
    out.actions.emplace_back(moveAction());
}

void KeyController::toggleFocus(int direction, Outcome &out)
{
    motion_.focus = motion_.focus == direction && !releases_ ? 0 : direction;
    out.actions.emplace_back(FocusAction{motion_.focus * speed()});
}

// A released key stops what it started, not what another key turned round.
void KeyController::stopAxis(int &axis, int direction, Outcome &out)
{
    if (axis != direction)
        return;
    axis = 0;
    out.actions.emplace_back(moveAction());
}

KeyController::Outcome KeyController::release(Key key)
{
    Outcome out;
    down_.erase(std::remove(down_.begin(), down_.end(), key), down_.end());
    if (!releases_ || menu().mode)
        return out;
    switch (key.kind) {
    case Kind::Left:
    case Kind::Right:
        stopAxis(motion_.pan, key.kind == Kind::Right ? 1 : -1, out);
        return out;
    case Kind::Up:
    case Kind::Down:
        stopAxis(motion_.tilt, key.kind == Kind::Up ? 1 : -1, out);
        return out;
    default:
        break;
    }
    if (key.kind == Kind::PageUp || isChar(key, 'z'))
        stopAxis(motion_.zoom, 1, out);
    else if (key.kind == Kind::PageDown || isChar(key, 'x'))
        stopAxis(motion_.zoom, -1, out);
    else if ((isChar(key, 'f') && motion_.focus == 1) ||
             (isChar(key, 'n') && motion_.focus == -1)) {
        motion_.focus = 0;
        out.actions.emplace_back(FocusAction{});
    }
    return out;
}

const KeyController::Menu &KeyController::menu() const
{
    static const Menu closed;
    auto found = menus_.find(camera_);
    return found == menus_.end() ? closed : found->second;
}

// The camera's menu takes the arrows; nothing goes on moving underneath it.
void KeyController::enterMenu(const char *event, Outcome &out)
{
    stopAll(out);
    out.actions.emplace_back(MenuAction{event});
    menu().mode = true;
}

void KeyController::changeSpeed(int by, Outcome &out)
{
    const auto last = static_cast<int>(rungs_.size()) - 1;
    const auto rung = static_cast<std::size_t>(std::clamp(static_cast<int>(rung_) + by, 0, last));
    if (rung == rung_) {
        out.message = by > 0 ? "already at the fastest step" : "already at the slowest step";
        return;
    }
    rung_ = rung;
    // The new speed applies at once to whatever is moving.
    if (motion_.pan != 0 || motion_.tilt != 0 || motion_.zoom != 0)
        out.actions.emplace_back(moveAction());
    if (motion_.focus != 0)
        out.actions.emplace_back(FocusAction{motion_.focus * speed()});
}

// A key while a number is being typed: digits, Backspace, Escape and the key
// that ends the number. Any other key ends the entry and acts as usual.
KeyController::Outcome KeyController::entryKey(Key key)
{
    Outcome out;
    if (isDigit(key)) {
        if (digits_.size() < kMaxDigits)
            digits_ += key.ch;
    } else if (key.kind == Kind::Backspace) {
        if (!digits_.empty())
            digits_.pop_back();
        else
            entry_ = Entry::None;
    } else if (key.kind == Kind::Escape) {
        entry_ = Entry::None;
        digits_.clear();
    } else if (entry_ == Entry::Preset && isChar(key, 'g')) {
        // With its digits taken back, g is the key with no number.
        if (digits_.empty())
            out.message = "type the preset number first, then g";
        else
            out.actions.emplace_back(PresetAction{std::stoi(digits_)});
        entry_ = Entry::None;
        digits_.clear();
    } else if (entry_ == Entry::Camera && key.kind == Kind::Enter) {
        if (digits_.empty()) {
            out.message = "type the camera address, then Enter";
            return out;
        }
        int address = std::stoi(digits_);
        entry_ = Entry::None;
        digits_.clear();
        return switchCamera(address);
    }
    return out;
}

KeyController::Outcome KeyController::toggleMenu()
{
    Outcome out;
    if (menu().open) {
        out.actions.emplace_back(MenuAction{"OPEN_CLOSE_MENU"}); // the instance closes it
        menu() = {};
    } else {
        enterMenu("OPEN_CLOSE_MENU", out); // the instance opens it, also over menu S
        menu().open = true;
    }
    return out;
}

KeyController::Outcome KeyController::switchCamera(int address)
{
    Outcome out;
    stopAll(out);      // the camera left behind is not left running
    camera_ = address; // with its own menu, as it was left
    out.actions.emplace_back(CameraAction{address});
    return out;
}

KeyController::Outcome KeyController::press(Key key, std::chrono::milliseconds now)
{
    const bool held = repeated(key, now);
    if (entry_ != Entry::None) {
        bool entryKeyPressed = isDigit(key) || key.kind == Kind::Backspace ||
                               key.kind == Kind::Escape ||
                               (entry_ == Entry::Preset && isChar(key, 'g')) ||
                               (entry_ == Entry::Camera && key.kind == Kind::Enter);
        if (entryKeyPressed)
            return entryKey(key);
        entry_ = Entry::None;
        digits_.clear();
    }

    Outcome out;
    if (isDigit(key)) {
        entry_ = Entry::Preset;
        digits_ = std::string(1, key.ch);
        return out;
    }
    if (menu().mode) {
        constexpr struct {
            Kind kind;
            const char *event;
        } kMenuArrows[]{{Kind::Up, "NORTH"},
                        {Kind::Down, "SOUTH"},
                        {Kind::Left, "WEST"},
                        {Kind::Right, "EAST"}};
        for (const auto &arrow : kMenuArrows)
            if (key.kind == arrow.kind) {
                out.actions.emplace_back(MenuAction{arrow.event});
                return out;
            }
    }

    switch (key.kind) {
    case Kind::Left:
    case Kind::Right:
        if (!held)
            toggleAxis(motion_.pan, key.kind == Kind::Right ? 1 : -1, out);
        return out;
    case Kind::Up:
    case Kind::Down:
        if (!held)
            toggleAxis(motion_.tilt, key.kind == Kind::Up ? 1 : -1, out);
        return out;
    case Kind::PageUp:
    case Kind::PageDown:
        break; // zoom, below
    case Kind::Enter:
        // Every press, also in quick succession: a menu may ask for OK twice.
        out.actions.emplace_back(MenuAction{"OK"});
        return out;
    case Kind::Escape:
        if (menu().mode) {
            menu().mode = false;
            out.message = "menu mode left: the arrows move the camera again";
        }
        return out;
    case Kind::Backspace:
        return out;
    case Kind::Char:
        break;
    }

    const bool zoomIn = key.kind == Kind::PageUp || isChar(key, 'z');
    const bool zoomOut = key.kind == Kind::PageDown || isChar(key, 'x');
    const bool focusKey = isChar(key, 'f') || isChar(key, 'n');
    if (menu().mode && (zoomIn || zoomOut || focusKey)) {
        out.message = "the menu is open: m closes it, Esc leaves menu mode";
        return out;
    }
    if (zoomIn || zoomOut) {
        if (!held)
            toggleAxis(motion_.zoom, zoomIn ? 1 : -1, out);
        return out;
    }
    if (focusKey) {
        if (!held)
            toggleFocus(isChar(key, 'f') ? 1 : -1, out);
        return out;
    }
    switch (key.ch) {
    case ' ':
        // Stops everything, whatever the screen believes is moving.
        motion_ = {};
        out.actions.emplace_back(MoveAction{});
        out.actions.emplace_back(FocusAction{});
        break;
    case '+':
    case '=':
        changeSpeed(1, out);
        break;
    case '-':
    case '_':
        changeSpeed(-1, out);
        break;
    case 'm':
        if (!held)
            out = toggleMenu();
        break;
    case 's':
        if (held)
            break;
        if (menu().mode)
            out.actions.emplace_back(MenuAction{"OPEN_MENU_S"});
        else
            enterMenu("OPEN_MENU_S", out);
        break;
    case 'g':
        out.message = "type the preset number first, then g";
        break;
    case 'c':
        entry_ = Entry::Camera;
        digits_.clear();
        break;
    case 'q':
    case 'Q':
        out.actions.emplace_back(QuitAction{});
        break;
    default:
        break;
    }
    return out;
}

} // namespace ptztools
