// The IPv4 address messages of the kernel's route netlink socket, read from
// the bytes of one datagram with every length checked, and the table of
// addresses per interface that they keep up to date. Private to
// System/SystemConfiguration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace SCNetlink {

// One address that appeared or went.
struct AddressChange {
    bool added = false;
    std::uint32_t interfaceIndex = 0;
    // The address's label (the interface's name, or "name:alias"); may be
    // empty.
    std::string label;
    // Dotted decimal.
    std::string address;
};

struct ParseResult {
    // The end of a dump.
    bool done = false;
    // The kernel answered a request with an error.
    bool failed = false;
    // The dump changed while it was read and must be asked for again.
    bool interrupted = false;
};

// Appends the address changes of the datagram's messages. A message whose
// length does not fit the bytes that remain ends the datagram; a message
// that is too short for its kind, or an attribute of a wrong length, is
// skipped. With sequence non-zero, messages of other sequences are skipped
// (answers to an earlier request).
ParseResult ParseAddressMessages(const std::uint8_t* data, std::size_t length,
                                 std::uint32_t sequence, std::vector<AddressChange>& changes);

// The addresses of each interface, in the order they came.
class AddressTable {
public:
    // The interface's name: resolved from its index by the caller, or the
    // label without its alias.
    void Apply(const AddressChange& change, const std::string& interfaceName);
    // Each interface that has addresses, by name, with its addresses.
    std::map<std::string, std::vector<std::string>> ByName() const;

private:
    struct Interface {
        std::string name;
        std::vector<std::string> addresses;
    };
    std::map<std::uint32_t, Interface> mInterfaces;
};

// Hooks by which tests make a store lose messages.
namespace Testing {
// The receive buffer (SO_RCVBUF) of the stores made from now on; 0 for the
// system's.
void SetReceiveBufferSize(int bytes);
// While a test holds it, every store's reader waits before it reads its
// socket, so the kernel's messages pile up.
std::mutex& ReaderGate();
// How many times stores have read all addresses again after losing messages.
int Resynchronizations();
} // namespace Testing

} // namespace SCNetlink
