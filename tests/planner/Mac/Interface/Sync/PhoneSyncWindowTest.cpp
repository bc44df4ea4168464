// The phone sync window through the driver, with the sample document open
// and curl as the phone: ticking serves the open documents on the port
// shown, each way of committing a port moves the server there, a port held
// on both address families gives the alert, and Advanced grows the window.
#include "Mac/Interface/Sync/PhoneSyncWindow.h"

#include "Interface/Application/Application.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/DisclosureTriangle.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/VariableText.h"
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/PhoneSyncControl.h"
#include "Platform/Preferences.h"
#include "Support/CarbonDriver.h"
#include "Support/FreePort.h"
#include "Support/ScratchFolder.h"
#include "planner/support/TestMainWindow.h"

#include "Engine/SampleData.h"

#include <Carbon/AppleHelp.h>
#include <Carbon/CarbonEvents.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Drives a real PhoneSyncWindow and PhoneSyncControl with simulated clicks and keys, then compares
// what the window says, what the control reports and, in some tests, what a separate curl process
// gets over loopback. The fixture builds the document and main window first and the control after
// them; each test opens the sync window on that control. TearDown takes these apart as sync
// window, control, main window. Settings are shared by the tests of one process, so SetUp puts
// back the ones used here. The server hands work to the main thread, which therefore has to keep
// pumping while curl waits.
extern char** environ;

using Vantrell::PhoneSyncWindow;
using Vantrell::Merrow::PhoneSyncControl;

