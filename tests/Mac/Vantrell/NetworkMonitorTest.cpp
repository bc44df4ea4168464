// The network monitor against the system: a full update reports what
// getifaddrs sees (less 127.0.0.1), and, inside a network namespace of its
// own, an address added and removed reaches the callback through the main
// event loop.
#include "Vantrell/NetworkMonitor.h"

#include "Support/NetworkNamespace.h"

#include <Carbon/CarbonEvents.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace {

using Reports = std::map<std::string, std::vector<std::string>>;

// Keeps the callback's reports, the latest per interface.
struct Recorder {
    void Report(const std::string& interface, const std::vector<std::string>& addresses) {
        reports[interface] = addresses;
        ++count;
    }
    Reports reports;
    int count = 0;
};

Vantrell::Mac::NetworkMonitor::Callback CallbackOf(Recorder& recorder) {
    return Vantrell::Mac::NetworkMonitor::Callback(&recorder, &Recorder::Report);
}

// Runs the main event loop until the condition holds or long enough has
// passed for any change to have arrived; whether it holds.
bool RunLoopUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 400 && !done(); ++round) {
        RunCurrentEventLoop(0.025);
    }
    return done();
}

TEST(NetworkMonitor, FullUpdateReportsWhatGetifaddrsSees) {
    Reports expected;
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        std::string name = entry->ifa_name;
        // An alias's label ("eth0:1") names its interface's addresses.
        name = name.substr(0, name.find(':'));
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text,
                  sizeof text);
        std::vector<std::string>& addresses = expected[name];
        if (std::string(text) != "127.0.0.1") {
            addresses.push_back(text);
        }
    }
    freeifaddrs(list);

    Recorder recorder;
    Vantrell::Mac::NetworkMonitor monitor(CallbackOf(recorder));
    monitor.FullUpdate();
    for (auto& [name, addresses] : recorder.reports) {
        std::sort(addresses.begin(), addresses.end());
    }
    for (auto& [name, addresses] : expected) {
        std::sort(addresses.begin(), addresses.end());
    }
    EXPECT_EQ(recorder.reports, expected);
    EXPECT_EQ(recorder.count, static_cast<int>(expected.size()));

    // Without a callback the monitor only logs.
    Vantrell::Mac::NetworkMonitor silent{Vantrell::Mac::NetworkMonitor::Callback()};
    silent.FullUpdate();
}

// Run by the next test inside a network namespace of its own, where only the
// loopback interface exists and nothing else changes the addresses.
TEST(NetworkNamespace, DISABLED_AddressChangesReachTheCallback) {
    Recorder recorder;
    Vantrell::Mac::NetworkMonitor monitor(CallbackOf(recorder));
    ASSERT_EQ(RunProgram({"ip", "addr", "add", "10.11.12.13/32", "dev", "lo"}), 0);
    EXPECT_TRUE(RunLoopUntil(
        [&] { return recorder.reports["lo"] == std::vector<std::string>{"10.11.12.13"}; }));
    ASSERT_EQ(RunProgram({"ip", "addr", "add", "10.11.12.14/32", "dev", "lo"}), 0);
    EXPECT_TRUE(RunLoopUntil([&] {
        return recorder.reports["lo"] == std::vector<std::string>{"10.11.12.13", "10.11.12.14"};
    }));
    ASSERT_EQ(RunProgram({"ip", "addr", "del", "10.11.12.13/32", "dev", "lo"}), 0);
    ASSERT_EQ(RunProgram({"ip", "addr", "del", "10.11.12.14/32", "dev", "lo"}), 0);
    EXPECT_TRUE(RunLoopUntil([&] { return recorder.reports["lo"].empty(); }));
    EXPECT_EQ(recorder.reports.size(), 1U);
}

TEST(NetworkNamespace, AddressChangesReachTheCallback) {
    if (!CanMakeNetworkNamespace()) {
        GTEST_SKIP() << "no network namespace can be made here (unshare -rn or ip is missing, "
                        "or user namespaces are barred)";
    }
    EXPECT_EQ(RunTestInNetworkNamespace("NetworkNamespace.DISABLED_AddressChangesReachTheCallback"),
              0);
}

} // namespace
