// The application object: its start-up and shut-down order, the find string,
// opening each kind of file, recovering auto-saved changes, and the
// commands and menus that work without a document window.
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Sync/PhoneSyncWindow.h"

#include "Mac/Interface/Application/AboutWindow.h"

#include "Engine/WishRecord.h"
#include "Interface/Application/InterfaceHooks.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/RecentFilesMenu.h"
#include "Mac/Sources/MWFavoriteDocumentsList.h"
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/SyncServer.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/DocumentLock.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/String.h"
#include "Support/BarredFolder.h"
#include "Support/CarbonDriver.h"
#include "Support/LockHolder.h"
#include "Support/ScratchFolder.h"
#include "Support/TestPictures.h"
#include "Vantrell/Pasteboard.h"
#include "planner/support/LinkRings.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/ProcessFolders.h"
#include "planner/support/RefusedDocuments.h"
#include "planner/support/TestMainWindow.h"
#include "storage/DesktopContext.h"
#include "storage/ICalCalendarDB.h"
#include "storage/MWUserPrefs.h"
#include "storage/OpenDocumentInfo.h"
#include "storage/SQLiteContext.h"

#include <Carbon/Compositing.h>
#include <Carbon/EventClock.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Pasteboard.h>
#include <CoreServices/AppleEvents.h>
#include <CoreServices/Files.h>
#include <CoreServices/Processes.h>

#include <Carbon/GuiApplication.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Vantrell::Merrow::Interface::MerrowApplication;

using MacFramework::String;
using VantPlatform::FileSpecification;

namespace {

// The application with recorders in place of what it starts and stops, and
// the tests' main window in place of the planner's.
class RecordingApplication : public MerrowApplication {
public:
    std::vector<std::string> mSteps;
    bool mMonitorRunning = false;
    bool mHotSyncLibrary = false;
    int mDocumentsOpenInLoop = -1;

protected:
    void QuitReminderMonitor() override {
        mSteps.push_back("quit monitor");
        if (!mMonitorRunning) {
            throw std::runtime_error("no reminder monitor");
        }
    }
    void LaunchReminderMonitor() override { mSteps.push_back("launch monitor"); }
    void CheckConduitVersion() override { mSteps.push_back("conduit"); }
    void RestartSyncServer() override { mSteps.push_back("start server"); }
    void StopSyncServer() override { mSteps.push_back("stop server"); }
    void RunEventLoop() override {
        mDocumentsOpenInLoop = static_cast<int>(MerrowDocument::AllDocuments().size());
        mSteps.push_back("loop");
    }
    void SavePreferences() override { mSteps.push_back("preferences"); }
    bool IsHotSyncLibraryAvailable() override { return mHotSyncLibrary; }
    MacFramework::DocumentWindow* CreateMainWindow(MerrowDocument* document, bool) override {
        return new TestSupport::TestMainWindow(document);
    }
};

FSRef RefOf(const std::filesystem::path& path) {
    FSRef ref{};
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr)
        << path;
    return ref;
}

class MerrowApplicationTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        MWUserPrefs::Get().ClearRecentFiles();
        std::filesystem::create_directories(PathOf("tmp"));
        // Foreign files convert into the temporary folder; the application's
        // pasteboards are found there too, so it comes after.
        ::setenv("TMPDIR", PathOf("tmp").c_str(), 1);
        Carbon::EnsureGuiApplication();
        mApplication = std::make_unique<RecordingApplication>();
    }
    void TearDown() override {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mApplication.reset();
        ::unsetenv("TMPDIR");
        ScratchFolder::TearDown();
    }

    // A saved document of the sample data, with the windowless document
    // closed again.
    std::filesystem::path SaveSample(const std::string& name) {
        const std::filesystem::path path = Write(name, "");
        auto* document = new MerrowDocument(true);
        document->SaveAs(RefOf(path), false);
        document->Close();
        return path;
    }

    // The files left in the temporary folder itself (the session's
    // pasteboards have a folder of their own there).
    int CountTemporaryFiles() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(PathOf("tmp"))) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }

    // The longest start of the whole file that fails to read after at least
    // one task was read.
    std::string TruncatedWithTasks(const std::string& whole) {
        for (std::size_t length = whole.size() - 1; length > 16; --length) {
            const std::filesystem::path probe = Write("Probe.mwd", whole.substr(0, length));
            auto* document = new MerrowDocument(false);
            bool failed = false;
            try {
                document->Open(FileSpecification(probe));
            } catch (...) {
                failed = true;
            }
            const bool hasTasks = document->CountExistingWishes() > 0;
            document->Close();
            if (failed && hasTasks) {
                return whole.substr(0, length);
            }
        }
        ADD_FAILURE() << "no truncation reads some tasks";
        return whole;
    }

    static std::vector<MerrowDocument*> Documents() { return MerrowDocument::AllDocuments(); }

    // The open-documents event for the file, as the command line, a second
    // start's hand-over and a script send it, with a search text or none.
    OSErr SendOpenEvent(const std::filesystem::path& path, const std::string& searchText = {}) {
        AppleEvent event{typeNull, nullptr};
        AECreateAppleEvent(kCoreEventClass, 'odoc', nullptr, kAutoGenerateReturnID,
                           kAnyTransactionID, &event);
        AEDescList files{typeNull, nullptr};
        AECreateList(nullptr, 0, false, &files);
        const FSRef ref = RefOf(path);
        AEPutPtr(&files, 0, typeFSRef, &ref, sizeof ref);
        AEPutParamDesc(&event, keyDirectObject, &files);
        if (!searchText.empty()) {
            AEPutParamPtr(&event, 'stxt', typeUTF8Text, searchText.data(),
                          static_cast<Size>(searchText.size()));
        }
        const OSErr result = mApplication->OpenDocuments(&event, nullptr);
        AEDisposeDesc(&files);
        AEDisposeDesc(&event);
        return result;
    }

    CarbonDriver mDriver;
    // Error alerts show as the running program shows them.
    DebuggingHooks::InterfaceHooks mHooks;
    std::unique_ptr<RecordingApplication> mApplication;
};

TEST_F(MerrowApplicationTest, RunQuitsTheMonitorFirstAndRelaunchesItUnlessAnUpdateWaits) {
    struct Case {
        const char* name;
        bool monitorRunning;
        bool updatePending;
        std::vector<std::string> steps;
    };
    const std::vector<std::string> common = {"quit monitor", "conduit",     "start server",
                                             "loop",         "stop server", "preferences"};
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> steps = common;
        steps.insert(steps.end(), tail.begin(), tail.end());
        return steps;
    };
    for (const Case& c : {Case{"monitor running", true, false, with({"launch monitor"})},
                          Case{"no monitor", false, false, with({"launch monitor"})},
                          Case{"update pending", true, true, with({})}}) {
        SCOPED_TRACE(c.name);
        mApplication->mSteps.clear();
        mApplication->mMonitorRunning = c.monitorRunning;
        bool relaunched = false;
        if (c.updatePending) {
            MacFramework::Application::SetUpdateRelaunch([&] { relaunched = true; });
        }
        mApplication->Run();
        EXPECT_EQ(mApplication->mSteps, c.steps);
        EXPECT_EQ(relaunched, c.updatePending);
        // The launch event is handled inside the loop: nothing is open yet.
        EXPECT_EQ(mApplication->mDocumentsOpenInLoop, 0);
    }
}

