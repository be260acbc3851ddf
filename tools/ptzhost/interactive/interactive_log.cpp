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

std::string shortStamp(std::chrono::milliseconds time, int camera)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.3fs cam %d ", static_cast<double>(time.count()) / 1000.0,
                  camera);
    return text;
}

std::string answer(const CallRecord &record)
{
    return record.result ? " -> " + std::to_string(*record.result) : std::string();
}

// "pan right step 6, tilt stop" as "pan right 6, tilt stop".
std::string shortMeaning(std::string meaning)
{
    static constexpr std::string_view kStep = " step ";
    for (std::size_t at; (at = meaning.find(kStep)) != std::string::npos;)
        meaning.replace(at, kStep.size(), " ");
    return meaning;
}

} // namespace

void ActivityLog::add(RowForms entry)
{
    entries_.push_back(std::move(entry));
    ++added_;
    while (entries_.size() > keep_)
        entries_.pop_front();
}

void ActivityLog::callDone(const CallRecord &record)
{
    const std::string cause = record.call + answer(record);
    const std::string camera = std::to_string(record.camera);
    if (record.telegrams.empty()) {
        const std::string said = cause + ", nothing sent";
        const std::string note = record.note.empty() ? "" : " (" + record.note + ")";
        add({std::string(20, ' ') + said + note, "cam " + camera + " " + said + note,
             "cam " + camera + " " + said, camera + " " + said});
        return;
    }
    for (const SentTelegram &t : record.telegrams) {
        const std::string meaning = meaningText(decodeOne(t.bytes));
        const std::string at = std::to_string(t.camera);
        add({stamp(t.time, t.camera) + meaning + "  " + printableText(t.bytes) + "  (" + cause +
                 ")",
             stamp(t.time, t.camera) + meaning + "  (" + cause + ")",
             shortStamp(t.time, t.camera) + meaning + " (" + cause + ")",
             "cam " + at + " " + meaning + " (" + cause + ")",
             shortStamp(t.time, t.camera) + meaning + answer(record),
             at + " " + meaning + answer(record),
             at + " " + shortMeaning(meaning) + answer(record)});
    }
}

} // namespace ptztools
