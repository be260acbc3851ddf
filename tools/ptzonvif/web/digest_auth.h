// HTTP Digest access authentication with SHA-256 (RFC 7616), for the
// control page, its socket and the JSON API: the browser asks for the user
// and password itself and no script or cookie holds them. qop "auth" only.
//
// A nonce carries its own issue time and a keyed hash of it, so that the
// gateway keeps no list of the nonces it gave out; it lives a few minutes,
// after which the answer is "stale" and the browser asks again without
// bothering the user. Each (nonce, nonce count, client nonce) is accepted
// once: a recorded request sent again is refused.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "nonce_store.h"

namespace ptzonvif {

using TimePoint = std::chrono::system_clock::time_point;

enum class DigestVerdict {
    Accepted,
    Missing,   // no Authorization header, or not of the Digest scheme
    Malformed, // a field missing or of the wrong form, another algorithm or qop
    Refused,   // unknown user, wrong password, another URI: told apart only in the log
    Stale,     // a nonce of ours, too old
    Replayed,  // that nonce count was used before
};

struct DigestLimits {
    std::chrono::seconds nonceLifetime{300};
    std::size_t storeBytes = 1024 * 1024; // the nonce counts accepted (56 bytes each)
};

class DigestAuth {
public:
    DigestAuth(std::string user, const std::string &password, std::string realm,
               DigestLimits limits = {});

    // `authorization`: the header's value as it came; `method` and `target`
    // those of the request line.
    DigestVerdict check(std::string_view method, std::string_view target,
                        std::string_view authorization, TimePoint now);

    // The WWW-Authenticate value that asks for credentials.
    std::string challenge(TimePoint now, bool stale) const;

    const std::string &realm() const { return realm_; }

private:
    std::string nonceFor(std::int64_t issuedMs) const;

    std::string user_;
    std::string realm_;
    std::string secretHash_; // SHA-256 of user:realm:password, hex
    std::string key_;        // signs the nonces; new at every start
    std::string opaque_;
    DigestLimits limits_;
    NonceStore seen_;
};

// SHA-256 of `text`, in lower-case hex.
std::string sha256Hex(std::string_view text);

// What a client answers with qop "auth" and SHA-256 (RFC 7616, 3.4.1).
struct DigestAnswer {
    std::string_view user, realm, password, method, uri, nonce, nc, cnonce;
};
std::string digestResponse(const DigestAnswer &answer);

// Why a verdict refused, for the log.
std::string_view describe(DigestVerdict verdict);

} // namespace ptzonvif
