#include "username_token_check.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cctype>
#include <cstdint>
#include <ctime>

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
    case TokenVerdict::CacheFull:
        return "too many requests within the time window";
    }
    return "?";
}

std::optional<std::chrono::system_clock::time_point> parseUtcTime(std::string_view text)
{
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
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
        *second > 60)
        return std::nullopt;
    std::size_t at = 19;
    std::chrono::nanoseconds fraction{0};
    if (at < text.size() && text[at] == '.') {
        ++at;
        long long scale = 100000000;
        const std::size_t start = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            fraction += std::chrono::nanoseconds((text[at] - '0') * scale);
            scale /= 10;
            ++at;
        }
        if (at == start)
            return std::nullopt;
    }
    const std::string_view zone = text.substr(at);
    if (zone != "Z" && zone != "+00:00" && zone != "-00:00")
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = *year - 1900;
    tm.tm_mon = *month - 1;
    tm.tm_mday = *day;
    tm.tm_hour = *hour;
    tm.tm_min = *minute;
    tm.tm_sec = *second;
    const std::time_t seconds = ::timegm(&tm);
    return std::chrono::system_clock::from_time_t(seconds) +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(fraction);
}

std::optional<std::string> decodeBase64(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4096)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                       reinterpret_cast<const unsigned char *>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t padding = 0;
    if (text.back() == '=')
        ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=')
        ++padding;
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

std::string encodeBase64(std::string_view bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                       reinterpret_cast<const unsigned char *>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string passwordDigest(std::string_view nonce, std::string_view created,
                           std::string_view password)
{
    std::string input;
    input.reserve(nonce.size() + created.size() + password.size());
    input.append(nonce).append(created).append(password);
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char *>(input.data()), input.size(), digest);
    OPENSSL_cleanse(input.data(), input.size());
    return encodeBase64(std::string_view(reinterpret_cast<const char *>(digest), sizeof digest));
}

UsernameTokenCheck::UsernameTokenCheck(std::string user, std::string password)
    : UsernameTokenCheck(std::move(user), std::move(password), Limits{})
{
}

UsernameTokenCheck::UsernameTokenCheck(std::string user, std::string password, Limits limits)
    : user_(std::move(user)), password_(std::move(password)), limits_(limits)
{
}

void UsernameTokenCheck::forgetOlderThan(std::chrono::system_clock::time_point limit)
{
    while (!byTime_.empty() && byTime_.begin()->first < limit) {
        nonces_.erase(byTime_.begin()->second);
        byTime_.erase(byTime_.begin());
    }
}

namespace {

// What tells one request from another: SHA-256 over the nonce, the Created
// text and the message, each but the last after its length, so that no two
// different triples give the same input. 32 bytes, whatever the nonce's
// length.
std::string requestKey(std::string_view nonce, std::string_view created, std::string_view message)
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    auto add = [&](std::string_view part) { EVP_DigestUpdate(context, part.data(), part.size()); };
    auto addLength = [&](std::size_t size) {
        const auto length = static_cast<std::uint64_t>(size);
        add(std::string_view(reinterpret_cast<const char *>(&length), sizeof length));
    };
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    addLength(nonce.size());
    add(nonce);
    addLength(created.size());
    add(created);
    add(message);
    std::string key(SHA256_DIGEST_LENGTH, '\0');
    EVP_DigestFinal_ex(context, reinterpret_cast<unsigned char *>(key.data()), nullptr);
    EVP_MD_CTX_free(context);
    return key;
}

bool sameInConstantTime(std::string_view a, std::string_view b)
{
    // The lengths of a digest and a user name are not secret.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

TokenVerdict UsernameTokenCheck::check(const std::optional<UsernameToken> &token,
                                       std::chrono::system_clock::time_point now,
                                       std::string_view message)
{
    if (!token)
        return TokenVerdict::Missing;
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
    // A request is remembered for twice the window: a Created time accepted
    // now stays acceptable until one window after it, and a clock moved back
    // must not make an old request new.
    forgetOlderThan(now - 2 * limits_.window);
    std::string key = requestKey(*nonce, token->created, message);
    if (nonces_.contains(key))
        return TokenVerdict::Replayed;
    if (nonces_.size() >= limits_.maxNonces)
        return TokenVerdict::CacheFull;
    nonces_.emplace(key, now);
    byTime_.emplace(now, std::move(key));
    return TokenVerdict::Accepted;
}

} // namespace ptzonvif
