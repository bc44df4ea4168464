// A TCP port that no one listens on now, for a server a test starts
// afterwards. It is drawn below the range the system hands out to outgoing
// connections (net.ipv4.ip_local_port_range), so that no client connection
// of another test running meanwhile can take it before the server binds
// it; only another test drawing the same port could.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>

namespace TestSupport {

// Whether a listening socket on every IPv4 address takes the port.
inline bool PortIsFree(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(fd, 1) == 0;
    ::close(fd);
    return free;
}

// The port, or 0 when none was found.
inline std::uint16_t FreePort() {
    int lowest = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> lowest;
    if (lowest > 10000) {
        static std::mt19937 random{std::random_device{}()};
        std::uniform_int_distribution<int> below(1024 + (lowest - 1024) / 2, lowest - 1);
        for (int attempt = 0; attempt < 200; ++attempt) {
            const auto port = static_cast<std::uint16_t>(below(random));
            if (PortIsFree(port)) {
                return port;
            }
        }
    }
    // Else one the system chooses.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

} // namespace TestSupport