TEST_F(MerrowApplicationTest, TheFindStringFollowsTheFindPasteboard) {
    mApplication->SetFindString(String::UTF8("groceries"));
    EXPECT_EQ(mApplication->GetFindString().to_utf8(), "groceries");
    // Another program puts its text on the find pasteboard.
    PasteboardRef find = nullptr;
    ASSERT_EQ(PasteboardCreate(CFSTR("com.apple.pasteboard.find"), &find), noErr);
    {
        Vantrell::Pasteboard other(find);
        other.Set(String::UTF8("bank"));
    }
    CFRelease(find);
    EXPECT_EQ(mApplication->GetFindString().to_utf8(), "bank");
}

TEST_F(MerrowApplicationTest, EachKindOfFileOpensAsADocumentAndLeavesNoTemporaryFile) {
    const std::filesystem::path binary = SaveSample("Plans.mwd");
    const std::filesystem::path exchange =
        Write("Plans.mwe", "<?xml version=\"1.0\"?><merrow-exchange "
                           "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
                           "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>"
                           "<task><name>Exchanged</name></task></outline></merrow-exchange>");
    { SQLiteContext(PathOf("Plans.mwsql").c_str(), true); }
    const std::filesystem::path opml =
        Write("Plans.opml", "<?xml version=\"1.0\"?><opml version=\"1.0\"><head/><body>"
                            "<outline text=\"Outlined\"/></body></opml>");
    const std::filesystem::path unknown = Write("Plans.txt", "not a planner file");

    struct Case {
        const char* name;
        std::filesystem::path path;
        bool opens;
        bool titled;
    };
    for (const Case& c :
         {Case{"binary", binary, true, true}, Case{"exchange", exchange, true, false},
          Case{"SQLite", PathOf("Plans.mwsql"), true, false}, Case{"OPML", opml, true, false},
          Case{"unknown", unknown, false, false}}) {
        SCOPED_TRACE(c.name);
        MWUserPrefs::Get().ClearRecentFiles();
        mApplication->GetDocumentOpener().OpenFile(c.path, true, String());
        const std::vector<MerrowDocument*> documents = Documents();
        ASSERT_EQ(documents.size(), c.opens ? 1u : 0u);
        std::vector<FileSpecification> recent;
        MWUserPrefs::Get().GetRecentFiles(recent);
        ASSERT_EQ(recent.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(recent[0].AsPath(), c.path);
            EXPECT_EQ(documents[0]->HasFile(), c.titled);
            EXPECT_GT(documents[0]->CountExistingWishes(), 0);
            EXPECT_NE(documents[0]->GetWindow(), nullptr);
        }
        EXPECT_EQ(CountTemporaryFiles(), 0);
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }
}

// A document that another program holds opens only as the person chooses,
// by every way a document opens: read-only, bound to its file and never
// writing it, or not at all. Once the other program lets it go, it opens
// for changes, unasked.
TEST_F(MerrowApplicationTest, ADocumentAnotherProgramHoldsOpensAsThePersonChooses) {
    ASSERT_TRUE(mApplication->Initialize());
    const std::filesystem::path plan = SaveSample("Plans.mwd");
    const std::string saved = Read(plan);
    const auto openEvent = [&] { EXPECT_EQ(SendOpenEvent(plan), noErr); };
    const Vantrell::Merrow::MWFavoriteDocumentsList favourites;
    struct Door {
        const char* name;
        std::function<void()> open;
        int questionsBefore; // asked before the one about the holder
    };
    const std::vector<Door> doors = {
        // The command line, a second start and a script all send the
        // open-documents event.
        {"open event", openEvent, 0},
        {"File > Open",
         [&] {
             NavReplyRecord reply{};
             reply.validRecord = true;
             AECreateList(nullptr, 0, false, &reply.selection);
             const FSRef ref = RefOf(plan);
             AEPutPtr(&reply.selection, 1, typeFSRef, &ref, sizeof ref);
             mApplication->ChooseFile(reply);
             AEDisposeDesc(&reply.selection);
         },
         0},
        {"Open Recent",
         [&] {
             MWUserPrefs::Get().ClearRecentFiles();
             MWUserPrefs::Get().RecordRecentFile(RefOf(plan));
             MenuRef menu = mApplication->GetRecentFilesMenu()->GetMenuRef();
             Carbon::PopulateMenu(menu, kMenuContextMenuBar | kMenuContextPullDown);
             HICommand open{};
             open.commandID = 'ORFi';
             open.menu.menuRef = menu;
             open.menu.menuItemIndex = 1;
             mApplication->ProcessCommand(open, 0);
         },
         0},
        {"the favourites at start",
         [&] {
             std::filesystem::create_symlink(plan, favourites.GetFolder().AsPath() / "Plans.mwd");
             mApplication->GetDocumentOpener().OpenAtStart();
             std::filesystem::remove(favourites.GetFolder().AsPath() / "Plans.mwd");
         },
         0},
        {"the last session's changes recovered",
         [&] {
             const std::filesystem::path autoSave = SaveSample("Plans-1.mwd");
             OpenDocumentInfo info;
             info.SetAutoSaveAlias(VantPlatform::FileSystemAlias(RefOf(autoSave)));
             info.SetDocumentAlias(VantPlatform::FileSystemAlias(RefOf(plan)));
             mApplication->GetDocumentOpener().RecoverAutoSaveFile(info);
         },
         1},
    };
    LockHolder other(plan);
    ASSERT_TRUE(other.Holds());
    for (const Door& door : doors) {
        for (const bool readOnly : {true, false}) {
            SCOPED_TRACE(std::string(door.name) + (readOnly ? ", read-only" : ", cancelled"));
            mDriver.ForgetShownAlerts();
            for (int i = 0; i < door.questionsBefore; ++i) {
                mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
            }
            mDriver.AnswerNextAlert(readOnly ? kAlertStdAlertOKButton : kAlertStdAlertCancelButton);
            door.open();
            const auto& alerts = mDriver.GetShownAlerts();
            ASSERT_EQ(alerts.size(), door.questionsBefore + 1u);
            const Carbon::AlertDescription& asked = alerts.back().description;
            EXPECT_EQ(asked.message, "\u201CPlans.mwd\u201D is already open in another program.");
            EXPECT_NE(asked.explanation.find("on this computer (process " +
                                             std::to_string(other.GetPID()) + ")"),
                      std::string::npos)
                << asked.explanation;
            EXPECT_EQ(asked.okText, "Open Read-Only");
            // (With no favourite open, the start opens the sample.)
            std::vector<MerrowDocument*> documents = Documents();
            std::erase_if(documents, [&](MerrowDocument* d) { return !d->HasFile(); });
            ASSERT_EQ(documents.size(), readOnly ? 1u : 0u);
            if (readOnly) {
                MerrowDocument& document = *documents[0];
                EXPECT_TRUE(document.IsReadOnly());
                EXPECT_TRUE(document.IsForFile(RefOf(plan)));
                document.CreateWish(String::UTF8("Mine"), Wish(), 0);
                EXPECT_THROW(document.Save(), VantPlatform::DocumentIsReadOnly);
                // Opened again, the open one comes forward, unasked.
                mDriver.ForgetShownAlerts();
                const std::size_t open = Documents().size();
                mApplication->GetDocumentOpener().OpenFile(plan, false, String());
                EXPECT_TRUE(mDriver.GetShownAlerts().empty());
                EXPECT_EQ(Documents().size(), open);
            }
            EXPECT_EQ(Read(plan), saved);
            MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
            EXPECT_TRUE(std::filesystem::exists(PathOf(".Plans.mwd.lock"))) << "the other's";
        }
    }
    other.LetGo();
    mDriver.ForgetShownAlerts();
    openEvent();
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_FALSE(Documents()[0]->IsReadOnly());
    EXPECT_TRUE(std::filesystem::exists(PathOf(".Plans.mwd.lock")));
    // And another program is refused it now.
    LockHolder refused(plan);
    EXPECT_FALSE(refused.Holds());
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    EXPECT_FALSE(std::filesystem::exists(PathOf(".Plans.mwd.lock")));
}

