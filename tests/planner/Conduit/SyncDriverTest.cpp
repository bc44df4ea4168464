// Whole HotSyncs through the sync driver, in-process, between a real desktop
// file and the stand-in handheld: the first HotSync both ways and a second
// that changes nothing, each sync type, each check that stops a HotSync
// with its lines, the failure report, the document taken from the running
// application, the journal export, the partners' names, the text encoding, and a HotSync cut at
// every handheld call, after which the next HotSync leaves both sides with every change.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/MerrowConduit.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/PalmHotSyncContext.h"
#include "Desktop/FileInputStream.h"
#include "Engine/CompletionRecord.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/FileSpecification.h"
#include "Platform/OpenFileHandle.h"
#include "Platform/TextEncoding.h"
#include "Support/LockHolder.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"
#include "planner/Conduit/ScriptedApplicationProcess.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"
#include "storage/MerrowDataDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Vantrell::Merrow::MerrowDataDocument;

// The host's side of a HotSync: the progress lines it was shown.
class TestConduit : public VantConduit::ConduitInterface {
public:
    explicit TestConduit(CSyncProperties& properties)
        : ConduitInterface(nullptr, properties) {}

    void DisplayProgressMessage(const char* text) override { mProgress.emplace_back(text); }

    std::vector<std::string> mProgress;
};

// A clock that moves on at every look, so that every yield reaches the
// handheld and counts as one of its calls.
double Ticking() {
    static double sNow = 0;
    return sNow += 1.0;
}

