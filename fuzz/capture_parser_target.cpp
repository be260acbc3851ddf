// Fuzz target: arbitrary bytes as a capture file, read whole (as ptzmon
// FILE and --replay read one) and through a pipe in pieces whose size the
// input's first byte chooses (as ptzhost --record >(ptzmon) gives one). The
// reader must not crash, must give times that never go back, and both ways
// must give the same records, or the same error for a damaged one (a pipe
// cannot yet tell a header cut off, or the start of the mark, from one
// still coming).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture_reader.h"
#include "fuzz_check.h"

namespace {

using ptztools::CaptureError;
using ptztools::CaptureRecord;

struct Record {
    CaptureRecord::Kind kind;
    std::int64_t micros;
    std::string bytes;
    bool operator==(const Record &) const = default;
};

struct Read {
    // Data at one time taken together: a record longer than a piece comes
    // in pieces, cut where the bytes happened to end.
    std::vector<Record> records;
    std::optional<std::string> error;

    void add(const CaptureRecord &r)
    {
        if (r.kind == CaptureRecord::Kind::Data && !records.empty() &&
            records.back().kind == r.kind && records.back().micros == r.micros)
            records.back().bytes += r.bytes;
        else
            records.push_back({r.kind, r.micros, std::string(r.bytes)});
    }
};

Read whole(std::string_view bytes)
{
    Read out;
    try {
        ptztools::CaptureReader reader(std::string(bytes), "fuzz");
        std::int64_t last = 0;
        for (CaptureRecord r; reader.next(r);) {
            FUZZ_CHECK(r.micros >= last);
            last = r.micros;
            // A capture cut off ends with an End of the reader's own, which
            // a pipe that has not ended cannot give.
            if (!(r.kind == CaptureRecord::Kind::End && reader.cutOff()))
                out.add(r);
        }
    } catch (const CaptureError &e) {
        out.error = e.what();
    }
    return out;
}

Read piped(std::string_view bytes, std::size_t piece)
{
    Read out;
    try {
        ptztools::CaptureStream stream("fuzz");
        for (std::size_t at = 0; at < bytes.size() && !stream.ended(); at += piece)
            stream.feed(bytes.substr(at, piece), [&](const CaptureRecord &r) { out.add(r); });
    } catch (const CaptureError &e) {
        out.error = e.what();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    const Read a = whole(bytes);
    const Read b = piped(bytes, piece);
    FUZZ_CHECK(a.records == b.records);
    // A header not yet whole at the end is an error only for a reader
    // that knows the end.
    const bool headerUnfinished = a.error && a.records.empty() &&
                                  (a.error->find("header line is cut off") != std::string::npos ||
                                   a.error->find("not a capture") != std::string::npos);
    FUZZ_CHECK(a.error == b.error || (headerUnfinished && !b.error));
    return 0;
}