namespace {

// A listening socket of the family on the port (0: the system chooses).
int Listen(int family, std::uint16_t port) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int result = -1;
    if (family == AF_INET6) {
        // Without this option an IPv6 socket on the any-address may also claim the IPv4 side, and
        // the bind would then collide with the IPv4 socket the alert test already holds on the
        // same port.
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
    // A failed socket() leaves fd at -1, which makes bind fail too, so that case also ends here
    // with -1.
    if (result != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads back the port the system chose when Listen was given 0. The address is read as
// sockaddr_in, so fd must be an IPv4 socket.
std::uint16_t PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

class PhoneSyncWindowTest : public ScratchFolder {
protected:
    // The scratch folder comes first because PathOf needs it, and XDG_CONFIG_HOME is redirected
    // before the document, window and control exist, so whatever reads it from then on finds the
    // scratch folder.
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        mConfig = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", PathOf("config").c_str());
        mDocument = new MerrowDocument(false);
        Vantrell::Merrow::CreateSampleData(mDocument->GetDataSet());
        mMain = new TestSupport::TestMainWindow(mDocument, &mMainGone);
        ShowWindow(mMain->GetWindowRef());
        // The delegate's callback throws because curl only fetches here; a call to it would mean
        // that a document was being received. Passing ShowFailureAlert is what lets the test of a
        // held port see an alert.
        mControl = std::make_unique<PhoneSyncControl>(
            CFSTR("com.vantrell.test.PhoneSyncWindow"),
            [] {
                return std::make_shared<http::server::MacDocumentDelegate>(
                    []() -> Vantrell::Merrow::SyncedDocument& {
                        throw std::logic_error("the phone sends no document here");
                    });
            },
            &PhoneSyncControl::ShowFailureAlert);
        // Preferences outlive a test in this process: start from the defaults.
        mControl->SetEnabled(false);
        mControl->SetPortSetting("");
        mControl->GetPreferences().Set(PhoneSyncWindow::kAdvancedKey, std::int32_t{0});
    }
    // The sync window works on mControl by reference, so it is closed before the control is
    // destroyed. A test may have closed it already, hence the check. The pump runs what the
    // closing left in the queue while the scratch settings folder is still in force.
    void TearDown() override {
        if (PhoneSyncWindow* window = PhoneSyncWindow::GetCurrentWindow()) {
            window->Close();
        }
        mControl.reset();
        if (!mMainGone) {
            mMain->Close();
        }
        mDriver.Pump();
        mConfig.reset();
        ScratchFolder::TearDown();
    }

    // Dereferences the current window unchecked, so it suits only tests in which the window does
    // come up; the one that expects no window calls PhoneSyncWindow::Open itself.
    PhoneSyncWindow& Open() {
        PhoneSyncWindow::Open(*mControl);
        mDriver.Pump();
        return *PhoneSyncWindow::GetCurrentWindow();
    }
    void Click(MacFramework::Control& control) {
        mDriver.Click(control.GetControlRef(), CGPointMake(4, 4));
    }
    void ToggleAdvanced(PhoneSyncWindow& window) { Click(window.GetAdvancedTriangle()); }
    // Types the port into the field, replacing what it held.
    void TypePort(PhoneSyncWindow& window, const std::string& port) {
        // GetPortField() is null while Advanced is closed, so callers open Advanced first. The
        // click puts the keyboard focus in the field before the keys are sent.
        Click(*window.GetPortField());
        window.GetPortField()->SelectAll();
        mDriver.Type(port);
    }
    short ContentHeight(PhoneSyncWindow& window) const {
        Rect bounds{};
        GetWindowBounds(window.GetWindowRef(), kWindowContentRgn, &bounds);
        return static_cast<short>(bounds.bottom - bounds.top);
    }

    // What curl prints for the path on the port, run as a child process
    // while this (the main) thread serves the server's hand-offs: the body,
    // then the status code ("000" when nothing answers).
    std::string Curl(std::uint16_t port, const std::string& path = "/open/") {
        // The wait below has no deadline of its own; --max-time ends a request that hangs. The
        // path lands inside single quotes in a shell command, so it must not contain one.
        const std::string command = "curl -sS --http1.0 --max-time 20 -w '%{http_code}' "
                                    "'http://127.0.0.1:" +
                                    std::to_string(port) + path + "' > '" +
                                    PathOf("peer.out").string() + "' 2>/dev/null";
        const char* arguments[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t child = 0;
        // posix_spawn returns its error number directly instead of setting errno, so any value but
        // 0 means no child was started.
        if (::posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(arguments),
                          environ) != 0) {
            ADD_FAILURE() << "cannot run curl";
            return {};
        }
        // The driver's clock stands still: wait on the child itself, and
        // serve what the server hands over while it runs.
        const int exited = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
        int status = 0;
        // With WNOHANG, 0 means still running. The child's pid, once it is reaped, or -1 on an
        // error ends the loop.
        while (::waitpid(child, &status, WNOHANG) == 0) {
            pollfd wait{exited, POLLIN, 0};
            ::poll(&wait, 1, 5);
            // Without this the server's hand-off would never be served, and curl would sit until
            // its time limit.
            mDriver.Pump();
        }
        ::close(exited);
        return Read(PathOf("peer.out"));
    }
    // Compares the whole reply: a body or a real status such as 404 counts as an answer, so only a
    // bare 000 is a refusal.
    static bool Refused(const std::string& reply) { return reply == "000"; }

    CarbonDriver mDriver;
    // Neither the document nor the main window is deleted by this class; it only closes the
    // window.
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mMain = nullptr;
    // The main window is given this flag's address, and TearDown closes the window only while the
    // flag is still false.
    bool mMainGone = false;
    std::unique_ptr<PhoneSyncControl> mControl;

private:
    std::unique_ptr<ScopedEnvironment> mConfig;
};

} // namespace

TEST_F(PhoneSyncWindowTest, TickingServesTheOpenDocumentsOnTheShownPort) {
    PhoneSyncWindow& window = Open();
    EXPECT_EQ(window.GetStatusText(), "Off");
    EXPECT_EQ(window.GetEnableBox().GetValue(), 0);

    Click(window.GetEnableBox());
    ASSERT_TRUE(mControl->IsRunning());
    // Kept in a local because the same port is asked again after the server is switched off.
    const std::uint16_t port = mControl->GetPort();
    EXPECT_EQ(window.GetStatusText(), "Listening on port " + std::to_string(port));
    EXPECT_TRUE(mControl->IsEnabled());
    const std::string listing = Curl(port);
    EXPECT_NE(listing.find("<name>"), std::string::npos) << listing;
    // curl appends the status to the body, so the last three characters are the code.
    EXPECT_EQ(listing.substr(listing.size() - 3), "200");

    Click(window.GetEnableBox());
    EXPECT_FALSE(mControl->IsEnabled());
    EXPECT_EQ(window.GetStatusText(), "Off");
    // Asks from outside the process whether the socket is really closed, which the word Off alone
    // does not prove.
    EXPECT_TRUE(Refused(Curl(port)));
}

TEST_F(PhoneSyncWindowTest, EachWayOfLeavingThePortFieldMovesTheServer) {
    // Each entry is one action that takes the keys away from the field or ends the window. The
    // last one leaves no window behind, which the end of the loop allows for.
    const struct {
        const char* name;
        std::function<void(PhoneSyncWindow&)> leave;
    } cases[] = {
        {"Tab", [this](PhoneSyncWindow&) { mDriver.PressKey(kVK_Tab, '\t'); }},
        {"Return", [this](PhoneSyncWindow&) { mDriver.PressKey(kVK_Return, '\r'); }},
        {"hiding Advanced", [this](PhoneSyncWindow& w) { ToggleAdvanced(w); }},
        {"another window in front",
         [this](PhoneSyncWindow&) {
             SelectWindow(mMain->GetWindowRef());
             mDriver.Pump();
         }},
        {"closing the window", [](PhoneSyncWindow& w) { w.Close(); }},
    };
    mControl->SetEnabled(true);
    mControl->RestartSyncServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhoneSyncWindow& window = Open();
        // Advanced is remembered between windows, so it is usually open from the second pass on,
        // but closed again after the pass that hides it. Toggling without looking would then
        // remove the field.
        if (!window.GetAdvancedTriangle().IsOpen()) {
            ToggleAdvanced(window);
        }
        const std::uint16_t old = mControl->GetPort();
        const std::uint16_t port = TestSupport::FreePort();
        TypePort(window, std::to_string(port));
        EXPECT_EQ(mControl->GetPort(), old); // typing alone commits nothing
        c.leave(window);
        mDriver.Pump();
        EXPECT_EQ(mControl->GetPortSetting(), std::to_string(port));
        EXPECT_EQ(mControl->GetPort(), port);
        const std::string reply = Curl(port);
        EXPECT_EQ(reply.substr(reply.size() - 3), "200");
        // The server has to move, not listen in both places, so the earlier port must no longer
        // answer.
        EXPECT_TRUE(Refused(Curl(old)));
        if (PhoneSyncWindow* open = PhoneSyncWindow::GetCurrentWindow()) {
            EXPECT_EQ(open->GetStatusText(), "Listening on port " + std::to_string(port));
            open->Close();
        }
    }
}