// The words sorted and joined by blanks.
std::string Sorted(const std::string& words) {
    std::istringstream in(words);
    std::vector<std::string> list;
    for (std::string word; in >> word;) {
        list.push_back(word);
    }
    std::sort(list.begin(), list.end());
    std::string text;
    for (const std::string& word : list) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

class SyncDriver : public HandheldTest {
protected:
    void SetUp() override {
        HandheldTest::SetUp();
        mUser = mHandheld.parent_path();
        std::strncpy(mPreference.m_UserDirFSSpec.path, mUser.c_str(),
                     sizeof mPreference.m_UserDirFSSpec.path - 1);
        // No running application, and no calendar data, but the test's own.
        fs::create_directory(PathOf("runtime"));
        ::chmod(PathOf("runtime").c_str(), 0700);
        mRuntime.emplace("XDG_RUNTIME_DIR", PathOf("runtime").c_str());
        fs::create_directory(PathOf("home"));
        mHome.emplace("HOME", PathOf("home").c_str());
        VantConduit::ConduitInterface::SetClock(&Ticking);
        MakeHandheld();
    }
    void TearDown() override {
        VantConduit::ConduitInterface::SetClock(nullptr);
        mHome.reset();
        mRuntime.reset();
        HandheldTest::TearDown();
    }

    void Device(const std::string& lines) { std::ofstream(mHandheld / "device") << lines; }

    // One HotSync, with a fresh HotSync log; its result.
    std::int32_t Sync() {
        fs::remove(mUser / "HotSync Log");
        TestConduit conduit(mProperties);
        const std::int32_t result = MerrowConduit::OpenConduit(conduit);
        mProgress = conduit.mProgress;
        return result;
    }

    // A desktop file of the user's folder holding the outline.
    fs::path MakeDesktop(const std::string& outline, const std::string& name = "Plan.mwd") {
        MerrowDataDocument document(false);
        TestSupport::OutlineFixture fixture(document, outline);
        const fs::path path = mUser / name;
        std::ofstream(path) << "";
        VantPlatform::FileSpecification file(path);
        MerrowConduit::WriteDesktopContext(document, file);
        return path;
    }
    static void ReadDesktop(const fs::path& path, MerrowDataDocument& document) {
        VantPlatform::FileSpecification file(path);
        VantPlatform::OpenFileHandle handle(file, fsRdPerm);
        FileInputStream stream(handle);
        document.Read(stream);
    }
    // The names of the document's tasks, sorted.
    static std::string DesktopNames(const fs::path& path) {
        MerrowDataDocument document(false);
        ReadDesktop(path, document);
        return Sorted(TestSupport::DescribeExisting(document));
    }
    // The names of the handheld's tasks, sorted; "unreadable" when it cannot
    // be loaded.
    std::string HandheldNames() {
        VantConduit::ConduitInterface conduit(nullptr, mProperties);
        PalmHotSyncContext palm(conduit, 0);
        try {
            palm.LoadDBs();
        } catch (...) {
            return "unreadable";
        }
        return Sorted(TestSupport::DescribeExisting(palm));
    }
    // Adds tasks on the desktop, as the application would between HotSyncs.
    static void EditDesktop(const fs::path& path, const std::string& outline) {
        MerrowDataDocument document(false);
        ReadDesktop(path, document);
        document.IncrementCurrentModificationStamp();
        TestSupport::OutlineFixture fixture(document, outline);
        VantPlatform::FileSpecification file(path);
        MerrowConduit::WriteDesktopContext(document, file);
    }
    // Adds tasks on the handheld, as its application would.
    void EditHandheld(const fs::path& desktop, const std::string& outline) {
        MerrowDataDocument document(false);
        ReadDesktop(desktop, document);
        VantConduit::ConduitInterface conduit(nullptr, mProperties);
        PalmHotSyncContext palm(conduit, document.GetContextID());
        palm.LoadDBs();
        palm.IncrementCurrentModificationStamp();
        TestSupport::OutlineFixture fixture(palm, outline);
        ASSERT_TRUE(palm.WriteDBs(document));
    }

    // Chooses the desktop file and the sync types (the default unchanged
    // when not given).
    void Choose(const std::optional<fs::path>& desktop, eSyncTypes current,
                std::optional<eSyncTypes> defaultType = std::nullopt, bool snapshots = true) {
        MWHotSyncSettings settings(mPreference);
        if (desktop) {
            settings.mDesktopFile = VantPlatform::FileSpecification(*desktop).GetFSRef();
        }
        settings.SetCurrentSyncType(current);
        if (defaultType) {
            settings.mDefaultAction = MWHotSyncSettings::ActionOf(*defaultType);
        }
        settings.mKeepSnapshots = snapshots;
        settings.Save();
    }
    eSyncTypes CurrentSyncType() const {
        return MWHotSyncSettings(const_cast<CSyncPreference&>(mPreference)).GetCurrentSyncType();
    }

    // Every file under the folder with its bytes, to show that nothing
    // changed.
    static std::string Contents(const fs::path& folder) {
        std::string text;
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            text += file.string() + "\n" + Read(file) + "\n";
        }
        return text;
    }
    // The snapshot folders' names of what each holds.
    std::string SnapshotKinds() const {
        const fs::path snapshots = mUser / "Merrow snapshots";
        if (!fs::exists(snapshots)) {
            return "none";
        }
        std::string kinds;
        for (const auto& entry : fs::directory_iterator(snapshots)) {
            kinds += Listing(entry.path()) + ";";
        }
        return kinds;
    }
    bool Logged(const std::string& text) const {
        return HotSyncLog().find(text) != std::string::npos;
    }

    fs::path mUser;
    CSyncPreference mPreference{};
    std::vector<std::string> mProgress;
    std::optional<ScopedEnvironment> mRuntime;
    std::optional<ScopedEnvironment> mHome;
};

} // namespace

