// Snapshots of a HotSync written for real in a scratch HotSync user folder
// with the stand-in handheld: the folder names, what one backup holds, the
// iCal bundle under a fake home folder, and pruning, with links that must
// never be followed.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/Backups.h"
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/MerrowConduit.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Platform/FileSpecification.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <regex>

namespace {

namespace fs = std::filesystem;

// Each test fills a scratch user folder and a fake home folder, calls the backup or pruning code
// on them, and compares sorted folder listings and file contents with what should be there. The
// base fixture supplies the handheld and its log, and the user folder is the parent of the
// handheld's. HOME points into the scratch folder for as long as a test runs, so the calendar data
// copied is what the test put there. The links planted in the calendar and snapshot folders lead
// to marked files outside, which must be neither copied nor deleted.
class Snapshots : public HandheldTest {
protected:
    void SetUp() override {
        HandheldTest::SetUp();
        mUser = mHandheld.parent_path();
        // The copy stops one byte short of the field, and the preference starts zeroed, so the
        // path always ends in a null.
        std::strncpy(mPreference.m_UserDirFSSpec.path, mUser.c_str(),
                     sizeof mPreference.m_UserDirFSSpec.path - 1);
        fs::create_directories(PathOf("home"));
        mHome.emplace("HOME", PathOf("home").c_str());
    }
    void TearDown() override {
        // HOME is put back before the base class takes down the scratch folder it points into.
        mHome.reset();
        HandheldTest::TearDown();
    }

    fs::path ICal() const { return PathOf("home/Library/Application Support/iCal"); }

    // "Merrow snapshots" with folders of the names given, each holding a
    // file.
    fs::path MakeSnapshots(int count) {
        const fs::path snapshots = mUser / "Merrow snapshots";
        for (int i = 0; i < count; ++i) {
            char name[32];
            // The day has two digits, so name order is also time order: the first folder is
            // 2026-01-01, the twelfth 2026-01-12.
            std::snprintf(name, sizeof name, "2026-01-%02d 10.00.00", i + 1);
            fs::create_directories(snapshots / name / "Before HotSync");
            std::ofstream(snapshots / name / "Merrow conduit.log") << "log";
        }
        return snapshots;
    }

    fs::path mUser;
    CSyncPreference mPreference{};
    std::optional<ScopedEnvironment> mHome;
};

} // namespace

TEST_F(Snapshots, FoldersAreNamedByTheTimeAndASecondInTheSameSecondGetsASuffix) {
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    // The three names can be compared only if they were asked for within one second, so a try
    // during which the clock ticks is repeated, up to three times in all.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const fs::path first = MerrowConduit::GetBackupDirectoryPath(conduit);
        EXPECT_EQ(first.parent_path(), mUser / "Merrow snapshots");
        EXPECT_TRUE(std::regex_match(first.filename().string(),
                                     std::regex(R"(\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d)")))
            << first;
        // The folder has to exist before the next name is asked for, because a suffix is given
        // only when the plain name is taken.
        fs::create_directories(first);
        const fs::path second = MerrowConduit::GetBackupDirectoryPath(conduit);
        fs::create_directories(second);
        const fs::path third = MerrowConduit::GetBackupDirectoryPath(conduit);
        // Checking the third name is enough: if it still begins with the first one's time, the
        // second, asked for in between, does too.
        if (third.filename().string().rfind(first.filename().string(), 0) != 0) {
            // The clock went on to the next second meanwhile: start again
            // without the folders made, which would give the next attempt's
            // first folder a suffix.
            fs::remove_all(first);
            fs::remove_all(second);
            continue;
        }
        EXPECT_EQ(second.filename(), first.filename().string() + " 2");
        EXPECT_EQ(third.filename(), first.filename().string() + " 3");
        // A name sorts before the same name with a suffix, so the older folder also comes first in
        // name order.
        EXPECT_LT(first.filename(), second.filename());
        return;
    }
    ADD_FAILURE() << "the clock never stood still for a second";
}