// A port the field cannot take is refused in words once the keys have left
// it; the field shows the stored port again and the server stays. Typing
// stops at five digits.
TEST_F(PhoneSyncWindowTest, AFieldTextThatIsNoPortIsRefusedInWordsAndKeepsTheStoredPort) {
    mControl->SetEnabled(true);
    mControl->RestartSyncServer();
    const std::uint16_t port = mControl->GetPort();
    PhoneSyncWindow& window = Open();
    ToggleAdvanced(window);
    // 70000 fits in five digits but exceeds 65535, and 0 is below 1. Of 999999 the field keeps the
    // first five digits, 99999, which is still too large; the alert quotes what the field held,
    // not what was typed.
    for (auto [typed, shown] : {std::pair{"70000", "70000"}, {"0", "0"}, {"999999", "99999"}}) {
        SCOPED_TRACE(typed);
        // Clears the alerts of the previous pass, so that the count of one below speaks for this
        // value alone.
        mDriver.ForgetShownAlerts();
        TypePort(window, typed);
        mDriver.PressKey(kVK_Tab, '\t');
        mDriver.Pump();
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
        const Carbon::AlertDescription& alert = mDriver.GetShownAlerts()[0].description;
        EXPECT_EQ(alert.type, kAlertCautionAlert);
        EXPECT_EQ(alert.message, "Enter a port number from 1 to 65535, or leave the field empty "
                                 "to let the system choose.");
        EXPECT_EQ(alert.explanation, std::string("\u201C") + shown + "\u201D cannot be used here.");
        EXPECT_EQ(window.GetPortField()->GetText().to_utf8(), "");
        EXPECT_EQ(mControl->GetPortSetting(), "");
        // The number the system gave at the start is still in use, so the refused text did not
        // move the server.
        EXPECT_EQ(mControl->GetPort(), port);
    }
}

TEST_F(PhoneSyncWindowTest, APortHeldOnBothFamiliesGivesTheAlertAndNoServer) {
    const int v4 = Listen(AF_INET, 0);
    ASSERT_GE(v4, 0);
    const std::uint16_t port = PortOf(v4);
    // The IPv4 socket found a free number, and the same number is now taken on IPv6. This may give
    // -1, for instance on a machine without IPv6; the test goes on, and the end closes only what
    // was opened.
    const int v6 = Listen(AF_INET6, port);
    mControl->SetPortSetting(std::to_string(port));
    PhoneSyncWindow& window = Open();

    // The answer is set before the click because the alert comes up while the click is being
    // handled: the next check already expects it to have been shown.
    mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
    Click(window.GetEnableBox());
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    const Carbon::AlertDescription& alert = mDriver.GetShownAlerts()[0].description;
    EXPECT_EQ(alert.type, kAlertStopAlert);
    EXPECT_EQ(alert.message, "Unable to start iPhone Sync Server");
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this sentence; the reason follows it.
    EXPECT_EQ(alert.explanation.rfind("Merrow was unable to start the iPhone Sync Server.\n\n", 0),
              0u);
    EXPECT_NE(alert.explanation.find("in use"), std::string::npos) << alert.explanation;
    EXPECT_FALSE(mControl->IsRunning());
    // A failed start does not discard the port the user chose.
    EXPECT_EQ(mControl->GetPortSetting(), std::to_string(port));
    EXPECT_EQ(window.GetStatusText().rfind("Could not start: ", 0), 0u);
    ::close(v4);
    if (v6 >= 0) {
        ::close(v6);
    }
}

