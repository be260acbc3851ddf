#include "session_log.h"

#include "byte_text.h"

namespace ptzonvif {

void SessionLog::callDone(const ptztools::CallRecord &record)
{
    if (record.note == "selected" && record.telegrams.empty())
        return; // every request selects its camera; only instances created are news
    std::string line = "camera " + std::to_string(record.camera) + ": " + record.call;
    if (record.result)
        line += " -> " + std::to_string(*record.result);
    if (!record.note.empty())
        line += " (" + record.note + ")";
    log_(line);
    for (const ptztools::SentTelegram &telegram : record.telegrams)
        log_((telegram.lineFailed ? "  not sent (the line failed) " : "  sent ") +
             ptztools::printableText(telegram.bytes));
}

} // namespace ptzonvif
