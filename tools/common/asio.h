// The one way the tools include Boost.Asio, the event loop every tool runs
// on. Boost 1.74's asio uses std::exchange without including <utility>,
// which C++20 library headers no longer bring in on their own.
#pragma once

#include <utility>

#include <boost/asio.hpp>

namespace ptztools {
namespace asio = boost::asio;
} // namespace ptztools
