// A received document merged by the doors that take one, the phone sync
// (into an open document, or as a new one) and the WebDAV sync: all merge
// the same, and the windowing system is served while the merge goes on, so
// that the windows stay live.
#include "Mac/Sources/LiveWindowsProgress.h"
#include "Mac/Sources/MacDocument.h"
#include "Mac/Sources/MacDocumentDelegate.h"

#include "Engine/FixedClock.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScratchFolder.h"
#include "planner/network/WebDAVSyncSupport.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestDocument.h"
#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

#include <Carbon/EventLoopHooks.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using TestSupport::TestDocument;

namespace {

constexpr Time kNow{221000000};
constexpr int kTasks = 40;

// Notes how many tasks the document being merged into held each time the
// windowing system was served.
class ServedHooks : public Carbon::EventLoopHooks {
public:
    void Idle() override {}
    void Wait(std::optional<double>) override {
        if (mWatched != nullptr) {
            mSeen.push_back(static_cast<int>(mWatched->CountWishes()));
        }
    }
    void Wake() override {}

    // Whether it was served while the document held some of the tasks and
    // not yet all.
    bool ServedMidway() const {
        for (const int count : mSeen) {
            if (count > 0 && count < kTasks) {
                return true;
            }
        }
        return false;
    }

    Context* mWatched = nullptr;
    std::vector<int> mSeen;
};

class ReceivedMergeDoorsTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        mTemporary.emplace("TMPDIR", mFolder.c_str());
        mPreviousHooks = Carbon::GetEventLoopHooks();
        Carbon::SetEventLoopHooks(&mHooks);
        LiveWindowsProgress::SetServeInterval(std::chrono::steady_clock::duration::zero());
    }
    void TearDown() override {
        LiveWindowsProgress::SetServeInterval(std::chrono::milliseconds(50));
        Carbon::SetEventLoopHooks(mPreviousHooks);
        mTemporary.reset();
        ScratchFolder::TearDown();
    }

    // A document the receiver never met: tasks in sections, with events.
    std::string ReceivedDocument() {
        const auto path = PathOf("received.mwsql");
        {
            DesktopContext source(false);
            std::string outline;
            for (int i = 0; i < kTasks; ++i) {
                outline += "T" + std::to_string(i) + "x" + (i % 8 == 0 ? "1 " : "2 ");
            }
            const TestSupport::OutlineFixture tasks(source, outline);
            source.CreateAppointment(tasks["T3x"].GetWishID(), kNow + 3600, true, 0);
            SQLiteContext file(path.c_str(), false);
            file.CopyFrom(source);
        }
        return Read(path);
    }

    FixedClock mClock{kNow};
    std::optional<ScopedEnvironment> mTemporary;
    Carbon::EventLoopHooks* mPreviousHooks = nullptr;
    ServedHooks mHooks;
};

} // namespace

TEST_F(ReceivedMergeDoorsTest, EveryDoorMergesTheSameWhileTheWindowsAreServed) {
    const std::string received = ReceivedDocument();

    // The phone's door: the server hands the merge to the main thread.
    TestDocument phone("Phone.mwd");
    {
        http::server::MacDocumentDelegate delegate(
            []() -> Vantrell::Merrow::SyncedDocument& { throw std::logic_error("unused"); });
        http::server::MacDocument served(delegate, phone.mContext.GetContextID(), "Phone.mwd");
        mHooks.mWatched = &phone.mContext;
        served.SyncWith(Write("posted.mwsql", received));
    }
    EXPECT_TRUE(mHooks.ServedMidway()) << "the phone's merge";

    // The phone's new document made from the file.
    std::unique_ptr<TestDocument> made;
    {
        http::server::MacDocumentDelegate delegate([&]() -> Vantrell::Merrow::SyncedDocument& {
            made = std::make_unique<TestDocument>();
            mHooks.mWatched = &made->mContext;
            return *made;
        });
        mHooks.mSeen.clear();
        delegate.NewDocument(Write("new.mwsql", received));
    }
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(mHooks.ServedMidway()) << "the phone's new document";

    // The WebDAV sync's door, the server's copy the same file.
    TestDocument dav("Dav.mwd");
    ScriptedServer server;
    server.file = received;
    server.hasFile = true;
    mHooks.mSeen.clear();
    mHooks.mWatched = &dav.mContext;
    bool ended = false;
    bool succeeded = false;
    auto* sync = new Vantrell::Merrow::WebDAVSync(server.Connect(), dav.mContext,
                                                  "http://dav.example/doc.mwsql",
                                                  [&](Vantrell::Merrow::WebDAVSync& done) {
                                                      ended = true;
                                                      succeeded = done.Succeeded();
                                                  });
    sync->SetProgressMonitor(std::make_unique<LiveWindowsProgress>());
    sync->Start();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(mHooks.ServedMidway()) << "the WebDAV merge";
    mHooks.mWatched = nullptr;

    EXPECT_EQ(static_cast<int>(phone.mContext.CountWishes()), kTasks);
    EXPECT_EQ(TestSupport::DumpDataSet(phone.mContext), TestSupport::DumpDataSet(dav.mContext));
    EXPECT_EQ(TestSupport::DumpDataSet(phone.mContext), TestSupport::DumpDataSet(made->mContext));
}