// A document whose lock cannot be taken opens only as the person chooses
// too, told what stands in the way.
TEST_F(MerrowApplicationTest, ADocumentWhoseLockCannotBeTakenOpensAsThePersonChooses) {
    const std::filesystem::path plan = SaveSample("Plans.mwd");
    std::filesystem::create_directory(PathOf(".Plans.mwd.lock"));
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "cancelled");
        mDriver.ForgetShownAlerts();
        mDriver.AnswerNextAlert(readOnly ? kAlertStdAlertOKButton : kAlertStdAlertCancelButton);
        mApplication->GetDocumentOpener().OpenFile(plan, true, String());
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
        const Carbon::AlertDescription& asked = mDriver.GetShownAlerts()[0].description;
        EXPECT_EQ(asked.message, "Merrow cannot mark \u201CPlans.mwd\u201D as open.");
        EXPECT_NE(
            asked.explanation.find("a folder named \u201C.Plans.mwd.lock\u201D stands beside it"),
            std::string::npos)
            << asked.explanation;
        ASSERT_EQ(Documents().size(), readOnly ? 1u : 0u);
        if (readOnly) {
            EXPECT_TRUE(Documents()[0]->IsReadOnly());
        }
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }
    EXPECT_TRUE(std::filesystem::is_directory(PathOf(".Plans.mwd.lock")));
}

// A document opens by what it holds, whatever its name, by every door a
// file is opened through: a binary document named as a SQLite one opens
// bound to its file, a SQLite document named as a binary one opens
// untitled, and a file named as a SQLite document that holds neither is
// told about in words, not in SQLite's.
TEST_F(MerrowApplicationTest, ADocumentOpensByWhatItHoldsWhateverItsNameByEveryDoor) {
    ASSERT_TRUE(mApplication->Initialize());
    const std::filesystem::path binary = SaveSample("Plans.mwsql");
    { SQLiteContext(PathOf("Data.mwd").c_str(), true); }
    const std::filesystem::path sqlite = PathOf("Data.mwd");
    const std::filesystem::path text = Write("Notes.mwsql", "not a planner file");

    using Door = std::function<void(const std::filesystem::path&)>;
    const Door openFile = [&](const std::filesystem::path& path) {
        mApplication->GetDocumentOpener().OpenFile(path, true, String());
    };
    // The open panel's answer.
    const Door openPanel = [&](const std::filesystem::path& path) {
        NavReplyRecord reply;
        reply.validRecord = true;
        AECreateList(nullptr, 0, false, &reply.selection);
        const FSRef ref = RefOf(path);
        AEPutPtr(&reply.selection, 0, typeFSRef, &ref, sizeof ref);
        mApplication->ChooseFile(reply);
        AEDisposeDesc(&reply.selection);
    };
    const Door openEvent = [&](const std::filesystem::path& path) {
        EXPECT_EQ(SendOpenEvent(path), noErr);
    };
    const Door openRecent = [&](const std::filesystem::path& path) {
        MWUserPrefs::Get().ClearRecentFiles();
        MWUserPrefs::Get().RecordRecentFile(RefOf(path));
        Carbon::PopulateMenu(mApplication->GetRecentFilesMenu()->GetMenuRef(),
                             kMenuContextMenuBar | kMenuContextPullDown);
        HICommand open{};
        open.commandID = 'ORFi';
        open.menu.menuRef = mApplication->GetRecentFilesMenu()->GetMenuRef();
        open.menu.menuItemIndex = 1;
        EXPECT_EQ(mApplication->ProcessCommand(open, 0), noErr);
    };

    struct Case {
        const char* name;
        const Door& door;
        std::filesystem::path path;
        bool opens;
        bool titled;
    };
    const Case cases[] = {
        {"binary named .mwsql, opened", openFile, binary, true, true},
        {"binary named .mwsql, open panel", openPanel, binary, true, true},
        {"binary named .mwsql, open event", openEvent, binary, true, true},
        {"binary named .mwsql, recent files", openRecent, binary, true, true},
        {"SQLite named .mwd, opened", openFile, sqlite, true, false},
        {"SQLite named .mwd, open panel", openPanel, sqlite, true, false},
        {"SQLite named .mwd, open event", openEvent, sqlite, true, false},
        {"SQLite named .mwd, recent files", openRecent, sqlite, true, false},
        {"text named .mwsql, opened", openFile, text, false, false},
        {"text named .mwsql, open event", openEvent, text, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mDriver.ForgetShownAlerts();
        c.door(c.path);
        const std::vector<MerrowDocument*> documents = Documents();
        ASSERT_EQ(documents.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_TRUE(mDriver.GetShownAlerts().empty());
            EXPECT_EQ(documents[0]->HasFile(), c.titled);
            EXPECT_GT(documents[0]->CountExistingWishes(), 0);
        } else {
            ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
            const std::string explanation = mDriver.GetShownAlerts()[0].description.explanation;
            EXPECT_NE(explanation.find("because it is not a Merrow document"), std::string::npos)
                << explanation;
            EXPECT_EQ(explanation.find("sqlite"), std::string::npos) << explanation;
        }
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }
}

TEST_F(MerrowApplicationTest, TheSameFileTwiceOpensOneDocument) {
    const std::filesystem::path path = SaveSample("Plans.mwd");
    mApplication->GetDocumentOpener().OpenFile(path, true, String());
    mApplication->GetDocumentOpener().OpenFile(path, true, String());
    EXPECT_EQ(Documents().size(), 1u);
}

TEST_F(MerrowApplicationTest, AMissingSQLiteDocumentIsNotCreated) {
    EXPECT_ANY_THROW(
        mApplication->GetDocumentOpener().OpenFile(PathOf("Gone.mwsql"), true, String()));
    EXPECT_FALSE(std::filesystem::exists(PathOf("Gone.mwsql")));
    EXPECT_TRUE(Documents().empty());
}

// Opening copies a SQLite document into a new document: the file read is
// a private copy, so the user's file is never written, not even where its
// identity is missing and opening would record one.
TEST_F(MerrowApplicationTest, OpeningASQLiteDocumentLeavesTheFileAsItWas) {
    const std::filesystem::path path = PathOf("Plans.mwsql");
    { SQLiteContext(path.c_str(), true); }
    {
        SQLiteContext(path.c_str(), false)
            .GetDatabase()
            .Execute("DELETE FROM globals WHERE id = 12");
    }
    const std::string before = Read(path);
    const auto modified = std::filesystem::last_write_time(path);
    mApplication->GetDocumentOpener().OpenFile(path, true, String());
    // A sound file asks nothing.
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_GT(Documents()[0]->CountExistingWishes(), 0);
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    EXPECT_TRUE(Read(path) == before);
    EXPECT_EQ(std::filesystem::last_write_time(path), modified);
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
    EXPECT_EQ(CountTemporaryFiles(), 0);
}

// A SQLite document that another program damaged opens with every task,
// after the question a damaged desktop document asks: the repairs are made
// in the private copy read, so the file stays as it was whatever the answer.
TEST_F(MerrowApplicationTest, ADamagedSQLiteDocumentAsksBeforeItsRepairs) {
    struct Case {
        const char* name;
        std::vector<std::string> damage;
        DialogItemIndex answer;
    };
    const Case cases[] = {
        {"links that go round",
         {"UPDATE wishes SET nextID = @first WHERE wishID = @last"},
         kAlertStdAlertOKButton},
        {"a task stored twice",
         {"DROP INDEX wishIDs", "INSERT INTO wishes SELECT * FROM wishes WHERE wishID = @last"},
         kAlertStdAlertCancelButton},
        {"a task missing from the chain",
         {"UPDATE wishes SET nextID = 0 WHERE wishID = @first"},
         kAlertStdAlertOKButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = PathOf(std::string(c.name) + ".mwsql");
        std::int32_t tasks = 0;
        {
            SQLiteContext file(path.c_str(), true);
            tasks = static_cast<std::int32_t>(file.CountExistingWishes());
            for (std::string sql : c.damage) {
                // The file keeps an ID in its signed 64 bits.
                for (const auto& [name, id] : {std::pair{"@first", file.GetFirstWishID()},
                                               std::pair{"@last", file.GetLastWishID()}}) {
                    if (const std::size_t at = sql.find(name); at != std::string::npos) {
                        sql.replace(at, std::string(name).size(),
                                    std::to_string(static_cast<std::int64_t>(id)));
                    }
                }
                file.GetDatabase().Execute(sql.c_str());
            }
        }
        const std::string before = Read(path);
        mDriver.ForgetShownAlerts();
        mDriver.AnswerNextAlert(c.answer);
        mApplication->GetDocumentOpener().OpenFile(path, true, String());
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
        EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message, "Damaged data file");
        EXPECT_EQ(mDriver.GetShownAlerts()[0].description.explanation,
                  "The file you just opened is readable, but contains data that is not "
                  "self-consistent.  Would you like Merrow to attempt to repair it?");
        ASSERT_EQ(Documents().size(), 1u);
        // A task stored twice is kept under a new identity.
        EXPECT_EQ(Documents()[0]->CountExistingWishes(),
                  tasks + (std::string(c.name) == "a task stored twice" ? 1 : 0));
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        EXPECT_TRUE(Read(path) == before);
    }
    EXPECT_EQ(CountTemporaryFiles(), 0);
}

// The whole reply of an HTTP/1.0 GET of the path from the port on loopback,
// asked by a thread of its own while this (the main) thread serves the
// server's hand-offs; empty when nothing came for 30 seconds.
std::string GetFromPort(std::uint16_t port, const std::string& path) {
    std::string reply;
    std::atomic<bool> done{false};
    std::thread phone([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval watch{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &watch, sizeof watch);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char block[4096];
            ssize_t count = 0;
            while ((count = ::recv(fd, block, sizeof block, 0)) > 0) {
                reply.append(block, static_cast<std::size_t>(count));
            }
        }
        ::close(fd);
        done = true;
        Carbon::WakeEventLoop();
    });
    // The test's clock stands still: the loop runs until the reply is in,
    // not for a time.
    Carbon::RunEventLoopUntil([&done] { return done.load(); });
    phone.join();
    return reply;
}

