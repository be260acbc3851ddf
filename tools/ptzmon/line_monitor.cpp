/*
 * Reports the line as it is heard: bytes go through decoder_, the telegrams found go through
 * model_, and each item is printed with the flags it raised, as text or as JSON. received and idle
 * drive this while listening; both check the model for lost motions only after it has seen the
 * telegrams just decoded. finish comes last and prints the summary, drawn from the model's cameras
 * and the malformed counters that show keeps.
 */
#include "line_monitor.h"

#include <cstdio>

#include "byte_text.h"
#include "telegram_output.h"

namespace ptztools {
namespace {

// Padded to 8 characters before the "s" so that stamps line up: 12.5 gives two spaces and 12.500s.
// The alignment holds up to 9999.999.
std::string stamp(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%8.3fs", seconds);
    return text;
}

// The set gives the steps in ascending order and without repeats: 6, 1, 6 received is listed as
// "1, 6".
std::string listed(const std::set<int> &steps)
{
    std::string out;
    for (int s : steps)
        out += (out.empty() ? "" : ", ") + std::to_string(s);
    return out.empty() ? "none" : out;
}

// Starts with a comma because it is appended to the camera's state. It is empty while the model
// has no renewal time for the camera.
std::string renewedText(const CameraState &s, MonitorTime now)
{
    if (!s.motionRenewed)
        return "";
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *s.motionRenewed).count();
    return ", motion renewed " + std::to_string(ms) + " ms ago";
}

} // namespace

LineMonitor::LineMonitor(std::ostream &out, bool json, std::chrono::milliseconds timerInterval,
                         MonitorTime start)
    : out_(out), json_(json), start_(start), model_(timerInterval)
{
}

// The cast cuts toward zero, while the text stamp rounds: 1.9996 s is 1999 here and 2.000s there.
long long LineMonitor::millis(MonitorTime now) const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
}

double LineMonitor::seconds(MonitorTime now) const
{
    return std::chrono::duration<double>(now - start_).count();
}

void LineMonitor::announceVirtualCamera(const std::string &path, const std::string &link,
                                        const LineSettings &settings)
{
    if (json_)
        writeJsonLine(out_, {{"event", "virtual"},
                             {"path", path},
                             {"link", link},
                             {"line", formatLineSettings(settings)}});
    else
        out_ << "virtual camera on " << path << (link.empty() ? "" : " (link " + link + ")")
             << ", line " << formatLineSettings(settings) << std::endl;
}

void LineMonitor::received(std::string_view bytes, MonitorTime now)
{
    show(decoder_.feed(bytes), now);
    // Busy lines have no idle ticks: look for lost motions here too.
    show(model_.check(now), now);
}

void LineMonitor::idle(MonitorTime now, bool lineQuiet)
{
    // An unfinished telegram is given up only when the line is quiet. Until then its remaining
    // bytes may still come with the next read, and flushing would report it as broken.
    if (lineQuiet && decoder_.holdsBytes())
        show(decoder_.flush("when the line went quiet"), now);
    show(model_.check(now), now);
}

void LineMonitor::finish(MonitorTime now)
{
    // Flushed before the summary, so that bytes still held are shown and a broken rest is in the
    // malformed counts.
    show(decoder_.flush(), now);
    show(model_.check(now), now);
    summary();
}

void LineMonitor::show(const std::vector<DecodedItem> &items, MonitorTime now)
{
    for (const DecodedItem &item : items) {
        const Telegram *t = std::get_if<Telegram>(&item);
        std::vector<CameraFlag> flags;
        if (t != nullptr) {
            // The model takes the telegram before anything is printed. The lookups with at() below
            // rely on its address being entered by then, and the state they print is the one after
            // this telegram.
            flags = model_.receive(*t, now);
        } else {
            ++malformedRuns_;
            malformedBytes_ += std::get<Malformed>(item).bytes.size();
        }
        if (json_) {
            nlohmann::json j = telegramFields(item);
            j["event"] = t != nullptr ? "telegram" : "malformed";
            j["time_ms"] = millis(now);
            if (t != nullptr)
                j["state"] = describeState(model_.cameras().at(t->address));
            writeJsonLine(out_, j);
        } else if (t != nullptr) {
            const CameraState &state = model_.cameras().at(t->address);
            out_ << "rx " << stamp(seconds(now)) << "  cam " << t->address << "  "
                 << kindName(t->kind) << "  " << t->bytes.size() << " bytes  "
                 << printableText(t->bytes) << "  " << t->meaning << "\n    camera " << t->address
                 << " now: " << describeState(state) << renewedText(state, now) << '\n';
        } else {
            const Malformed &m = std::get<Malformed>(item);
            out_ << "rx " << stamp(seconds(now)) << "  MALFORMED " << m.bytes.size()
                 << " bytes: " << m.reason << "\n    hex " << hexText(m.bytes) << "  "
                 << printableText(m.bytes) << '\n';
        }
        // Flags follow the item that raised them. For a malformed run the list is empty and
        // nothing is added.
        show(flags, now);
    }
    out_.flush();
}

void LineMonitor::show(const std::vector<CameraFlag> &flags, MonitorTime now)
{
    for (const CameraFlag &f : flags) {
        if (json_)
            writeJsonLine(out_, {{"event", "flag"},
                                 {"time_ms", millis(now)},
                                 {"address", f.address},
                                 {"message", f.message}});
        else
            out_ << "!! " << stamp(seconds(now)) << "  cam " << f.address << ": " << f.message
                 << '\n';
    }
    out_.flush();
}

void LineMonitor::summary()
{
    if (json_) {
        nlohmann::json j{{"event", "summary"},
                         {"malformed_runs", malformedRuns_},
                         {"malformed_bytes", malformedBytes_}};
        // Made an object up front, so that a line without telegrams gives {} rather than no
        // "cameras" key.
        j["cameras"] = nlohmann::json::object();
        for (const auto &[address, cam] : model_.cameras()) {
            // Starts as null and becomes an object with the first key set. Only kinds found in
            // cam.telegrams get a count here, so a reader must take a missing kind as none
            // received.
            nlohmann::json c;
            for (const auto &[kind, count] : cam.telegrams)
                c["telegrams"][kindName(kind)] = count;
            c["pan_steps"] = cam.panSteps;
            c["tilt_steps"] = cam.tiltSteps;
            j["cameras"][address] = c;
        }
        writeJsonLine(out_, j);
        return;
    }
    out_ << "summary:\n";
    if (model_.cameras().empty())
        out_ << "  no telegrams\n";
    for (const auto &[address, cam] : model_.cameras()) {
        // The total is added up from the counts by kind: counts of 3 and 2 print as 5 telegrams,
        // with both listed in the brackets.
        int total = 0;
        std::string kinds;
        for (const auto &[kind, count] : cam.telegrams) {
            total += count;
            kinds += (kinds.empty() ? "" : ", ") + std::string(kindName(kind)) + " " +
                     std::to_string(count);
        }
        out_ << "  cam " << address << ": " << total << " telegram" << (total == 1 ? "" : "s")
             << " (" << kinds << ")\n"
             << "          pan steps received: " << listed(cam.panSteps)
             << "; tilt steps received: " << listed(cam.tiltSteps) << '\n';
    }
    out_ << "  malformed: " << malformedBytes_ << " byte" << (malformedBytes_ == 1 ? "" : "s")
         << " in " << malformedRuns_ << " run" << (malformedRuns_ == 1 ? "" : "s") << '\n';
    out_.flush();
}

} // namespace ptztools
