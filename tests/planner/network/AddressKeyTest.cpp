// The address a peer's connections are counted under: IPv4 addresses each
// apart, also when they come mapped into IPv6; IPv6 addresses by their /64,
// and within it by the whole address.
#include "network/address_key.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char* address;
    const char* key;
    const char* host;
};

const KeyCase kKeys[] = {
    {"127.0.0.5", "127.0.0.5", "127.0.0.5"},
    {"192.168.1.7", "192.168.1.7", "192.168.1.7"},
    // What a server listening on "::" sees of an IPv4 peer.
    {"::ffff:192.168.1.7", "192.168.1.7", "192.168.1.7"},
    {"::ffff:127.0.0.5", "127.0.0.5", "127.0.0.5"},
    // One host's /64, whatever address it takes in it.
    {"2001:db8:1:2::1", "2001:db8:1:2::/64", "2001:db8:1:2::1"},
    {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64", "2001:db8:1:2:ffff:ffff:ffff:ffff"},
    {"2001:db8:1:3::1", "2001:db8:1:3::/64", "2001:db8:1:3::1"},
    {"::1", "::/64", "::1"},
    // Link-local networks on two interfaces are two networks.
    {"fe80::1%2", "fe80::%2/64", "fe80::1%2"},
    {"fe80::aa:bbff:fecc:ddee%2", "fe80::%2/64", "fe80::aa:bbff:fecc:ddee%2"},
    {"fe80::1%3", "fe80::%3/64", "fe80::1%3"},
};

} // namespace

TEST(AddressKey, CountsIPv4AddressesApartAndIPv6ByTheir64) {
    for (const KeyCase& row : kKeys) {
        SCOPED_TRACE(row.address);
        const auto address = boost::asio::ip::make_address(row.address);
        EXPECT_EQ(http::server::address_key(address), row.key);
        EXPECT_EQ(http::server::host_key(address), row.host);
    }
}