TEST_F(SyncDriver, TheFirstHotSyncFillsTheHandheldBothWaysAndASecondChangesNothing) {
    const fs::path desktop = MakeDesktop("Home1 Garden2 Work1 Report2");
    Choose(desktop, eSynchronize);
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    EXPECT_EQ(HandheldNames(), "Garden Home Report Work");
    EXPECT_EQ(DesktopNames(desktop), "Garden Home Report Work");
    EXPECT_NE(std::find(mProgress.begin(), mProgress.end(), "Synchronizing..."), mProgress.end());
    EXPECT_EQ(mProgress.back(), "Merrow Done");
    EXPECT_TRUE(SnapshotKinds().starts_with("After HotSync Before HotSync")) << SnapshotKinds();
    // The snapshots hold both sides before and after, the databases this
    // HotSync made included.
    const fs::path snapshot = fs::directory_iterator(mUser / "Merrow snapshots")->path();
    EXPECT_EQ(Listing(snapshot / "Before HotSync"), "DatebookDB.pdb Plan.mwd");
    EXPECT_EQ(Listing(snapshot / "After HotSync"),
              "DatebookDB.pdb Merrow Appointments 3.pdb Merrow Outline 3.pdb Merrow Places 3.pdb "
              "Merrow Sync 3.pdb Plan.mwd");

    // Both sides hold the same records, and a second HotSync finds nothing
    // to change on either.
    MerrowDataDocument first(false);
    ReadDesktop(desktop, first);
    {
        VantConduit::ConduitInterface conduit(nullptr, mProperties);
        PalmHotSyncContext palm(conduit, 0);
        palm.LoadDBs();
        // The handheld keeps no colours.
        const std::regex hue(" hue=[0-9]+");
        EXPECT_EQ(std::regex_replace(TestSupport::DumpDataSet(palm), hue, ""),
                  std::regex_replace(TestSupport::DumpDataSet(first), hue, ""));
    }
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    MerrowDataDocument second(false);
    ReadDesktop(desktop, second);
    EXPECT_EQ(TestSupport::DumpDataSet(second), TestSupport::DumpDataSet(first));
    EXPECT_EQ(TestSupport::DumpStamps(second), TestSupport::DumpStamps(first));
    EXPECT_EQ(HandheldNames(), "Garden Home Report Work");

    // Edits on both sides meet.
    EditDesktop(desktop, "Desk1");
    EditHandheld(desktop, "Palm1");
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    EXPECT_EQ(DesktopNames(desktop), "Desk Garden Home Palm Report Work");
    EXPECT_EQ(HandheldNames(), "Desk Garden Home Palm Report Work");
    EXPECT_EQ(CurrentSyncType(), eSynchronize);
}

TEST_F(SyncDriver, EachSyncTypeMovesTheDataItsWayAndIsUsedOnce) {
    // The handheld first meets another desktop file.
    const fs::path other = MakeDesktop("Other1", "Other.mwd");
    Choose(other, eSynchronize);
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    const fs::path desktop = MakeDesktop("Mine1 Yours1");

    Choose(desktop, eDesktopOverwritesHandheld, eSynchronize);
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    EXPECT_EQ(HandheldNames(), "Mine Yours");
    EXPECT_EQ(DesktopNames(desktop), "Mine Yours");
    EXPECT_NE(std::find(mProgress.begin(), mProgress.end(), "Copying from Desktop..."),
              mProgress.end());
    EXPECT_EQ(CurrentSyncType(), eSynchronize);

    EditHandheld(desktop, "Handheld1");
    const fs::path fresh = MakeDesktop("Stale1", "Fresh.mwd");
    Choose(fresh, eHandheldOverwritesDesktop);
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    EXPECT_EQ(DesktopNames(fresh), "Handheld Mine Yours");
    EXPECT_EQ(HandheldNames(), "Handheld Mine Yours");
    EXPECT_EQ(CurrentSyncType(), eSynchronize);

    // Do nothing: the type is used up, nothing is touched, no snapshot.
    fs::remove_all(mUser / "Merrow snapshots");
    Choose(fresh, eDoNothing);
    const std::string before = Contents(mHandheld) + Read(fresh);
    EXPECT_EQ(Sync(), 0);
    EXPECT_EQ(Contents(mHandheld) + Read(fresh), before);
    EXPECT_EQ(CurrentSyncType(), eSynchronize);
    EXPECT_EQ(SnapshotKinds(), "none");
}

