// Reading route netlink address messages: lengths against the bytes that
// remain at every level (message, header, attribute), family and sizes
// checked before a field is used.
#include "NetlinkAddresses.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace SCNetlink {
namespace {

// Rounds up to the next multiple of NLMSG_ALIGNTO, which is 4: 9 becomes (9 + 3) & ~3 = 12, and 12
// stays 12.
constexpr std::size_t Align(std::size_t length) {
    return (length + NLMSG_ALIGNTO - 1) & ~static_cast<std::size_t>(NLMSG_ALIGNTO - 1);
}

// Appends at most one change, and does so as the last step, so an early return on a malformed
// attribute drops the whole message and leaves what earlier messages added.
void ParseAddress(const std::uint8_t* payload, std::size_t length, bool added,
                  std::vector<AddressChange>& changes) {
    if (length < sizeof(ifaddrmsg)) {
        return;
    }
    // Copied out instead of cast, because the bytes carry no guarantee of the struct's alignment.
    ifaddrmsg header{};
    std::memcpy(&header, payload, sizeof header);
    if (header.ifa_family != AF_INET) {
        return;
    }
    AddressChange change;
    change.added = added;
    change.interfaceIndex = header.ifa_index;
    std::string local;
    std::string address;
    std::size_t position = Align(sizeof(ifaddrmsg));
    // The padding of the last attribute can carry position past length, so position is compared
    // first; the subtraction would otherwise wrap round to a huge value.
    while (position < length && length - position >= sizeof(rtattr)) {
        rtattr attribute{};
        std::memcpy(&attribute, payload + position, sizeof attribute);
        // The lower bound also keeps the loop moving: a length of 0 would advance position by
        // nothing.
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > length - position) {
            return;
        }
        const std::uint8_t* value = payload + position + RTA_LENGTH(0);
        std::size_t valueLength = attribute.rta_len - RTA_LENGTH(0);
        char text[INET_ADDRSTRLEN] = {};
        switch (attribute.rta_type) {
        case IFA_LOCAL:
        case IFA_ADDRESS:
            if (valueLength != 4 || !::inet_ntop(AF_INET, value, text, sizeof text)) {
                return;
            }
            (attribute.rta_type == IFA_LOCAL ? local : address) = text;
            break;
        case IFA_LABEL: {
            // The label ends at its NUL if there is one, else at the end of the attribute, so the
            // read stays inside the value.
            const auto* end = static_cast<const std::uint8_t*>(std::memchr(value, 0, valueLength));
            change.label.assign(reinterpret_cast<const char*>(value),
                                end ? static_cast<std::size_t>(end - value) : valueLength);
            break;
        }
        default:
            break;
        }
        position += Align(attribute.rta_len);
    }
    // On a point-to-point link IFA_ADDRESS is the peer's address and IFA_LOCAL the interface's
    // own, so the local one wins when both came, in whatever order.
    change.address = local.empty() ? address : local;
    if (!change.address.empty()) {
        changes.push_back(std::move(change));
    }
}

} // namespace

ParseResult ParseAddressMessages(const std::uint8_t* data, std::size_t length,
                                 std::uint32_t sequence, std::vector<AddressChange>& changes) {
    ParseResult result;
    std::size_t position = 0;
    // The subtraction cannot wrap: position grows by no more than the bytes that remain.
    while (length - position >= sizeof(nlmsghdr)) {
        nlmsghdr header{};
        std::memcpy(&header, data + position, sizeof header);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > length - position) {
            break;
        }
        const std::uint8_t* payload = data + position + NLMSG_HDRLEN;
        std::size_t payloadLength =
            header.nlmsg_len - std::min<std::size_t>(NLMSG_HDRLEN, header.nlmsg_len);
        // Sequence 0 takes messages of all sequences, which suits a subscribed socket; a dump
        // passes its own number.
        bool ours = sequence == 0 || header.nlmsg_seq == sequence;
        if (ours && (header.nlmsg_flags & NLM_F_DUMP_INTR) != 0) {
            result.interrupted = true;
        }
        if (!ours) {
            // An answer to another request.
        } else if (header.nlmsg_type == NLMSG_DONE) {
            result.done = true;
        } else if (header.nlmsg_type == NLMSG_ERROR) {
            nlmsgerr error{};
            if (payloadLength >= sizeof error) {
                std::memcpy(&error, payload, sizeof error);
            }
            // An error message with code 0 is an acknowledgement, not a failure; one too short to
            // hold its code counts as failed.
            if (payloadLength < sizeof error || error.error != 0) {
                result.failed = true;
            }
        } else if (header.nlmsg_type == RTM_NEWADDR || header.nlmsg_type == RTM_DELADDR) {
            ParseAddress(payload, payloadLength, header.nlmsg_type == RTM_NEWADDR, changes);
        }
        std::size_t step = Align(header.nlmsg_len);
        // The last message may come without its padding: with 18 bytes left and a length of 18 the
        // step is 20, so the datagram ends here.
        if (step > length - position) {
            break;
        }
        position += step;
    }
    return result;
}

void AddressTable::Apply(const AddressChange& change, const std::string& interfaceName) {
    Interface& interface = mInterfaces[change.interfaceIndex];
    if (!interfaceName.empty()) {
        interface.name = interfaceName;
    }
    // Applying the same change twice does no harm: an address already present is not added again,
    // and the removal of an absent one finds nothing.
    auto found = std::find(interface.addresses.begin(), interface.addresses.end(), change.address);
    if (change.added && found == interface.addresses.end()) {
        interface.addresses.push_back(change.address);
    } else if (!change.added && found != interface.addresses.end()) {
        interface.addresses.erase(found);
    }
    // Keeps the rule that a stored interface has at least one address. It also takes away the
    // empty entry the lookup above makes when a removal names an unknown index. The reference is
    // dead after the erase.
    if (interface.addresses.empty()) {
        mInterfaces.erase(change.interfaceIndex);
    }
}

std::map<std::string, std::vector<std::string>> AddressTable::ByName() const {
    std::map<std::string, std::vector<std::string>> byName;
    for (const auto& [index, interface] : mInterfaces) {
        // An interface whose name was never learned appears by its index, such as "if3". Two
        // indexes with the same name share one entry, so addresses are appended, not assigned.
        std::string name = interface.name.empty() ? "if" + std::to_string(index) : interface.name;
        auto& addresses = byName[name];
        addresses.insert(addresses.end(), interface.addresses.begin(), interface.addresses.end());
    }
    return byName;
}

} // namespace SCNetlink
