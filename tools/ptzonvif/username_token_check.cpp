#include "username_token_check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "crypto.h"
#include "onvif_namespaces.h"

namespace ptzonvif {

const char *verdictText(TokenVerdict verdict)
{
    switch (verdict) {
    case TokenVerdict::Accepted:
        return "accepted";
    case TokenVerdict::Missing:
        return "no credentials";
    case TokenVerdict::NotDigest:
        return "password not sent as a digest";
    case TokenVerdict::Malformed:
        return "malformed credentials";
    case TokenVerdict::OutOfWindow:
        return "Created time too far from the clock";
    case TokenVerdict::WrongUser:
        return "wrong user name or password";
    case TokenVerdict::Replayed:
        return "nonce used before";
    case TokenVerdict::Forgotten:
        return "Created no later than the newest nonce forgotten (the nonce store is full, or "
               "the clock was set back)";
    case TokenVerdict::Ambiguous:
        return "ambiguous credentials (two Security headers, two UsernameTokens or a field "
               "twice)";
    }
    return "?";
}

std::optional<std::chrono::system_clock::time_point> parseUtcTime(std::string_view text)
{
    using namespace std::chrono;
    // YYYY-MM-DDThh:mm:ss[.fraction](Z|+00:00|-00:00)
    auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
        if (at + count > text.size())
            return std::nullopt;
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i])))
                return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    // 24:00:00 is the end of the day, as XML Schema allows; a leap second
    // is taken as the last second of its minute.
    const bool endOfDay = *hour == 24 && *minute == 0 && *second == 0;
    if ((*hour > 23 && !endOfDay) || *minute > 59 || *second > 60)
        return std::nullopt;
    const year_month_day date{std::chrono::year(*year),
                              std::chrono::month(static_cast<unsigned>(*month)),
                              std::chrono::day(static_cast<unsigned>(*day))};
    if (*year < 1 || !date.ok())
        return std::nullopt;
    std::size_t at = 19;
    nanoseconds fraction{0};
    if (at < text.size() && text[at] == '.') {
        ++at;
        long long scale = 100000000;
        const std::size_t start = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            fraction += nanoseconds((text[at] - '0') * scale);
            scale /= 10;
            ++at;
        }
        if (at == start || (endOfDay && fraction != nanoseconds(0)))
            return std::nullopt;
    }
    const std::string_view zone = text.substr(at);
    if (zone != "Z" && zone != "+00:00" && zone != "-00:00")
        return std::nullopt;
    // Seconds since the epoch fit in 64 bits for any four-digit year; the
    // clock's own ticks do not beyond about 2262 (nanoseconds): such a time
    // is one the clock cannot hold, and refused.
    const seconds sinceEpoch = sys_days(date).time_since_epoch() + hours(*hour) + minutes(*minute) +
                               seconds(std::min(*second, 59));
    using Ticks = system_clock::duration;
    constexpr seconds kLatest = duration_cast<seconds>(Ticks::max()) - seconds(1);
    constexpr seconds kEarliest = duration_cast<seconds>(Ticks::min()) + seconds(1);
    if (sinceEpoch > kLatest || sinceEpoch < kEarliest)
        return std::nullopt;
    return system_clock::time_point(duration_cast<Ticks>(sinceEpoch) +
                                    duration_cast<Ticks>(fraction));
}

std::optional<std::string> decodeBase64(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4096)
        return std::nullopt;
    return ptztools::crypto::decodeBase64(text);
}

std::string encodeBase64(std::string_view bytes) { return ptztools::crypto::encodeBase64(bytes); }

std::string passwordDigest(std::string_view nonce, std::string_view created,
                           std::string_view password)
{
    std::string input;
    input.reserve(nonce.size() + created.size() + password.size());
    input.append(nonce).append(created).append(password);
    const auto digest = ptztools::crypto::sha1(input);
    ptztools::crypto::wipe(input);
    return encodeBase64(
        std::string_view(reinterpret_cast<const char *>(digest.data()), digest.size()));
}

UsernameTokenCheck::UsernameTokenCheck(std::string user, std::string password)
    : UsernameTokenCheck(std::move(user), std::move(password), Limits{})
{
}

UsernameTokenCheck::UsernameTokenCheck(std::string user, std::string password, Limits limits)
    : user_(std::move(user)), password_(std::move(password)), limits_(limits),
      nonces_(limits.nonceStoreBytes)
{
}

namespace {

// What tells one request from another: SHA-256 over the nonce, the Created
// text and the message, each but the last after its length, so that no two
// different triples give the same input. 32 bytes, whatever the nonce's
// length.
std::string requestKey(std::string_view nonce, std::string_view created, std::string_view message)
{
    const auto nonceLength = static_cast<std::uint64_t>(nonce.size());
    const auto createdLength = static_cast<std::uint64_t>(created.size());
    const auto bytesOf = [](const std::uint64_t &length) {
        return std::string_view(reinterpret_cast<const char *>(&length), sizeof length);
    };
    const auto digest = ptztools::crypto::sha256(
        {bytesOf(nonceLength), nonce, bytesOf(createdLength), created, message});
    return {reinterpret_cast<const char *>(digest.data()), digest.size()};
}

bool sameInConstantTime(std::string_view a, std::string_view b)
{
    // The lengths of a digest and a user name are not secret.
    return ptztools::crypto::equalInConstantTime(a, b);
}

} // namespace

TokenVerdict UsernameTokenCheck::check(const std::optional<UsernameToken> &token,
                                       std::chrono::system_clock::time_point now,
                                       std::string_view message, Replay replay)
{
    if (!token)
        return TokenVerdict::Missing;
    if (token->ambiguous)
        return TokenVerdict::Ambiguous;
    if (token->passwordType != ns::kPasswordDigest)
        return TokenVerdict::NotDigest;
    const auto nonce = decodeBase64(token->nonce);
    const auto created = parseUtcTime(token->created);
    if (!nonce || !created || token->password.empty())
        return TokenVerdict::Malformed;
    if (*created < now - limits_.window || *created > now + limits_.window)
        return TokenVerdict::OutOfWindow;
    const std::string expected = passwordDigest(*nonce, token->created, password_);
    const bool userMatches = sameInConstantTime(token->username, user_);
    const bool digestMatches = sameInConstantTime(token->password, expected);
    if (!userMatches || !digestMatches)
        return TokenVerdict::WrongUser;
    // A request is remembered while its Created time is within the
    // window: once it is out, the window refuses the token anyway. The
    // store never takes back what it forgot, so a clock set back does not
    // make an old request new.
    const std::string key = requestKey(*nonce, token->created, message);
    switch (nonces_.remember(key, *created, now - limits_.window)) {
    case NonceStore::Outcome::Fresh:
        return TokenVerdict::Accepted;
    case NonceStore::Outcome::Seen:
        return TokenVerdict::Replayed;
    case NonceStore::Outcome::Forgotten:
        break;
    }
    return replay == Replay::Harmless ? TokenVerdict::Accepted : TokenVerdict::Forgotten;
}

} // namespace ptzonvif
