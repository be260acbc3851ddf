// The hostile inputs of the gateway's benchmarks, each as a client could send
// it without any credential, each filling the 64 KiB request limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

inline constexpr std::size_t kRequestLimit = 64 * 1024;
// The largest datagram UDP carries (IPv4): a discovery probe is no longer.
inline constexpr std::size_t kDatagramLimit = 65507;
inline constexpr std::string_view kEnvelopeOpen =
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"";

// `open` + as many `repeated` as fit + `close`, within `limit`.
std::string filled(std::string open, std::string_view repeated, std::string_view close,
                   std::size_t limit = kRequestLimit);
// ` xmlns:n0="urn:n" xmlns:n1="urn:n" ...`
std::string declarations(int count, std::string_view prefix);
// 2,500 namespace declarations on the envelope, then small elements: the
// request that took 4 to 5 s of the gateway's thread when every element
// copied its ancestors' scope.
std::string namespaceFlood(std::size_t limit = kRequestLimit);

} // namespace bench
