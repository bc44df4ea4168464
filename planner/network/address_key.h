// The addresses a peer's connections are counted under, when the server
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

// The peer's own address within that network: the whole IPv6 address (with
// its interface, for a scoped one); an IPv4 address, its key. The hosts of
// one /64 (a home network, the link-local peers of an interface) share its
// places among themselves by it.
std::string host_key(const boost::asio::ip::address& address);

} // namespace http::server
