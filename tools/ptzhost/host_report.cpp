#include "host_report.h"

#include <cstdio>

#include "byte_text.h"
#include "telegram_decoder.h"
#include "telegram_output.h"

namespace ptztools {
namespace {

std::string seconds(std::chrono::milliseconds time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%7.3fs", static_cast<double>(time.count()) / 1000.0);
    return text;
}

} // namespace

void HostReport::callDone(const CallRecord &record)
{
    if (json_) {
        nlohmann::json call{{"event", "call"},
                            {"line", line_},
                            {"call", record.call},
                            {"camera", record.camera},
                            {"timer", record.byTimer}};
        if (record.result)
            call["result"] = *record.result;
        if (!record.note.empty())
            call["note"] = record.note;
        call["telegrams"] = record.telegrams.size();
        writeJsonLine(out_, call);
        for (const SentTelegram &t : record.telegrams) {
            nlohmann::json j = telegramFields(decodeOne(t.bytes));
            j["event"] = "telegram";
            j["line"] = line_;
            j["cause"] = record.call;
            j["camera"] = t.camera;
            j["time_ms"] = t.time.count();
            writeJsonLine(out_, j);
        }
        return;
    }
    if (line_ > 0)
        out_ << "line " << line_;
    else
        out_ << "host";
    out_ << (record.byTimer ? " (timer)" : "") << ": ";
    if (record.call.rfind("camera ", 0) != 0)
        out_ << "cam " << record.camera << ": ";
    out_ << record.call;
    if (record.result)
        out_ << " -> " << *record.result;
    if (!record.note.empty())
        out_ << "  (" << record.note << ")";
    if (record.telegrams.empty() && !record.note.empty()) {
        out_ << '\n';
    } else if (record.telegrams.empty()) {
        out_ << "  [nothing sent]\n";
    } else {
        out_ << '\n';
    }
    for (const SentTelegram &t : record.telegrams) {
        out_ << "  " << seconds(t.time) << "  cam " << t.camera << "  " << t.bytes.size()
             << " bytes  " << printableText(t.bytes) << "  " << meaningText(decodeOne(t.bytes))
             << "\n             hex " << hexText(t.bytes) << '\n';
    }
    out_.flush();
}

void HostReport::lineError(int line, const std::string &message)
{
    if (json_) {
        writeJsonLine(out_, {{"event", "error"}, {"line", line}, {"message", message}});
        return;
    }
    out_ << "line " << line << ": error: " << message << '\n';
    out_.flush();
}

void HostReport::note(const std::string &message)
{
    if (json_) {
        writeJsonLine(out_, {{"event", "note"}, {"message", message}});
        return;
    }
    out_ << message << '\n';
}

} // namespace ptztools
