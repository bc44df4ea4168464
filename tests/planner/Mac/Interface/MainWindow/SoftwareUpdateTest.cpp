// The update check against a loopback server that serves canned feeds and
// counts requests: what a check the user asked for answers, what an
// automatic one does, and the addresses, sizes and deadline it holds to.
#include "Mac/Interface/MainWindow/SoftwareUpdate.h"

#include "Mac/Interface/MainWindow/UpdateAvailableWindow.h"
#include "Platform/Preferences.h"
#include "Platform/String.h"
#include "Support/CannedHTTPServer.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"

#include <CoreServices/InternetConfig.h>

#include <Carbon/GuiApplication.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using MacFramework::String;
using Vantrell::SoftwareUpdate;
using Vantrell::UpdateAvailableWindow;

namespace {

// Puts the release blocks inside the root element in the order given, so a test decides where in
// the feed the newest release stands.
std::string Feed(const std::string& releases) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<merrow-updates>\n" + releases +
           "</merrow-updates>\n";
}

// Version and notes go in unescaped, so the caller passes XML text: "Faster &amp; calmer." reaches
// the window as "Faster & calmer.", and "&v;" stays an entity reference for the parser. The page
// address ends in the version, which lets a test tell from the opened page which release was
// chosen.
std::string Release(const std::string& version, const std::string& notes = "Fixes.") {
    return "  <release>\n    <version>" + version +
           "</version>\n    <page>https://merrow.example/download/" + version +
           "</page>\n    <notes>" + notes + "</notes>\n  </release>\n";
}

// Fixture that joins one SoftwareUpdate to a real loopback server and to the driver's clock.
// Replies arrive in real time, while deadlines and check intervals pass only when a test calls
// AdvanceClock. The feed address is read from the preferences for each check, so a test can change
// it on the same object.
class SoftwareUpdateTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        // Set before the first preference is written below, and held until TearDown.
        mConfig = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", PathOf("config").c_str());
        // A domain of its own per test: preferences outlive a test in this
        // process.
        mDomain = String::UTF8(
            "com.vantrell.test.SoftwareUpdate." +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // "4.0" is the running version that releases are compared with. Both lambdas capture the
        // fixture and are called later: the first makes the driver's clock the updater's clock,
        // the second returns mShippedFeed as it stands at the time of the call, so a test may fill
        // it in after SetUp.
        mUpdate = std::make_unique<SoftwareUpdate>(
            mDomain.Get(), "4.0", [this] { return mDriver.Now(); },
            [this](const char*) { return mShippedFeed; });
        Preferences().Set(SoftwareUpdate::kFeedKey, mServer.URL("/feed.xml").c_str());
        // Addresses meant for the browser go to mLaunched instead. The hook keeps a plain pointer
        // to that vector, so it has to be removed before the fixture is destroyed.
        ICSetLaunchURLProc(&RecordURL, &mLaunched);
    }
    // The order matters: the launch hook goes first, then the window, then the updater while the
    // driver whose clock it reads still exists. The pump runs whatever those two left queued, and
    // the environment is restored before the base class clears up.
    void TearDown() override {
        ICSetLaunchURLProc(nullptr, nullptr);
        // The current window is shared by the whole process. One left open here would break the
        // next test that expects none.
        if (UpdateAvailableWindow* window = UpdateAvailableWindow::GetCurrentWindow()) {
            window->Close();
        }
        mUpdate.reset();
        mDriver.Pump();
        mConfig.reset();
        ScratchFolder::TearDown();
    }

    static OSStatus RecordURL(void* context, const char* url) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(url);
        return noErr;
    }
    MacFramework::Preferences Preferences() const {
        return MacFramework::Preferences(mDomain.Get());
    }

    // Runs the event loop until the check has ended (at most ten seconds).
    void WaitForCheck() {
        // Measured on the real clock, because the driver's clock does not measure how long the
        // server takes. A check that hangs then fails the expectation below instead of blocking
        // the run.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (mUpdate->IsChecking() && std::chrono::steady_clock::now() < limit) {
            ::poll(nullptr, 0, 2);
            mDriver.Pump();
        }
        EXPECT_FALSE(mUpdate->IsChecking());
    }
    // A check the user asked for, answered; the alerts it showed.
    std::vector<CarbonDriver::ShownAlert> CheckNow() {
        // Earlier alerts are dropped so that the result covers this check alone. The answer is
        // queued before the check starts, so it is ready whenever an alert comes up.
        mDriver.ForgetShownAlerts();
        mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
        mUpdate->CheckForUpdates();
        WaitForCheck();
        return mDriver.GetShownAlerts();
    }

    CarbonDriver mDriver;
    CannedHTTPServer mServer;
    String mDomain;
    std::string mShippedFeed;
    std::unique_ptr<SoftwareUpdate> mUpdate;
    std::vector<std::string> mLaunched;