// While the question about a damaged document's repairs is up, the phone is
// offered nothing of it: the document is not listed, and a request for it
// is told to come again (503 with Retry-After), under the identity the new
// document has meanwhile and under the file's own, which it takes once
// read (the one a phone knows it by): a phone told "not found" would take
// the document for gone. It was listed and served empty, its tasks not yet
// copied in. Once open, it is listed and served whole.
TEST_F(MerrowApplicationTest, ADocumentIsOfferedToThePhoneOnlyOnceOpen) {
    const std::filesystem::path path = PathOf("Damaged.mwsql");
    std::string known;
    {
        SQLiteContext file(path.c_str(), true);
        known = "/open/" + std::to_string(file.GetContextID());
        file.GetDatabase().Execute(
            ("UPDATE wishes SET nextID = " +
             std::to_string(static_cast<std::int64_t>(file.GetFirstWishID())) +
             " WHERE wishID = " + std::to_string(static_cast<std::int64_t>(file.GetLastWishID())))
                .c_str());
    }
    const auto delegate = std::make_shared<http::server::MacDocumentDelegate>(
        []() -> Vantrell::Merrow::SyncedDocument& { throw std::logic_error("no new document"); });
    Vantrell::Merrow::SyncServer server("127.0.0.1", "0", delegate);
    std::string listing;
    std::string served;
    std::string servedKnown;
    std::string target;
    mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
    mDriver.OnNextModalLoop([&](WindowRef) {
        ASSERT_EQ(Documents().size(), 1u);
        target = "/open/" + std::to_string(Documents()[0]->GetContextID());
        listing = GetFromPort(server.GetPort(), "/open/");
        served = GetFromPort(server.GetPort(), target);
        servedKnown = GetFromPort(server.GetPort(), known);
    });
    mApplication->GetDocumentOpener().OpenFile(path, false, String());
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message, "Damaged data file");
    EXPECT_EQ(listing.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << listing;
    EXPECT_EQ(listing.find(target), std::string::npos) << listing;
    EXPECT_EQ(served.rfind("HTTP/1.0 503 Service Unavailable\r\n", 0), 0u) << served;
    EXPECT_NE(served.find("\r\nRetry-After: 1\r\n"), std::string::npos) << served;
    EXPECT_EQ(servedKnown.rfind("HTTP/1.0 503 Service Unavailable\r\n", 0), 0u) << servedKnown;
    EXPECT_NE(servedKnown.find("\r\nRetry-After: 1\r\n"), std::string::npos) << servedKnown;

    EXPECT_NE(GetFromPort(server.GetPort(), "/open/").find(target), std::string::npos);
    EXPECT_EQ(GetFromPort(server.GetPort(), target).rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
}

// A document whose outline links go round opens whatever the answer to the
// question about its repairs, with the links and levels rebuilt: nothing
// could show them as they were. A desktop document has them rebuilt as it
// is read and asks nothing more; a SQLite document asks. Either way the
// document no longer holds what its file does, so Save writes it and
// closing asks first.
TEST_F(MerrowApplicationTest, ADocumentWhoseLinksGoRoundOpensWhateverTheAnswer) {
    struct Way {
        const char* name;
        const char* kind;
        bool asks;
        DialogItemIndex answer;
    };
    for (const Way& way : {Way{"desktop", ".mwd", false, kAlertStdAlertOKButton},
                           Way{"SQLite, Repair", ".mwsql", true, kAlertStdAlertOKButton},
                           Way{"SQLite, Cancel", ".mwsql", true, kAlertStdAlertCancelButton}}) {
        for (const TestSupport::LinkRing& ring : TestSupport::LinkRings()) {
            SCOPED_TRACE(std::string(way.name) + ": " + ring.mName);
            const std::filesystem::path path = PathOf(std::string("Ring") + way.kind);
            TestSupport::WriteDocumentWithRing(path, ring);
            mDriver.ForgetShownAlerts();
            if (way.asks) {
                mDriver.AnswerNextAlert(way.answer);
            }
            mApplication->GetDocumentOpener().OpenFile(path, true, String());
            ASSERT_EQ(mDriver.GetShownAlerts().size(), way.asks ? 1u : 0u);
            if (way.asks) {
                EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message, "Damaged data file");
            }
            ASSERT_EQ(Documents().size(), 1u);
            MerrowDocument& document = *Documents()[0];
            EXPECT_EQ(TestSupport::DescribeOutline(document), ring.mRebuilt);
            EXPECT_EQ(TestSupport::LinkProblems(document), "");
            EXPECT_TRUE(document.IsModified());
            MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        }
    }
}