TEST_F(SyncDriver, EachCheckStopsTheHotSyncWithItsLinesAndTouchesNoData) {
    auto record = [](const char* name, std::uint32_t creator, std::uint32_t type,
                     std::size_t bytes) {
        PalmDBHandle database(name, creator, type, 0);
        std::vector<unsigned char> data(bytes, 'x');
        CRawRecordInfo raw{};
        raw.m_FileHandle = database.GetHandle();
        raw.m_pBytes = data.data();
        raw.m_RecSize = raw.m_TotalBytes = static_cast<std::uint32_t>(bytes);
        ASSERT_EQ(Vantrell::HotSync::GetBestSyncManager().SyncWriteRec(raw), 0);
        database.CloseAfterChanges();
    };
    struct Case {
        const char* mName;
        std::function<void()> mSetUp;
        eSyncTypes mSyncType;
        std::int32_t mResult;
        const char* mLine;
    };
    const Case cases[] = {
        {"HotSync Manager 2.0", [&] { Device("APIMajor=2\nAPIMinor=0\n"); }, eSynchronize, 0x4001,
         "HotSync Manager you are using (2.0) is too old"},
        {"HotSync Manager 1.9", [&] { Device("APIMajor=1\nAPIMinor=9\n"); }, eSynchronize, 0x4001,
         "(1.9) is too old"},
        {"application version 25",
         [&] {
             fs::remove(mHandheld / "Merrow.pdb");
             MakeApplication(25);
         },
         eSynchronize, 0x4001, "Please install Merrow 3.0.4 or later"},
        {"task data of version 3", [] { PalmDBHandle("Merrow Outline 3", 'Dara', 'Wsh3', 3); },
         eSynchronize, 0x4001, "in a newer format"},
        {"appointment data of version 1",
         [] { PalmDBHandle("Merrow Appointments 3", 'Dara', 'Apt3', 1); }, eSynchronize, 0x4001,
         "in a newer format"},
        {"appointments without a date book",
         [&] { record("Merrow Appointments 3", 'Dara', 'Apt3', 20); }, eSynchronize, 0x4001,
         "the Calendar/Date Book on your handheld is empty"},
        {"interrupted HotSync",
         [] {
             std::string block(17, '\0');
             block[1] = 2;
             block[16] = 1;
             PalmDBHandle sync("Merrow Sync 3", 'Dara', 'Snc3', 0);
             CDbGenInfo info{};
             info.m_pBytes = reinterpret_cast<UInt8*>(block.data());
             info.m_BytesRead = info.m_TotalBytes = 17;
             ASSERT_EQ(Vantrell::HotSync::GetBestSyncManager().SyncWriteDBAppInfoBlock(
                           sync.GetHandle(), info),
                       0);
             sync.CloseAfterChanges();
         },
         eHandheldOverwritesDesktop, 0,
         "It appears that a previous HotSync attempt was interrupted.\n22\tTo correct this "
         "situation, please open the conduit settings for Merrow,\n22\tselect Macintosh "
         "overwrites handheld and HotSync again.\n"},
        {"handheld application unreachable", [&] { Device("InitialCallbackResult=0x4019\n"); },
         eSynchronize, 0, "cannot communicate with Merrow on your Palm handheld"},
        {"handheld databases missing for Handheld overwrites Macintosh", [] {},
         eHandheldOverwritesDesktop, 0x4003,
         "21\tSome or all of your Merrow Palm databases are missing"},
    };
    const fs::path desktop = MakeDesktop("Keep1");
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mName);
        for (const auto& entry : fs::directory_iterator(mHandheld)) {
            fs::remove_all(entry.path());
        }
        fs::remove_all(mUser / "Merrow snapshots");
        MakeHandheld();
        each.mSetUp();
        Choose(desktop, each.mSyncType);
        const std::string before = Contents(mHandheld) + Read(desktop);
        EXPECT_EQ(Sync(), each.mResult);
        EXPECT_TRUE(Logged(each.mLine)) << HotSyncLog();
        EXPECT_EQ(Contents(mHandheld) + Read(desktop), before);
        EXPECT_EQ(CurrentSyncType(), each.mSyncType);
        EXPECT_EQ(SnapshotKinds().find("After"), std::string::npos);
    }

    // Short of room for the Tasks application's compatibility layer: the
    // room missing, rounded up to whole kilobytes.
    record("TasksDB-PTod", 'PTod', 'DATA', 1000);
    VantConduit::PalmDatabaseInfo::ForgetDirectory();
    const std::uint32_t size = VantConduit::PalmDatabaseInfo('PTod', 'DATA').GetTotalSize();
    ASSERT_GT(size, 1000u);
    Device("FreeRAM=" + std::to_string(size + 71680 - 21680) + "\n");
    Choose(desktop, eSynchronize);
    EXPECT_EQ(Sync(), 0x4001);
    EXPECT_TRUE(Logged("You need an additional 22 KB of free internal storage")) << HotSyncLog();
    Device("FreeRAM=" + std::to_string(size + 71680) + "\nAPIMajor=3\nAPIMinor=0\n");
    EXPECT_EQ(Sync(), 0) << HotSyncLog();
}

