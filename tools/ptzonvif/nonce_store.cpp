/*
 * Remembers accepted keys in a heap of entries ordered by creation time, with a hash table of
 * their digests beside it for the lookup. remember first drops the entries older than the window,
 * then compares the time with the horizon, and then looks the digest up. Heap and index hold the
 * same digests, so a step that changes one must change the other before the call returns.
 */
#include "nonce_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "crypto.h"

namespace ptzonvif {
namespace {

constexpr std::size_t kIndexSlotBytes = 16;
constexpr std::size_t kEntryBytes = 24;

// The comparison is turned round because the standard heap functions put the greatest element in
// front: this way the front is the oldest entry.
bool laterCreated(const auto &a, const auto &b) { return a.created > b.created; }

} // namespace

NonceStore::NonceStore(std::size_t maxBytes) : horizon_(0)
{
    // An index of n slots serves n / 2 entries.
    std::size_t slots = 2;
    // Tests the next doubling, so slots stays a power of two, as slotOf's mask needs. With 1000
    // bytes, 16 slots grow to 32 (896 bytes with 16 entries); 64 would take 1792.
    while (2 * slots * kIndexSlotBytes + slots * kEntryBytes <= maxBytes)
        slots *= 2;
    index_.assign(slots, Digest{});
    capacity_ = slots / 2;
    heap_.reserve(capacity_);
}

std::size_t NonceStore::bytes() const
{
    return index_.size() * sizeof(Digest) + heap_.capacity() * sizeof(Entry);
}

NonceStore::Digest NonceStore::digestOf(std::string_view key)
{
    // SHA-256: an attacker who chooses nonces cannot make them collide in
    // the index or in the store.
    const auto full = ptztools::crypto::sha256(key);
    Digest digest;
    std::memcpy(&digest.high, full.data(), 8);
    std::memcpy(&digest.low, full.data() + 8, 8);
    if (digest == Digest{})
        digest.low = 1; // the empty slot's value
    return digest;
}

std::size_t NonceStore::slotOf(const Digest &digest) const
{
    return static_cast<std::size_t>(digest.high) & (index_.size() - 1);
}

bool NonceStore::contains(const Digest &digest) const
{
    // The loop ends for an absent digest too, since at least half the slots are empty.
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = slotOf(digest);; slot = (slot + 1) & mask) {
        if (index_[slot] == digest)
            return true;
        if (index_[slot] == Digest{})
            return false;
    }
}

void NonceStore::insert(const Digest &digest)
{
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = slotOf(digest);
    while (index_[slot] != Digest{})
        slot = (slot + 1) & mask;
    index_[slot] = digest;
}

void NonceStore::erase(const Digest &digest)
{
    const std::size_t mask = index_.size() - 1;
    std::size_t hole = slotOf(digest);
    // The digest must be in the index, or this loop would not end.
    while (index_[hole] != digest)
        hole = (hole + 1) & mask;
    // Backward shift: move up each later entry of the run that may fill the
    // hole, so that no probe ever stops at it too early.
    for (std::size_t next = (hole + 1) & mask; index_[next] != Digest{}; next = (next + 1) & mask) {
        const std::size_t home = slotOf(index_[next]);
        // An entry stays when its home lies after the hole and up to its own slot, counted round
        // the end: with 8 slots, hole 6 and next 1, homes 7, 0 and 1 stay.
        const bool between =
            hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!between) {
            index_[hole] = index_[next];
            hole = next;
        }
    }
    index_[hole] = Digest{};
}

void NonceStore::forgetOldest()
{
    std::pop_heap(heap_.begin(), heap_.end(), laterCreated<Entry, Entry>);
    const Entry oldest = heap_.back();
    heap_.pop_back();
    erase(oldest.digest);
    horizon_ = forgotAny_ ? std::max(horizon_, oldest.created) : oldest.created;
    forgotAny_ = true;
}

NonceStore::Outcome NonceStore::remember(std::string_view key, TimePoint created,
                                         TimePoint windowStart)
{
    const std::int64_t when = created.time_since_epoch().count();
    const std::int64_t start = windowStart.time_since_epoch().count();
    while (!heap_.empty() && heap_.front().created < start)
        forgetOldest();
    if (forgotAny_ && when <= horizon_)
        return Outcome::Forgotten;
    const Digest digest = digestOf(key);
    if (contains(digest))
        return Outcome::Seen;
    if (heap_.size() == capacity_) {
        if (when <= heap_.front().created) {
            // Older than all that is remembered: the horizon covers it.
            horizon_ = when;
            // Nothing is stored, yet a repeat of this key meets the horizon test above and comes
            // back Forgotten.
            forgotAny_ = true;
            return Outcome::Fresh;
        }
        forgetOldest();
    }
    heap_.push_back({when, digest});
    std::push_heap(heap_.begin(), heap_.end(), laterCreated<Entry, Entry>);
    insert(digest);
    return Outcome::Fresh;
}

} // namespace ptzonvif
