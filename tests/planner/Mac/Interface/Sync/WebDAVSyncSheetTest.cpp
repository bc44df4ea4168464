// The main window's WebDAV sync sheet against a real Apache server with
// mod_dav: the first sync puts the copy on the server, a change another
// copy made arrives with the next sync, a refused password is said so and
// not offered again, a cancelled sheet sends nothing; and the addresses the
// sheet refuses before anything is sent.
#include "Mac/Interface/MainWindow/WebDAVSyncSheet.h"

#include "Engine/WishRecord.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Platform/Dictionary.h"
#include "Platform/String.h"
#include "Support/ApacheServer.h"
#include "Support/ScratchFolder.h"
#include "network/CocoaConnector.h"
#include "network/WebDAVSync.h"
#include "planner/Mac/Interface/MainWindow/MerrowWindowFixture.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/CarbonEvents.h>

#include <boost/ref.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::WebDAVSyncSheet;

using MacFramework::String;
using Vantrell::Merrow::WebDAVSync;

namespace {

// Runs what arrives (the server's replies come through the event queue)
// until done() holds, for at most 20 seconds. The driver's clock stands
// still, so the loop is pumped and the thread pauses between looks.
bool PumpUntil(CarbonDriver& driver, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        driver.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Stands between the sync and the WebDAV server on the loopback address and
// holds back the answer to the first GET until Release(), so that a test
// can act while the download is certainly under way: the server's log
// shows a request only once it is answered, too late to tell whether the
// client has moved on. Every other request and answer passes at once.
class HoldingProxy {
public:
    explicit HoldingProxy(std::uint16_t serverPort)
        : mServerPort(serverPort) {
        mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(mListener, 16) != 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe2(mWake, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot start the holding proxy");
        }
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Serve(); });
    }
    ~HoldingProxy() {
        mStopping = true;
        Wake();
        mThread.join();
        for (const Pair& pair : mPairs) {
            ::close(pair.client);
            ::close(pair.server);
        }
        ::close(mListener);
        ::close(mWake[0]);
        ::close(mWake[1]);
    }
    HoldingProxy(const HoldingProxy&) = delete;
    HoldingProxy& operator=(const HoldingProxy&) = delete;

    std::string URL(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }
    // A GET reached the server; its answer waits here.
    bool HoldsAGet() const { return mHolding; }
    void Release() {
        mReleased = true;
        Wake();
    }

private:
    struct Pair {
        int client;
        int server;
        bool held = false;
    };

    void Wake() { [[maybe_unused]] const ssize_t woken = ::write(mWake[1], "x", 1); }