// A document whose repairs were made is a changed document: Save is offered
// and writes them, and the next open asks nothing. One left as it was, or
// that needed nothing, is not changed.
TEST_F(MerrowApplicationTest, ARepairedDocumentIsAChangedDocument) {
    struct Case {
        const char* name;
        const char* kind;
        bool damaged;
        DialogItemIndex answer;
        bool modified;
    };
    for (const Case& c :
         {Case{"desktop, Repair", ".mwd", true, kAlertStdAlertOKButton, true},
          Case{"desktop, Cancel", ".mwd", true, kAlertStdAlertCancelButton, false},
          Case{"desktop, sound", ".mwd", false, kAlertStdAlertOKButton, false},
          Case{"SQLite, Repair", ".mwsql", true, kAlertStdAlertOKButton, true},
          Case{"SQLite, Cancel", ".mwsql", true, kAlertStdAlertCancelButton, false}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = PathOf(std::string("Plans") + c.kind);
        std::filesystem::remove(path);
        {
            std::unique_ptr<Context> file;
            if (std::string(c.kind) == ".mwsql") {
                file = std::make_unique<SQLiteContext>(path.c_str(), false);
            } else {
                file = std::make_unique<DesktopContext>(false);
            }
            const TestSupport::OutlineFixture outline(*file, "A1 B2");
            if (c.damaged) {
                outline["B"]->StoreImportance(1.5);
            }
            if (auto* desktop = dynamic_cast<DesktopContext*>(file.get())) {
                desktop->WriteMWDFile(path);
            }
        }
        mDriver.ForgetShownAlerts();
        if (c.damaged) {
            mDriver.AnswerNextAlert(c.answer);
        }
        mApplication->GetDocumentOpener().OpenFile(path, true, String());
        ASSERT_EQ(mDriver.GetShownAlerts().size(), c.damaged ? 1u : 0u);
        ASSERT_EQ(Documents().size(), 1u);
        MerrowDocument& document = *Documents()[0];
        EXPECT_EQ(document.IsModified(), c.modified);
        if (c.modified && document.HasFile()) {
            document.Save();
            MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
            mDriver.ForgetShownAlerts();
            mApplication->GetDocumentOpener().OpenFile(path, true, String());
            EXPECT_TRUE(mDriver.GetShownAlerts().empty());
            ASSERT_EQ(Documents().size(), 1u);
            EXPECT_FALSE(Documents()[0]->IsModified());
        }
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }
}

// A temporary that a crashed save left beside the documents goes when one of
// them is opened, a SQLite document too.
TEST_F(MerrowApplicationTest, OpeningASQLiteDocumentRemovesItsFoldersStaleSaveTemporaries) {
    { SQLiteContext(PathOf("Plans.mwsql").c_str(), true); }
    const std::filesystem::path crashed =
        Write(".Other.mwsql.0123abcd0123456789abcdef.saving", "crashed first save");
    std::filesystem::last_write_time(crashed, std::filesystem::file_time_type::clock::now() -
                                                  std::chrono::hours(1));
    mApplication->GetDocumentOpener().OpenFile(PathOf("Plans.mwsql"), true, String());
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(crashed));
}

TEST_F(MerrowApplicationTest, ADamagedDocumentOffersItsReadPartUntitled) {
    const std::string whole = Read(SaveSample("Whole.mwd"));
    const std::filesystem::path truncated = Write("Truncated.mwd", TruncatedWithTasks(whole));
    const std::filesystem::path empty = Write("Empty.mwd", whole.substr(0, 16));
    const std::filesystem::path missing = PathOf("Missing.mwd");

    struct Case {
        const char* name;
        std::filesystem::path path;
        DialogItemIndex answer;
        const char* alert;
        bool opens;
    };
    for (const Case& c : {Case{"part, Open", truncated, kAlertStdAlertOKButton,
                               "Error reading Merrow document", true},
                          Case{"part, Cancel", truncated, kAlertStdAlertCancelButton,
                               "Error reading Merrow document", false},
                          Case{"no task read", empty, kAlertStdAlertOKButton, "", false},
                          Case{"missing", missing, kAlertStdAlertOKButton, "", false}}) {
        SCOPED_TRACE(c.name);
        mDriver.ForgetShownAlerts();
        mDriver.AnswerNextAlert(c.answer);
        mApplication->GetDocumentOpener().OpenFile(c.path, true, String());
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
        if (*c.alert != '\0') {
            EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message, c.alert);
        }
        const std::vector<MerrowDocument*> documents = Documents();
        ASSERT_EQ(documents.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            // Bound to the file, a save would cut it down to the part read.
            EXPECT_FALSE(documents[0]->HasFile());
            EXPECT_TRUE(documents[0]->IsModified());
            EXPECT_GT(documents[0]->CountExistingWishes(), 0);
        }
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }
}

TEST_F(MerrowApplicationTest, RecoveryOpensWhatTheAnswerSaysAndKeepsWhatEscapeLeaves) {
    struct Case {
        const char* name;
        bool titled;
        DialogItemIndex answer;
        bool opens;
        bool bound;        // to the document's own file, else untitled
        bool modified;     // the document
        bool autoSaveKept; // the auto-save file afterwards
    };
    for (const Case& c : {
             Case{"untitled, Recover", false, kAlertStdAlertOKButton, true, false, true, true},
             // Escape answers Discard: the copy stays on disk.
             Case{"untitled, Discard", false, kAlertStdAlertCancelButton, false, false, false,
                  true},
             Case{"titled, Recover", true, kAlertStdAlertOKButton, true, true, true, true},
             Case{"titled, Revert", true, kAlertStdAlertCancelButton, true, true, false, false},
             // Cancel (Escape, the close key) opens the document as saved
             // and keeps the copy, named on standard error.
             Case{"titled, Cancel", true, kAlertStdAlertOtherButton, true, true, false, true},
         }) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path document = SaveSample("Plans.mwd");
        const std::filesystem::path autoSave = SaveSample("Plans-1.mwd");
        OpenDocumentInfo info;
        info.SetAutoSaveAlias(VantPlatform::FileSystemAlias(RefOf(autoSave)));
        if (c.titled) {
            info.SetDocumentAlias(VantPlatform::FileSystemAlias(RefOf(document)));
        }
        mDriver.ForgetShownAlerts();
        mDriver.AnswerNextAlert(c.answer);
        testing::internal::CaptureStderr();
        mApplication->GetDocumentOpener().RecoverAutoSaveFile(info);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
        EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message, "Recover auto-save file?");
        // A copy that stays unoffered is named where a person can read it.
        const bool unoffered = c.autoSaveKept && c.answer != kAlertStdAlertOKButton;
        EXPECT_EQ(said.find(autoSave.string()) != std::string::npos, unoffered) << said;
        const std::vector<MerrowDocument*> documents = Documents();
        ASSERT_EQ(documents.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            // A document never saved comes back untitled: its Save asks
            // where, rather than writing into the auto-save file.
            ASSERT_EQ(documents[0]->HasFile(), c.bound);
            if (c.bound) {
                EXPECT_EQ(FileSpecification(documents[0]->GetFile()).AsPath(), document);
            }
            EXPECT_EQ(documents[0]->IsModified(), c.modified);
        }
        EXPECT_EQ(std::filesystem::exists(autoSave), c.autoSaveKept);
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        std::filesystem::remove(autoSave);
    }
}

// An empty auto-save file, which a crash in the first auto-save of an
// earlier version left, holds nothing to recover: it goes unasked, for a
// document never saved and for a saved one alike.
TEST_F(MerrowApplicationTest, AnEmptyAutoSaveFileIsRemovedUnasked) {
    const std::filesystem::path document = SaveSample("Plans.mwd");
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled);
        const std::filesystem::path autoSave = Write("Plans-1.mwd", "");
        OpenDocumentInfo info;
        info.SetAutoSaveAlias(VantPlatform::FileSystemAlias(RefOf(autoSave)));
        if (titled) {
            info.SetDocumentAlias(VantPlatform::FileSystemAlias(RefOf(document)));
        }
        mApplication->GetDocumentOpener().RecoverAutoSaveFile(info);
        EXPECT_TRUE(mDriver.GetShownAlerts().empty());
        EXPECT_TRUE(Documents().empty());
        EXPECT_FALSE(std::filesystem::exists(autoSave));
    }
}

