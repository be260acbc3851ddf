// The IPv4 addresses of this machine's interfaces, loopback left out: where
// discovery tells clients to find a gateway that listens on every address.
// getifaddrs on Linux, the IP Helper on Windows.
#pragma once

#include <vector>

#include "asio.h"

namespace ptzonvif {

std::vector<boost::asio::ip::address_v4> interfaceAddressesV4();

} // namespace ptzonvif