private:
    std::unique_ptr<ScopedEnvironment> mConfig;
};

} // namespace

TEST_F(SoftwareUpdateTest, ANewerReleaseShowsItsNotesAndItsPageOpensInTheBrowser) {
    // 4.1 stands between an older release and 4.0.5, which is also newer than 4.0. Taking the
    // first entry, the last one or the last newer one would all give the wrong version.
    mServer.AnswerBody("/feed.xml", Feed(Release("3.9") + Release("4.1", "Faster &amp; calmer.") +
                                         Release("4.0.5")));
    // A newer release is reported in a window, not in an alert.
    EXPECT_TRUE(CheckNow().empty());
    UpdateAvailableWindow* window = UpdateAvailableWindow::GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetMessageText(), "Merrow 4.1 is available");
    EXPECT_EQ(window->GetNotesText(), "Faster & calmer.");

    // The one click both hands the page to the browser and closes the window, as the next two
    // expectations require.
    mDriver.Click(CarbonDriver::FindViewByCommand(window->GetWindowRef(),
                                                  UpdateAvailableWindow::kOpenPageCommand),
                  CGPointMake(5, 5));
    EXPECT_EQ(mLaunched, std::vector<std::string>{"https://merrow.example/download/4.1"});
    EXPECT_EQ(UpdateAvailableWindow::GetCurrentWindow(), nullptr);
    EXPECT_EQ(mServer.Requests("/feed.xml"), 1);
}