TEST_F(PhoneSyncWindowTest, NothingShowsWithoutTheDatabaseLibrary) {
    mControl->SetLibraryAvailability([] { return false; });
    // Calls the window's own Open, since the fixture's would dereference the null window expected
    // here.
    PhoneSyncWindow::Open(*mControl);
    EXPECT_EQ(PhoneSyncWindow::GetCurrentWindow(), nullptr);
}

TEST_F(PhoneSyncWindowTest, AStoredServiceNameShowsAsNoPort) {
    // Writes through a separate Preferences object with the control's identifier, so the name
    // reaches the store without passing through SetPortSetting.
    MacFramework::Preferences(CFSTR("com.vantrell.test.PhoneSyncWindow"))
        .Set(PhoneSyncControl::kPortKey, "http");
    mControl->SetEnabled(true);
    mControl->RestartSyncServer();
    PhoneSyncWindow& window = Open();
    ToggleAdvanced(window);
    EXPECT_EQ(window.GetPortField()->GetText().to_utf8(), "");
    EXPECT_NE(mControl->GetPort(), 0);
    // 80 is the port the service name http stands for; getting another non-zero port shows the
    // name was not looked up and the server still started.
    EXPECT_NE(mControl->GetPort(), 80);
}

TEST_F(PhoneSyncWindowTest, AdvancedGrowsTheWindowByThePortRowAndIsRemembered) {
    PhoneSyncWindow& window = Open();
    // While Advanced is closed there is no port field at all, not a hidden one.
    EXPECT_EQ(window.GetPortField(), nullptr);
    const short closed = ContentHeight(window);

    ToggleAdvanced(window);
    ASSERT_NE(window.GetPortField(), nullptr);
    CGRect row;
    window.GetPortField()->GetParent()->GetParentRelativeBounds(row);
    // The field's parent is the whole row. A row 22 high should make the window 34 higher; the
    // tolerance of 1 covers the rounding of the window's whole-number bounds.
    EXPECT_NEAR(ContentHeight(window) - closed, row.size.height + 12, 1.0);
    std::int32_t remembered = 0;
    mControl->GetPreferences().Get(PhoneSyncWindow::kAdvancedKey, remembered);
    EXPECT_EQ(remembered, 1);

    // Opened again, the window shows Advanced as it was left.
    window.Close();
    PhoneSyncWindow& again = Open();
    EXPECT_TRUE(again.GetAdvancedTriangle().IsOpen());
    EXPECT_NE(again.GetPortField(), nullptr);

    ToggleAdvanced(again);
    EXPECT_EQ(again.GetPortField(), nullptr);
    // Both heights are whole numbers from the same measurement, so closing Advanced has to restore
    // the height exactly.
    EXPECT_EQ(ContentHeight(again), closed);
    mControl->GetPreferences().Get(PhoneSyncWindow::kAdvancedKey, remembered);
    EXPECT_EQ(remembered, 0);
}

TEST_F(PhoneSyncWindowTest, HelpOpensTheSectionOfTheHelpBook) {
    struct Viewer {
        // Static, because the viewer is a plain function pointer; the list of addresses travels
        // through the context argument.
        static bool Record(void* context, const char* url) {
            static_cast<std::vector<std::string>*>(context)->emplace_back(url);
            return true;
        }
    };
    std::vector<std::string> urls;
    Carbon::SetHelpPageViewer(&Viewer::Record, &urls);
    MacFramework::Application::RegisterHelpBook();
    PhoneSyncWindow& window = Open();
    mDriver.Click(
        CarbonDriver::FindViewByCommand(window.GetWindowRef(), PhoneSyncWindow::kHelpCommand),
        CGPointMake(5, 5));
    // Taken out before the assertion, which may leave the test early: the viewer must not keep a
    // pointer to the local list.
    Carbon::SetHelpPageViewer(nullptr, nullptr);
    ASSERT_EQ(urls.size(), 1u);
    // Only the end of the address is compared, as what precedes it depends on where the help book
    // lies.
    EXPECT_NE(urls[0].find("/Help/sync.html#SectiPhoneSyncSettings"), std::string::npos) << urls[0];
}