TEST_F(MerrowApplicationTest, WithNothingToOpenTheSampleOpens) {
    // A file named at start that is not there is told about, once.
    mApplication->GetDocumentOpener().AddMissingLaunchFiles({PathOf("Gone.mwd").string()});
    mApplication->OpenApplication(nullptr, nullptr);
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message,
              "The file \u201CGone.mwd\u201D could not be found.");
    EXPECT_TRUE(MWUserPrefs::Get().GetTransferred3xOpenFiles());
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_FALSE(Documents()[0]->HasFile());
    EXPECT_GT(Documents()[0]->CountExistingWishes(), 0);
}

// Thousands of files named at start that are not there make one alert: the
// first few by name, and how many more.
TEST_F(MerrowApplicationTest, ManyMissingFilesMakeOneAlert) {
    std::vector<std::string> missing;
    for (int i = 1; i <= 10000; ++i) {
        missing.push_back(PathOf("Gone" + std::to_string(i) + ".mwd").string());
    }
    mApplication->GetDocumentOpener().AddMissingLaunchFiles(missing);
    mApplication->OpenApplication(nullptr, nullptr);
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    const Carbon::AlertDescription& alert = mDriver.GetShownAlerts()[0].description;
    EXPECT_EQ(alert.message, "10000 files could not be found.");
    EXPECT_EQ(alert.explanation,
              "They may have been moved, renamed or deleted, or their names "
              "may be mistyped.\n\n\u201CGone1.mwd\u201D\n\u201CGone2.mwd\u201D\n"
              "\u201CGone3.mwd\u201D\n\u201CGone4.mwd\u201D\n\u201CGone5.mwd\u201D\n"
              "and 9995 more");
}

// A file that is no document and that no conversion takes is told about as
// any file that cannot be opened.
TEST_F(MerrowApplicationTest, AFileNothingConvertsShowsTheOpenErrorAlert) {
    for (const std::filesystem::path& path : {Write("Notes.txt", "not a planner file")}) {
        SCOPED_TRACE(path);
        mDriver.ForgetShownAlerts();
        mApplication->GetDocumentOpener().OpenFile(path, true, String());
        EXPECT_TRUE(Documents().empty());
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
        const Carbon::AlertDescription& alert = mDriver.GetShownAlerts()[0].description;
        EXPECT_EQ(alert.message, "Merrow error");
        EXPECT_EQ(alert.explanation.rfind("Merrow was unable to open the document \u201C" +
                                              path.filename().string() +
                                              "\u201D because it is "
                                              "not a Merrow document",
                                          0),
                  0u)
            << alert.explanation;
    }
}

// A SQLite document refused for what it holds says what that is and what to
// do, in the alert of a failed open; nothing opens.
TEST_F(MerrowApplicationTest, ARefusedSQLiteDocumentSaysWhatItHoldsAndWhatToDo) {
    for (const TestSupport::RefusedDocument& refused : TestSupport::RefusedDocuments()) {
        SCOPED_TRACE(refused.mName);
        const std::filesystem::path path = PathOf("Refused.mwsql");
        TestSupport::WriteRefusedDocument(path, refused);
        mDriver.ForgetShownAlerts();
        mApplication->GetDocumentOpener().OpenDocuments({path}, String());
        EXPECT_TRUE(Documents().empty());
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
        const Carbon::AlertDescription& alert = mDriver.GetShownAlerts()[0].description;
        EXPECT_EQ(alert.message, "Merrow error");
        EXPECT_EQ(alert.explanation,
                  "Merrow was unable to open the document \u201CRefused.mwsql\u201D because " +
                      std::string(refused.mCause) + ".");
    }
}

