#include "interactive_mode.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <set>
#include <utility>

#include "camera_numbers.h"
#include "driver_probe.h"
#include "exit_policy.h"
#include "host_runtime.h"
#include "interactive_keys.h"
#include "interactive_log.h"
#include "joystick_keys.h"
#include "joystick_steering.h"
#include "joystick_timer.h"
#include "joystick_view.h"
#include "output.h"

namespace ptztools {
namespace {

constexpr std::size_t kLogLines = 500;

std::string firstModel(const DriverApi &driver)
{
    const char *const *list = driver.getModelList(nullptr);
    return list != nullptr && list[0] != nullptr ? list[0] : "(no model)";
}

// What came of a call, from its record: a driver that accepts a command and
// sends nothing has done nothing the camera knows of.
std::string resultText(const CallRecord &call)
{
    if (!call.result)
        return "no result";
    if (!call.accepted())
        return "result " + std::to_string(*call.result) + " (refused)";
    if (call.telegrams.empty())
        return "the driver accepted it and sent nothing";
    return call.lineTookAll() ? "sent" : "the line took nothing";
}

KeyController keyController(const DriverApi &driver, const InteractiveOptions &options,
                            bool reportsReleases)
{
    const AxisSteps steps = probeSpeedSteps(driver, Axis::Pan);
    return reportsReleases ? KeyController(KeyController::ReleasesReported{}, steps, options.camera)
                           : KeyController(options.keyRepeat, steps, options.camera);
}

class InteractiveLoop {
public:
    InteractiveLoop(const DriverApi &driver, const InteractiveOptions &options,
                    HostSession &session, LineScheduler &scheduler, ActivityLog &log,
                    InteractiveConsole &console)
        : driver_(driver), options_(options), session_(session), scheduler_(scheduler), log_(log),
          console_(console), keys_(keyController(driver, options, console.reportsReleases())),
          start_(std::chrono::steady_clock::now())
    {
    }

    // A key down or up: its actions. Throws what the session throws for a
    // failed line or output.
    void key(Key key, bool down);
    // The joystick beside the keys: read at `now`, its calls made.
    void attachJoystick(JoystickSteering &joystick) { joystick_ = &joystick; }
    void pollJoystick(std::chrono::milliseconds now);
    void draw();
    bool quit() const { return quit_; }
    void setStatus(std::string status) { status_ = std::move(status); }
    void cameraOpened(int address) { opened_.insert(address); }
    std::chrono::steady_clock::time_point start() const { return start_; }

private:
    void act(const KeyAction &action);
    void actAll(const std::vector<KeyAction> &actions);
    std::chrono::milliseconds elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start_);
    }

    const DriverApi &driver_;
    const InteractiveOptions &options_;
    HostSession &session_;
    LineScheduler &scheduler_;
    // The camera the calls asked so far leave selected, when one was asked.
    std::optional<int> target_;
    ActivityLog &log_;
    InteractiveConsole &console_;
    KeyController keys_;
    std::chrono::steady_clock::time_point start_;
    std::string status_;
    bool quit_ = false;
    JoystickSteering *joystick_ = nullptr;
    std::set<int> opened_; // the cameras selected, which Back steps through
    std::vector<RowForms> drawnJoystick_;
    bool quietTick_ = false;
};

void InteractiveLoop::act(const KeyAction &action)
{
    if (const auto *move = std::get_if<MoveAction>(&action)) {
        session_.move(move->pan, move->tilt, move->zoom);
    } else if (const auto *focus = std::get_if<FocusAction>(&action)) {
        session_.execute(KIVDLL_COMMAND_FOCUS, focus->value);
    } else if (const auto *menu = std::get_if<MenuAction>(&action)) {
        session_.event(menu->event, "press");
    } else if (const auto *preset = std::get_if<PresetAction>(&action)) {
        status_ = "go to preset " + std::to_string(preset->number) + ": " +
                  resultText(session_.execute(KIVDLL_COMMAND_PRESET_102, preset->number));
    } else if (const auto *camera = std::get_if<CameraAction>(&action)) {
        session_.selectCamera(camera->address);
        opened_.insert(camera->address);
        status_ = "camera " + std::to_string(camera->address) + " selected";
    } else {
        quit_ = true;
    }
}

