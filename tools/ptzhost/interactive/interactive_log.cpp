#include "interactive_log.h"

#include <cstdio>

#include "byte_text.h"
#include "telegram_decoder.h"
#include "telegram_meaning.h"

namespace ptztools {
namespace {

std::string stamp(std::chrono::milliseconds time, int camera)
{
    char text[48];
    std::snprintf(text, sizeof text, "%8.3fs cam %-3d ", static_cast<double>(time.count()) / 1000.0,
                  camera);
    return text;
}

std::string cause(const CallRecord &record)
{
    std::string text = record.call;
    if (record.result)
        text += " -> " + std::to_string(*record.result);
    return text;
}

} // namespace

void ActivityLog::add(std::string line)
{
    lines_.push_back(std::move(line));
    ++added_;
    while (lines_.size() > keep_)
        lines_.pop_front();
}

void ActivityLog::callDone(const CallRecord &record)
{
    if (record.result)
        lastResult_ = record.result;
    if (record.telegrams.empty()) {
        add(std::string(20, ' ') + cause(record) + ", nothing sent" +
            (record.note.empty() ? "" : " (" + record.note + ")"));
        return;
    }
    for (const SentTelegram &t : record.telegrams)
        add(stamp(t.time, t.camera) + meaningText(decodeOne(t.bytes)) + "  " +
            printableText(t.bytes) + "  (" + cause(record) + ")");
}

} // namespace ptztools
