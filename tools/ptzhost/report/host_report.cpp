#include <nlohmann/json.hpp>

#include "host_report.h"

#include "byte_text.h"
#include "telegram_decoder.h"
#include "telegram_meaning.h"
#include "telegram_output.h"
#include "time_text.h"

namespace ptztools {

void HostReport::callDone(const CallRecord &record)
{
    nlohmann::json call{{"event", "call"},
                        {"line", line_},
                        {"call", record.call},
                        {"camera", record.camera},
                        {"timer", record.byTimer}};
    if (record.result)
        call["result"] = *record.result;
    if (!record.note.empty())
        call["note"] = record.note;
    if (!record.warning.empty())
        call["warning"] = record.warning;
    call["telegrams"] = record.telegrams.size();

    std::string text = line_ > 0 ? "line " + std::to_string(line_) : "host";
    text += std::string(record.byTimer ? " (timer)" : "") + ": ";
    if (record.call.rfind("camera ", 0) != 0)
        text += "cam " + std::to_string(record.camera) + ": ";
    // Script text may hold anything: shown escaped.
    text += escapedText(record.call);
    if (record.result)
        text += " -> " + std::to_string(*record.result);
    if (!record.note.empty())
        text += "  (" + escapedText(record.note) + ")";
    if (record.telegrams.empty() && record.note.empty())
        text += "  [nothing sent]";
    text += "\n";
    if (!record.warning.empty())
        text += "  warning: " + record.warning + "\n";
    renderer_.item(call, text);

    for (const SentTelegram &t : record.telegrams) {
        const DecodedItem decoded = decodeOne(t.bytes);
        nlohmann::json j = telegramFields(decoded);
        j["event"] = "telegram";
        j["line"] = line_;
        j["cause"] = record.call;
        j["camera"] = t.camera;
        j["time_ms"] = t.time.count();
        if (t.lineFailed)
            j["not_sent"] = "the line failed";
        renderer_.item(j, "  " + secondsText(t.time) + "  cam " + std::to_string(t.camera) + "  " +
                              std::to_string(t.bytes.size()) + " bytes  " + printableText(t.bytes) +
                              "  " + meaningText(decoded) +
                              (t.lineFailed ? "  NOT SENT: the line failed" : "") +
                              "\n             hex " + hexText(t.bytes) + "\n");
    }
}

void HostReport::lineError(int line, const std::string &message)
{
    renderer_.item({{"event", "error"}, {"line", line}, {"message", message}},
                   "line " + std::to_string(line) + ": error: " + escapedText(message) + "\n");
}

void HostReport::note(const std::string &message)
{
    renderer_.item({{"event", "note"}, {"message", message}}, escapedText(message) + "\n");
}

} // namespace ptztools