LineScheduler::Kind kindOf(const KeyAction &action)
{
    if (const auto *move = std::get_if<MoveAction>(&action))
        return move->pan == 0 && move->tilt == 0 && move->zoom == 0 ? LineScheduler::Kind::Stop
                                                                    : LineScheduler::Kind::Motion;
    if (const auto *focus = std::get_if<FocusAction>(&action);
        focus != nullptr && focus->value == 0)
        return LineScheduler::Kind::Stop;
    return LineScheduler::Kind::Call;
}

// Each action's calls when the line scheduler gives them their turn (a stop
// first), on the camera that was selected when the key came.
void InteractiveLoop::actAll(const std::vector<KeyAction> &actions)
{
    for (const KeyAction &action : actions) {
        if (std::holds_alternative<QuitAction>(action)) {
            quit_ = true;
            continue;
        }
        const auto *camera = std::get_if<CameraAction>(&action);
        if (camera != nullptr && !cameraNumberProblem(camera->address))
            target_ = camera->address;
        const int target = target_.value_or(session_.selectedCamera().value_or(-1));
        const bool switching = camera != nullptr;
        scheduler_.request(target, kindOf(action), [this, action, target, switching] {
            try {
                if (!switching && target >= 0 && session_.selectedCamera() != target)
                    session_.selectCamera(target);
                act(action);
            } catch (const SessionError &e) {
                status_ = e.what();
            }
        });
    }
}

void InteractiveLoop::key(Key key, bool down)
{
    const auto now = elapsed();
    const bool menuBefore = keys_.menuMode();
    KeyController::Outcome outcome = down ? keys_.press(key, now) : keys_.release(key);
    status_ = outcome.message.empty() ? status_ : outcome.message;
    if (joystick_ != nullptr && keysTakeTheStickOff(outcome, menuBefore, keys_.menuMode()))
        actAll(joystickKeyActions(joystick_->halt(now), keys_, opened_, session_.selectedCamera())
                   .actions);
    actAll(outcome.actions);
}

void InteractiveLoop::pollJoystick(std::chrono::milliseconds now)
{
    auto outcome = joystick_->poll(now, keys_.menuMode());
    auto calls = joystickKeyActions(outcome.actions, keys_, opened_, session_.selectedCamera());
    for (const std::string *message : {&outcome.message, &calls.message})
        if (!message->empty())
            status_ = *message;
    actAll(calls.actions);
    quietTick_ = calls.actions.empty() && outcome.message.empty() && calls.message.empty() &&
                 joystickScreenLines(joystick_->controller()) == drawnJoystick_;
}

void InteractiveLoop::draw()
{
    auto camera = session_.selectedCamera();
    // A joystick reading that changed nothing is not drawn again.
    if (std::exchange(quietTick_, false))
        return;
    std::vector<RowForms> joystick;
    if (joystick_ != nullptr)
        drawnJoystick_ = joystick = joystickScreenLines(joystick_->controller());
    console_.draw({firstModel(driver_), camera ? std::to_string(*camera) : "none", options_.line,
                   session_.refreshInterval(), keys_, log_, status_, std::move(joystick),
                   console_.reportsReleases() ? KeyHelp::HoldMoves : KeyHelp::PressAgainStops});
}

} // namespace

