// The web view's pages and links against real files: a local page loads and
// its relative link, clicked, loads the next; files that are not pages, a
// device and a page over the size limit beep; web and mail links reach the
// browser hook; other schemes are refused; and a page's remote image or
// style sheet is never requested.
#include "ControlFixture.h"

#include "Interface/Controls/ScrollView.h"
#include "Interface/Controls/VantWebView.h"
#include "Support/CannedHTTPServer.h"
#include "Support/ScratchFolder.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/HIScrollView.h>
#include <CoreServices/InternetConfig.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using MacFramework::VantWebView;

namespace {

// Builds a scroll view with a web view inside a test window, over a scratch folder of real files.
// The web view is made from the scroll view and the scroll view from the fixture's root, so they
// are built in that order and taken down in reverse.
class VantWebViewTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
        mFixture = std::make_unique<ControlFixture>();
        mScroll = std::make_unique<MacFramework::ScrollView>(mFixture->Root(),
                                                             kHIScrollViewOptionsVertScroll);
        mView = std::make_unique<VantWebView>(*mScroll);
        // The 400 by 300 frame is the area FindLink scans, so the two must change together.
        mScroll->SetHorizontalFrame(0, 400);
        mScroll->SetVerticalFrame(0, 300);
        ICSetLaunchURLProc(&Record, &mLaunched);
    }
    void TearDown() override {
        // The hook holds the address of mLaunched, so it is cleared before the test object and its
        // vector go away.
        ICSetLaunchURLProc(nullptr, nullptr);
        mView.reset();
        mScroll.reset();
        mFixture.reset();
        ScratchFolder::TearDown();
    }
    static OSStatus Record(void* context, const char* url) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(url);
        return noErr;
    }
    // The driver's list grows for the whole test, so a caller that wants the beeps of one action
    // subtracts an earlier count.
    std::size_t Beeps() { return mFixture->Driver().GetBeeps().size(); }
    // A point of the view over the link, found by asking the page.
    bool FindLink(const std::string& href, CGPoint& where) {
        // Tries up to 150 rows by 100 columns of points, 2 apart down and 4 across, so a link must
        // be at least about that large and lie in the visible part. The href is compared as the
        // page writes it, fragment included. When nothing matches, where is left unset, so callers
        // must check the result first.
        for (CGFloat y = 1; y < 300; y += 2) {
            for (CGFloat x = 1; x < 400; x += 4) {
                if (mView->GetLinkAt(CGPointMake(x, y)) == href) {
                    where = CGPointMake(x, y);
                    return true;
                }
            }
        }
        return false;
    }

    std::unique_ptr<ControlFixture> mFixture;
    std::unique_ptr<MacFramework::ScrollView> mScroll;
    std::unique_ptr<VantWebView> mView;
    std::vector<std::string> mLaunched;
};

} // namespace

TEST_F(VantWebViewTest, AClickedRelativeLinkLoadsTheNextPageInTheView) {
    Write("a.html", "<h1>First</h1><p>Go to <a href=\"b.html#top\">the second page</a>.</p>");
    Write("b.html", "<p>Second</p>");
    ASSERT_TRUE(mView->LoadFile(PathOf("a.html")));
    EXPECT_GT(mView->GetImageSize().height, 0);
    CGPoint where;
    ASSERT_TRUE(FindLink("b.html#top", where));
    // The click goes through the driver to the control, so this covers the path from the mouse to
    // the loaded page. The other link test calls FollowLink directly.
    mFixture->Driver().Click(mView->GetControlRef(), where);
    EXPECT_EQ(mView->GetCurrentFile(), PathOf("b.html"));
    EXPECT_EQ(Beeps(), 0u);
}

TEST_F(VantWebViewTest, LinksLoadGoToTheBrowserOrAreRefused) {
    Write("page.html", "<p>Home</p>");
    Write("next.htm", "<p>Next</p>");
    Write("notes.txt", "<b>shown as text</b>");
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x7f escape. The explicit length takes exactly four bytes.
    Write("data.bin", std::string("\x7f"
                                  "ELF",
                                  4));
    // One byte over the limit, the smallest size that must be refused.
    Write("big.html", std::string(VantWebView::kMaximumPageSize + 1, 'x'));
    const struct {
        const char* name;
        std::string href;
        const char* shown;   // the file shown afterwards
        const char* browser; // what reached the browser, or null
        bool beep;
    } cases[] = {
        {"relative page", "next.htm", "next.htm", nullptr, false},
        {"text file", "notes.txt", "notes.txt", nullptr, false},
        {"file URL", "file://" + PathOf("next.htm").string(), "next.htm", nullptr, false},
        {"place in this page", "#later", "page.html", nullptr, false},
        {"binary file", "data.bin", "page.html", nullptr, true},
        {"device", "file:///dev/zero", "page.html", nullptr, true},
        {"page over 4 MiB", "big.html", "page.html", nullptr, true},
        {"missing file", "gone.html", "page.html", nullptr, true},
        {"folder", "file://" + mFolder.string(), "page.html", nullptr, true},
        {"other host's file", "file://example.org/etc/x.html", "page.html", nullptr, true},
        {"https", "https://merrow.example/help", "page.html", "https://merrow.example/help", false},
        {"http", "HTTP://merrow.example/", "page.html", "HTTP://merrow.example/", false},
        {"mailto", "mailto:help@merrow.example", "page.html", "mailto:help@merrow.example", false},
        {"javascript", "javascript:alert(1)", "page.html", nullptr, true},
        {"data", "data:text/html,<b>x</b>", "page.html", nullptr, true},
        {"ftp", "ftp://merrow.example/file", "page.html", nullptr, true},
        {"program scheme", "x-terminal-emulator:sh", "page.html", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from page.html, so relative links resolve from the same place,
        // and a case that expects page.html afterwards shows that the link replaced nothing.
        ASSERT_TRUE(mView->LoadFile(PathOf("page.html")));
        mLaunched.clear();
        const std::size_t beeps = Beeps();
        mView->FollowLink(c.href);
        EXPECT_EQ(mView->GetCurrentFile(), PathOf(c.shown));
        EXPECT_EQ(mLaunched,
                  c.browser ? std::vector<std::string>{c.browser} : std::vector<std::string>{});
        EXPECT_EQ(Beeps() - beeps, c.beep ? 1u : 0u);
    }
}

TEST_F(VantWebViewTest, RemoteImagesAndStyleSheetsAreNeverRequested) {
    CannedHTTPServer server;
    server.AnswerBody("/style.css", "p { color: red }", "text/css");
    server.AnswerBody("/picture.png", "not really a picture", "image/png");
    Write("remote.html", "<html><head><link rel=\"stylesheet\" href=\"" + server.URL("/style.css") +
                             "\"></head><body><p>Text <img src=\"" + server.URL("/picture.png") +
                             "\" width=\"20\" height=\"20\"></p>" +
                             "<p><img src=\"../outside.png\"></p></body></html>");
    ASSERT_TRUE(mView->LoadFile(PathOf("remote.html")));
    // The snapshot makes the page paint as well as load, so a picture fetched only at drawing time
    // would also be counted by the server.
    mFixture->Driver().Snapshot(mFixture->Window(), PathOf("remote.png").c_str());
    EXPECT_EQ(server.Requests(), 0);
}
