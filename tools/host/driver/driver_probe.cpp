/*
 * Learns a driver's behaviour by experiment: it calls the entry points on scratch instances,
 * collects the bytes they transmit, and decodes them into steps, meanings or addresses. Command
 * and event probes use a new instance for each trial, so that one trial's state cannot colour the
 * next, while the speed probe keeps one instance for its many calls. Boundaries are found by
 * bisection, which relies on speeds giving rising steps and on accepted command values forming one
 * unbroken run around 1.
 */
#include "driver_probe.h"

#include <array>
#include <limits>
#include <string_view>
#include <utility>

#include "setup_error.h"
#include "telegram_decoder.h"
#include "telegram_meaning.h"

namespace ptztools {
namespace {

// An instance whose telegrams go into a list instead of onto a line.
class ScratchCamera {
public:
    explicit ScratchCamera(const DriverApi &driver,
                           const char *parameters = "<parameter name='address'>1</parameter>")
        : driver_(driver)
    {
        // The driver gets `this` as the context that collect() casts back, so the object must keep
        // its address, which is why copying is deleted. Telegrams sent during init are collected
        // too, as sent_ is initialised before this body runs.
        instance_ = driver_.init(this, 0, parameters, collect, 0);
        if (instance_ == nullptr)
            throw SetupError("the driver created no instance to probe");
    }
    // Members outlive the destructor body, so sent_ can still receive whatever the driver
    // transmits during release.
    ~ScratchCamera() { driver_.release(instance_); }
    ScratchCamera(const ScratchCamera &) = delete;
    ScratchCamera &operator=(const ScratchCamera &) = delete;

    DriverInstance *instance() const { return instance_; }
    // Taking also empties the list, so the next call returns only what was sent in between.
    std::vector<std::string> take() { return std::exchange(sent_, {}); }
    std::vector<std::string> takeMeanings()
    {
        std::vector<std::string> meanings;
        for (const auto &bytes : take())
            meanings.push_back(meaningText(decodeOne(bytes)));
        return meanings;
    }

private:
    static int32_t collect(void *context, const char *bytes, int32_t length)
    {
        if (bytes != nullptr && length > 0)
            static_cast<ScratchCamera *>(context)->sent_.emplace_back(
                bytes, static_cast<std::size_t>(length));
        // The length is returned unchanged even when nothing was stored.
        return length;
    }

