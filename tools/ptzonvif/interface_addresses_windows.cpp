/*
 * Asks GetAdaptersAddresses for the IPv4 addresses and collects those of adapters that are up; a
 * failed query gives an empty result.
 */
#include "interface_addresses.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

namespace ptzonvif {

std::vector<boost::asio::ip::address_v4> interfaceAddressesV4()
{
    std::vector<boost::asio::ip::address_v4> out;
    // The list's size is known only by asking: a buffer grown until it fits,
    // a few times at most (an interface may come up meanwhile).
    ULONG size = 16 * 1024;
    // The linked list and its addresses lie inside this buffer, so it must live until the walk is
    // done.
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                             GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
    // A call that finds the buffer too small writes the needed size to size: if 20000 bytes are
    // needed, the first round fails with 16384 and the second fits. Four failures leave the
    // overflow error, and no address is returned.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result =
            GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return out;
    for (auto *adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp)
            continue;
        for (auto *unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const SOCKADDR *address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET)
                continue;
            const auto *in = reinterpret_cast<const sockaddr_in *>(address);
            const boost::asio::ip::address_v4 v4(ntohl(in->sin_addr.s_addr));
            if (!v4.is_loopback())
                out.push_back(v4);
        }
    }
    return out;
}

} // namespace ptzonvif