TEST_F(SyncDriver, AHotSyncWithNothingToDoWritesOnlyTheSettings) {
    // No handheld application: nothing but the settings file.
    const fs::path desktop = MakeDesktop("Keep1");
    Choose(desktop, eSynchronize);
    fs::remove(mHandheld / "Merrow.pdb");
    const std::string before = Contents(mHandheld) + Read(desktop);
    EXPECT_EQ(Sync(), 0);
    EXPECT_EQ(Contents(mHandheld) + Read(desktop), before);
    EXPECT_EQ(SnapshotKinds(), "none");
    EXPECT_TRUE(fs::exists(mUser / "Conduit Settings" / "Merrow Conduit Settings"));
    EXPECT_EQ(HotSyncLog(), "");

    // A new default file and no handheld data: nothing to synchronize, no
    // file made, and the one-shot type still to come.
    MakeHandheld();
    fs::remove_all(mUser / "Conduit Settings");
    Choose(std::nullopt, eSynchronize, eHandheldOverwritesDesktop);
    Device("NeedsUpgrade=1\n");
    EXPECT_EQ(Sync(), 0);
    EXPECT_TRUE(Logged("You will need to upgrade your data")) << HotSyncLog();
    EXPECT_FALSE(fs::exists(mUser / "Merrow data.mwd"));
    EXPECT_EQ(CurrentSyncType(), eSynchronize);
}

TEST_F(SyncDriver, AFailureIsReportedWithWhereItWasThrownAndKeepsTheSyncType) {
    // Macintosh overwrites handheld without a desktop file.
    Choose(std::nullopt, eDesktopOverwritesHandheld, eSynchronize);
    EXPECT_EQ(Sync(), 0x4003);
    const std::string log = HotSyncLog();
    EXPECT_TRUE(std::regex_search(
        log, std::regex("21\tNo desktop file specified\n-1\tPlease specify a file to sync with "
                        "in your conduit settings.\n-1\t *OpenConduit\n22\t +"
                        "SyncErrorCodeException: thrown from MerrowConduitSync.cpp, line "
                        "[0-9]+.  Error code 0x4003.\n")))
        << log;
    EXPECT_EQ(SnapshotKinds(), "Before HotSync Merrow conduit.log;");
    EXPECT_EQ(CurrentSyncType(), eDesktopOverwritesHandheld);

    // A desktop file that is no document: its error text, the blocks it was
    // thrown in, and the code in decimal.
    const fs::path desktop = Write("user/Broken.mwd", "not a document");
    Choose(desktop, eSynchronize);
    EXPECT_EQ(Sync(), 0x4001);
    EXPECT_TRUE(std::regex_search(HotSyncLog(),
                                  std::regex("-1\tError reading desktop file.\n-1\t *OpenConduit\n"
                                             "-1\t *LoadDesktopFile\n(-1\t.*\n)*22\t +.*: thrown "
                                             "from .*, line [0-9]+.  Error code -?[0-9]+.\n")))
        << HotSyncLog();
    EXPECT_EQ(Read(desktop), "not a document");
    // The snapshot's log file has the lines too.
    std::string logFiles;
    for (const auto& entry : fs::recursive_directory_iterator(mUser / "Merrow snapshots")) {
        if (entry.path().filename() == "Merrow conduit.log") {
            logFiles += Read(entry.path());
        }
    }
    EXPECT_NE(logFiles.find("Error reading desktop file."), std::string::npos) << logFiles;
}

// Reading leaves a repairable problem to the HotSync's own check, which
// repairs it, writes it to the HotSync log and lets the HotSync go on; the
// file written back holds the repair.
TEST_F(SyncDriver, ADesktopFileRepairedBeforeTheHotSyncIsLoggedAndSynchronized) {
    const fs::path desktop = mUser / "Plan.mwd";
    {
        MerrowDataDocument document(false);
        TestSupport::OutlineFixture fixture(document, "Home1 Garden2 Work1");
        fixture["Work"]->StorePlaceID(424242);
        std::ofstream(desktop) << "";
        VantPlatform::FileSpecification file(desktop);
        MerrowConduit::WriteDesktopContext(document, file);
    }
    Choose(desktop, eSynchronize);
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    EXPECT_TRUE(std::regex_search(
        HotSyncLog(),
        std::regex("22\tThe Merrow conduit detected problems in your desktop data:\n"
                   "22\tYour data has been repaired prior to synchronizing with the Palm.\n"
                   "22\t    Task refers to non-existent place \\(1 times\\)\n")))
        << HotSyncLog();
    EXPECT_EQ(HandheldNames(), "Garden Home Work");

    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    EXPECT_FALSE(Logged("repaired")) << HotSyncLog();
}