    const DriverApi &driver_;
    DriverInstance *instance_ = nullptr;
    std::vector<std::string> sent_;
};

// The speed step the driver sends for this host speed on one axis; -1 when it
// sends no pan/tilt telegram.
int stepFor(const DriverApi &driver, ScratchCamera &camera, Axis axis, int32_t speed)
{
    // The other axis is held at speed 0, so that only the axis under test moves.
    if (axis == Axis::Pan)
        driver.movePtz(camera.instance(), speed, 0, 0);
    else
        driver.movePtz(camera.instance(), 0, speed, 0);
    // If several pan/tilt telegrams arrive, the last one counts. The -1 for none is below every
    // step, so the bisection treats silence as a step not yet reached.
    int step = -1;
    for (const auto &bytes : camera.take()) {
        auto item = decodeOne(bytes);
        if (const auto *t = std::get_if<Telegram>(&item); t && t->kind == TelegramKind::PanTilt)
            step = axis == Axis::Pan ? t->motion.panStep : t->motion.tiltStep;
    }
    return step;
}

} // namespace

AxisSteps probeSpeedSteps(const DriverApi &driver, Axis axis)
{
    ScratchCamera camera(driver);
    AxisSteps result;
    // The lowest speed that gives at least each step, by bisection on the
    // driver's own output (steps rise with speed).
    std::array<std::optional<int32_t>, 17> lowest{};
    // Step 0 is taken to begin at speed 1, the lowest positive speed, without asking the driver.
    lowest[0] = 1;
    for (int step = 1; step <= 15; ++step) {
        int32_t lo = 1, hi = kHighestProbedSpeed;
        // A step that even the highest speed does not reach stays unset and gets no range.
        if (stepFor(driver, camera, axis, hi) < step)
            continue;
        // Speed hi always gives at least this step, and speeds below lo give less. The midpoint
        // rounds down, so it is below hi and each round shrinks the interval until both meet at
        // the lowest fitting speed.
        while (lo < hi) {
            int32_t mid = lo + (hi - lo) / 2;
            if (stepFor(driver, camera, axis, mid) >= step)
                hi = mid;
            else
                lo = mid + 1;
        }
        lowest[static_cast<std::size_t>(step)] = lo;
    }
    result.negativeMirrors = true;
    for (int step = 0; step <= 15; ++step) {
        StepRange range{step, std::nullopt, std::nullopt};
        auto first = lowest[static_cast<std::size_t>(step)];
        // The range ends below the next step that is reached.
        std::optional<int32_t> next;
        for (int later = step + 1; later <= 15 && !next; ++later)
            next = lowest[static_cast<std::size_t>(later)];
        // If step 1 starts at speed 200 and step 2 at 500, step 0 covers 1 to 199 and step 1
        // covers 200 to 499. A step the driver jumps over has the same lowest speed as the one
        // after it, and so gets no range.
        if (first && (!next || *next > *first)) {
            range.first = first;
            range.last = next ? *next - 1 : kHighestProbedSpeed;
            // Only the two ends of each range are tried with the sign reversed; one mismatch
            // clears the flag for the whole axis.
            if (stepFor(driver, camera, axis, -*range.first) != step ||
                stepFor(driver, camera, axis, -*range.last) != step)
                result.negativeMirrors = false;
        }
        result.steps.push_back(range);
    }
    // Leaves both axes at speed 0 before the instance is released.
    driver.movePtz(camera.instance(), 0, 0, 0);
    return result;
}

namespace {

int32_t resultFor(const DriverApi &driver, int32_t command, int32_t value)
{
    // A new instance for each call keeps earlier values from affecting the result.
    ScratchCamera camera(driver);
    return driver.execute(camera.instance(), command, value);
}

// The edge of the run of values around `inside` that give `wanted`, towards
// `outside`, by bisection.
int32_t edgeOfValues(const DriverApi &driver, int32_t command, int32_t wanted, int64_t inside,
                     int64_t outside)
{
    // `inside` always gives the wanted result, and `outside` either does not or lies one beyond
    // the 32-bit range, hence the 64-bit types. The midpoint is never equal to `outside`, so the
    // cast to 32 bits is lossless. If 64 is accepted and 65 is not, the search upwards ends with
    // inside 64 and outside 65 and returns 64.
    while (inside - outside > 1 || outside - inside > 1) {
        int64_t mid = inside + (outside - inside) / 2;
        if (resultFor(driver, command, static_cast<int32_t>(mid)) == wanted)
            inside = mid;
        else
            outside = mid;
    }
    return static_cast<int32_t>(inside);
}

CommandBehaviour behaviourOf(const DriverApi &driver, int32_t command)
{
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    CommandBehaviour b;
    {
        ScratchCamera idle(driver);
        // The result for value 1 is the reference that the other values are compared with below.
        b.result = driver.execute(idle.instance(), command, 1);
        b.sendsIdle = idle.takeMeanings();
    }
    {
        ScratchCamera moving(driver);
        driver.movePtz(moving.instance(), 1201, 0, 0);
        // Discards the telegrams of the movement itself, so that only those caused by the command
        // remain.
        moving.take();
        driver.execute(moving.instance(), command, 1);
        b.sendsMoving = moving.takeMeanings();
    }
    // The first sample with a different result settles otherResult and starts the search for both
    // edges; later samples are not tried. For a command that accepts 1 to 64, the minimum already
    // differs and the edges come out as 1 and 64. If no sample differs, all three optionals stay
    // unset.
    for (int32_t value : {kMin, -1, 0, 64, 65, kMax}) {
        int32_t other = resultFor(driver, command, value);
        if (other == b.result)
            continue;
        b.otherResult = other;
        b.valueFirst = edgeOfValues(driver, command, b.result, 1, int64_t{kMin} - 1);
        b.valueLast = edgeOfValues(driver, command, b.result, 1, int64_t{kMax} + 1);
        break;
    }
    // A command that sends nothing for value 1 is not tried with the other values here.
    if (!b.sendsIdle.empty()) {
        for (int32_t value : {-1, 0, 1}) {
            ScratchCamera camera(driver);
            driver.execute(camera.instance(), command, value);
            for (auto &m : camera.takeMeanings())
                b.sendsByValue.push_back("value " + std::to_string(value) + ": " + m);
        }
    }
    return b;
}

// The lower-case "ok" and "north" repeat two names above, so a driver that ignores case shows up
// under both spellings.
constexpr std::array<std::string_view, 32> kUsualEvents{"OPEN_CLOSE_MENU",
                                                        "OPEN_MENU_S",
                                                        "OPEN_MENU",
                                                        "CLOSE_MENU",
                                                        "MENU",
                                                        "OK",
                                                        "ENTER",
                                                        "CANCEL",
                                                        "BACK",
                                                        "ESC",
                                                        "NORTH",
                                                        "SOUTH",
                                                        "WEST",
                                                        "EAST",
                                                        "NORTH_EAST",
                                                        "NORTH_WEST",
                                                        "SOUTH_EAST",
                                                        "SOUTH_WEST",
                                                        "UP",
                                                        "DOWN",
                                                        "LEFT",
                                                        "RIGHT",
                                                        "HOME",
                                                        "STOP",
                                                        "AUTOFOCUS",
                                                        "IRIS_OPEN",
                                                        "IRIS_CLOSE",
                                                        "WIPER",
                                                        "LIGHT",
                                                        "AUX1",
                                                        "ok",
                                                        "north"};

} // namespace

std::vector<CommandProbe> probeCommands(const DriverApi &driver)
{
    // Each command costs at least eight instances, and about 31 more for each edge when its result
    // depends on the value, so widening this list lengthens the probe noticeably.
    std::vector<int32_t> commands{std::numeric_limits<int32_t>::min(), -1};
    for (int32_t c = 0; c <= 300; ++c)
        commands.push_back(c);
    commands.push_back(std::numeric_limits<int32_t>::max());
    std::vector<CommandProbe> out;
    for (int32_t c : commands)
        out.push_back({c, behaviourOf(driver, c)});
    return out;
}

std::vector<EventProbe> probeEvents(const DriverApi &driver, const std::vector<std::string> &extra)
{
    std::vector<std::string> names(kUsualEvents.begin(), kUsualEvents.end());
    names.insert(names.end(), extra.begin(), extra.end());
    std::vector<EventProbe> out;
    for (const auto &name : names) {
        EventProbe probe{name, {}, {}};
        {
            ScratchCamera camera(driver);
            // Both presses go to the same instance, so an event that toggles something shows both
            // of its effects.
            driver.handleEvent(camera.instance(), name.c_str(), "press");
            driver.handleEvent(camera.instance(), name.c_str(), "press");
            probe.press = camera.takeMeanings();
        }
        {
            // The release is tried on an instance that has seen no press.
            ScratchCamera camera(driver);
            driver.handleEvent(camera.instance(), name.c_str(), "release");
            probe.release = camera.takeMeanings();
        }
        if (!probe.press.empty() || !probe.release.empty())
            out.push_back(std::move(probe));
    }
    return out;
}

std::optional<std::string> probeBusAddress(const DriverApi &driver, const std::string &parameters)
{
    try {
        ScratchCamera camera(driver, parameters.c_str());
        driver.handleEvent(camera.instance(), "OK", "press");
        for (const auto &bytes : camera.take()) {
            const DecodedItem item = decodeOne(bytes);
            // The first item that decodes as a telegram decides; others are skipped.
            if (const auto *t = std::get_if<Telegram>(&item))
                return t->address;
        }
    } catch (const SetupError &) {
    }
    return std::nullopt;
}

} // namespace ptztools
