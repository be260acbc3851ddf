// The WS-UsernameToken check: the digest, the time window, replays.
#include <gtest/gtest.h>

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
    UsernameTokenCheck check("u", "p", {10s, 2});
    EXPECT_EQ(check.check(tokenFor("u", "p", "a", now), now), TokenVerdict::Accepted);
    EXPECT_EQ(check.check(tokenFor("u", "p", "b", now), now), TokenVerdict::Accepted);
    // Full: a third nonce within the window is refused rather than an old one forgotten.
    EXPECT_EQ(check.check(tokenFor("u", "p", "c", now), now), TokenVerdict::CacheFull);
    // Within the window of its Created time, "a" is still known.
    EXPECT_EQ(check.check(tokenFor("u", "p", "a", now), now + 9s), TokenVerdict::Replayed);
    // Two windows later both are forgotten, and their Created times are too old anyway.
    EXPECT_EQ(check.check(tokenFor("u", "p", "a", now + 21s), now + 21s), TokenVerdict::Accepted);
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
