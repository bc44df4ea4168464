// The reminder monitor in process under scratch folders: which favourites it
// opens, when the phone sync server runs, what quitting writes before the
// reply, and the conduit's questions while the application is closed.
#include "Helpers/ReminderMonitor/MerrowReminderMonitor.h"

#include "Engine/FixedClock.h"
#include "Engine/MWApplicationPrefs.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ReminderRecord.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Interface/Application/InterfaceHooks.h"
#include "Interface/Documents/Document.h"
#include "Mac/Sources/MWFavoriteDocumentsList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/PhoneSyncControl.h"
#include "Mac/Sources/ReminderWindow.h"
#include "Platform/DebugDestination.h"
#include "Platform/DocumentLock.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Support/LockHolder.h"
#include "Support/ScratchFolder.h"
#include "Support/TestPictures.h"
#include "planner/support/TestAction.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreServices/AEDataModel.h>
#include <CoreServices/AppleEvents.h>
#include <CoreServices/Files.h>
#include <CoreServices/FilesFaultInjection.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using MacFramework::String;
using VantPlatform::FileSpecification;

namespace {

constexpr std::uint32_t kDocumentClass = 'docu';

// The monitor's log lines.
class LogLines : public Vantrell::Debugging::DebugDestination {
public:
    LogLines()
        : DebugDestination(0xCB) {
        List();
    }
    ~LogLines() override { Unlist(); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::vector<std::string> mLines;
    bool Has(const std::string& part) const {
        return std::any_of(mLines.begin(), mLines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }
    std::string Text() const {
        std::string text;
        for (const std::string& line : mLines) {
            text += line + "\n";
        }
        return text;
    }

protected:
    void WriteLine(Vantrell::Debugging::DebugMessageTypes, const std::string& line) override {
        mLines.push_back(line);
    }
};

// A listening socket on all addresses of the family; -1 when it cannot be made.
int Listen(int family, std::uint16_t port) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

FSRef RefOf(const fs::path& path) {
    return FileSpecification(path).GetFSRef();
}

class ReminderMonitorTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        for (const char* folder : {"config", "data", "Documents", "elsewhere"}) {
            fs::create_directories(PathOf(folder));
        }
        mEnvironment.push_back(
            std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", PathOf("config").c_str()));
        mEnvironment.push_back(
            std::make_unique<ScopedEnvironment>("XDG_DATA_HOME", PathOf("data").c_str()));
        // The Documents folder is the home's.
        mEnvironment.push_back(std::make_unique<ScopedEnvironment>("HOME", mFolder.c_str()));
        mEnvironment.push_back(std::make_unique<ScopedEnvironment>("XDG_DOCUMENTS_DIR", nullptr));
        Carbon::EnsureGuiApplication();
        mFavourites = Vantrell::Merrow::MWFavoriteDocumentsList().GetFolder().AsPath();
        SetSync(false, "");
    }
    void TearDown() override {
        SystemFiles::FailNthFileChange(0, noErr);
        if (mMonitor) {
            mMonitor->ShutDown();
        }
        mMonitor.reset();
        mEnvironment.clear();
        ScratchFolder::TearDown();
    }

    // The application's phone sync settings.
    static void SetSync(bool enabled, const std::string& port) {
        Vantrell::Merrow::PhoneSyncControl settings(MWApplicationPrefs::GetPreferencesDomain(),
                                                    nullptr, nullptr);
        settings.SetEnabled(enabled);
        settings.SetPortSetting(port);
    }

    // A saved document of the sample data.
    fs::path SaveSample(const fs::path& path) {
        std::ofstream created{path};
        auto* document = new MerrowDocument(true);
        document->SetRemindersOn(true);
        document->SaveAs(RefOf(path), false);
        document->Close();
        return path;
    }

    MerrowReminderMonitor& Start() {
        mMonitor = std::make_unique<MerrowReminderMonitor>();
        EXPECT_TRUE(mMonitor->Initialize());
        return *mMonitor;
    }

    static std::vector<MerrowDocument*> Open() { return MerrowDocument::AllDocuments(); }

    static MerrowDocument* OpenFor(const fs::path& path) {
        for (MerrowDocument* document : Open()) {
            if (document->HasFile() && document->IsForFile(RefOf(path))) {
                return document;
            }
        }
        return nullptr;
    }

    static void Modify(MerrowDocument& document) {
        document.Perform(String::UTF8("edit"), std::make_unique<TestSupport::TestAction>([&] {
                             document.CreatePlace(String::UTF8("Phone booth"), 0);
                         }));
        ASSERT_TRUE(document.IsModified());
    }

    OSErr SendQuit() {
        AppleEvent event{typeNull, nullptr};
        AECreateAppleEvent(kCoreEventClass, 'quit', nullptr, kAutoGenerateReturnID,
                           kAnyTransactionID, &event);
        const OSErr result = mMonitor->QuitApplication(&event, nullptr);
        AEDisposeDesc(&event);
        return result;
    }

    DebuggingHooks::InterfaceHooks mHooks;
    LogLines mLog;
    fs::path mFavourites;
    std::unique_ptr<MerrowReminderMonitor> mMonitor;

private:
    std::vector<std::unique_ptr<ScopedEnvironment>> mEnvironment;
};

TEST_F(ReminderMonitorTest, OpensTheReadableFavouritesWithRemindersAndDropsTheRest) {
    const fs::path inFolder = SaveSample(mFavourites / "Home.mwd");
    const fs::path linked = SaveSample(PathOf("elsewhere/Work.mwd"));
    fs::create_symlink(linked, mFavourites / "Work.mwd");
    // A link to a deleted file, a link to a file that is no document, and a
    // document cut short.
    const fs::path gone = SaveSample(PathOf("elsewhere/Gone.mwd"));
    fs::create_symlink(gone, mFavourites / "Gone.mwd");
    fs::remove(gone);
    fs::create_symlink(Write("notes.txt", "not a plan"), mFavourites / "notes.txt");
    const std::string whole = Read(SaveSample(PathOf("elsewhere/Whole.mwd")));
    const fs::path damaged = Write("elsewhere/Damaged.mwd", whole.substr(0, whole.size() / 2));
    fs::create_symlink(damaged, mFavourites / "Damaged.mwd");

    Start();
    ASSERT_EQ(Open().size(), 2u);
    for (const fs::path& path : {inFolder, linked}) {
        SCOPED_TRACE(path.string());
        MerrowDocument* document = OpenFor(path);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->RemindersTimerIsRunning());
        EXPECT_EQ(document->GetWindow(), nullptr);
    }
    // The damaged document is not kept, so nothing can save part of it.
    EXPECT_EQ(OpenFor(damaged), nullptr);
    EXPECT_EQ(SendQuit(), noErr);
    EXPECT_TRUE(Read(damaged) == whole.substr(0, whole.size() / 2));
    EXPECT_EQ(mMonitor->GetExitStatus(), 0);
}

TEST_F(ReminderMonitorTest, AnEmptyFavouritesFolderRunsWithNoDocuments) {
    Start();
    EXPECT_TRUE(Open().empty());
    EXPECT_EQ(mMonitor->CountElements(kDocumentClass), 0);
}

TEST_F(ReminderMonitorTest, TheServerRunsOnlyWhenEnabledWithTheDatabaseLibrary) {
    struct Case {
        const char* name;
        bool enabled;
        bool library;
        bool running;
    };
    for (const Case& c : {
             Case{"enabled", true, true, true},
             Case{"off", false, true, false},
             Case{"no SQLite", true, false, false},
         }) {
        SCOPED_TRACE(c.name);
        SetSync(c.enabled, "");
        MerrowReminderMonitor& monitor = Start();
        monitor.SetLibraryAvailability([&c] { return c.library; });
        monitor.RestartSyncServer();
        EXPECT_EQ(monitor.IsSyncServerRunning(), c.running);
        if (c.running) {
            EXPECT_TRUE(
                mLog.Has("listening on port " + std::to_string(monitor.GetSyncServerPort())));
        }
        monitor.ShutDown();
        EXPECT_FALSE(monitor.IsSyncServerRunning());
        mMonitor.reset();
    }
}

TEST_F(ReminderMonitorTest, APortTakenOnBothFamiliesLeavesRemindersWithoutAServer) {
    const int v4 = Listen(AF_INET, 0);
    ASSERT_GE(v4, 0);
    const std::uint16_t port = PortOf(v4);
    const int v6 = Listen(AF_INET6, port);
    SetSync(true, std::to_string(port));
    SaveSample(mFavourites / "Home.mwd");
    MerrowReminderMonitor& monitor = Start();
    monitor.SetLibraryAvailability([] { return true; });
    monitor.RestartSyncServer();
    EXPECT_FALSE(monitor.IsSyncServerRunning());
    EXPECT_TRUE(mLog.Has("not started on port \"" + std::to_string(port) + "\""));
    ASSERT_EQ(Open().size(), 1u);
    EXPECT_TRUE(Open()[0]->RemindersTimerIsRunning());
    ::close(v4);
    if (v6 >= 0) {
        ::close(v6);
    }
}

TEST_F(ReminderMonitorTest, QuitWritesEverythingBeforeItAnswers) {
    const fs::path changed = SaveSample(mFavourites / "Changed.mwd");
    const fs::path untouched = SaveSample(mFavourites / "Untouched.mwd");
    const std::string before = Read(untouched);
    const fs::file_time_type time = fs::last_write_time(untouched);
    Start();
    ASSERT_EQ(Open().size(), 2u);
    Modify(*OpenFor(changed));
    const std::string changedBefore = Read(changed);
    // What the phone sent has no file.
    auto* received = new MerrowDocument(true);

    EXPECT_EQ(SendQuit(), noErr);
    // All of it is done when the handler returns, which is when the reply
    // goes back.
    EXPECT_TRUE(Open().empty());
    EXPECT_TRUE(Read(changed) != changedBefore);
    EXPECT_TRUE(Read(untouched) == before);
    EXPECT_EQ(fs::last_write_time(untouched), time);
    const fs::path saved = PathOf("Documents/From phone.mwd");
    ASSERT_TRUE(fs::exists(saved)) << Listing(PathOf("Documents"));
    EXPECT_TRUE(Vantrell::Merrow::MWFavoriteDocumentsList().Contains(FileSpecification(saved)));
    EXPECT_TRUE(mLog.Has(saved.string()));
    EXPECT_EQ(mMonitor->GetExitStatus(), 0);
    (void)received;

    // A second received document takes the next free name.
    Start();
    EXPECT_EQ(Open().size(), 3u) << "the received document is a favourite now";
    new MerrowDocument(true);
    EXPECT_EQ(SendQuit(), noErr);
    EXPECT_EQ(Listing(PathOf("Documents")), "From phone-1.mwd From phone.mwd");
}

// A favourite that another program holds opens read-only: its reminders
// run, its file is never written, and what changed it otherwise (the
// phone) is kept in a file of its own. The others are saved at quit.
TEST_F(ReminderMonitorTest, AFavouriteAnotherProgramHoldsIsNeverWritten) {
    const fs::path held = SaveSample(mFavourites / "Held.mwd");
    const fs::path free = SaveSample(mFavourites / "Free.mwd");
    const std::string heldBefore = Read(held);
    LockHolder other(held);
    ASSERT_TRUE(other.Holds());
    Start();
    ASSERT_EQ(Open().size(), 2u);
    MerrowDocument& heldDocument = *OpenFor(held);
    EXPECT_TRUE(heldDocument.IsReadOnly());
    EXPECT_TRUE(heldDocument.RemindersTimerIsRunning());
    EXPECT_TRUE(mLog.Has("Held.mwd\" opened read-only"));
    EXPECT_FALSE(OpenFor(free)->IsReadOnly());
    Modify(heldDocument);
    Modify(*OpenFor(free));
    const std::string freeBefore = Read(free);

    EXPECT_EQ(SendQuit(), noErr);
    EXPECT_TRUE(Read(held) == heldBefore);
    EXPECT_TRUE(Read(free) != freeBefore);
    EXPECT_TRUE(fs::exists(mFavourites / "Held from phone.mwd")) << Listing(mFavourites);
    EXPECT_FALSE(fs::exists(mFavourites / ".Free.mwd.lock"));
    EXPECT_EQ(mMonitor->GetExitStatus(), 0);
}

// While the monitor runs it marks no favourite as open: a person may open
// one for changes elsewhere (another login, another computer sharing the
// folder). At quit the monitor writes a favourite only when nobody holds it
// and nobody changed its file since the monitor read it; what the phone
// brought into one it cannot write is kept in a file of its own, and what
// only its reminders changed is left.
TEST_F(ReminderMonitorTest, ItHoldsNoFavouriteAndWritesNoneChangedOrHeldElsewhere) {
    const fs::path free = SaveSample(mFavourites / "Free.mwd");
    const fs::path changed = SaveSample(mFavourites / "Changed.mwd");
    const fs::path taken = SaveSample(mFavourites / "Taken.mwd");
    Start();
    ASSERT_EQ(Open().size(), 3u);
    for (const fs::path& path : {free, changed, taken}) {
        EXPECT_FALSE(fs::exists(VantPlatform::DocumentLock::LockFileOf(path))) << path;
        LockHolder other(path);
        EXPECT_TRUE(other.Holds()) << path;
        other.LetGo();
    }
    // Another program saved one meanwhile, and holds another now.
    {
        const fs::path other = PathOf("elsewhere/Other.mwd");
        std::ofstream created{other};
        auto* document = new MerrowDocument(true);
        Modify(*document);
        document->SaveAs(RefOf(other), false);
        document->Close();
        fs::copy_file(other, changed, fs::copy_options::overwrite_existing);
    }
    const std::string changedElsewhere = Read(changed);
    const std::string takenBefore = Read(taken);
    LockHolder holder(taken);
    ASSERT_TRUE(holder.Holds());
    const std::string freeBefore = Read(free);
    Modify(*OpenFor(free));
    Modify(*OpenFor(changed));
    Modify(*OpenFor(taken));

    EXPECT_EQ(SendQuit(), noErr);
    EXPECT_TRUE(Read(free) != freeBefore);
    EXPECT_TRUE(Read(changed) == changedElsewhere);
    EXPECT_TRUE(Read(taken) == takenBefore);
    // Beside each, named after it.
    EXPECT_TRUE(fs::exists(mFavourites / "Changed from phone.mwd")) << Listing(mFavourites);
    EXPECT_TRUE(fs::exists(mFavourites / "Taken from phone.mwd")) << Listing(mFavourites);
    EXPECT_EQ(Listing(PathOf("Documents")), "");
    EXPECT_TRUE(mLog.Has("Changed.mwd\" not written: it was changed elsewhere"));
    EXPECT_TRUE(mLog.Has("Taken.mwd\" not written: it is open elsewhere"));
    EXPECT_FALSE(fs::exists(VantPlatform::DocumentLock::LockFileOf(free)));
    EXPECT_EQ(mMonitor->GetExitStatus(), 0);
}

// The reminders timer marks every favourite modified each minute: at quit a
// file is written only when what it keeps changed.
TEST_F(ReminderMonitorTest, AReminderUpdateRewritesOnlyAFavouriteItChanged) {
    FixedClock clock(Time::Now());
    // Saved as the application leaves them, their reminders up to date: the
    // second update marks the first one's new reminders seen.
    std::vector<fs::path> files;
    for (const char* name : {"Quiet.mwd", "Due.mwd"}) {
        const fs::path path = mFavourites / name;
        std::ofstream created{path};
        auto* document = new MerrowDocument(true);
        document->SetRemindersOn(true);
        document->UpdateReminders();
        document->UpdateReminders();
        document->SaveAs(RefOf(path), false);
        document->Close();
        files.push_back(path);
    }
    const fs::path& quiet = files[0];
    const fs::path& due = files[1];
    const std::string quietBefore = Read(quiet);
    const std::string dueBefore = Read(due);
    const fs::file_time_type time = fs::last_write_time(quiet);
    Start();
    ASSERT_EQ(Open().size(), 2u);
    // One is updated at once; the other a day later, when more of its
    // tasks fell due.
    MerrowDocument& quietDocument = *OpenFor(quiet);
    quietDocument.UpdateReminders();
    ASSERT_TRUE(quietDocument.IsModified());
    clock.Advance(24 * 60);
    MerrowDocument& dueDocument = *OpenFor(due);
    dueDocument.UpdateReminders();

    EXPECT_EQ(SendQuit(), noErr);
    EXPECT_TRUE(Read(quiet) == quietBefore);
    EXPECT_EQ(fs::last_write_time(quiet), time);
    EXPECT_TRUE(Read(due) != dueBefore);
    EXPECT_EQ(mMonitor->GetExitStatus(), 0);
}

TEST_F(ReminderMonitorTest, AFailedSaveAtQuitLeavesItsFileAndSavesTheRest) {
    const fs::path first = SaveSample(mFavourites / "A.mwd");
    const fs::path second = SaveSample(mFavourites / "B.mwd");
    Start();
    ASSERT_EQ(Open().size(), 2u);
    Modify(*Open()[0]);
    Modify(*Open()[1]);
    const fs::path failing = Open()[0]->IsForFile(RefOf(first)) ? first : second;
    const fs::path other = failing == first ? second : first;
    const std::string failingBefore = Read(failing);
    const std::string otherBefore = Read(other);
    SystemFiles::FailNthFileChange(1, ioErr);

    EXPECT_EQ(SendQuit(), noErr);
    SystemFiles::FailNthFileChange(0, noErr);
    EXPECT_TRUE(Open().empty());
    EXPECT_TRUE(Read(failing) == failingBefore);
    EXPECT_TRUE(Read(other) != otherBefore);
    // What the phone brought into it is kept beside it.
    const fs::path aside = mFavourites / (failing.stem().string() + " from phone.mwd");
    EXPECT_TRUE(fs::exists(aside)) << Listing(mFavourites);
    EXPECT_TRUE(mLog.Has("not written: it could not be written"));
    EXPECT_EQ(mMonitor->GetExitStatus(), 0);
}

// A favourite whose folder is gone at quit (moved, its disk taken away)
// keeps what the phone brought in the Documents folder, named after it.
TEST_F(ReminderMonitorTest, AFavouriteWhoseFolderWentKeepsThePhonesChangeInDocuments) {
    const fs::path far = SaveSample(PathOf("elsewhere/Far.mwd"));
    Vantrell::Merrow::MWFavoriteDocumentsList().Add(FileSpecification(far));
    Start();
    ASSERT_EQ(Open().size(), 1u);
    Modify(*OpenFor(far));
    fs::rename(PathOf("elsewhere"), PathOf("moved"));

    EXPECT_EQ(SendQuit(), noErr);
    EXPECT_TRUE(fs::exists(PathOf("Documents/Far from phone.mwd"))) << mLog.Text();
    EXPECT_TRUE(mLog.Has("Far.mwd\" not written: it could not be reached"));
    EXPECT_EQ(mMonitor->GetExitStatus(), 0);
}

TEST_F(ReminderMonitorTest, TheConduitSeesTheWindowlessDocumentsAndOpensOne) {
    const fs::path home = SaveSample(mFavourites / "Home.mwd");
    const fs::path other = SaveSample(PathOf("elsewhere/Other.mwd"));
    Start();
    ASSERT_EQ(mMonitor->CountElements(kDocumentClass), 1);
    EXPECT_EQ(mMonitor->FindElementByIndex(kDocumentClass, 0), OpenFor(home));

    AppleEvent event{typeNull, nullptr};
    AECreateAppleEvent(kCoreEventClass, 'odoc', nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    AEDescList files{typeNull, nullptr};
    AECreateList(nullptr, 0, false, &files);
    for (const fs::path& path : {home, other}) {
        const FSRef ref = RefOf(path);
        AEPutPtr(&files, 0, typeFSRef, &ref, sizeof ref);
    }
    AEPutParamDesc(&event, keyDirectObject, &files);
    EXPECT_EQ(mMonitor->OpenDocuments(&event, nullptr), noErr);
    AEDisposeDesc(&files);
    AEDisposeDesc(&event);
    // The open favourite is not opened twice.
    ASSERT_EQ(mMonitor->CountElements(kDocumentClass), 2);
    ASSERT_NE(OpenFor(other), nullptr);
    EXPECT_TRUE(OpenFor(other)->RemindersTimerIsRunning());
}

// A document that cannot be opened is named in the log with the control
// characters of its name escaped: no line of the log is forged or cleared.
TEST_F(ReminderMonitorTest, AnUnopenableDocumentsNameIsLoggedEscaped) {
    Start();
    const fs::path damaged = Write("elsewhere/Bad\x1b[2J\nforged.mwd", "not a plan");
    AppleEvent event{typeNull, nullptr};
    AECreateAppleEvent(kCoreEventClass, 'odoc', nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    AEDescList files{typeNull, nullptr};
    AECreateList(nullptr, 0, false, &files);
    const FSRef ref = RefOf(damaged);
    AEPutPtr(&files, 0, typeFSRef, &ref, sizeof ref);
    AEPutParamDesc(&event, keyDirectObject, &files);
    EXPECT_EQ(mMonitor->OpenDocuments(&event, nullptr), errAEEventFailed);
    AEDisposeDesc(&files);
    AEDisposeDesc(&event);
    EXPECT_TRUE(mLog.Has("Could not open \"" + PathOf("elsewhere").string() +
                         "/Bad\\x1b[2J\\nforged.mwd\": "));
    for (const std::string& line : mLog.mLines) {
        EXPECT_EQ(line.find_first_of("\x1b\n"), std::string::npos) << line;
    }
}

TEST_F(ReminderMonitorTest, AFavouritesDueTasksShowInTheReminderWindow) {
    SaveSample(mFavourites / "Home.mwd");
    Start();
    ASSERT_EQ(Open().size(), 1u);
    MerrowDocument& document = *Open()[0];
    // Two of the sample's tasks fell due an hour ago.
    const Time due(static_cast<std::int32_t>(Time::Now().GetValue() - 60));
    for (const char* name : {"Do laundry", "Buy groceries"}) {
        const Wish wish = document.FindWishByName(name);
        ASSERT_TRUE(wish) << name;
        (new ReminderRecord(document.GetReminderDB(), wish.GetWishID()))->SetDueDate(due);
    }
    document.UpdateReminders();
    document.ShowReminderWindow();
    Vantrell::Merrow::ReminderWindow* window = document.GetReminderWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window->GetWindowRef()));
    // The picture of it, where the caller wants one.
    if (TestPictures::Asked()) {
        const fs::path picture = TestPictures::PathOf("reminder-monitor.png");
        EXPECT_TRUE(Carbon::WriteWindowPNG(window->GetWindowRef(), picture.c_str()));
    }
}

} // namespace
