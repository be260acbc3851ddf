// The WS-UsernameToken check: the digest, the time window, replays.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

#include "nonce_store.h"
#include "onvif_test_support.h"
#include "username_token_check.h"

namespace ptzonvif {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

UsernameToken tokenFor(std::string_view user, std::string_view password, std::string_view nonce,
                       Clock::time_point created)
{
    const std::string when = testing::isoCreated(created);
    return {std::string(user), passwordDigest(nonce, when, password),
            "http://docs.oasis-open.org/wss/2004/01/"
            "oasis-200401-wss-username-token-profile-1.0#PasswordDigest",
            encodeBase64(nonce), when};
}

TEST(PasswordDigest, MatchesTheWsSecurityDefinition)
{
    // base64(SHA-1("abc" "2026-01-02T03:04:05Z" "pw")), computed independently
    // with: printf 'abc2026-01-02T03:04:05Zpw' | openssl sha1 -binary | base64
    EXPECT_EQ(passwordDigest("abc", "2026-01-02T03:04:05Z", "pw"), "Y8oBvIolVILLL23e/CPGhVreixE=");
    EXPECT_EQ(decodeBase64("YWJj"), "abc");
    EXPECT_EQ(decodeBase64("YWI="), "ab");
    EXPECT_EQ(decodeBase64("YQ=="), "a");
    EXPECT_FALSE(decodeBase64("YWJ"));
    EXPECT_FALSE(decodeBase64("Y!Jj"));
    EXPECT_EQ(encodeBase64("ab"), "YWI=");
}

TEST(ParseUtcTime, ReadsTheFormsClientsSendAndRefusesTheRest)
{
    const auto base = Clock::from_time_t(1767323045); // 2026-01-02T03:04:05Z
    struct Case {
        const char *text;
        std::optional<Clock::duration> offset;
    } cases[] = {
        {"2026-01-02T03:04:05Z", 0s},
        {"2026-01-02T03:04:05.250Z", 250ms},
        {"2026-01-02T03:04:05+00:00", 0s},
        {"2026-01-02T03:04:05", std::nullopt},       // no zone
        {"2026-01-02T03:04:05+02:00", std::nullopt}, // not UTC
        {"2026-13-02T03:04:05Z", std::nullopt},
        {"2026-01-02 03:04:05Z", std::nullopt},
        {"2026-01-02T03:04:05.Z", std::nullopt},
        {"", std::nullopt},
        {"2026-01-01T24:00:00Z", -(3h + 4min + 5s)}, // the end of the day before
        {"2028-02-29T03:04:05Z", 788 * 24h},
        {"2026-02-29T03:04:05Z", std::nullopt}, // 2026 is no leap year
        {"2026-04-31T03:04:05Z", std::nullopt},
        {"2026-01-02T24:00:01Z", std::nullopt},
        {"2026-01-02T03:60:05Z", std::nullopt},
        // Beyond what the clock holds (about 2262): refused, never "now" or a wrap.
        {"2263-01-02T03:04:05Z", std::nullopt},
        {"9999-12-31T23:59:59Z", std::nullopt},
        {"0000-01-01T00:00:00Z", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto parsed = parseUtcTime(c.text);
        ASSERT_EQ(parsed.has_value(), c.offset.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(*parsed, base + *c.offset) << c.text;
        }
    }
}

TEST(UsernameTokenCheck, AcceptsTheRightDigestOnceAndRefusesEverythingElse)
{
    const auto now = Clock::now();
    UsernameTokenCheck check("admin", "s3cret");
    EXPECT_EQ(check.check(tokenFor("admin", "s3cret", "nonce-1", now), now),
              TokenVerdict::Accepted);
    // The same request again: refused, also a second later.
    EXPECT_EQ(check.check(tokenFor("admin", "s3cret", "nonce-1", now), now + 1s),
              TokenVerdict::Replayed);
    // The same nonce with a new Created is a new token: the digest covers
    // both, so only the password's holder can have made it.
    EXPECT_EQ(check.check(tokenFor("admin", "s3cret", "nonce-1", now + 2s), now + 2s),
              TokenVerdict::Accepted);

    struct Case {
        const char *what;
        std::optional<UsernameToken> token;
        TokenVerdict verdict;
    } cases[] = {
        {"no token", std::nullopt, TokenVerdict::Missing},
        {"wrong password", tokenFor("admin", "s3creT", "n2", now), TokenVerdict::WrongUser},
        {"wrong user", tokenFor("admim", "s3cret", "n3", now), TokenVerdict::WrongUser},
        {"created long ago", tokenFor("admin", "s3cret", "n4", now - 301s),
         TokenVerdict::OutOfWindow},
        {"created in the future", tokenFor("admin", "s3cret", "n5", now + 301s),
         TokenVerdict::OutOfWindow},
    };
    for (const Case &c : cases)
        EXPECT_EQ(check.check(c.token, now), c.verdict) << c.what;

    UsernameToken plain = tokenFor("admin", "s3cret", "n6", now);
    plain.passwordType =
        "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText";
    plain.password = "s3cret";
    EXPECT_EQ(check.check(plain, now), TokenVerdict::NotDigest);
    UsernameToken badNonce = tokenFor("admin", "s3cret", "n7", now);
    badNonce.nonce = "not base64!";
    EXPECT_EQ(check.check(badNonce, now), TokenVerdict::Malformed);
    // A refused token spends no nonce: the right one with the same nonce passes.
    EXPECT_EQ(check.check(tokenFor("admin", "s3cret", "n2", now), now), TokenVerdict::Accepted);
}

TEST(UsernameTokenCheck, RemembersNoncesForTheWholeWindowWithinItsBound)
{
    const auto now = Clock::now();
    // Room for two nonces.
    UsernameTokenCheck check("u", "p", {10s, 2 * 56});
    ASSERT_EQ(check.nonces().capacity(), 2u);
    EXPECT_EQ(check.check(tokenFor("u", "p", "a", now), now), TokenVerdict::Accepted);
    EXPECT_EQ(check.check(tokenFor("u", "p", "b", now + 1s), now + 1s), TokenVerdict::Accepted);
    // Full: a third fresh nonce is still accepted; "a", the oldest, makes room.
    EXPECT_EQ(check.check(tokenFor("u", "p", "c", now + 2s), now + 2s), TokenVerdict::Accepted);
    // "a" is forgotten, yet sent again it is refused: the store's window
    // now begins after it.
    EXPECT_EQ(check.check(tokenFor("u", "p", "a", now), now + 3s), TokenVerdict::Forgotten);
    // "b" and "c" are still known.
    EXPECT_EQ(check.check(tokenFor("u", "p", "b", now + 1s), now + 9s), TokenVerdict::Replayed);
    EXPECT_EQ(check.check(tokenFor("u", "p", "c", now + 2s), now + 9s), TokenVerdict::Replayed);
    // Out of the window, a replay is refused by the window.
    EXPECT_EQ(check.check(tokenFor("u", "p", "c", now + 2s), now + 13s), TokenVerdict::OutOfWindow);
    // A fresh nonce at any later time passes.
    EXPECT_EQ(check.check(tokenFor("u", "p", "a", now + 21s), now + 21s), TokenVerdict::Accepted);
}

TEST(UsernameTokenCheck, NeverRefusesAFreshTokenAndNeverAcceptsOneTwice)
{
    // Far more requests within the window than the store holds: every
    // fresh one passes, and no replay of any of them, old or recent, does.
    // (Created times here are whole seconds, as many clients send them;
    // a store filled within one second refuses the rest of that second.)
    const auto start = Clock::now();
    UsernameTokenCheck check("u", "p", {300s, 16 * 56});
    std::vector<UsernameToken> accepted;
    for (int i = 0; i < 200; ++i) {
        const auto now = start + i * 1s;
        accepted.push_back(tokenFor("u", "p", "nonce-" + std::to_string(i), now));
        ASSERT_EQ(check.check(accepted.back(), now), TokenVerdict::Accepted) << i;
    }
    const auto later = start + 250s;
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        const TokenVerdict verdict = check.check(accepted[i], later);
        EXPECT_TRUE(verdict == TokenVerdict::Replayed || verdict == TokenVerdict::Forgotten)
            << i << ": " << verdictText(verdict);
    }
    EXPECT_EQ(check.check(tokenFor("u", "p", "fresh", later), later), TokenVerdict::Accepted);
    // Compact entries: 56 bytes each, index included.
    EXPECT_LE(check.nonces().bytes(), check.nonces().capacity() * 56);
    EXPECT_LE(UsernameTokenCheck("u", "p").nonces().bytes(), 8u * 1024 * 1024);
}

TEST(UsernameTokenCheck, AStopIsNeverRefusedForTheStoresSakeButStillForItsCredentials)
{
    const auto now = Clock::now();
    UsernameTokenCheck check("u", "p", {10s, 56});
    // A store of one, filled by a later token: a Stop created before it
    // is behind the store's window, and passes all the same.
    EXPECT_EQ(check.check(tokenFor("u", "p", "x", now + 1s), now + 1s), TokenVerdict::Accepted);
    EXPECT_EQ(check.check(tokenFor("u", "p", "y", now + 2s), now + 2s), TokenVerdict::Accepted);
    const UsernameToken stop = tokenFor("u", "p", "stop", now);
    EXPECT_EQ(check.check(stop, now + 2s), TokenVerdict::Forgotten);
    EXPECT_EQ(check.check(stop, now + 2s, {}, Replay::Harmless), TokenVerdict::Accepted);
    // A nonce still remembered is a replay, a Stop or not.
    const UsernameToken again = tokenFor("u", "p", "y", now + 2s);
    EXPECT_EQ(check.check(again, now + 3s, {}, Replay::Harmless), TokenVerdict::Replayed);
    EXPECT_EQ(check.check(tokenFor("u", "q", "z", now + 3s), now + 3s, {}, Replay::Harmless),
              TokenVerdict::WrongUser);
    EXPECT_EQ(check.check(stop, now + 11s, {}, Replay::Harmless), TokenVerdict::OutOfWindow);
    UsernameToken twice = stop;
    twice.ambiguous = true;
    EXPECT_EQ(check.check(twice, now, {}, Replay::Harmless), TokenVerdict::Ambiguous);
}

TEST(NonceStore, KnowsExactlyWhatItHoldsThroughEvictionsInAnyOrder)
{
    // Created times in random order through a small store: whatever was
    // accepted is never fresh again, and the store holds its newest
    // entries, as a plain ordered map of the same size would.
    NonceStore store(64 * 56);
    ASSERT_EQ(store.capacity(), 64u);
    std::mt19937 random(7);
    const auto epoch = Clock::time_point{} + 24h * 365 * 56;
    std::multimap<Clock::time_point, std::string> model; // what the store should hold
    std::vector<std::pair<std::string, Clock::time_point>> accepted;
    std::vector<int> order(5000);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    for (int i = 0; i < 5000; ++i) {
        const std::string key = "key-" + std::to_string(i);
        const auto created = epoch + std::chrono::milliseconds(order[i]);
        const auto outcome = store.remember(key, created, epoch);
        if (outcome != NonceStore::Outcome::Fresh)
            continue;
        accepted.emplace_back(key, created);
        model.emplace(created, key);
        if (model.size() > 64)
            model.erase(model.begin());
    }
    EXPECT_GT(accepted.size(), 100u);
    std::size_t seen = 0;
    for (const auto &[key, created] : accepted) {
        const auto outcome = store.remember(key, created, epoch);
        ASSERT_NE(outcome, NonceStore::Outcome::Fresh) << key;
        seen += outcome == NonceStore::Outcome::Seen;
    }
    EXPECT_EQ(seen, store.size());
    for (const auto &[created, key] : model)
        EXPECT_EQ(store.remember(key, created, epoch), NonceStore::Outcome::Seen) << key;
    // The window moving on empties it.
    EXPECT_EQ(store.remember("late", epoch + 200s, epoch + 150s), NonceStore::Outcome::Fresh);
    EXPECT_EQ(store.size(), 1u);
}

// A request is known by its nonce, its Created and its message: a client
// that repeats nonce and Created within a second (libonvif) sends different
// requests under one token, and the same message is still a replay.
TEST(UsernameTokenCheck, OneTokenOnDifferentMessagesIsNoReplayButTheSameMessageIs)
{
    const auto now = Clock::now();
    UsernameTokenCheck check("admin", "s3cret");
    const UsernameToken token = tokenFor("admin", "s3cret", "same-second", now);
    struct Case {
        const char *message;
        TokenVerdict verdict;
    } cases[] = {
        {"<ContinuousMove/>", TokenVerdict::Accepted},  {"<Stop/>", TokenVerdict::Accepted},
        {"<ContinuousMove/>", TokenVerdict::Replayed},  {"<Stop/>", TokenVerdict::Replayed},
        {"<ContinuousMove/> ", TokenVerdict::Accepted}, // a byte more is another message
    };
    for (const Case &c : cases)
        EXPECT_EQ(check.check(token, now, c.message), c.verdict) << c.message;
    // Lengths keep the parts apart: nonce "ab" with Created "c..." is not
    // nonce "a" with Created "bc...".
    EXPECT_EQ(check.check(tokenFor("admin", "s3cret", "nonce", now), now, "m"),
              TokenVerdict::Accepted);
    EXPECT_EQ(check.check(tokenFor("admin", "s3cret", "nonce", now), now, "m"),
              TokenVerdict::Replayed);
}

} // namespace
} // namespace ptzonvif