TEST_F(SoftwareUpdateTest, ACheckTheUserAskedForAlwaysAnswers) {
    const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: " + mServer.URL("/plain.xml") +
                                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    const struct {
        const char* name;
        std::function<void(CannedHTTPServer&)> serve;
        const char* message;
        const char* explanation; // a part of it
    } cases[] = {
        {"same version",
         [](CannedHTTPServer& s) { s.AnswerBody("/feed.xml", Feed(Release("4.0"))); },
         "Merrow 4.0 is up to date.", ""},
        {"older only",
         [](CannedHTTPServer& s) {
             // 4.0b2 has to rank below 4.0 although its text is longer; otherwise this case would
             // offer it as an update.
             s.AnswerBody("/feed.xml", Feed(Release("3.9") + Release("4.0b2")));
         },
         "Merrow 4.0 is up to date.", ""},
        {"no releases", [](CannedHTTPServer& s) { s.AnswerBody("/feed.xml", Feed("")); },
         "Merrow 4.0 is up to date.", ""},
        {"malformed",
         [](CannedHTTPServer& s) { s.AnswerBody("/feed.xml", "<merrow-updates><release>"); },
         "Could not check for updates", "cannot be read"},
        {"another document",
         [](CannedHTTPServer& s) { s.AnswerBody("/feed.xml", "<html><body/></html>"); },
         "Could not check for updates", "not a Merrow update feed"},
        {"entity declarations",
         [](CannedHTTPServer& s) {
             // If the entity were expanded, this would be a valid feed offering 4.1. The
             // declaration has to make the whole feed unreadable instead.
             s.AnswerBody("/feed.xml",
                          "<!DOCTYPE merrow-updates [<!ENTITY v \"4.1\">]>" + Feed(Release("&v;")));
         },
         "Could not check for updates", "cannot be read"},
        {"over the cap",
         [](CannedHTTPServer& s) {
             // The notes alone are as long as the cap, so the surrounding tags push the feed over
             // it. The feed is otherwise well formed and offers a newer version, which leaves size
             // as the only ground for refusal.
             s.AnswerBody("/feed.xml",
                          Feed(Release("4.1", std::string(SoftwareUpdate::kMaximumFeedSize, 'x'))));
         },
         "Could not check for updates", "larger than 256 KiB"},
        {"not found", [](CannedHTTPServer&) {}, "Could not check for updates",
         "the server has no feed at that address (HTTP status 404)"},
        {"redirect to plain http",
         [&redirect](CannedHTTPServer& s) {
             s.Answer("/feed.xml", redirect);
             s.AnswerBody("/plain.xml", Feed(Release("4.1")));
         },
         "Could not check for updates", "redirected to an address that is not https"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case keeps canned answers from carrying over. Its address differs
        // each time, so the preference is rewritten, and CheckNow waits for the check to end
        // before the server is destroyed.
        CannedHTTPServer server;
        c.serve(server);
        Preferences().Set(SoftwareUpdate::kFeedKey, server.URL("/feed.xml").c_str());
        const auto alerts = CheckNow();
        // An assertion, because the lines below index the first alert.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].description.message, c.message);
        EXPECT_NE(alerts[0].description.explanation.find(c.explanation), std::string::npos)
            << alerts[0].description.explanation;
        EXPECT_EQ(UpdateAvailableWindow::GetCurrentWindow(), nullptr);
        EXPECT_EQ(server.Requests("/plain.xml"), 0);
    }
}

TEST_F(SoftwareUpdateTest, AStalledServerEndsTheCheckAtTheDeadline) {
    mServer.Stall("/feed.xml");
    // CheckNow would wait for the end of the check, and here the test itself has to bring that end
    // about, so its steps are done by hand.
    mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
    mUpdate->CheckForUpdates();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The clock may move only once the server holds the request; otherwise the deadline could
    // expire before the stall being tested had begun.
    while (mServer.Requests() == 0 && std::chrono::steady_clock::now() < limit) {
        ::poll(nullptr, 0, 2);
        mDriver.Pump();
    }
    ASSERT_EQ(mServer.Requests("/feed.xml"), 1);
    // Tests both sides of the limit: with the 15 seconds named in the message, the check still
    // runs at 14 and has ended at 15. No pump follows, so AdvanceClock itself has to fire the
    // timer.
    mDriver.AdvanceClock(SoftwareUpdate::kDeadline - 1);
    EXPECT_TRUE(mUpdate->IsChecking());
    mDriver.AdvanceClock(1);
    EXPECT_FALSE(mUpdate->IsChecking());
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    EXPECT_NE(mDriver.GetShownAlerts()[0].description.explanation.find("15 seconds"),
              std::string::npos);
}

TEST_F(SoftwareUpdateTest, PlainHTTPToAnotherHostIsRefusedBeforeConnecting) {
    Preferences().Set(SoftwareUpdate::kFeedKey, "http://merrow.example/feed.xml");
    const auto alerts = CheckNow();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].description.message, "Could not check for updates");
    EXPECT_NE(alerts[0].description.explanation.find("not https"), std::string::npos);
}

TEST_F(SoftwareUpdateTest, WithoutAFeedTheCheckSaysItCannotLookAndAsksNoOne) {
    Preferences().Set(SoftwareUpdate::kFeedKey, "");
    const auto alerts = CheckNow();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].description.message, "Merrow cannot look for a newer version.");
    EXPECT_EQ(mServer.Requests(), 0);

    // The bundle's address serves when no preference names one.
    mShippedFeed = mServer.URL("/shipped.xml");
    mServer.AnswerBody("/shipped.xml", Feed(Release("4.0")));
    EXPECT_EQ(CheckNow().at(0).description.message, "Merrow 4.0 is up to date.");
    EXPECT_EQ(mServer.Requests("/shipped.xml"), 1);
}