// What stands at a name and is no file is told for what it is, whatever
// kind of document its name promises, and nothing reads from it.
TEST_F(MerrowApplicationTest, APipeADeviceOrALoopOfLinksIsToldForWhatItIs) {
    ASSERT_EQ(::mkfifo(PathOf("Pipe.mwd").c_str(), 0600), 0);
    std::filesystem::create_symlink("Loop.mwsql", PathOf("Loop.mwsql"));
    std::filesystem::create_symlink("Round.mwe", PathOf("Other.mwe"));
    std::filesystem::create_symlink("Other.mwe", PathOf("Round.mwe"));
    const struct {
        std::filesystem::path path;
        const char* because;
    } cases[] = {
        {PathOf("Pipe.mwd"), "it is a named pipe (FIFO), not a file"},
        {"/dev/zero", "it is a device, not a file"},
        {PathOf("Loop.mwsql"),
         "it is a symbolic link that leads back to itself, directly or through other links"},
        {PathOf("Round.mwe"),
         "it is a symbolic link that leads back to itself, directly or through other links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        mDriver.ForgetShownAlerts();
        mApplication->GetDocumentOpener().OpenFile(c.path, true, String());
        EXPECT_TRUE(Documents().empty());
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
        const Carbon::AlertDescription& alert = mDriver.GetShownAlerts()[0].description;
        EXPECT_EQ(alert.message, "Merrow error");
        EXPECT_EQ(alert.explanation, "Merrow was unable to open the document \u201C" +
                                         c.path.filename().string() + "\u201D because " +
                                         c.because + ".");
    }
}

// A journal or log beside a sound SQLite document that is no file keeps the
// document from being read: the alert names it, says what it is and what to
// do, and no copy is left behind.
TEST_F(MerrowApplicationTest, AJournalOrLogThatIsNoFileIsToldForWhatItIs) {
    const struct {
        const char* suffix;
        std::function<void(const std::filesystem::path&)> make;
        const char* is;
    } cases[] = {
        {"-journal", [](const auto& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "is a named pipe (FIFO), not a file"},
        {"-wal", [](const auto& at) { std::filesystem::create_directory(at); },
         "is a folder, not a file"},
        {"-journal", [](const auto& at) { std::filesystem::create_symlink(at.filename(), at); },
         "is a symbolic link that leads back to itself, directly or through other links"},
        {"-wal", [](const auto& at) { std::filesystem::create_symlink("/dev/null", at); },
         "is a device, not a file"},
        {"-wal", [](const auto& at) { std::filesystem::create_symlink(at.string() + "-gone", at); },
         "is a symbolic link to an item that does not exist"},
        {"-journal",
         [](const auto& at) { std::filesystem::create_symlink("no-such-folder/journal", at); },
         "is a symbolic link to an item that does not exist"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path path = PathOf("Plans.mwsql");
        { SQLiteContext(path.c_str(), true); }
        const std::filesystem::path companion = path.string() + c.suffix;
        c.make(companion);
        SCOPED_TRACE(c.is);
        mDriver.ForgetShownAlerts();
        mApplication->GetDocumentOpener().OpenFile(path, true, String());
        EXPECT_TRUE(Documents().empty());
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
        const Carbon::AlertDescription& alert = mDriver.GetShownAlerts()[0].description;
        EXPECT_EQ(alert.message, "Merrow error");
        const std::string name = companion.filename().string();
        EXPECT_EQ(alert.explanation,
                  "Merrow was unable to open the document \u201CPlans.mwsql\u201D because "
                  "\u201C" +
                      name + "\u201D beside it " + c.is +
                      ". Merrow looks there for changes to the document that were not "
                      "finished. Move \u201C" +
                      name +
                      "\u201D out of the folder or rename it, then open the document again.");
        EXPECT_EQ(CountTemporaryFiles(), 0);
        std::filesystem::remove_all(companion);
        std::filesystem::remove(path);
    }
}

// Names given at start that were no file make one alert that says of each
// what it is: missing, or a loop of symbolic links.
TEST_F(MerrowApplicationTest, NamesGivenAtStartAreToldForWhatTheyAre) {
    std::filesystem::create_symlink("Loop.mwd", PathOf("Loop.mwd"));
    const std::string loop = PathOf("Loop.mwd").string();
    const std::string gone = PathOf("Gone.mwd").string();
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* message;
        const char* explanation;
    };
    const Case cases[] = {
        {"a loop",
         {loop},
         "The file \u201CLoop.mwd\u201D could not be opened.",
         "It is a symbolic link that leads back to itself, directly or through other links, so "
         "there is no file to open. Make the link lead to the document, or open the document "
         "itself."},
        {"a loop and a missing file",
         {gone, loop},
         "2 files could not be opened.",
         "\u201CGone.mwd\u201D could not be found.\n\u201CLoop.mwd\u201D is a symbolic link "
         "that leads back to itself.\n\nCheck that each name is right and that each link leads "
         "to a document."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mDriver.ForgetShownAlerts();
        mApplication->GetDocumentOpener().AddMissingLaunchFiles(c.files);
        mApplication->GetDocumentOpener().ReportMissingLaunchFiles();
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
        EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message, c.message);
        EXPECT_EQ(mDriver.GetShownAlerts()[0].description.explanation, c.explanation);
    }
}

// A name given at start for a file in a folder the person may not open is
// told as a file that cannot be read, with what to do: not as one that
// could not be found, since it may well be there.
TEST_F(MerrowApplicationTest, NamesGivenAtStartInFoldersOneMayNotOpenAreToldSo) {
    const std::filesystem::path locked = PathOf("Locked");
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::string message;
        std::string explanation;
    } cases[] = {
        {"one",
         {(locked / "Plans.mwd").string()},
         "The file \u201CPlans.mwd\u201D could not be read.",
         "You are not allowed to open the folder \u201C" + locked.string() +
             "\u201D or a folder it is in, so Merrow cannot read the file, although it may be "
             "there. Ask the folders\u2019 owner for access, or copy the document to a folder of "
             "your own, then open it again."},
        {"two",
         {(locked / "Plans.mwd").string(), (locked / "Week.mwd").string()},
         "2 files could not be opened.",
         "\u201CPlans.mwd\u201D is in a folder you are not allowed to open.\n\u201CWeek.mwd\u201D "
         "is "
         "in a folder you are not allowed to open.\n\nCheck that each name is right, that each "
         "link leads to a document, and ask the owner of a folder you may not open for access."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mDriver.ForgetShownAlerts();
        {
            const BarredFolder barred(locked, "Plans.mwd");
            mApplication->GetDocumentOpener().AddMissingLaunchFiles(c.files);
            mApplication->GetDocumentOpener().ReportMissingLaunchFiles();
        }
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
        EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message, c.message);
        EXPECT_EQ(mDriver.GetShownAlerts()[0].description.explanation, c.explanation);
    }
}

// A second copy started with only names that are no file asks this copy to
// reopen, naming them: one alert here, nothing opened.
TEST_F(MerrowApplicationTest, TheReopenEventTellsTheNamesThatWereNoFile) {
    AppleEventWrappers::Desc event;
    AppleEventWrappers::Desc list;
    const ProcessSerialNumber self = {0, kCurrentProcess};
    AppleEventWrappers::Desc address;
    ASSERT_EQ(AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &address), noErr);
    ASSERT_EQ(AECreateAppleEvent('aevt', 'rapp', &address, kAutoGenerateReturnID, kAnyTransactionID,
                                 &event),
              noErr);
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    for (const char* name : {"Gone.mwd", "Away.mwd"}) {
        const std::string path = PathOf(name).string();
        ASSERT_EQ(AEPutPtr(&list, 0, typeUTF8Text, path.data(), static_cast<Size>(path.size())),
                  noErr);
    }
    ASSERT_EQ(AEPutParamDesc(&event, MacFramework::Application::kUnopenedFilesKeyword, &list),
              noErr);
    EXPECT_EQ(mApplication->ReopenApplication(&event, nullptr), noErr);
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message, "2 files could not be found.");
    EXPECT_TRUE(Documents().empty());
}

TEST_F(MerrowApplicationTest, WithoutAWindowTheDocumentCommandsAreDisabled) {
    ASSERT_TRUE(mApplication->Initialize());
    MenuRef menu = nullptr;
    ASSERT_EQ(CreateNewMenu(300, 0, &menu), noErr);
    struct Case {
        MenuCommand command;
        bool enabled;
    };
    const Case cases[] = {{'save', false}, {'clos', false}, {'undo', false}, {'PrTD', false},
                          {'Comp', false}, {'new ', true},  {'open', true},  {'ORFi', true},
                          {'CRFi', true},  {'abou', true},  {'ahlp', true},  {'CkUp', true},
                          {'NSmp', true},  {'prnt', false}, {'page', false}, {'iPss', true}};
    for (const Case& c : cases) {
        AppendMenuItemTextWithCFString(menu, CFSTR("item"), 0, c.command, nullptr);
    }
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        const auto item = static_cast<MenuItemIndex>(index + 1);
        HICommand command{};
        command.commandID = c.command;
        command.menu.menuRef = menu;
        command.menu.menuItemIndex = item;
        EXPECT_EQ(mApplication->UpdateMenuCommandStatus(command), noErr);
        EXPECT_EQ(IsMenuItemEnabled(menu, item), c.enabled)
            << std::string(reinterpret_cast<const char*>(&c.command), 4);
    }
    ReleaseMenu(menu);
}

// Each command that opens one of the document's sheets has its item in
// the menu bar.
TEST_F(MerrowApplicationTest, TheDocumentSheetsCommandsAreOnTheMenuBar) {
    ASSERT_TRUE(mApplication->Initialize());
    for (MenuCommand command : {'pref', 'BSet', 'ASet', 'Purg', 'FntD', 'Find', 'FndN', 'Post'}) {
        MenuRef menu = nullptr;
        MenuItemIndex item = 0;
        EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, command, 1, &menu, &item), noErr)
            << std::string(reinterpret_cast<const char*>(&command), 4);
    }
}

TEST_F(MerrowApplicationTest, PhoneSyncAndCheckForUpdatesOpenTheirWindows) {
    ASSERT_TRUE(mApplication->Initialize());
    HICommand command{};
    command.commandID = 'iPss';
    EXPECT_EQ(mApplication->ProcessCommand(command, 0), noErr);
    Vantrell::PhoneSyncWindow* window = Vantrell::PhoneSyncWindow::GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window->GetWindowRef()));
    window->Close();

    // The program ships no feed: the check says it cannot look, and
    // connects nowhere.
    mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
    command.commandID = 'CkUp';
    EXPECT_EQ(mApplication->ProcessCommand(command, 0), noErr);
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message,
              "Merrow cannot look for a newer version.");
}

