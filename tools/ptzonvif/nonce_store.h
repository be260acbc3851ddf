// The nonces the gateway has accepted, so that a recorded request cannot be
// sent again. Bounded in bytes, fixed at construction: each entry is a
// 16-byte digest of the token's identity and its Created time, 56 bytes in
// all with its share of the index.
//
// Entries leave oldest Created first: when their Created time falls out of
// the time window, or, when the store is full, to make room. Either way the
// store keeps a horizon, the latest Created time it has forgotten, and
// refuses any token created at or before it: such a token may be one it
// forgot. A full store therefore shortens the window it covers instead of
// refusing fresh tokens; a fresh token is refused only when more tokens
// than the store holds carry a later Created time than its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ptzonvif {

class NonceStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    enum class Outcome {
        Fresh,     // not known before, and now remembered (or covered by the horizon)
        Seen,      // remembered: a replay
        Forgotten, // created at or before the horizon
    };

    // A store of at most `maxBytes` (at least one entry).
    explicit NonceStore(std::size_t maxBytes);

    // Forgets the entries created before `windowStart`, then looks `key` up
    // and remembers it when it is new.
    Outcome remember(std::string_view key, TimePoint created, TimePoint windowStart);

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return heap_.size(); }
    // The bytes the store holds, all taken at construction.
    std::size_t bytes() const;

private:
    struct Digest {
        std::uint64_t high = 0, low = 0; // all zero: an empty index slot
        bool operator==(const Digest &) const = default;
    };
    struct Entry {
        std::int64_t created; // the clock's ticks since the epoch
        Digest digest;
    };

    static Digest digestOf(std::string_view key);
    std::size_t slotOf(const Digest &digest) const;
    bool contains(const Digest &digest) const;
    void insert(const Digest &digest);
    void erase(const Digest &digest);
    void forgetOldest();

    std::size_t capacity_ = 1;
    std::vector<Entry> heap_;   // a min-heap on Created
    std::vector<Digest> index_; // open addressing, linear probing, at most half full
    std::int64_t horizon_;      // the latest Created forgotten
    bool forgotAny_ = false;
};

} // namespace ptzonvif