    static bool SendAll(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t wrote = ::send(fd, data, size, MSG_NOSIGNAL);
            if (wrote <= 0) {
                return false;
            }
            data += wrote;
            size -= static_cast<std::size_t>(wrote);
        }
        return true;
    }

    int ConnectToServer() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(mServerPort);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void Serve() {
        char buffer[16384];
        while (!mStopping) {
            std::vector<pollfd> fds{{mListener, POLLIN, 0}, {mWake[0], POLLIN, 0}};
            for (const Pair& pair : mPairs) {
                fds.push_back({pair.client, POLLIN, 0});
                // A held answer stays in the socket until it is released.
                fds.push_back({pair.server, pair.held && !mReleased ? short(0) : short(POLLIN), 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                return;
            }
            if (fds[1].revents & POLLIN) {
                [[maybe_unused]] const ssize_t drained = ::read(mWake[0], buffer, sizeof buffer);
            }
            std::vector<Pair> kept;
            for (std::size_t i = 0; i < mPairs.size(); ++i) {
                Pair pair = mPairs[i];
                bool open = true;
                if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t got = ::read(pair.client, buffer, sizeof buffer);
                    if (got <= 0) {
                        open = false;
                    } else {
                        if (!mHolding &&
                            std::string_view(buffer, std::size_t(got)).rfind("GET ", 0) == 0) {
                            pair.held = true;
                            mHolding = true;
                        }
                        open = SendAll(pair.server, buffer, std::size_t(got));
                    }
                }
                if (open && (fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t got = ::read(pair.server, buffer, sizeof buffer);
                    open = got > 0 && SendAll(pair.client, buffer, std::size_t(got));
                }
                if (open) {
                    kept.push_back(pair);
                } else {
                    ::close(pair.client);
                    ::close(pair.server);
                }
            }
            mPairs = std::move(kept);
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    const int server = ConnectToServer();
                    if (server < 0) {
                        ::close(client);
                    } else {
                        mPairs.push_back({client, server});
                    }
                }
            }
        }
    }

    std::uint16_t mServerPort;
    std::uint16_t mPort = 0;
    int mListener = -1;
    int mWake[2] = {-1, -1};
    std::vector<Pair> mPairs;
    std::atomic<bool> mHolding = false;
    std::atomic<bool> mReleased = false;
    std::atomic<bool> mStopping = false;
    std::thread mThread;
};

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(WebDAVSyncSheetAddress, OnlySecureAddressesOfFilesAreTaken) {
    const struct {
        const char* address;
        bool taken;
    } rows[] = {
        {"https://dav.example.org/plans/plans.mwsql", true},
        {"HTTPS://dav.example.org:8443/plans.mwsql?x=1", true},
        {"http://localhost:8080/dav/plans.mwsql", true},
        {"http://127.0.0.1/dav/plans.mwsql", true},
        {"http://[::1]:80/dav/plans.mwsql", true},
        {"http://dav.example.org/plans.mwsql", false},
        {"http://localhost.example.org/plans.mwsql", false},
        {"http://user@127.0.0.1.example.org/plans.mwsql", false},
        {"ftp://dav.example.org/plans.mwsql", false},
        {"dav.example.org/plans.mwsql", false},
        {"https:///plans.mwsql", false},
        {"https://dav.example.org", false},
        {"https://dav.example.org/plans/", false},
        {"", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(WebDAVSyncSheet::RefuseAddress(row.address).empty(), row.taken) << row.address;
    }
}

class WebDAVSyncSheetTest : public MerrowWindowFixture {
protected:
    void SetUp() override {
        if (!ApacheServer::IsAvailable()) {
            GTEST_SKIP() << "apache2 with mod_dav (and htpasswd) is not installed";
        }
        char pattern[] = "/tmp/merrow-webdav-sheet-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mServer = std::make_unique<ApacheServer>(mFolder);
        ASSERT_TRUE(mServer->Started()) << mServer->ErrorLog();
        mTemporary = std::make_unique<ScopedEnvironment>("TMPDIR", mFolder.c_str());
        WebDAVSyncSheet::ForgetPasswords();
    }
    void TearDown() override {
        CloseWindow();
        mTemporary.reset();
        mServer.reset();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    // A window over a document holding the outline, shown.
    void OpenWith(const char* outline) {
        Carbon::EnsureGuiApplication();
        auto* document = new MerrowDocument(false);
        const TestSupport::OutlineFixture tasks(*document, outline);
        Open(document);
        Show();
    }

    // Chooses Synchronize with WebDAV as the menu does: the command goes to
    // the window with the keyboard focus.
    WebDAVSyncSheet* OpenSheet() {
        HICommand command{};
        command.commandID = MerrowWindow::kSyncWithWebDAVCommand;
        command.attributes = kHICommandFromMenu;
        EXPECT_EQ(ProcessHICommand(&command), noErr);
        mDriver.Pump();
        WindowRef sheet = Carbon::GetWindowSheet(mWindow->GetWindowRef());
        return sheet ? dynamic_cast<WebDAVSyncSheet*>(MacFramework::Window::GetWindowObject(sheet))
                     : nullptr;
    }

    void Press(WebDAVSyncSheet* sheet, const char* title) {
        HIViewRef button = CarbonDriver::FindViewByTitle(sheet->GetWindowRef(), title);
        ASSERT_NE(button, nullptr) << title;
        mDriver.Click(button, CGPointMake(6, 6));
        mDriver.Pump();
    }

    // Types into the field that has the focus, over what it holds.
    void TypeInto(MacFramework::EditText& field, const std::string& text) {
        field.GrabKeyboardFocus();
        field.SelectAll();
        mDriver.Type(text);
    }

    // Presses Synchronize and waits for the sync's end.
    std::string Synchronize(WebDAVSyncSheet* sheet) {
        Press(sheet, "Synchronize");
        EXPECT_TRUE(PumpUntil(mDriver, [&] { return !sheet->IsSyncing(); }));
        return sheet->GetStatus().to_utf8();
    }

    // The requests on the path as "METHOD status user", from the given line.
    std::vector<std::string> Requests(const std::string& path, std::size_t from = 0) {
        std::vector<std::string> requests;
        const std::vector<std::string> log = mServer->AccessLog();
        for (std::size_t i = from; i < log.size(); ++i) {
            std::istringstream line(log[i]);
            std::string method, linePath, status, user;
            line >> method >> linePath >> status >> user;
            if (linePath == path) {
                requests.push_back(method + " " + status + " " + user);
            }
        }
        return requests;
    }

    std::filesystem::path mFolder;
    std::unique_ptr<ApacheServer> mServer;
    std::unique_ptr<ScopedEnvironment> mTemporary;
};

TEST_F(WebDAVSyncSheetTest, TheFirstSyncUploadsAndTheNextBringsOtherChanges) {
    OpenWith("Home1 Paint2");
    WebDAVSyncSheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->GetAddressField().HasKeyboardFocus()) << "nothing is filled in yet";
    const std::string address = mServer->URL("/dav/plans.mwsql");
    mDriver.Type(address);
    TypeInto(sheet->GetUserField(), ApacheServer::kUser);
    TypeInto(sheet->GetPasswordField(), ApacheServer::kPassword);
    const std::string done = Synchronize(sheet);
    EXPECT_NE(done.find("Synchronized"), std::string::npos) << done;
    EXPECT_TRUE(std::filesystem::exists(mServer->DAVFolder() / "plans.mwsql"));
    Press(sheet, "Done");
    EXPECT_EQ(Carbon::GetWindowSheet(mWindow->GetWindowRef()), nullptr);

    // The address and the user stay with the document's settings; the
    // password was never written there.
    const MacFramework::Dictionary settings =
        MWUserPrefs::Get().GetUserPrefsForContextID(mDocument->GetContextID());
    String stored;
    ASSERT_TRUE(settings.Get(WebDAVSyncSheet::kAddressKey, stored));
    EXPECT_EQ(stored.to_utf8(), address);
    ASSERT_TRUE(settings.Get(WebDAVSyncSheet::kUserKey, stored));
    EXPECT_EQ(stored.to_utf8(), ApacheServer::kUser);
    MWUserPrefs::Get().Save();
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::getenv("XDG_CONFIG_HOME"))) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(Read(entry.path()).find(ApacheServer::kPassword), std::string::npos)
                << entry.path();
        }
    }

    // Another copy adds a task through the server.
    DesktopContext other(false);
    Vantrell::WebDAV::CocoaConnector connector(ApacheServer::kUser, ApacheServer::kPassword);
    bool otherEnded = false, otherSucceeded = false;
    (new WebDAVSync(boost::ref(connector), other, address, [&](WebDAVSync& sync) {
        otherEnded = true;
        otherSucceeded = sync.Succeeded();
    }))->Start();
    ASSERT_TRUE(PumpUntil(mDriver, [&] { return otherEnded; }));
    ASSERT_TRUE(otherSucceeded);
    const TestSupport::OutlineFixture added(other, "Garden1 Weed2");
    otherEnded = false;
    (new WebDAVSync(boost::ref(connector), other, address, [&](WebDAVSync& sync) {
        otherEnded = true;
        otherSucceeded = sync.Succeeded();
    }))->Start();
    ASSERT_TRUE(PumpUntil(mDriver, [&] { return otherEnded; }));
    ASSERT_TRUE(otherSucceeded);
    EXPECT_FALSE(mDocument->FindWishByName("Weed"));

    // The sheet opens filled in, the password from this run included.
    sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetAddressField().GetText().to_utf8(), address);
    EXPECT_EQ(sheet->GetPasswordField().GetText().to_utf8(), ApacheServer::kPassword);
    const std::string second = Synchronize(sheet);
    EXPECT_NE(second.find("Synchronized"), std::string::npos) << second;
    EXPECT_TRUE(mDocument->FindWishByName("Weed"));
    EXPECT_TRUE(mDocument->FindWishByName("Paint"));
    Press(sheet, "Done");
}

