#include "digest_auth.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "crypto.h"

namespace ptzonvif {
namespace {

constexpr std::string_view kScheme = "Digest";
constexpr std::string_view kAlgorithm = "SHA-256";
constexpr std::size_t kTimeDigits = 16; // the issue time at the nonce's start, hex
constexpr std::size_t kSignatureDigits = 32;
constexpr std::size_t kMaxField = 1024;

std::string hex(const unsigned char *bytes, std::size_t length)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

std::string randomHex(std::size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    if (!ptztools::crypto::fillRandom(raw))
        throw std::runtime_error("the system gives no random numbers for the digest nonces");
    return hex(raw.data(), raw.size());
}

bool sameText(std::string_view a, std::string_view b)
{
    return ptztools::crypto::equalInConstantTime(a, b);
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// The fields of "Digest k=v, k="quoted", ..." (RFC 7235's auth-param), names
// in lower case; nullopt for text of another form or a field twice.
std::optional<std::map<std::string, std::string>> digestFields(std::string_view text)
{
    if (text.size() <= kScheme.size() || !isSpace(text[kScheme.size()]))
        return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if ((text[i] | 0x20) != (kScheme[i] | 0x20))
            return std::nullopt;
    std::map<std::string, std::string> fields;
    std::size_t at = kScheme.size();
    for (;;) {
        while (at < text.size() && (isSpace(text[at]) || text[at] == ','))
            ++at;
        if (at == text.size())
            return fields;
        std::string name;
        while (at < text.size() && text[at] != '=' && !isSpace(text[at]) && text[at] != ',')
            name += static_cast<char>(text[at++] | 0x20);
        while (at < text.size() && isSpace(text[at]))
            ++at;
        if (name.empty() || at == text.size() || text[at] != '=')
            return std::nullopt;
        ++at;
        while (at < text.size() && isSpace(text[at]))
            ++at;
        std::string value;
        if (at < text.size() && text[at] == '"') {
            ++at;
            for (;;) {
                if (at == text.size())
                    return std::nullopt;
                char c = text[at++];
                if (c == '"')
                    break;
                if (c == '\\') {
                    if (at == text.size())
                        return std::nullopt;
                    c = text[at++];
                }
                value += c;
            }
        } else {
            while (at < text.size() && text[at] != ',' && !isSpace(text[at]))
                value += text[at++];
        }
        if (name.size() > kMaxField || value.size() > kMaxField ||
            !fields.emplace(std::move(name), std::move(value)).second)
            return std::nullopt;
    }
}

std::int64_t millisSinceEpoch(TimePoint t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::optional<std::int64_t> parseHexTime(std::string_view digits)
{
    std::uint64_t value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

std::string sha256Hex(std::string_view text)
{
    const auto digest = ptztools::crypto::sha256(text);
    return hex(digest.data(), digest.size());
}

std::string digestResponse(const DigestAnswer &a)
{
    const auto text = [](std::initializer_list<std::string_view> parts) {
        std::string out;
        for (const std::string_view part : parts) {
            if (!out.empty())
                out += ':';
            out += part;
        }
        return out;
    };
    return sha256Hex(text({sha256Hex(text({a.user, a.realm, a.password})), a.nonce, a.nc, a.cnonce,
                           "auth", sha256Hex(text({a.method, a.uri}))}));
}

std::string_view describe(DigestVerdict verdict)
{
    switch (verdict) {
    case DigestVerdict::Accepted:
        return "accepted";
    case DigestVerdict::Missing:
        return "no digest credentials";
    case DigestVerdict::Malformed:
        return "malformed digest credentials";
    case DigestVerdict::Refused:
        return "wrong user, password or URI";
    case DigestVerdict::Stale:
        return "a stale nonce";
    case DigestVerdict::Replayed:
        return "a nonce count used before";
    }
    return "refused";
}

DigestAuth::DigestAuth(std::string user, const std::string &password, std::string realm,
                       DigestLimits limits)
    : user_(std::move(user)), realm_(std::move(realm)),
      secretHash_(sha256Hex(user_ + ":" + realm_ + ":" + password)), key_(randomHex(32)),
      opaque_(randomHex(16)), limits_(limits), seen_(limits.storeBytes)
{
}

std::string DigestAuth::nonceFor(std::int64_t issuedMs) const
{
    std::string time;
    for (int shift = 60; shift >= 0; shift -= 4)
        time += "0123456789abcdef"[(static_cast<std::uint64_t>(issuedMs) >> shift) & 0xF];
    const auto signature = ptztools::crypto::hmacSha256(key_, time);
    return time + hex(signature.data(), signature.size()).substr(0, kSignatureDigits);
}

std::string DigestAuth::challenge(TimePoint now, bool stale) const
{
    return "Digest realm=\"" + realm_ + "\", qop=\"auth\", algorithm=" + std::string(kAlgorithm) +
           ", nonce=\"" + nonceFor(millisSinceEpoch(now)) + "\", opaque=\"" + opaque_ +
           "\", charset=UTF-8" + (stale ? ", stale=true" : "");
}

DigestVerdict DigestAuth::check(std::string_view method, std::string_view target,
                                std::string_view authorization, TimePoint now)
{
    if (authorization.empty())
        return DigestVerdict::Missing;
    const auto fields = digestFields(authorization);
    if (!fields) {
        const bool digest = authorization.size() >= kScheme.size() &&
                            authorization.substr(0, kScheme.size()) == kScheme;
        return digest ? DigestVerdict::Malformed : DigestVerdict::Missing;
    }
    const auto field = [&](const char *name) -> std::string_view {
        const auto found = fields->find(name);
        return found == fields->end() ? std::string_view() : std::string_view(found->second);
    };
    const std::string_view nonce = field("nonce"), nc = field("nc"), cnonce = field("cnonce"),
                           response = field("response"), uri = field("uri");
    if (field("algorithm") != kAlgorithm || field("qop") != "auth" || nonce.empty() ||
        nc.size() != 8 || cnonce.empty() || response.size() != 64 || uri.empty() ||
        field("userhash") == "true" || fields->count("username") == 0)
        return DigestVerdict::Malformed;
    if (nonce.size() != kTimeDigits + kSignatureDigits)
        return DigestVerdict::Refused;
    const auto issued = parseHexTime(nonce.substr(0, kTimeDigits));
    if (!issued || !sameText(nonce, nonceFor(*issued)))
        return DigestVerdict::Refused;
    const std::string expected = sha256Hex(
        secretHash_ + ":" + std::string(nonce) + ":" + std::string(nc) + ":" + std::string(cnonce) +
        ":auth:" + sha256Hex(std::string(method) + ":" + std::string(uri)));
    if (!sameText(response, expected) || !sameText(field("username"), user_) || uri != target ||
        field("realm") != realm_)
        return DigestVerdict::Refused;
    const TimePoint issuedAt{std::chrono::milliseconds(*issued)};
    if (now - issuedAt > limits_.nonceLifetime || issuedAt - now > std::chrono::seconds(5))
        return DigestVerdict::Stale;
    const std::string key = std::string(nonce) + ":" + std::string(nc) + ":" + std::string(cnonce);
    if (seen_.remember(key, issuedAt, now - limits_.nonceLifetime) != NonceStore::Outcome::Fresh)
        return DigestVerdict::Replayed;
    return DigestVerdict::Accepted;
}

} // namespace ptzonvif
