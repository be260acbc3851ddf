// The cryptography of the gateway's credentials and of its discovery, on
// either platform: SHA-1 (WS-UsernameToken's digest, the device's name-based
// UUID), SHA-256 and HMAC-SHA-256 (HTTP Digest, the store of seen nonces),
// the system's random numbers, a comparison that takes the same time
// wherever two texts differ, and base64.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ptztools::crypto {

using Sha1Digest = std::array<unsigned char, 20>;
using Sha256Digest = std::array<unsigned char, 32>;

Sha1Digest sha1(std::string_view bytes);
// SHA-256 of the parts one after the other, as if they were one text.
Sha256Digest sha256(std::initializer_list<std::string_view> parts);
inline Sha256Digest sha256(std::string_view bytes) { return sha256({bytes}); }
Sha256Digest hmacSha256(std::string_view key, std::string_view message);

// Fills `out` from the system's generator of random numbers; false when the
// system gives none.
[[nodiscard]] bool fillRandom(std::span<unsigned char> out);

// True for texts of the same length and bytes; how long it takes tells only
// the lengths, never where the texts differ.
bool equalInConstantTime(std::string_view a, std::string_view b);

// Overwrites a secret's bytes in a way the compiler does not leave out.
void wipe(std::span<char> secret);

// base64 (RFC 4648, with padding, no line breaks). Decoding takes the
// alphabet only, in groups of four, '=' only as the last one or two
// characters; blanks before and after are passed over, as an XML text may
// have them.
std::string encodeBase64(std::string_view bytes);
std::optional<std::string> decodeBase64(std::string_view text);

namespace detail {
// The platform's decoder, given text of whole groups of the alphabet that
// decodeBase64 has checked; its length in bytes, the padding not counted.
std::string decodeCheckedBase64(std::string_view text);
} // namespace detail

} // namespace ptztools::crypto
