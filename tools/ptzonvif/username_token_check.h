// Checks a WS-Security UsernameToken with a PasswordDigest:
// base64(SHA-1(nonce + created + password)), compared in constant time.
// A token is refused when its Created time lies further from the gateway's
// clock than the window allows, and when the same request was accepted
// before within that window, so that a recorded request cannot be sent
// again.
//
// A request is known by its nonce, its Created time (both covered by the
// digest) and a digest of the whole message. The message is part of it
// because clients exist that repeat nonce and Created for different
// requests: libonvif seeds its random numbers with the time, so that every
// request it sends within one second carries the same nonce and Created, a
// move and the stop right after it included. The price: the token does not
// cover the message, so whoever sees a token on the network can put it on
// another message of their own within the window, which a store of nonces
// alone would refuse. (Whoever can do that can as well change the message
// of the original request on its way; WS-UsernameToken never protected the
// body, only TLS does.) The same message sent again is still refused.
//
// The accepted requests are kept in a store of fixed size (nonce_store.h),
// which under pressure shortens the window it remembers rather than refuse
// fresh tokens.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "nonce_store.h"
#include "soap_request.h"

namespace ptzonvif {

enum class TokenVerdict {
    Accepted,
    Missing,     // no UsernameToken
    NotDigest,   // a plain-text password or an unknown type
    Malformed,   // nonce or digest not base64, Created not a UTC time
    OutOfWindow, // Created too far from the clock
    WrongUser,   // unknown user or wrong password: told apart only in the log
    Replayed,    // the same nonce, Created and message seen before
    Forgotten,   // Created no later than the newest nonce the store had to forget
    Ambiguous,   // two Security headers, two UsernameTokens, or a field twice
};

// What repeating a request would do, and so what the nonce store may refuse.
enum class Replay {
    Refused, // anything that may move a camera or change a setting
    // A Stop: a nonce seen before is still refused, but a token from before
    // the store's window (a full store, a clock set back) is not, so that a
    // Stop is never refused for the store's sake.
    Harmless,
};

const char *verdictText(TokenVerdict verdict);

// Parses an xsd:dateTime in UTC ("2026-01-02T03:04:05Z", with optional
// fraction of a second or "+00:00"). A date that does not exist, or a time
// the system clock cannot hold (after about 2262), is nullopt.
std::optional<std::chrono::system_clock::time_point> parseUtcTime(std::string_view text);

std::optional<std::string> decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);
// base64(SHA-1(nonce + created + password)), nonce as raw bytes.
std::string passwordDigest(std::string_view nonce, std::string_view created,
                           std::string_view password);

class UsernameTokenCheck {
public:
    struct Limits {
        std::chrono::seconds window{300};              // allowed distance of Created from the clock
        std::size_t nonceStoreBytes = 8 * 1024 * 1024; // the nonce store's size (56 bytes a nonce)
    };

    UsernameTokenCheck(std::string user, std::string password);
    UsernameTokenCheck(std::string user, std::string password, Limits limits);

    // `message` is the request as it arrived (the HTTP body); an accepted
    // token is remembered with it.
    TokenVerdict check(const std::optional<UsernameToken> &token,
                       std::chrono::system_clock::time_point now, std::string_view message = {},
                       Replay replay = Replay::Refused);

    const NonceStore &nonces() const { return nonces_; }

private:
    std::string user_;
    std::string password_;
    Limits limits_;
    NonceStore nonces_; // keyed by requestKey()
};

} // namespace ptzonvif