TEST_F(SoftwareUpdateTest, AutomaticChecksAreOffUntilTurnedOnThenDaily) {
    mServer.AnswerBody("/feed.xml", Feed(Release("4.0")));
    mUpdate->ApplicationDidFinishLaunching();
    mUpdate->ApplicationDidFinishLaunching(); // an open-documents event
    // More than a full interval passes with the setting off, so neither a timer nor the next
    // launch event may start a check. The pump below gives a wrongly started one the chance to
    // show.
    mDriver.AdvanceClock(SoftwareUpdate::kCheckInterval + 1);
    mUpdate->ApplicationDidFinishLaunching();
    mDriver.Pump();
    EXPECT_EQ(mServer.Requests(), 0);

    Preferences().Set(SoftwareUpdate::kAutomaticKey, true);
    // No check has run yet, so this one is due at once. It must be under way when the call
    // returns, since WaitForCheck does not wait for a check that has not started.
    mUpdate->ApplicationDidFinishLaunching();
    WaitForCheck();
    EXPECT_EQ(mServer.Requests(), 1);
    // One second short of the interval nothing starts; at exactly the interval the next check is
    // due.
    mDriver.AdvanceClock(SoftwareUpdate::kCheckInterval - 1);
    mUpdate->ApplicationDidFinishLaunching();
    EXPECT_FALSE(mUpdate->IsChecking());
    mDriver.AdvanceClock(1);
    mUpdate->ApplicationDidFinishLaunching();
    WaitForCheck();
    EXPECT_EQ(mServer.Requests(), 2);
    // Up to date, it said nothing.
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
}

TEST_F(SoftwareUpdateTest, AnAutomaticCheckShowsOnlyANewerRelease) {
    Preferences().Set(SoftwareUpdate::kAutomaticKey, true);
    // The root element is never closed. The same kind of fault raises an alert when the user asked
    // for the check, but an automatic check stays silent.
    mServer.AnswerBody("/feed.xml", "<merrow-updates>");
    mUpdate->ApplicationDidFinishLaunching();
    WaitForCheck();
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());

    mServer.AnswerBody("/feed.xml", Feed(Release("4.1")));
    // A full interval has to pass before another automatic check is due.
    mDriver.AdvanceClock(SoftwareUpdate::kCheckInterval);
    mUpdate->ApplicationDidFinishLaunching();
    WaitForCheck();
    ASSERT_NE(UpdateAvailableWindow::GetCurrentWindow(), nullptr);
    EXPECT_EQ(UpdateAvailableWindow::GetCurrentWindow()->GetRelease().version, "4.1");
}

TEST(SoftwareUpdateAddress, HTTPSOrPlainHTTPToThisMachineOnly) {
    const struct {
        const char* name;
        const char* url;
        bool redirected;
        bool refused;
    } cases[] = {
        {"https", "https://merrow.example/feed.xml", false, false},
        {"https in capitals", "HTTPS://merrow.example/feed.xml", false, false},
        {"http loopback", "http://127.0.0.1:8080/feed.xml", false, false},
        {"http localhost", "http://localhost/feed.xml", false, false},
        {"http IPv6 loopback", "http://[::1]:8080/feed.xml", false, false},
        {"http elsewhere", "http://merrow.example/feed.xml", false, true},
        {"http user at loopback", "http://127.0.0.1@merrow.example/feed.xml", false, true},
        {"http name beginning 127.", "http://127.0.0.1.merrow.example/feed.xml", false, true},
        {"redirect to http loopback", "http://127.0.0.1/feed.xml", true, true},
        {"ftp", "ftp://merrow.example/feed.xml", false, true},
        {"file", "file:///etc/passwd", false, true},
        {"no host", "https:///feed.xml", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!SoftwareUpdate::RefuseAddress(c.url, c.redirected).empty(), c.refused) << c.name;
    }
}
