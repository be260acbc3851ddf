#include "joystick_options.h"

#include <charconv>

#include "number_options.h"

namespace ptztools {
namespace {

constexpr int kHighestIndex = 63;

std::optional<int> wholeNumberIn(const std::string &text, int lowest, int highest)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest)
        return std::nullopt;
    return value;
}

std::string wants(const std::string &what, int lowest, int highest, const std::string &text)
{
    return "wants " + what + " from " + std::to_string(lowest) + " to " + std::to_string(highest) +
           ", got \"" + text + "\"";
}

// A whole number from `lowest` to `highest`, or a message saying so in the
// option's own terms ("a speed step").
CLI::Validator numbered(int lowest, int highest, const std::string &what)
{
    return CLI::Validator(
        [=](std::string &text) -> std::string {
            return wholeNumberIn(text, lowest, highest) ? std::string()
                                                        : wants(what, lowest, highest, text);
        },
        "");
}

} // namespace

JoystickCommandLine::JoystickCommandLine(CLI::App &app)
{
    joystick_ = app.add_flag("--joystick", requested_,
                             "[INDEX] interactive mode: steer with a game controller or joystick "
                             "too; INDEX picks one by its place among those connected (the "
                             "first unless given)");
    app.add_option("--joystick-deadzone", deadzonePercent_,
                   "the part of the stick's travel around the centre that moves nothing, in %")
        ->type_name("PERCENT")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 50.0))
        ->needs(joystick_);
    app.add_option("--joystick-curve", curve_,
                   "linear: the speed steps spread evenly over the travel; exponential: the "
                   "slow steps take more of it, for fine control near the centre")
        ->type_name("CURVE")
        ->capture_default_str()
        ->check(CLI::IsMember({"linear", "exponential"}))
        ->needs(joystick_);
    app.add_flag("--joystick-invert-pan", invertPan_, "pan the other way round")->needs(joystick_);
    app.add_flag("--joystick-invert-tilt", invertTilt_,
                 "tilt the other way round (stick pushed away: tilt down)")
        ->needs(joystick_);
    app.add_option("--joystick-max-step", maxStep_,
                   "the speed step of full deflection (default: the driver's fastest)")
        ->type_name("STEP")
        ->check(numbered(0, 15, "a speed step"))
        ->needs(joystick_);
    app.add_option("--joystick-interval-ms", intervalMs_,
                   "at most one motion call per MS: the stick never floods the line")
        ->type_name("MS")
        ->capture_default_str()
        ->check(wholeNumber(kShortestJoystickIntervalMs, 10000, "milliseconds"))
        ->needs(joystick_);
}

void JoystickCommandLine::takeIndex(std::vector<std::string> &args)
{
    const std::string name = "--joystick";
    auto isNumber = [](const std::string &text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
        std::optional<std::string> text;
        if (args[i].rfind(name + "=", 0) == 0) {
            text = args[i].substr(name.size() + 1);
            args[i] = name;
        } else if (args[i] == name && i + 1 < args.size() && isNumber(args[i + 1])) {
            text = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
        if (!text)
            continue;
        index_ = wholeNumberIn(*text, 0, kHighestIndex);
        if (!index_)
            throw CLI::ValidationError(name,
                                       wants("a controller's number", 0, kHighestIndex, *text));
    }
}

JoystickOptions JoystickCommandLine::options() const
{
    JoystickOptions options;
    options.shape.deadzone = deadzonePercent_ / 100;
    options.shape.curve = curve_ == "exponential" ? StickCurve::Exponential : StickCurve::Linear;
    options.invertPan = invertPan_;
    options.invertTilt = invertTilt_;
    if (maxStep_ >= 0)
        options.maxStep = maxStep_;
    options.interval = std::chrono::milliseconds(intervalMs_);
    return options;
}

} // namespace ptztools
