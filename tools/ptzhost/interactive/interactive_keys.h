// What the keys of ptzhost's interactive mode do, without a terminal: each
// key press becomes the host calls it stands for (a motion, a focus drive, a
// menu button, a preset, a camera switch) and changes what the screen shows
// (speed step, menu mode, a number being typed, the motion in progress).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace ptztools {

struct AxisSteps; // driver_probe.h: the speed steps a driver reaches

// The speed step the keys start at, when the driver reaches it.
inline constexpr int kFirstSpeedStep = 6;

// A speed step the loaded driver reaches, and a host speed that gives it
// (the lowest one, as the probe found it).
struct SpeedRung {
    int step = 0;
    int32_t speed = 0;
};

struct Key {
    enum class Kind { Char, Up, Down, Left, Right, PageUp, PageDown, Enter, Backspace, Escape };
    Kind kind = Kind::Char;
    char ch = 0; // for Kind::Char
    bool operator==(const Key &) const = default;
};

struct MoveAction { // kivdll_movePtz
    int32_t pan = 0, tilt = 0, zoom = 0;
    bool operator==(const MoveAction &) const = default;
};
struct FocusAction { // command 19
    int32_t value = 0;
    bool operator==(const FocusAction &) const = default;
};
struct MenuAction { // a menu button press
    std::string event;
    bool operator==(const MenuAction &) const = default;
};
struct PresetAction { // command 102
    int32_t number = 0;
    bool operator==(const PresetAction &) const = default;
};
struct CameraAction {
    int address = 0;
    bool operator==(const CameraAction &) const = default;
};
struct QuitAction {
    bool operator==(const QuitAction &) const = default;
};
using KeyAction =
    std::variant<MoveAction, FocusAction, MenuAction, PresetAction, CameraAction, QuitAction>;

// Directions of what is moving: pan -1 left / +1 right, tilt -1 down / +1
// up, zoom -1 out / +1 in, focus -1 near / +1 far; 0 stopped.
struct MotionState {
    int pan = 0, tilt = 0, zoom = 0, focus = 0;
    bool operator==(const MotionState &) const = default;
};

class KeyController {
public:
    // A press of the same motion key within repeatWindow of the one before
    // is the key being held (the terminal's auto-repeat), not a second press
    // that stops; zero counts every press.
    // steps: the loaded driver's pan speed steps, as probeSpeedSteps finds
    // them; every axis, the zoom and the focus move at the host speed of the
    // step chosen. `camera`: the address the session starts on. Throws
    // SetupError when the driver reaches no step.
    KeyController(std::chrono::milliseconds repeatWindow, const AxisSteps &steps, int camera = 1);

    // For an input that reports key releases (the Windows console): a key
    // pressed again before its release is being held, whatever the time
    // between; a motion key (arrow, zoom, focus) moves while it is held and
    // its release() stops what it started, as a joystick does.
    struct ReleasesReported {};
    KeyController(ReleasesReported, const AxisSteps &steps, int camera = 1);

    struct Outcome {
        std::vector<KeyAction> actions;
        std::string message; // for the status line; empty when nothing to say
    };
    Outcome press(Key key, std::chrono::milliseconds now);
    // The key let go (only with ReleasesReported).
    Outcome release(Key key);

    // For another input source beside the keys (a joystick): the menu
    // opened or closed as by m, but without m's repeat window; the camera
    // switched as by c N Enter.
    Outcome toggleMenu();
    Outcome switchCamera(int address);
    // Another input source moved the camera: pan, tilt and zoom are no
    // longer what the keys set going.
    void motionReplaced() { motion_.pan = motion_.tilt = motion_.zoom = 0; }

    enum class Entry { None, Preset, Camera };
    Entry entry() const { return entry_; }
    const std::string &entryDigits() const { return digits_; }
    int speedStep() const { return rungs_[rung_].step; }
    int32_t speed() const { return rungs_[rung_].speed; }
    int slowestStep() const { return rungs_.front().step; }
    int fastestStep() const { return rungs_.back().step; }
    // The arrows go to the camera's menu.
    bool menuMode() const { return menu().mode; }
    int camera() const { return camera_; }
    const MotionState &motion() const { return motion_; }

private:
    bool repeated(Key key, std::chrono::milliseconds now);
    MoveAction moveAction() const;
    void stopAll(Outcome &out);
    void toggleAxis(int &axis, int direction, Outcome &out);
    void toggleFocus(int direction, Outcome &out);
    void stopAxis(int &axis, int direction, Outcome &out);
    void enterMenu(const char *event, Outcome &out);
    void changeSpeed(int by, Outcome &out);
    Outcome entryKey(Key key);

    // One camera's menu, as its driver instance keeps it: OPEN_CLOSE_MENU
    // opens the menu when the instance takes it as closed and closes it
    // otherwise; OPEN_MENU_S opens menu S without changing that.
    struct Menu {
        bool open = false; // what the instance takes the menu to be
        bool mode = false; // the arrows go to the menu
    };
    Menu &menu() { return menus_[camera_]; }
    const Menu &menu() const;

    std::chrono::milliseconds repeatWindow_;
    void takeSteps(const AxisSteps &steps);

    std::vector<SpeedRung> rungs_; // slowest first
    std::size_t rung_ = 0;
    int camera_ = 1;
    std::map<int, Menu> menus_;
    MotionState motion_;
    Entry entry_ = Entry::None;
    std::string digits_;
    bool havePrevious_ = false;
    Key previous_;
    std::chrono::milliseconds previousTime_{0};
    bool releases_ = false;
    std::vector<Key> down_; // with releases_: the keys pressed and not yet let go
};

} // namespace ptztools