TEST_F(SyncDriver, TheApplicationsOpenDocumentIsClosedForTheHotSyncAndReopened) {
    const fs::path desktop = MakeDesktop("Home1");
    Choose(desktop, eSynchronize);
    {
        ScriptedApplicationProcess application;
        ASSERT_TRUE(application.Start({desktop.string()}));
        EXPECT_EQ(Sync(), 0) << HotSyncLog();
        EXPECT_EQ(application.Line(), "getd open");
        EXPECT_EQ(application.Line(), "clos closed");
        EXPECT_EQ(application.Line(), "odoc " + desktop.string());
    }
    EXPECT_EQ(HandheldNames(), "Home");

    // An application that cannot save and close the document stops the
    // HotSync before the file is read: its next save would undo the HotSync.
    EditDesktop(desktop, "Work1");
    const std::string before = Contents(mHandheld) + Read(desktop);
    ScriptedApplicationProcess application;
    ASSERT_TRUE(application.Start({desktop.string(), "0", "-128"}));
    EXPECT_EQ(Sync(), 0x4001);
    EXPECT_EQ(application.Line(), "getd open");
    EXPECT_EQ(application.Line(), "clos error -128");
    EXPECT_EQ(Contents(mHandheld) + Read(desktop), before);
    EXPECT_EQ(CurrentSyncType(), eSynchronize);
}

// A desktop file that another program holds (a copy of the application
// that takes no events, or one on another computer) is not synchronized:
// that program's next save would undo the HotSync. Nothing changes on
// either side, and the log says why.
TEST_F(SyncDriver, ADesktopFileAnotherProgramHoldsIsNotSynchronized) {
    const fs::path desktop = MakeDesktop("Home1");
    Choose(desktop, eSynchronize);
    {
        LockHolder other(desktop);
        ASSERT_TRUE(other.Holds());
        const std::string before = Contents(mHandheld) + Read(desktop);
        EXPECT_EQ(Sync(), 0x4001);
        EXPECT_TRUE(Logged("Your desktop file is open in Merrow elsewhere")) << HotSyncLog();
        EXPECT_EQ(Contents(mHandheld) + Read(desktop), before);
        EXPECT_EQ(CurrentSyncType(), eSynchronize);
    }
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    EXPECT_EQ(HandheldNames(), "Home");
    EXPECT_FALSE(fs::exists(mUser / ".Plan.mwd.lock"));
}

