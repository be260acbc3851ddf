/*
 * Walks the list from getifaddrs and collects its IPv4 addresses; a failed call gives an empty
 * result.
 */
#include "interface_addresses.h"

#include <ifaddrs.h>
#include <netinet/in.h>

namespace ptzonvif {

std::vector<boost::asio::ip::address_v4> interfaceAddressesV4()
{
    std::vector<boost::asio::ip::address_v4> out;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (ifaddrs *i = list; i != nullptr; i = i->ifa_next) {
        // An interface without an address has a null ifa_addr.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET)
            continue;
        const auto *in = reinterpret_cast<const sockaddr_in *>(i->ifa_addr);
        // address_v4 takes host byte order, hence ntohl.
        const boost::asio::ip::address_v4 address(ntohl(in->sin_addr.s_addr));
        if (!address.is_loopback())
            out.push_back(address);
    }
    ::freeifaddrs(list);
    return out;
}

} // namespace ptzonvif
