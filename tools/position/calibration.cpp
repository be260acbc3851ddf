/*
 * Turns calibration text into a LineCalibration, or throws at the first thing wrong.
 * readCalibration loads the file and passes its text to parseCalibration, which walks the camera
 * tables and has readCamera check each one through a Reader. The Reader joins the file's name and
 * a node's line to each message. A camera is stored only once its whole table has passed, and an
 * error leaves the caller with no result at all.
 */
#include "calibration.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

// toml++ (Debian libtomlplusplus-dev), header-only so that it cross-builds.
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

namespace ptztools {
namespace {

constexpr int kLastCamera = 99;

// Where a message points: the file and the line of the node.
class Reader {
public:
    // Keeps a reference, not a copy: the name must outlive the Reader, as parseCalibration's
    // parameter does.
    explicit Reader(const std::string &name) : name_(name) {}

    [[noreturn]] void fail(const toml::node &node, const std::string &what) const
    {
        throw CalibrationError(name_ + ":" + std::to_string(node.source().begin.line) + ": " +
                               what);
    }

    double number(const toml::node &node, const std::string &what) const
    {
        // An integer is taken as well, so 4 reads as 4.0. TOML also has inf and nan as floats;
        // isfinite turns them away, and the comparisons made later can count on ordinary numbers.
        if (auto v = node.value<double>(); v && (node.is_floating_point() || node.is_integer()))
            if (std::isfinite(*v))
                return *v;
        fail(node, what + ": wants a number");
    }

    double positive(const toml::node &node, const std::string &what) const
    {
        const double v = number(node, what);
        if (v <= 0.0)
            fail(node, what + ": wants a number above 0, got " + format(v));
        return v;
    }

    // The returned reference points into the parsed tree, so it is good only while the root table
    // lives. The exact size is checked here, which lets the callers index without a check of their
    // own.
    const toml::array &array(const toml::node &node, const std::string &what,
                             std::size_t size) const
    {
        const toml::array *a = node.as_array();
        if (a == nullptr)
            fail(node, what + ": wants a list of " + std::to_string(size) + " numbers");
        if (a->size() != size)
            fail(node, what + ": wants " + std::to_string(size) + " numbers, got " +
                           std::to_string(a->size()));
        return *a;
    }

    std::array<double, kSpeedSteps> speeds(const toml::node &node, const std::string &what) const
    {
        const toml::array &a = array(node, what + " (one per speed step 0 to 15)", kSpeedSteps);
        std::array<double, kSpeedSteps> out{};
        // The place in the list is the speed step, so a bad value is reported with its step: the
        // fourth value is "step 3".
        for (int step = 0; step < kSpeedSteps; ++step)
            out[static_cast<std::size_t>(step)] = positive(
                a[static_cast<std::size_t>(step)], what + " of step " + std::to_string(step));
        return out;
    }

    DegreeRange range(const toml::node &node, const std::string &what) const
    {
        const toml::array &a = array(node, what + " [min, max]", 2);
        DegreeRange r{number(a[0], what), number(a[1], what)};
        // Equal ends are refused too: [0, 0] would leave the axis no travel.
        if (!(r.min < r.max))
            fail(node, what + ": the first value is the lower end stop, below the second");
        return r;
    }

    static std::string format(double v)
    {
        // A stream drops trailing zeros, so the message shows -0.5 where std::to_string would give
        // -0.500000.
        std::ostringstream s;
        s << v;
        return s.str();
    }

private:
    const std::string &name_;
};

int cameraNumber(const Reader &reader, const toml::node &node, std::string_view key)
{
    int number = -1;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), number);
    // The whole key must be digits in range: "1x" stops before its end, "-1" is below 0, "100" is
    // above the last camera, and a number too large for int sets ec.
    if (key.empty() || ec != std::errc() || end != key.data() + key.size() || number < 0 ||
        number > kLastCamera)
        reader.fail(node, "camera." + std::string(key) + ": a camera number is 0 to 99");
    return number;
}

