#include "network/address_key.h"

#include <boost/asio/ip/address_v6.hpp>

#include <string>

namespace http::server {

namespace {

// The IPv6 address's text with its interface by number: the name may
// change or go.
std::string scoped(const boost::asio::ip::address_v6& v6, const std::string& text) {
    return v6.scope_id() == 0 ? text : text + "%" + std::to_string(v6.scope_id());
}

} // namespace

namespace {

// An IPv4 peer's address, as itself or mapped into IPv6; empty for any
// other IPv6 address.
std::string v4_text(const boost::asio::ip::address& address) {
    if (address.is_v4()) {
        return address.to_v4().to_string();
    }
    const boost::asio::ip::address_v6 v6 = address.to_v6();
    if (v6.is_v4_mapped()) {
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
    }
    return {};
}

} // namespace

std::string address_key(const boost::asio::ip::address& address) {
    if (std::string v4 = v4_text(address); !v4.empty()) {
        return v4;
    }
    const boost::asio::ip::address_v6 v6 = address.to_v6();
    boost::asio::ip::address_v6::bytes_type bytes = v6.to_bytes();
    for (std::size_t i = 8; i < bytes.size(); ++i) {
        bytes[i] = 0;
    }
    return scoped(v6, boost::asio::ip::address_v6(bytes).to_string()) + "/64";
}

std::string host_key(const boost::asio::ip::address& address) {
    if (std::string v4 = v4_text(address); !v4.empty()) {
        return v4;
    }
    const boost::asio::ip::address_v6 v6 = address.to_v6();
    return scoped(v6, boost::asio::ip::address_v6(v6.to_bytes()).to_string());
}

} // namespace http::server