TEST_F(Snapshots, ABackupHoldsTheDocumentUserDataICalAndTheHandheldDatabases) {
    // The first four databases must turn up in the backup. "Unrelated", with a creator of its own,
    // must be left out.
    for (const auto& [name, creator, type] :
         {std::tuple{"Merrow Outline 3", 'Dara', 'Wsh3'},
          std::tuple{"Merrow Sync 3", 'Dara', 'Snc3'}, std::tuple{"DatebookDB", 'date', 'DATA'},
          std::tuple{"ToDoDB", 'todo', 'DATA'}, std::tuple{"Unrelated", 'Othr', 'DATA'}}) {
        PalmDBHandle database(name, creator, type, 0);
    }
    Write("user/Plan.mwd", "the document");
    Write("user/User Data", "palm desktop");
    fs::create_directories(ICal() / "Sources");
    std::ofstream(ICal() / "nodes.plist") << "nodes";
    std::ofstream(ICal() / "todos-info.plist") << "todos";

    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    MWHotSyncSettings settings(mPreference);
    settings.mDesktopFile = VantPlatform::FileSystemAlias(
        VantPlatform::FileSpecification(mUser / "Plan.mwd").GetFSRef());
    // Neither this folder nor its parents exist yet, so the backup has to create the whole path.
    const fs::path before = mUser / "Merrow snapshots/2026-01-01 10.00.00/Before HotSync";
    MerrowConduit::BackupEverything(conduit, settings, before);
    // The listing is sorted by character code, which puts iCal.icbu, with its small first letter,
    // at the end.
    EXPECT_EQ(Listing(before), "DatebookDB.pdb Merrow Outline 3.pdb Merrow Sync 3.pdb Plan.mwd "
                               "ToDoDB.pdb User Data iCal.icbu");
    EXPECT_EQ(Read(before / "Plan.mwd"), "the document");
    EXPECT_EQ(Read(before / "User Data"), "palm desktop");
    // Parts that fail are reported in the log, so an empty one means that each part of the backup
    // went through.
    EXPECT_EQ(HotSyncLog(), "");

    // Snapshots off: nothing is made.
    settings.mKeepSnapshots = false;
    const fs::path after = before.parent_path() / "After HotSync";
    MerrowConduit::BackupEverything(conduit, settings, after);
    EXPECT_FALSE(fs::exists(after));
}

TEST_F(Snapshots, TheICalBundleCopiesTheCalendarDataWithoutFollowingLinks) {
    const fs::path folder = PathOf("backup");
    // No calendar folder: no bundle.
    BackupICal(folder);
    EXPECT_FALSE(fs::exists(folder / "iCal.icbu"));

    fs::create_directories(ICal() / "Sources/Home.calendar");
    std::ofstream(ICal() / "Sources/Home.calendar/Info.plist") << "calendar";
    // This link leads back to the folder that contains it. A copy that followed it would go round
    // without end.
    fs::create_directory_symlink(ICal(), ICal() / "Sources/loop");
    fs::create_directories(PathOf("outside"));
    std::ofstream(PathOf("outside/secret")) << "secret";
    fs::create_symlink(PathOf("outside/secret"), ICal() / "Sources/secret");
    std::ofstream(ICal() / "todos-info.plist") << "todos";

    // Without nodes.plist the bundle stops after its Info.plist, and the
    // backup says why.
    Write("user/Plan.mwd", "the document");
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    MWHotSyncSettings settings(mPreference);
    MerrowConduit::BackupEverything(conduit, settings, folder);
    EXPECT_EQ(Listing(folder / "iCal.icbu"), "Info.plist");
    // Only the start of the message is compared, as the reason that follows it is left open.
    EXPECT_EQ(HotSyncLog().rfind("-1\tUnable to create Merrow snapshot for iCal: ", 0), 0u)
        << HotSyncLog();

    std::ofstream(ICal() / "nodes.plist") << "nodes";
    // The unfinished bundle is cleared away, so the listings below show only what the second
    // backup made.
    fs::remove_all(folder);
    BackupICal(folder);
    const fs::path bundle = folder / "iCal.icbu";
    EXPECT_EQ(Listing(bundle), "Info.plist Sources nodes.plist todos-info.plist");
    // Both links, the loop and the one to the outside file, are missing from the copy; they are
    // skipped, not copied as links.
    EXPECT_EQ(Listing(bundle / "Sources"), "Home.calendar");
    EXPECT_EQ(Read(bundle / "Sources/Home.calendar/Info.plist"), "calendar");
    const std::string info = Read(bundle / "Info.plist");
    EXPECT_NE(info.find("<key>version</key>"), std::string::npos) << info;
    EXPECT_NE(info.find("<string>1.0</string>"), std::string::npos) << info;
    EXPECT_NE(info.find("<key>date</key>"), std::string::npos) << info;
    EXPECT_NE(info.find("<date>"), std::string::npos) << info;
}

