// The parts of a web address that the program's address rules look at: the
// host a request goes to and the path it asks for, and whether that host is
// this computer (where plain http is allowed).
#pragma once

#include <string>
#include <string_view>

namespace WebAddress {

// The host of an absolute URL, lowercased, without brackets, user or port;
// empty when the URL has no scheme or no host.
std::string HostOf(std::string_view url);

// The path of an absolute URL with its query and fragment; empty when the
// URL names no path.
std::string PathOf(std::string_view url);

// The URL without the user name and password its authority may carry
// ("http://user:secret@host/" becomes "http://host/"), for showing or
// logging; any other URL as it is.
std::string WithoutUserInfo(std::string_view url);

// localhost, ::1 or an address 127.x.y.z written out (not a name that
// merely begins so).
bool IsLoopback(const std::string& host);

// The text lowercased (ASCII), for schemes and hosts.
std::string Lowercase(std::string_view text);

} // namespace WebAddress