TEST_F(WebDAVSyncSheetTest, AWrongPasswordIsRefusedWithAMessageAndAskedForAgain) {
    OpenWith("Home1 Paint2");
    WebDAVSyncSheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    const std::string address = mServer->URL("/dav/plans.mwsql");
    TypeInto(sheet->GetAddressField(), address);
    TypeInto(sheet->GetUserField(), ApacheServer::kUser);
    TypeInto(sheet->GetPasswordField(), "wrong");
    const std::string refused = Synchronize(sheet);
    EXPECT_EQ(refused.find("Synchronized"), std::string::npos);
    EXPECT_FALSE(refused.empty());
    EXPECT_EQ(refused.find("wrong"), std::string::npos) << "the password is never shown";
    EXPECT_EQ(sheet->GetPasswordField().GetText().to_utf8(), "");
    EXPECT_TRUE(sheet->GetPasswordField().HasKeyboardFocus());
    EXPECT_FALSE(std::filesystem::exists(mServer->DAVFolder() / "plans.mwsql"));
    // Nothing but the lock was tried.
    for (const std::string& request : Requests("/dav/plans.mwsql")) {
        EXPECT_EQ(request.rfind("LOCK 401", 0), 0u) << request;
    }
    Press(sheet, "Cancel");

    // A refused password is not offered again.
    sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetPasswordField().GetText().to_utf8(), "");
    EXPECT_TRUE(sheet->GetPasswordField().HasKeyboardFocus());
    TypeInto(sheet->GetPasswordField(), ApacheServer::kPassword);
    const std::string done = Synchronize(sheet);
    EXPECT_NE(done.find("Synchronized"), std::string::npos) << done;
    Press(sheet, "Done");
}