TEST_F(SyncDriver, AHotSyncCutAtAnyHandheldCallLosesNothingAtTheNext) {
    const fs::path desktop = MakeDesktop("A1 B2 C1");
    Choose(desktop, eSynchronize, eSynchronize, false);
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    EditDesktop(desktop, "D1");
    EditHandheld(desktop, "E1");
    const fs::path saved = PathOf("saved");
    fs::copy(mUser, saved, fs::copy_options::recursive);
    // The host is never given time, so that the calls counted are the
    // handheld's work alone: a failed yield ends a HotSync as any failed
    // call does.
    VantConduit::ConduitInterface::SetClock([] { return 0.0; });

    // Synchronize; then Macintosh overwrites handheld followed by a
    // synchronization (the user having changed their mind after the cut),
    // which may still find the handheld's own task.
    struct Case {
        eSyncTypes mCutSyncType;
        const char* mExpected;
        const char* mAlso;
    };
    for (const Case& each : {Case{eSynchronize, "A B C D E", "A B C D E"},
                             Case{eDesktopOverwritesHandheld, "A B C D", "A B C D E"}}) {
        for (std::uint32_t n = 1;; ++n) {
            SCOPED_TRACE("sync type " + std::to_string(each.mCutSyncType) + ", call " +
                         std::to_string(n));
            fs::remove_all(mUser);
            fs::copy(saved, mUser, fs::copy_options::recursive);
            Choose(std::nullopt, each.mCutSyncType, std::nullopt, false);
            HandheldHooks::Get().mAttach(mHandheld.c_str());
            HandheldHooks::Get().mFailNthCall(n);
            const std::int32_t cut = Sync();
            const std::uint32_t counted = HandheldHooks::Get().mCountedCalls();
            HandheldHooks::Get().mFailNthCall(0);
            if (counted < n) {
                EXPECT_EQ(cut, 0);
                ASSERT_GT(n, 50u);
                break;
            }
            if (cut == 0) {
                // Only a lost log line may go unreported: a HotSync that says
                // it completed has written both sides.
                EXPECT_EQ(HandheldNames(), each.mExpected);
                EXPECT_EQ(DesktopNames(desktop), each.mExpected);
            } else {
                EXPECT_EQ(CurrentSyncType(), each.mCutSyncType);
            }
            Choose(std::nullopt, eSynchronize, std::nullopt, false);
            std::int32_t next = Sync();
            if (Logged("previous HotSync attempt was interrupted")) {
                EXPECT_EQ(next, 0);
                Choose(std::nullopt, eDesktopOverwritesHandheld, std::nullopt, false);
                next = Sync();
            }
            EXPECT_EQ(next, 0) << HotSyncLog();
            const std::string names = DesktopNames(desktop);
            EXPECT_TRUE(names == each.mExpected || names == each.mAlso) << names;
            EXPECT_EQ(HandheldNames(), names);
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

TEST_F(SyncDriver, CompletedTasksReachTheHandheldsJournalOnceAndThePartnersAreNamed) {
    // The handheld application's preference asks for completed tasks.
    std::string data(1758, '\0');
    data[1] = 12;
    data[1756] = 1;
    fs::create_directories(mHandheld / "Preferences");
    std::ofstream(mHandheld / "Preferences" / "44617261-1-saved", std::ios::binary)
        << std::string("\0\x0C", 2) + data;
    Device("UserName=Tester\n");
    const fs::path desktop = MakeDesktop("Home1 Work1");
    Choose(desktop, eSynchronize);
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    EXPECT_FALSE(fs::exists(mHandheld / "Journal"));
    {
        MerrowDataDocument document(false);
        ReadDesktop(desktop, document);
        document.IncrementCurrentModificationStamp();
        Wish work = document.FindFirstWish()->Next();
        ASSERT_EQ(work->GetName().to_utf8(), "Work");
        document.CreateCompletion(document.GetCurrentModificationStamp(), work->GetWishID());
        VantPlatform::FileSpecification file(desktop);
        MerrowConduit::WriteDesktopContext(document, file);
    }
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    const std::string journal = Read(mHandheld / "Journal");
    EXPECT_TRUE(std::regex_match(journal, std::regex("-?[0-9]+\tWork\n"))) << journal;
    ASSERT_EQ(Sync(), 0) << HotSyncLog();
    EXPECT_EQ(Read(mHandheld / "Journal"), journal);

    // Each side names the other.
    MerrowDataDocument document(false);
    ReadDesktop(desktop, document);
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    PalmHotSyncContext palm(conduit, 0);
    palm.LoadDBs();
    EXPECT_EQ(document.LookupSyncInfo(palm.GetContextID())->GetRemoteDescription().to_utf8(),
              "Palm: Tester");
    const std::string named =
        palm.LookupSyncInfo(document.GetContextID())->GetRemoteDescription().to_utf8();
    EXPECT_TRUE(named.starts_with("Macintosh: ") && named.ends_with("file Plan.mwd")) << named;
}

TEST_F(SyncDriver, TheHandheldsTextEncodingIsTheOneTheSettingsChoose) {
    struct Case {
        const char* mName;
        MWHotSyncSettings::EncodingType mChoice;
        const char* mDevice;
        Vantrell::TextEncoding mExpected;
    };
    const Case cases[] = {
        {"the handheld's answer", MWHotSyncSettings::kAskHandheld, "Encoding=1\n",
         Vantrell::TextEncoding::Palm(1)},
        {"no answer", MWHotSyncSettings::kAskHandheld, "", Vantrell::TextEncoding::PalmLatin1()},
        {"the system's", MWHotSyncSettings::kSystemEncoding, "Encoding=1\n",
         Vantrell::TextEncoding::System()},
        {"the stored one", MWHotSyncSettings::kStoredEncoding, "Encoding=1\n",
         Vantrell::TextEncoding::UTF8()},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mName);
        Device(each.mDevice);
        MWHotSyncSettings settings(mPreference);
        settings.mStoredEncoding = Vantrell::TextEncoding::UTF8();
        settings.mEncodingChoice = each.mChoice;
        VantConduit::ConduitInterface conduit(nullptr, mProperties);
        PalmHotSyncContext palm(conduit, 0);
        MerrowConduit::DeterminePalmTextEncoding(settings, palm);
        EXPECT_EQ(palm.GetEncoding().GetValue(), each.mExpected.GetValue());
    }
}