TEST_F(MerrowApplicationTest, TheRecentFilesMenuListsTheFilesAboveItsFixedItems) {
    ASSERT_TRUE(mApplication->Initialize());
    Vantrell::Merrow::Interface::RecentFilesMenu* recent = mApplication->GetRecentFilesMenu();
    ASSERT_NE(recent, nullptr);
    MenuRef menu = recent->GetMenuRef();
    const std::filesystem::path first = SaveSample("First.mwd");
    const std::filesystem::path second = SaveSample("Second.mwd");
    const std::filesystem::path third = SaveSample("Third.mwd");
    for (const auto& path : {first, second, third}) {
        MWUserPrefs::Get().RecordRecentFile(RefOf(path));
    }
    auto items = [&] {
        Carbon::PopulateMenu(menu, kMenuContextMenuBar | kMenuContextPullDown);
        std::vector<std::string> texts;
        for (MenuItemIndex item = 1; item <= CountMenuItems(menu); ++item) {
            texts.push_back(Carbon::GetMenuItemText(menu, item));
        }
        return texts;
    };
    EXPECT_EQ(items(),
              (std::vector<std::string>{"Third.mwd", "Second.mwd", "First.mwd", "", "Clear Menu"}));
    // Item 3 opens the third file of the list as it was at the opening.
    MWUserPrefs::Get().RecordRecentFile(RefOf(second));
    HICommand open{};
    open.commandID = 'ORFi';
    open.menu.menuRef = menu;
    open.menu.menuItemIndex = 3;
    EXPECT_EQ(mApplication->ProcessCommand(open, 0), noErr);
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(FileSpecification(Documents()[0]->GetFile()).AsPath(), first);

    HICommand clear{};
    clear.commandID = 'CRFi';
    EXPECT_EQ(mApplication->ProcessCommand(clear, 0), noErr);
    EXPECT_EQ(items(), (std::vector<std::string>{"", "Clear Menu"}));
}

TEST_F(MerrowApplicationTest, NewSampleDataOpensTheBuiltInSampleUntitled) {
    HICommand sample{};
    sample.commandID = 'NSmp';
    EXPECT_EQ(mApplication->ProcessCommand(sample, 0), noErr);
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_FALSE(Documents()[0]->HasFile());
    EXPECT_GT(Documents()[0]->CountExistingWishes(), 0);
}

} // namespace

namespace {

TEST_F(MerrowApplicationTest, HoldingOptionOffersToMakeAnAutomaticCalendarSyncManual) {
    const std::filesystem::path path = Write("Synced.mwd", "");
    {
        auto* document = new MerrowDocument(true);
        Vantrell::Merrow::ICalCalendarDB& calendars = document->GetICalCalendarDB();
        calendars.SetSyncWithICal(true);
        calendars.SetSyncFrequency(Vantrell::Merrow::ICalCalendarDB::kSyncAutomatically);
        document->SaveAs(RefOf(path), false);
        document->Close();
    }
    // Option held with the last input.
    mDriver.MoveMouseTo(HIPoint{5, 5}, optionKey);
    mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
    mApplication->GetDocumentOpener().OpenFile(path, false, String());
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message, "Change iCal Sync to Manual?");
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Documents()[0]->GetICalCalendarDB().GetSyncFrequency(),
              Vantrell::Merrow::ICalCalendarDB::kSyncOnRequest);
    EXPECT_TRUE(Documents()[0]->IsModified());
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();

    // Without Option (and now manual) nothing is asked.
    mDriver.MoveMouseTo(HIPoint{5, 5}, 0);
    mDriver.ForgetShownAlerts();
    mApplication->GetDocumentOpener().OpenFile(path, false, String());
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
}

TEST_F(MerrowApplicationTest, AnOpenWithASearchTextSelectsTheTaskAndFillsTheFindPasteboard) {
    const std::filesystem::path path = SaveSample("Plans.mwd");
    EXPECT_EQ(SendOpenEvent(path, "laundry"), noErr);
    ASSERT_EQ(Documents().size(), 1u);
    const Wish selected = Documents()[0]->GetSelectedWish();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->GetName().to_utf8(), "Do laundry");
    EXPECT_EQ(mApplication->GetFindString().to_utf8(), "laundry");
}

TEST_F(MerrowApplicationTest, TheMenuBarHasTheHotSyncMenuBeforeHelpOnlyWithItsSoftware) {
    struct Case {
        const char* name;
        bool library;
        std::vector<std::string> titles;
    };
    for (const Case& c : {
             Case{"without", false, {"Merrow", "File", "Edit", "Task", "View", "Help"}},
             Case{"with", true, {"Merrow", "File", "Edit", "Task", "View", "HotSync", "Help"}},
         }) {
        SCOPED_TRACE(c.name);
        mApplication = std::make_unique<RecordingApplication>();
        mApplication->mHotSyncLibrary = c.library;
        ASSERT_TRUE(mApplication->Initialize());
        std::vector<std::string> titles;
        for (MenuRef menu : GetMenuBarMenus()) {
            titles.push_back(Carbon::GetMenuTitle(menu));
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(mApplication->IsHotSyncAvailable(), c.library);
    }
}

} // namespace

namespace {

TEST_F(MerrowApplicationTest, AboutShowsOneWindowWithTheNameAndVersion) {
    using Vantrell::Merrow::Interface::AboutWindow;
    HICommand about{};
    about.commandID = 'abou';
    EXPECT_EQ(mApplication->ProcessCommand(about, 0), noErr);
    EXPECT_EQ(mApplication->ProcessCommand(about, 0), noErr);
    AboutWindow* window = AboutWindow::GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(AboutWindow::GetVersionText().to_utf8(), "Version 4.0.0");
    CFStringRef title = nullptr;
    ASSERT_EQ(CopyWindowTitleAsCFString(window->GetWindowRef(), &title), noErr);
    // The string takes over the copy.
    EXPECT_EQ(String(title).to_utf8(), "About Merrow");
    if (TestPictures::Asked()) {
        mDriver.Pump();
        EXPECT_TRUE(Carbon::WriteWindowPNG(window->GetWindowRef(),
                                           TestPictures::PathOf("about.png").c_str()));
    }
    window->Close();
    EXPECT_EQ(AboutWindow::GetCurrentWindow(), nullptr);
}

} // namespace

namespace {

// The binary documents among the favourites open, by what they hold.
TEST_F(MerrowApplicationTest, TheFavouritesOpenAtStartSkippingDeadLinksAndOtherFiles) {
    const Vantrell::Merrow::MWFavoriteDocumentsList favourites;
    const std::filesystem::path folder = favourites.GetFolder().AsPath();
    const std::filesystem::path kept = SaveSample("Kept.mwd");
    const std::filesystem::path misnamed = SaveSample("Misnamed.mwsql");
    const std::filesystem::path gone = SaveSample("Gone.mwd");
    std::filesystem::create_symlink(kept, folder / "Kept.mwd");
    std::filesystem::create_symlink(misnamed, folder / "Misnamed.mwsql");
    std::filesystem::create_symlink(gone, folder / "Gone.mwd");
    std::filesystem::remove(gone);
    std::ofstream(folder / "Notes.txt") << "not a document";
    { SQLiteContext((folder / "Data.mwd").c_str(), true); }

    mApplication->OpenApplication(nullptr, nullptr);
    std::vector<std::filesystem::path> opened;
    for (MerrowDocument* document : Documents()) {
        opened.push_back(FileSpecification(document->GetFile()).AsPath());
    }
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{kept, misnamed}));
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

TEST_F(MerrowApplicationTest, TheCalendarSyncsWaitEventAndTheMonitorsEventsAreAnswered) {
    // With no calendar sync running the wait ends at once.
    EventRef wait = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, MerrowApplication::kCalendarSyncEventClass,
                          MerrowApplication::kCalendarSyncEventKind, 0, kEventAttributeNone, &wait),
              noErr);
    EXPECT_EQ(SendEventToEventTarget(wait, GetApplicationEventTarget()), noErr);
    ReleaseEvent(wait);
    for (std::uint32_t id : {'Raut', 'Rssd', 'Ruts'}) {
        EXPECT_EQ(mApplication->HandleAppleEventAsDirectObject('Dara', id, nullptr, nullptr),
                  noErr);
    }
}

} // namespace
