// Reading the kernel's address messages: a recorded RTM_NEWADDR message for
// the loopback interface is read as it is, and garbled forms of it (cut off,
// lengths that lie, attributes of the wrong size) give nothing and never
// read past the datagram.
#include "System/SystemConfiguration/NetlinkAddresses.h"
#include "Support/TestData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using SCNetlink::AddressChange;
using SCNetlink::ParseAddressMessages;

// The recorded message: header (16 bytes), ifaddrmsg (8, family at 16,
// index 1), IFA_ADDRESS at 24, IFA_LOCAL at 32 (value at 36), IFA_LABEL "lo"
// at 40, IFA_FLAGS and IFA_CACHEINFO; 76 bytes, sequence 1.
Bytes Recorded() {
    std::ifstream in(TestDataPath("newaddr-lo.bin"), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, static_cast<std::uint16_t>(value));
    Put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

std::vector<AddressChange> Parse(const Bytes& bytes, std::uint32_t sequence = 0) {
    std::vector<AddressChange> changes;
    // A copy of exactly the datagram's size, so that the address sanitizer
    // sees any read past it.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    ParseAddressMessages(exact.get(), bytes.size(), sequence, changes);
    return changes;
}

TEST(NetlinkAddresses, RecordedMessageGivesTheLoopbackAddress) {
    Bytes message = Recorded();
    ASSERT_EQ(message.size(), 76U);
    std::vector<AddressChange> changes = Parse(message);
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_TRUE(changes[0].added);
    EXPECT_EQ(changes[0].interfaceIndex, 1U);
    EXPECT_EQ(changes[0].label, "lo");
    EXPECT_EQ(changes[0].address, "127.0.0.1");

    Put16(message, 4, RTM_DELADDR);
    changes = Parse(message);
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_FALSE(changes[0].added);
}

struct GarbledCase {
    const char* name;
    std::function<void(Bytes&)> garble;
};

TEST(NetlinkAddresses, GarbledMessagesAreIgnored) {
    const GarbledCase cases[] = {
        {"length beyond the datagram", [](Bytes& m) { Put32(m, 0, 200); }},
        {"length below a header", [](Bytes& m) { Put32(m, 0, 8); }},
        {"length of zero", [](Bytes& m) { Put32(m, 0, 0); }},
        {"body shorter than an ifaddrmsg",
         [](Bytes& m) {
             Put32(m, 0, 20);
             m.resize(20);
         }},
        {"IPv6 family with an IPv4-sized address", [](Bytes& m) { m[16] = 10; }},
        {"first attribute of length zero", [](Bytes& m) { Put16(m, 24, 0); }},
        {"first attribute longer than the message", [](Bytes& m) { Put16(m, 24, 200); }},
        {"local address of three bytes", [](Bytes& m) { Put16(m, 32, 7); }},
        {"local address of five bytes", [](Bytes& m) { Put16(m, 32, 9); }},
    };
    for (const GarbledCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes message = Recorded();
        c.garble(message);
        EXPECT_TRUE(Parse(message).empty());
    }
}

TEST(NetlinkAddresses, EveryCutOffGivesOnlyTheWholeMessages) {
    const Bytes message = Recorded();
    Bytes two = message;
    two.insert(two.end(), message.begin(), message.end());
    for (std::size_t length = 0; length < two.size(); ++length) {
        SCOPED_TRACE(length);
        Bytes cut(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(Parse(cut).size(), length < message.size() ? 0U : 1U);
    }
    EXPECT_EQ(Parse(two).size(), 2U);
}

TEST(NetlinkAddresses, DumpEndsErrorsAndOtherSequences) {
    Bytes done(NLMSG_LENGTH(sizeof(int)), 0);
    Put32(done, 0, static_cast<std::uint32_t>(done.size()));
    Put16(done, 4, NLMSG_DONE);
    Put32(done, 8, 7);
    std::vector<AddressChange> changes;
    EXPECT_TRUE(ParseAddressMessages(done.data(), done.size(), 7, changes).done);
    // The end of another request's dump is not this one's.
    EXPECT_FALSE(ParseAddressMessages(done.data(), done.size(), 8, changes).done);

    Bytes error(NLMSG_LENGTH(sizeof(nlmsgerr)), 0);
    Put32(error, 0, static_cast<std::uint32_t>(error.size()));
    Put16(error, 4, NLMSG_ERROR);
    Put32(error, 8, 7);
    Put32(error, NLMSG_HDRLEN, static_cast<std::uint32_t>(-1));
    EXPECT_TRUE(ParseAddressMessages(error.data(), error.size(), 7, changes).failed);
    // An error message too short to say which error it is counts as one.
    Put32(error, 0, NLMSG_HDRLEN + 2);
    EXPECT_TRUE(ParseAddressMessages(error.data(), error.size(), 7, changes).failed);

    // The recorded message answered sequence 1.
    EXPECT_TRUE(Parse(Recorded(), 2).empty());
    EXPECT_EQ(Parse(Recorded(), 1).size(), 1U);
}

TEST(NetlinkAddresses, TableKeepsEachInterfacesAddressesInOrder) {
    SCNetlink::AddressTable table;
    table.Apply({true, 2, "eth0", "10.0.0.2"}, "eth0");
    table.Apply({true, 2, "eth0:1", "10.0.0.3"}, "eth0");
    table.Apply({true, 2, "eth0", "10.0.0.2"}, "eth0");
    table.Apply({true, 1, "lo", "127.0.0.1"}, "lo");
    using Map = std::map<std::string, std::vector<std::string>>;
    EXPECT_EQ(table.ByName(), (Map{{"eth0", {"10.0.0.2", "10.0.0.3"}}, {"lo", {"127.0.0.1"}}}));
    table.Apply({false, 2, "eth0", "10.0.0.2"}, "");
    table.Apply({false, 1, "lo", "127.0.0.1"}, "lo");
    // A deletion of an address never seen changes nothing.
    table.Apply({false, 3, "ppp0", "10.9.9.9"}, "ppp0");
    EXPECT_EQ(table.ByName(), (Map{{"eth0", {"10.0.0.3"}}}));
}

} // namespace