TEST_F(Snapshots, PruningDeletesTheOldestFoldersOnlyAndNeverWhatALinkPointsTo) {
    struct Case {
        const char* mName;
        int mFolders;
        std::int16_t mCount;
        int mRemoved;
    };
    // Pruning leaves one folder fewer than the count, which makes room for one more. 12 folders
    // with a count of 10 lose 12 - 10 + 1 = 3, and 9 folders lose 9 - 10 + 1 = 0. With a count of
    // 0 the sum for 3 folders is 4, so all 3 go.
    const Case cases[] = {
        {"12 folders, keep 10", 12, 10, 3},
        {"keep 0", 3, 0, 3},
        {"fewer than the count", 5, 10, 0},
        {"exactly one too few", 9, 10, 0},
    };
    fs::create_directories(PathOf("outside/tree"));
    std::ofstream(PathOf("outside/tree/precious")) << "precious";
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mName);
        // remove_all deletes a link itself and not its target, so clearing up after the previous
        // case leaves the outside folder alone.
        fs::remove_all(mUser / "Merrow snapshots");
        const fs::path snapshots = MakeSnapshots(each.mFolders);
        // A file and a link to an outside folder beside the snapshots, and
        // a link to it inside the oldest snapshot.
        std::ofstream(snapshots / "0000 notes.txt") << "notes";
        // The names begin with 0000 so that they sort before the snapshots. If pruning counted
        // them as snapshots, they would be the first to go.
        fs::create_directory_symlink(PathOf("outside"), snapshots / "0000 link");
        // The oldest snapshot is deleted in the first two cases, and there the deletion meets this
        // link on its way down.
        fs::create_directory_symlink(PathOf("outside"),
                                     snapshots / "2026-01-01 10.00.00/Before HotSync/link");

        MWHotSyncSettings settings(mPreference);
        settings.mSnapshotCount = each.mCount;
        MerrowConduit::PruneSnapshots(settings, snapshots);

        std::string expected = "0000 link 0000 notes.txt";
        // The survivors start after the removed ones: with 12 folders and 3 removed, the days 04
        // to 12 are expected.
        for (int i = each.mRemoved; i < each.mFolders; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, " 2026-01-%02d 10.00.00", i + 1);
            expected += name;
        }
        EXPECT_EQ(Listing(snapshots), expected);
        EXPECT_EQ(Read(PathOf("outside/tree/precious")), "precious");
    }
    // Pruning where there are no snapshots yet does nothing.
    fs::remove_all(mUser / "Merrow snapshots");
    MWHotSyncSettings settings(mPreference);
    MerrowConduit::PruneSnapshots(settings, mUser / "Merrow snapshots");
    // Pruning must not create the folder either.
    EXPECT_FALSE(fs::exists(mUser / "Merrow snapshots"));
}