int runInteractiveMode(asio::io_context &io, const DriverApi &driver, const Capabilities &caps,
                       const HostSetup &setup, const InteractiveOptions &options,
                       const OpenConsole &open)
{
    ActivityLog log(kLogLines);
    // The full screen is the mode's report: the set-up's notes are not
    // printed under it.
    HostRuntime runtime(io, driver, caps, setup, log);
    HostSession &session = runtime.session();

    // The stick maps onto the speed steps this driver reaches, as probed on
    // scratch instances. Throws SetupError (no controller input, no steps).
    std::optional<JoystickSteering> joystick;
    if (options.joystick)
        joystick.emplace(openControllerSource(options.joystick->index),
                         probeSpeedSteps(driver, Axis::Pan), probeSpeedSteps(driver, Axis::Tilt),
                         options.joystick->options);

    const std::unique_ptr<InteractiveConsole> console = open(io);
    InteractiveLoop loop(driver, options, session, runtime.scheduler(), log, *console);
    // Told once, on the status row, as the script mode tells it in its report.
    runtime.scheduler().onOverload(
        [&loop](const std::string &warning) { loop.setStatus(warning); });
    KeySource &keys = console->keys();
    std::optional<JoystickTimer> joystickTimer;
    if (joystick) {
        loop.attachJoystick(*joystick);
        joystickTimer.emplace(io, *joystick, loop.start());
    }
    std::size_t stopsFrom = 0;
    runtime.onLeaving([&] {
        stopsFrom = log.added(); // what follows is the stops
        keys.stop();
        if (joystickTimer)
            joystickTimer->stop();
    });
    runtime.start();
    keys.start(
        [&](Key key, bool down) {
            if (runtime.left())
                return;
            try {
                loop.key(key, down);
            } catch (const std::exception &e) {
                runtime.leave(WayOut::failure(e));
                return;
            }
            if (loop.quit())
                runtime.leave(WayOut::finished("q"));
        },
        [&] { runtime.leave(console->keysLost()); });
    if (joystickTimer)
        joystickTimer->start([&](std::chrono::milliseconds now) {
            if (runtime.left())
                return;
            try {
                loop.pollJoystick(now);
            } catch (const std::exception &e) {
                runtime.leave(WayOut::failure(e));
            }
        });
    try {
        session.selectCamera(options.camera);
        loop.cameraOpened(options.camera);
    } catch (const SessionError &e) {
        loop.setStatus(e.what());
    } catch (const std::exception &e) {
        runtime.leave(WayOut::failure(e));
    }
    while (!runtime.left()) {
        try {
            loop.draw(); // after every piece of work the loop did
            io.run_one();
        } catch (const std::exception &e) {
            runtime.leave(WayOut::internalError(e.what()));
        }
    }
    console->restoreScreen(); // before anything is printed

    FileOutput out(stdout, "standard output");
    const ExitPolicy &policy = runtime.policy();
    const StopOutcome &stop = policy.outcome();
    const bool lineFailed = stop.lineFailure.has_value();
    std::string text = !lineFailed ? "ptzhost: stopped before closing:\n"
                                   : "ptzhost: stop calls made before closing (the port had "
                                     "failed: nothing reached the line):\n";
    const auto &entries = log.entries();
    for (std::size_t i = entries.size() - std::min(entries.size(), log.added() - stopsFrom);
         i < entries.size(); ++i)
        text += entries[i].front() + "\n"; // each line whole
    out.write(text);

    std::vector<std::string> failures;
    const WayOut &way = *policy.wayOut();
    if (way.kind != WayOut::Kind::Finished && way.kind != WayOut::Kind::Signal)
        failures.push_back(way.message);
    for (const auto &later : policy.laterFailures())
        failures.push_back(later);
    if (out.failure())
        failures.push_back(*out.failure());
    for (const auto &failure : failures)
        std::cerr << "ptzhost: error: " << failure << '\n';
    if (!stop.mayBeMoving.empty())
        std::cerr << "ptzhost: error: the stops did not reach the line: camera "
                  << cameraList(stop.mayBeMoving) << " may still be moving\n";
    const int status = policy.exitStatus(false);
    return status == 0 && out.failed() ? 2 : status;
}

} // namespace ptztools
