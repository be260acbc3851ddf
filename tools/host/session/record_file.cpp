/*
 * Hands record bytes to a background writer and turns what it refuses into an OutputError that
 * names the file. The writer's callback and the throwing calls share told_, so a failure that was
 * thrown is not passed to failed_ as well.
 */
#include "record_file.h"

#include "host_session.h"

namespace ptztools {

RecordFile::RecordFile(asio::io_context &io, const std::string &path,
                       std::function<void(const std::string &message)> failed)
    : path_(path), failed_(std::move(failed)),
      writer_(io, openRecordDescriptor(path), BackgroundWriter::Ownership::Close, kRecordBacklog,
              [this](const std::string &reason) {
                  if (told_)
                      return;
                  told_ = true;
                  if (failed_)
                      failed_(message(reason));
              })
{
}

std::string RecordFile::message(const std::string &reason) const
{
    return path_ + ": cannot write the record file: " + reason;
}

void RecordFile::fail(const std::string &reason)
{
    // Set before the throw, so that the writer's callback, if it runs later, finds the failure
    // told.
    told_ = true;
    throw OutputError(message(reason));
}

void RecordFile::write(std::string_view bytes)
{
    if (writer_.offer(bytes))
        return;
    // A stored failure gives the writer's own reason; a refusal without one means too many bytes
    // were waiting.
    if (const auto failure = writer_.failure())
        fail(*failure);
    fail("its reader took nothing more while " + std::to_string(writer_.waiting()) +
         " bytes waited");
}

void RecordFile::settle(std::chrono::milliseconds patience)
{
    if (writer_.settle(patience))
        return;
    if (const auto failure = writer_.failure())
        fail(*failure);
    fail("its reader did not take its last " + std::to_string(writer_.waiting()) +
         " bytes within " + std::to_string(patience.count()) + " ms");
}

} // namespace ptztools
