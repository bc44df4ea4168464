// The phone sync server run from its settings: on and off, the port, a port
// that is taken on both address families, and a missing database library.
#include "Mac/Sources/PhoneSyncControl.h"

#include "Mac/Sources/MacDocumentDelegate.h"
#include "Platform/Preferences.h"
#include "Support/FreePort.h"
#include "Support/ScratchFolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Vantrell::Merrow::PhoneSyncControl;

namespace {

const CFStringRef kDomain = CFSTR("com.vantrell.test.PhoneSyncControl");

// A listening socket of the family on the port (0: one the system chooses);
// -1 when it cannot be made.
int Listen(int family, std::uint16_t port) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    int result = -1;
    if (family == AF_INET6) {
        const int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(port);
        result = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        result = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (result != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::uint16_t PortOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address.ss_family == AF_INET6
               ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
               : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// Whether something accepts connections on the loopback address and port.
bool Accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

class PhoneSyncControlTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        mConfig = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", PathOf("config").c_str());
        mControl = std::make_unique<PhoneSyncControl>(
            kDomain,
            [this] {
                ++mDelegates;
                return std::make_shared<http::server::MacDocumentDelegate>(
                    []() -> Vantrell::Merrow::SyncedDocument& {
                        throw std::logic_error("no document is made here");
                    });
            },
            [this](const std::string& reason) { mFailures.push_back(reason); });
        // Preferences outlive a test in this process: start from the defaults.
        mControl->SetEnabled(false);
        mControl->SetPortSetting("");
    }
    void TearDown() override {
        mControl.reset();
        mConfig.reset();
        ScratchFolder::TearDown();
    }

    std::unique_ptr<PhoneSyncControl> mControl;
    int mDelegates = 0;
    std::vector<std::string> mFailures;

private:
    std::unique_ptr<ScopedEnvironment> mConfig;
};

} // namespace

TEST_F(PhoneSyncControlTest, TheSettingTurnsTheServerOnAndOff) {
    mControl->RestartSyncServer();
    EXPECT_FALSE(mControl->IsRunning());
    EXPECT_EQ(mControl->GetPort(), 0);
    EXPECT_EQ(mDelegates, 0);

    mControl->SetEnabled(true);
    mControl->RestartSyncServer();
    ASSERT_TRUE(mControl->IsRunning());
    const std::uint16_t port = mControl->GetPort();
    EXPECT_NE(port, 0);
    EXPECT_TRUE(Accepts(port));
    EXPECT_EQ(mDelegates, 1);

    mControl->SetEnabled(false);
    mControl->RestartSyncServer();
    EXPECT_FALSE(mControl->IsRunning());
    EXPECT_FALSE(Accepts(port));
    EXPECT_TRUE(mFailures.empty());
}

TEST_F(PhoneSyncControlTest, TheServerListensOnTheStoredPortAndMovesWithIt) {
    mControl->SetEnabled(true);
    const std::uint16_t first = TestSupport::FreePort();
    mControl->SetPortSetting(std::to_string(first));
    mControl->RestartSyncServer();
    EXPECT_EQ(mControl->GetPort(), first);
    EXPECT_TRUE(Accepts(first));

    // Restarting on the same port finds it free again at once.
    mControl->RestartSyncServer();
    EXPECT_EQ(mControl->GetPort(), first);

    const std::uint16_t second = TestSupport::FreePort();
    mControl->SetPortSetting(std::to_string(second));
    mControl->RestartSyncServer();
    EXPECT_EQ(mControl->GetPort(), second);
    EXPECT_FALSE(Accepts(first));
    EXPECT_TRUE(Accepts(second));
}

TEST_F(PhoneSyncControlTest, APortTakenOnBothFamiliesIsReportedAndChangesNothing) {
    const int v4 = Listen(AF_INET, 0);
    ASSERT_GE(v4, 0);
    const std::uint16_t port = PortOf(v4);
    const int v6 = Listen(AF_INET6, port); // -1 on a system without IPv6
    mControl->SetEnabled(true);
    mControl->SetPortSetting(std::to_string(port));
    mControl->RestartSyncServer();

    EXPECT_FALSE(mControl->IsRunning());
    ASSERT_EQ(mFailures.size(), 1u);
    EXPECT_NE(mFailures[0].find("in use"), std::string::npos) << mFailures[0];
    EXPECT_EQ(mControl->GetFailure(), mFailures[0]);
    EXPECT_TRUE(mControl->IsEnabled());
    EXPECT_EQ(mControl->GetPortSetting(), std::to_string(port));

    // Once the port is free, the next restart clears the failure.
    ::close(v4);
    if (v6 >= 0) {
        ::close(v6);
    }
    mControl->RestartSyncServer();
    EXPECT_EQ(mControl->GetPort(), port);
    EXPECT_EQ(mControl->GetFailure(), "");
}

TEST_F(PhoneSyncControlTest, NoServerWithoutTheDatabaseLibrary) {
    mControl->SetLibraryAvailability([] { return false; });
    mControl->SetEnabled(true);
    mControl->RestartSyncServer();
    EXPECT_FALSE(mControl->IsRunning());
    EXPECT_EQ(mDelegates, 0);
    EXPECT_TRUE(mFailures.empty());
}

// A service name would resolve through the services file ("http" is 80,
// which an ordinary user cannot bind): it counts as no port.
TEST_F(PhoneSyncControlTest, AStoredServiceNameLetsTheSystemChoose) {
    MacFramework::Preferences(kDomain).Set(PhoneSyncControl::kPortKey, "http");
    mControl->SetEnabled(true);
    EXPECT_EQ(mControl->GetPortSetting(), "");
    mControl->RestartSyncServer();
    ASSERT_TRUE(mControl->IsRunning());
    EXPECT_NE(mControl->GetPort(), 80);
    EXPECT_TRUE(mFailures.empty());
}

TEST(PhoneSyncPortText, OnlyDecimalPortNumbersOrNothing) {
    const struct {
        const char* name;
        const char* text;
        bool accepted;
    } cases[] = {
        {"empty", "", true},           {"lowest", "1", true},     {"highest", "65535", true},
        {"leading zero", "080", true}, {"zero", "0", false},      {"too high", "65536", false},
        {"service", "http", false},    {"signed", "+80", false},  {"negative", "-1", false},
        {"blank", " 80", false},       {"long", "000001", false}, {"hex", "0x50", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhoneSyncControl::IsPortText(c.text), c.accepted) << c.name;
    }
}
