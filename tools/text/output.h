// Where a report goes: standard output, a file, a string in a test. A
// failed write (a full disk, a closed pipe, a reader gone) is kept with the
// system's reason and told once to whoever listens; later writes are
// dropped, so that a broken report never holds up the line.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace ptztools {

class Output {
public:
    explicit Output(std::string name) : name_(std::move(name)) {}
    virtual ~Output() = default;
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Writes all of the text and flushes it (when batched, only flush()
    // does). False once the output has failed.
    bool write(std::string_view text);
    // A report that writes a great deal at a time (a file read at full
    // speed) flushes once a batch, not once a line; flush() ends a batch.
    void setBatched(bool batched) { batched_ = batched; }
    bool flush();
    bool failed() const { return failure_.has_value(); }
    // "standard output: cannot write: No space left on device".
    const std::optional<std::string> &failure() const { return failure_; }
    // The failure is a reader that went away (a pipe that `head` or a pager
    // closed); told by FileOutput.
    bool readerGone() const { return readerGone_; }
    const std::string &name() const { return name_; }
    // Called once, at the first failure, with its message.
    void onFailure(std::function<void(const std::string &message)> listener)
    {
        listener_ = std::move(listener);
    }
    // At the end: flushes, and waits at most `patience` for an output that
    // writes in the background (QueuedOutput) to have written everything.
    // False once the output has failed.
    virtual bool settle(std::chrono::milliseconds patience)
    {
        (void)patience;
        return flush();
    }
    // The line an output that drops what its reader does not take in time
    // writes once it can, with the number of lines lost: the text form's by
    // default, the JSON form's under --json (makeRenderer sets it). Outputs
    // that never drop ignore it.
    // By value, as the outputs that drop keep it; this one has no use for it.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void setDropNote(std::function<std::string(std::uint64_t lines)> note) { (void)note; }

protected:
    // Writes; the system's reason when that failed.
    virtual std::optional<std::string> put(std::string_view text) = 0;
    // Flushes what was written; the system's reason when that failed.
    virtual std::optional<std::string> sync() = 0;

    // Keeps the first failure (`reason`, the system's) and tells the
    // listener; true when there was one.
    bool failed(std::optional<std::string> reason);
    // Said by put() or sync() before they give the reason of a write that
    // found no reader.
    void setReaderGone() { readerGone_ = true; }

private:
    std::string name_;
    bool batched_ = false;
    std::optional<std::string> failure_;
    bool readerGone_ = false;
    std::function<void(const std::string &)> listener_;
};

// "12 report lines dropped: standard output did not take them in time", for
// an output that drops what its reader does not take (QueuedOutput).
std::string droppedLinesMessage(std::uint64_t lines, const std::string &outputName);

// How a program, or a mode of one, that only reads and prints ends by its
// output: kStatusDone; kStatusReaderGone, quietly, when the reader went
// away; else what `fail` makes of the failure's message.
int printedStatus(const Output &out, const std::function<int(const std::string &)> &fail);

// A C stream: standard output or error. Not closed.
class FileOutput final : public Output {
public:
    FileOutput(std::FILE *file, std::string name) : Output(std::move(name)), file_(file) {}

protected:
    std::optional<std::string> put(std::string_view text) override;
    std::optional<std::string> sync() override;

private:
    // The reason of the write that has just failed, the stream's error
    // cleared.
    std::optional<std::string> writeFailure();

    std::FILE *file_;
};

// A C++ stream, as the tests use.
class StreamOutput final : public Output {
public:
    explicit StreamOutput(std::ostream &out, std::string name = "output")
        : Output(std::move(name)), out_(out)
    {
    }

protected:
    std::optional<std::string> put(std::string_view text) override;
    std::optional<std::string> sync() override;

private:
    std::ostream &out_;
};

} // namespace ptztools
