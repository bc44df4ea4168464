// A document the phone sends, end to end: curl posts the sample document's
// file to the sync server on loopback, and it opens in a new main window,
// cascaded, shown, its interface state modified.
#include "Mac/Interface/MainWindow/MacWindowedDocumentDelegate.h"

#include "Engine/Context.h"
#include "Engine/SampleData.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/SyncServer.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

// Serves real HTTP on loopback and checks the window that an upload produces. SetUp gives the
// server a delegate with two callbacks: one makes an empty document for the incoming data, the
// other wraps it in a window and records it in mOpened. Curl runs as a child process while the
// main thread pumps the driver, since the server hands work to that thread. The test first
// downloads the sample to a file, then posts that file back.
extern char** environ;

namespace {

class MacWindowedDocumentDelegateTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        std::filesystem::create_directories(PathOf("tmp"));
        // Both variables are set before the documents and the server are made, so paths they
        // derive from them fall inside the scratch folder.
        mData = std::make_unique<ScopedEnvironment>("XDG_DATA_HOME", PathOf("data").c_str());
        mTemporary = std::make_unique<ScopedEnvironment>("TMPDIR", PathOf("tmp").c_str());
        mDocument = new MerrowDocument(false);
        Vantrell::Merrow::CreateSampleData(mDocument->GetDataSet());
        mMain = new TestSupport::TestMainWindow(mDocument);
        mMain->InitialDisplay(kWindowCascadeOnMainScreen, false);
        auto delegate = std::make_shared<http::server::MacWindowedDocumentDelegate>(
            []() -> Vantrell::Merrow::SyncedDocument& { return *new MerrowDocument(false); },
            [this](MerrowDocument& document, bool modified) -> MacFramework::Window& {
                // Nothing here shows or places the window, so the test can check visibility and
                // position as results of the delivery.
                auto* window = new TestSupport::TestMainWindow(&document);
                window->mUIStateModified = modified;
                mOpened.push_back(window);
                return *window;
            });
        // Port "0" lets the system pick a free port; Curl reads the real one back through GetPort.
        mServer = std::make_unique<Vantrell::Merrow::SyncServer>("127.0.0.1", "0", delegate);
    }
    void TearDown() override {
        // The server goes first: its delegate's callback captures this fixture and appends to
        // mOpened, which the loop below walks.
        mServer.reset();
        for (TestSupport::TestMainWindow* window : mOpened) {
            window->Close();
        }
        mMain->Close();
        mDriver.Pump();
        mData.reset();
        mTemporary.reset();
        ScratchFolder::TearDown();
    }

    // Runs curl with the arguments while this (the main) thread serves the
    // server's hand-offs; the status code it printed.
    std::string Curl(const std::string& arguments, const std::string& path) {
        // Standard output holds only the status code if the arguments send the body elsewhere with
        // -o; otherwise the body would land in the status file too.
        const std::string command = "curl -sS --http1.0 --max-time 30 -w '%{http_code}' " +
                                    arguments +
                                    " 'http://127.0.0.1:" + std::to_string(mServer->GetPort()) +
                                    path + "' > '" + PathOf("status").string() + "'";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t child = 0;
        if (::posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            ADD_FAILURE() << "cannot run curl";
            return {};
        }
        // The driver's clock stands still: wait on the child itself.
        const int exited = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
        int status = 0;
        // The pidfd turns readable when curl exits, so poll returns at once then, and otherwise
        // after 5 ms, to pump again. A blocking waitpid would deadlock: curl waits for a reply
        // that needs this thread.
        while (::waitpid(child, &status, WNOHANG) == 0) {
            pollfd wait{exited, POLLIN, 0};
            ::poll(&wait, 1, 5);
            mDriver.Pump();
        }
        ::close(exited);
        // Curl's exit status isn't examined; without any HTTP response the text is "000", which
        // fails the comparison with "200".
        return Read(PathOf("status"));
    }
    static Rect Bounds(MacFramework::Window& window) {
        Rect bounds{};
        GetWindowBounds(window.GetWindowRef(), kWindowStructureRgn, &bounds);
        return bounds;
    }

    CarbonDriver mDriver;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mMain = nullptr;
    std::vector<TestSupport::TestMainWindow*> mOpened;
    std::unique_ptr<Vantrell::Merrow::SyncServer> mServer;

private:
    std::unique_ptr<ScopedEnvironment> mData;
    std::unique_ptr<ScopedEnvironment> mTemporary;
};

} // namespace

TEST_F(MacWindowedDocumentDelegateTest, ASentDocumentOpensInANewCascadedWindow) {
    const std::string path = "/open/" + std::to_string(mDocument->GetDataSet().GetContextID());
    ASSERT_EQ(Curl("-o '" + PathOf("phone.mwsql").string() + "'", path), "200");
    // --data-binary makes this a POST and keeps the bytes unchanged, where plain --data would
    // strip newlines.
    ASSERT_EQ(
        Curl("-o /dev/null --data-binary '@" + PathOf("phone.mwsql").string() + "'", "/open/"),
        "200");

    // Fatal on mismatch, because the next line indexes the first element.
    ASSERT_EQ(mOpened.size(), 1u);
    TestSupport::TestMainWindow& window = *mOpened[0];
    EXPECT_TRUE(window.mUIStateModified);
    EXPECT_TRUE(IsWindowVisible(window.GetWindowRef()));
    // Cascaded below and to the right of the window already open.
    const Rect first = Bounds(*mMain);
    const Rect opened = Bounds(window);
    EXPECT_GT(opened.top, first.top);
    EXPECT_GT(opened.left, first.left);
}