CameraCalibration readCamera(const Reader &reader, const toml::table &table,
                             const std::string &section)
{
    static const std::set<std::string_view> known{"pan_degrees_per_second",
                                                  "tilt_degrees_per_second",
                                                  "pan_endless",
                                                  "pan_range_degrees",
                                                  "tilt_range_degrees",
                                                  "zoom_seconds",
                                                  "field_of_view_degrees",
                                                  "home_on_start"};
    // Runs before the required keys are looked up, so a misspelt key is reported at its own line
    // and not as a missing one at the table's.
    for (auto &&[key, node] : table)
        if (!known.contains(key.str()))
            reader.fail(node, section + ": unknown key " + std::string(key.str()));

    auto required = [&](std::string_view key) -> const toml::node & {
        const toml::node *node = table.get(key);
        // A missing key has no node, so the message points at the camera's table instead.
        if (node == nullptr)
            reader.fail(table, section + ": " + std::string(key) + " is missing");
        return *node;
    };
    const std::string at = section + ": ";
    CameraCalibration c;
    c.panDegreesPerSecond =
        reader.speeds(required("pan_degrees_per_second"), at + "pan_degrees_per_second");
    c.tiltDegreesPerSecond =
        reader.speeds(required("tilt_degrees_per_second"), at + "tilt_degrees_per_second");

    // Either key may be absent, but together they must settle the matter. A range alone, or with
    // pan_endless = false, gives end stops; true alone gives an endless pan. True with a range
    // contradicts itself, and false or nothing without a range leaves the stops unknown.
    const toml::node *endless = table.get("pan_endless");
    const toml::node *panRange = table.get("pan_range_degrees");
    if (endless != nullptr && !endless->is_boolean())
        reader.fail(*endless, at + "pan_endless: wants true or false");
    const bool isEndless = endless != nullptr && endless->as_boolean()->get();
    if (isEndless && panRange != nullptr)
        reader.fail(*panRange, at + "pan_range_degrees: a pan that turns endlessly has no range");
    if (!isEndless && panRange == nullptr)
        reader.fail(table, at + "give pan_endless = true or pan_range_degrees = [min, max]");
    // For an endless pan c.panRange stays empty, which is what panEndless() tests.
    if (panRange != nullptr) {
        c.panRange = reader.range(*panRange, at + "pan_range_degrees");
        // Exactly one turn is allowed: [-180, 180] spans 360 and passes, [-180, 181] spans 361 and
        // does not.
        if (c.panRange->max - c.panRange->min > 360.0)
            reader.fail(*panRange, at + "pan_range_degrees: more than one turn between the end "
                                        "stops; a pan that turns further is endless");
    }
    c.tiltRange = reader.range(required("tilt_range_degrees"), at + "tilt_range_degrees");
    c.zoomSeconds = reader.positive(required("zoom_seconds"), at + "zoom_seconds");

    const toml::node &fovNode = required("field_of_view_degrees");
    const toml::array &fov = reader.array(fovNode, at + "field_of_view_degrees [wide, tele]", 2);
    c.wideFieldOfView = reader.positive(fov[0], at + "field_of_view_degrees at the wide end");
    c.teleFieldOfView = reader.positive(fov[1], at + "field_of_view_degrees at the tele end");
    // Only the wide end is held against 180, since the tele end may not exceed it. [48.0, 2.4]
    // passes, as do two equal values (a lens without zoom); [2.4, 48.0] is refused as the wrong
    // way round.
    if (c.wideFieldOfView >= 180.0 || c.teleFieldOfView > c.wideFieldOfView)
        reader.fail(fovNode, at + "field_of_view_degrees: the wide end's view, below 180, then "
                                  "the tele end's, no wider");

    if (const toml::node *home = table.get("home_on_start")) {
        if (!home->is_boolean())
            reader.fail(*home, at + "home_on_start: wants true or false");
        c.homeOnStart = home->as_boolean()->get();
    }
    return c;
}

} // namespace

LineCalibration parseCalibration(std::string_view text, const std::string &name)
{
    Reader reader(name);
    toml::table root;
    try {
        root = toml::parse(text, name);
    } catch (const toml::parse_error &e) {
        // The parser's error carries its own position, as there is no node yet for Reader::fail to
        // point at.
        throw CalibrationError(name + ":" + std::to_string(e.source().begin.line) + ": " +
                               std::string(e.description()));
    }
    LineCalibration line;
    for (auto &&[key, node] : root) {
        // Cameras are the only thing allowed at the top level, so a setting written above the
        // first [camera.N] header is an error.
        if (key.str() != "camera")
            reader.fail(node,
                        "unknown key " + std::string(key.str()) + " (cameras are [camera.N])");
        const toml::table *cameras = node.as_table();
        if (cameras == nullptr)
            reader.fail(node, "camera: wants tables [camera.N]");
        for (auto &&[number, camera] : *cameras) {
            const int n = cameraNumber(reader, camera, number.str());
            const toml::table *table = camera.as_table();
            if (table == nullptr)
                reader.fail(camera, "camera." + std::to_string(n) + ": wants a table");
            line.cameras[n] = readCamera(reader, *table, "camera." + std::to_string(n));
        }
    }
    // Reached by an empty text and by a bare [camera] table alike; neither has a camera's line to
    // name.
    if (line.cameras.empty())
        throw CalibrationError(name + ": no camera in it ([camera.N] tables)");
    return line;
}

LineCalibration readCalibration(const std::string &path)
{
    // A FIFO or a device would hold the start-up, or never end.
    std::error_code ec;
    // The overload with ec reports through it instead of throwing. When the path is there but is a
    // directory or a FIFO, ec is clear and the message ends without a reason.
    if (!std::filesystem::is_regular_file(path, ec))
        throw CalibrationError(path + ": not a regular file" +
                               (ec ? " (" + ec.message() + ")" : std::string()));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CalibrationError(path + ": cannot open the calibration file");
    std::ostringstream text;
    // An empty file sets a fail bit on text, not on in, and leaves an empty string, which
    // parseCalibration refuses for having no camera.
    text << in.rdbuf();
    if (in.bad())
        throw CalibrationError(path + ": cannot read the calibration file");
    return parseCalibration(text.str(), path);
}

} // namespace ptztools
