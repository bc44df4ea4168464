// The address a peer's connections are counted under, when the server
// shares its places and bytes among the addresses that want them.
#pragma once

#include <boost/asio/ip/address.hpp>

#include <string>

namespace http::server {

// An IPv4 address stands for itself, also when it reaches a server that
// listens on IPv6 as an IPv4-mapped address. An IPv6 address stands for
// its /64 network (with its interface, for a scoped address): a single
// host is given a whole /64 and may take any address in it, so counting
// its addresses apart would give one peer as many places as it likes.
std::string address_key(const boost::asio::ip::address& address);

} // namespace http::server