TEST_F(WebDAVSyncSheetTest, ACancelledOrRefusedSheetSendsNothing) {
    OpenWith("Home1");
    WebDAVSyncSheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    TypeInto(sheet->GetAddressField(), mServer->URL("/dav/plans.mwsql"));
    Press(sheet, "Cancel");
    EXPECT_EQ(Carbon::GetWindowSheet(mWindow->GetWindowRef()), nullptr);
    String stored;
    EXPECT_FALSE(MWUserPrefs::Get()
                     .GetUserPrefsForContextID(mDocument->GetContextID())
                     .Get(WebDAVSyncSheet::kAddressKey, stored));

    // An address the sheet refuses (Return in a field presses Synchronize):
    // it says why, keeps the sheet up and sends nothing.
    sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    TypeInto(sheet->GetAddressField(), "http://example.org/dav/plans.mwsql");
    mDriver.PressKey(kVK_Return, '\r');
    mDriver.Pump();
    EXPECT_FALSE(sheet->IsSyncing());
    EXPECT_NE(sheet->GetStatus().to_utf8().find("https://"), std::string::npos);
    EXPECT_TRUE(sheet->GetAddressField().HasKeyboardFocus());
    Press(sheet, "Cancel");
    EXPECT_TRUE(Requests("/dav/plans.mwsql").empty());
}

// Cancel while the sync waits for the server, and closing the window in the
// middle of one: the request under way is cancelled, nothing is uploaded,
// the lock is given back and the sync ends (its temporary file goes).
TEST_F(WebDAVSyncSheetTest, CancellingASyncUnderWayStopsIt) {
    for (const bool closeWindow : {false, true}) {
        SCOPED_TRACE(closeWindow ? "the window closed" : "Cancel pressed");
        OpenWith("Home1");
        WebDAVSyncSheet* sheet = OpenSheet();
        ASSERT_NE(sheet, nullptr);
        const std::size_t before = mServer->AccessLog().size();
        HoldingProxy proxy(static_cast<std::uint16_t>(mServer->Port()));
        TypeInto(sheet->GetAddressField(), proxy.URL("/dav/plans.mwsql"));
        TypeInto(sheet->GetUserField(), ApacheServer::kUser);
        TypeInto(sheet->GetPasswordField(), ApacheServer::kPassword);
        Press(sheet, "Synchronize");
        ASSERT_TRUE(sheet->IsSyncing());
        // Locked, and fetching: the download's answer is held back.
        ASSERT_TRUE(PumpUntil(mDriver, [&] { return proxy.HoldsAGet(); }));
        if (closeWindow) {
            CloseWindow();
        } else {
            Press(sheet, "Cancel");
            EXPECT_EQ(Carbon::GetWindowSheet(mWindow->GetWindowRef()), nullptr);
        }
        // The answer of the cancelled download comes too late to matter.
        proxy.Release();
        const auto temporaryFiles = [&] {
            int count = 0;
            for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
                count += entry.path().filename().string().rfind("mw-sync-", 0) == 0 ? 1 : 0;
            }
            return count;
        };
        EXPECT_TRUE(PumpUntil(mDriver, [&] { return temporaryFiles() == 0; }))
            << "the sync never ended";
        const std::vector<std::string> requests = Requests("/dav/plans.mwsql", before);
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::string& r) {
            return r.rfind("UNLOCK", 0) == 0;
        })) << ::testing::PrintToString(requests);
        for (const std::string& request : requests) {
            EXPECT_NE(request.rfind("PUT", 0), 0U) << request;
        }
        EXPECT_FALSE(std::filesystem::exists(mServer->DAVFolder() / "plans.mwsql"));
    }
}
