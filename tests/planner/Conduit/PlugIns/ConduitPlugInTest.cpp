// The conduit plug-ins run by HotSyncHost, a child process, as the sync
// software runs them: what each exports, what the host hears from each
// entry point, HotSyncs of two users in one process, the HotSync log of a
// failed HotSync, and HotSyncs cut at a handheld call or a file change
// followed by a clean one, after which both sides hold every change.
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/MerrowConduit.h"
#include "Conduit/Common/PalmHotSyncContext.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/String.h"
#include "Support/ScratchFolder.h"
#include "Support/SweepSize.h"
#include "System/HotSync/Container/PalmDatabaseFile.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/ProcessFolders.h"
#include "storage/MerrowDataDocument.h"

#include <CoreServices/CodeFragments.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kKilledStatus = 86;

struct HostRun {
    int mStatus = -1;
    std::string mOutput;
    std::string mErrors;
};

// How a host runs a plug-in.
struct Mode {
    const char* mName;
    const char* mOptions;
    const char* mPlugIn;
};

const Mode kPalmDesktop{"PalmDesktop", "", MERROW_TEST_PALM_DESKTOP_CONDUIT};
const Mode kMissingSync{"MissingSync", "--missing-sync", MERROW_TEST_MISSING_SYNC_CONDUIT};
const Mode kMissingSyncWithoutClasses{"MissingSyncWithoutManagerClasses",
                                      "--missing-sync --no-manager-classes",
                                      MERROW_TEST_MISSING_SYNC_CONDUIT};

void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.mName;
}

std::string ModeName(const testing::TestParamInfo<Mode>& info) {
    return info.param.mName;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The output of a command; its exit status in status.
std::string Capture(const std::string& command, int& status) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return {};
    }
    std::string output;
    std::array<char, 4096> buffer;
    while (std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), read);
    }
    const int wait = ::pclose(pipe);
    status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    return output;
}

// A host run for a failure message: its status and the ends of what it
// wrote, kept short so that a test log keeps the whole message.
std::string Describe(const HostRun& run) {
    const auto tail = [](const std::string& text) {
        constexpr std::size_t kKept = 2000;
        return text.size() <= kKept ? text : "..." + text.substr(text.size() - kKept);
    };
    return "status " + std::to_string(run.mStatus) + "\n--- output:\n" + tail(run.mOutput) +
           "\n--- errors:\n" + tail(run.mErrors);
}

// The stand-in handheld loaded into the test program, as the conduit code
// linked into it reaches it.
SInt32 AttachHandheld(const fs::path& folder) {
    static const auto sAttach = [] {
        ::setenv("MERROW_HOTSYNC_LIBRARY", MERROW_TEST_HOTSYNC_LIBRARY, 1);
        CFragConnectionID connection = nullptr;
        Ptr main = nullptr;
        Str255 error;
        Ptr address = nullptr;
        if (GetSharedLibrary(reinterpret_cast<ConstStr255Param>("\016HotSyncLib.PPC"),
                             kPowerPCCFragArch, kReferenceCFrag, &connection, &main,
                             error) == noErr) {
            FindSymbol(connection, reinterpret_cast<ConstStr255Param>("\016HandheldAttach"),
                       &address, nullptr);
        }
        return reinterpret_cast<SInt32 (*)(const char*)>(address);
    }();
    return sAttach == nullptr ? -1 : sAttach(folder.empty() ? nullptr : folder.c_str());
}

class HostedConduit : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        mRoot = PathOf("HotSync");
        // The Apple events of this test's HotSyncs reach no application but
        // one of its own.
        fs::create_directories(PathOf("home/run"));
        fs::create_directories(mRoot);
        Write("HotSync/Users", "1\tAda\tada\n2\tBo\tbo\n");
        for (const char* folder : {"ada", "bo"}) {
            fs::create_directories(mRoot / folder / "Handheld");
            WriteApplication(mRoot / folder / "Handheld");
        }
    }

    fs::path UserFolder(const std::string& folder) const { return mRoot / folder; }

    // The handheld edition of the application, so that a HotSync runs, and
    // an empty Date Book with two categories.
    static void WriteApplication(const fs::path& handheld) {
        HotSyncContainer::PalmDatabase application;
        application.mName = "Merrow";
        application.mAttributes = HotSyncContainer::kResourceDatabase;
        application.mVersion = 26;
        application.mType = 'appl';
        application.mCreator = 'Dara';
        std::ofstream(handheld / "Merrow.prc", std::ios::binary)
            << HotSyncContainer::WritePalmDatabase(application);

        HotSyncContainer::PalmDatabase dateBook;
        dateBook.mName = "DatebookDB";
        dateBook.mType = 'DATA';
        dateBook.mCreator = 'date';
        // The category part (renamed mask, 16 names, 16 IDs, last ID, pad),
        // then the start of the week and a pad byte.
        dateBook.mAppInfo.assign(278, '\0');
        dateBook.mAppInfo.replace(2, 7, "Unfiled");
        dateBook.mAppInfo.replace(18, 4, "Work");
        dateBook.mAppInfo[259] = 1;
        dateBook.mAppInfo[274] = 1;
        std::ofstream(handheld / "DatebookDB.pdb", std::ios::binary)
            << HotSyncContainer::WritePalmDatabase(dateBook);
    }

    HostRun Host(const Mode& mode, const std::string& arguments,
                 const std::string& environment = "") {
        const fs::path errors = PathOf("host-errors");
        // No display, as for a HotSync started by the sync daemon: the
        // HotSync never needs one. Scratch paths hold no quote.
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME='" +
            PathOf("home").string() + "' XDG_DATA_HOME='" + PathOf("home/data").string() +
            "' XDG_CONFIG_HOME='" + PathOf("home/config").string() + "' XDG_RUNTIME_DIR='" +
            PathOf("home/run").string() + "' MERROW_HOTSYNC_ROOT='" + mRoot.string() +
            "' MERROW_HOTSYNC_LIBRARY='" + MERROW_TEST_HOTSYNC_LIBRARY + "' " + environment + " '" +
            MERROW_TEST_HOTSYNC_HOST + "' " + mode.mOptions + " " + arguments + " '" +
            mode.mPlugIn + "' " + (mUsers.empty() ? "Ada" : mUsers) + " 2>'" + errors.string() +
            "'";
        HostRun run;
        run.mOutput = Capture(command, run.mStatus);
        run.mErrors = Read(errors);
        return run;
    }

    // The user's conduit settings, changed by the function and saved.
    template <typename Change>
    void ChangeSettings(const std::string& folder, Change change) {
        CSyncPreference preference{};
        std::strncpy(preference.m_UserDirFSSpec.path, UserFolder(folder).c_str(),
                     sizeof preference.m_UserDirFSSpec.path - 1);
        MWHotSyncSettings settings(preference);
        change(settings);
        settings.Save();
    }

    // A desktop file of tasks with the names, which the user's settings
    // name for HotSyncs.
    void MakeDesktopFile(const std::string& folder, const std::vector<std::string>& tasks) {
        const fs::path file = UserFolder(folder) / "Plan.mwd";
        std::ofstream(file) << "";
        Vantrell::Merrow::MerrowDataDocument document(false);
        for (const std::string& name : tasks) {
            document.CreateWish(MacFramework::String::UTF8(name.c_str()), Wish(), 0);
        }
        VantPlatform::FileSpecification specification(file);
        MerrowConduit::WriteDesktopContext(document, specification);
        ChangeSettings(folder, [&](MWHotSyncSettings& settings) {
            settings.mDesktopFile = VantPlatform::FileSystemAlias(specification.GetFSRef());
        });
    }

    // Renames a task in the desktop file, as the application would.
    void RenameOnDesktop(const std::string& folder, const std::string& from,
                         const std::string& to) {
        Vantrell::Merrow::MerrowDataDocument document(false);
        VantPlatform::FileSpecification file(UserFolder(folder) / "Plan.mwd");
        CSyncProperties properties{};
        VantConduit::ConduitInterface conduit(nullptr, properties);
        MerrowConduit::LoadDesktopFile(conduit, document, file);
        EXPECT_TRUE(Rename(document, from, to)) << from;
        document.IncrementCurrentModificationStamp();
        MerrowConduit::WriteDesktopContext(document, file);
    }

    static bool Rename(Context& context, const std::string& from, const std::string& to) {
        bool renamed = false;
        for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next()) {
            const Wish wish = wishes->GetWish();
            if (wish->GetName().to_utf8() == from) {
                wish->SetName(MacFramework::String::UTF8(to));
                renamed = true;
            }
        }
        return renamed;
    }

    // Renames a task on the user's handheld, as the handheld's own
    // application would: a change the desktop has not seen.
    void RenameOnHandheld(const std::string& folder, const std::string& from,
                          const std::string& to) {
        ASSERT_EQ(AttachHandheld(UserFolder(folder) / "Handheld"), 0);
        {
            CSyncProperties properties{};
            std::strncpy(properties.m_UserDirFSSpec.path, UserFolder(folder).c_str(),
                         sizeof properties.m_UserDirFSSpec.path - 1);
            VantConduit::ConduitInterface conduit(nullptr, properties);
            Vantrell::Merrow::MerrowDataDocument document(false);
            VantPlatform::FileSpecification file(UserFolder(folder) / "Plan.mwd");
            MerrowConduit::LoadDesktopFile(conduit, document, file);
            PalmHotSyncContext palm(conduit, document.GetContextID());
            palm.LoadDBs();
            EXPECT_TRUE(Rename(palm, from, to)) << from;
            // The handheld's application ends its change as a HotSync
            // does: the stamp moves on, and the change is written.
            palm.IncrementCurrentModificationStamp();
            EXPECT_TRUE(palm.WriteDBs(document));
        }
        AttachHandheld({});
    }

    // The desktop file's data set; "unreadable" when it cannot be loaded.
    std::string DesktopDump(const std::string& folder) {
        try {
            Vantrell::Merrow::MerrowDataDocument document(false);
            VantPlatform::FileSpecification file(UserFolder(folder) / "Plan.mwd");
            CSyncProperties properties{};
            VantConduit::ConduitInterface conduit(nullptr, properties);
            MerrowConduit::LoadDesktopFile(conduit, document, file);
            return TestSupport::DumpDataSet(document);
        } catch (...) {
            return "unreadable";
        }
    }

    // The bytes of every record of the handheld's outline, or "unreadable"
    // when a database file of the handheld does not read.
    std::string HandheldRecords(const std::string& folder) {
        std::string records;
        for (const auto& entry : fs::directory_iterator(UserFolder(folder) / "Handheld")) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() ||
                (entry.path().extension() != ".pdb" && entry.path().extension() != ".prc")) {
                continue;
            }
            HotSyncContainer::PalmDatabase database;
            if (!HotSyncContainer::ReadPalmDatabase(Read(entry.path()), database)) {
                return "unreadable " + name;
            }
            if (database.mType == 'Wsh3') {
                for (const auto& record : database.mRecords) {
                    if ((record.mAttributes & HotSyncContainer::kEntryDeleted) == 0) {
                        records += record.mData + "\n";
                    }
                }
            }
        }
        return records;
    }

    // Every task on both sides, once each.
    void ExpectBothSidesHold(const std::vector<std::string>& tasks, const std::string& where) {
        const std::string desktop = DesktopDump("ada");
        const std::string handheld = HandheldRecords("ada");
        for (const std::string& task : tasks) {
            EXPECT_EQ(Occurrences(desktop, task), 1u) << where << " " << task << "\n" << desktop;
            EXPECT_EQ(Occurrences(handheld, task), 1u) << where << " " << task;
        }
    }

    fs::path mRoot;
    std::string mUsers;
};

} // namespace

TEST(ConduitPlugInExports, EachPlugInExportsOnlyItsEntryPoints) {
    struct Row {
        const char* mPlugIn;
        std::set<std::string> mExports;
    };
    const Row rows[] = {
        {MERROW_TEST_PALM_DESKTOP_CONDUIT,
         {"OpenConduitCarbon", "ConfigureConduit", "GetConduitVersion",
          "CopyConduitNameAsCFStringRef", "CopyActionStringAsCFStringRef"}},
        {MERROW_TEST_MISSING_SYNC_CONDUIT, {"MissingSyncCreateConduit"}},
    };
    for (const Row& row : rows) {
        int status = 0;
        const std::string listing =
            Capture(std::string("nm -D --defined-only '") + row.mPlugIn + "'", status);
        ASSERT_EQ(status, 0) << row.mPlugIn;
        std::set<std::string> exports;
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) {
            // "address type name"
            const std::size_t blank = line.rfind(' ');
            exports.insert(line.substr(blank + 1));
        }
        EXPECT_EQ(exports, row.mExports) << row.mPlugIn;
    }
}

class HostedPlugIn : public HostedConduit, public testing::WithParamInterface<Mode> {};

INSTANTIATE_TEST_SUITE_P(Hosts, HostedPlugIn,
                         testing::Values(kPalmDesktop, kMissingSync, kMissingSyncWithoutClasses),
                         ModeName);

TEST_P(HostedPlugIn, NamesItselfAndRunsAHotSync) {
    const HostRun run = Host(GetParam(), "");
    EXPECT_EQ(run.mStatus, 0) << run.mOutput << run.mErrors;
    EXPECT_NE(run.mOutput.find("conduit name: Merrow 5.3 (8)\naction: Synchronize\n"),
              std::string::npos)
        << run.mOutput;
    EXPECT_NE(run.mOutput.find("result: 0x0\n"), std::string::npos) << run.mOutput;
    if (std::string(GetParam().mName) == kPalmDesktop.mName) {
        EXPECT_NE(run.mOutput.find("conduit version: 0x300\n"), std::string::npos) << run.mOutput;
    } else {
        // The information dictionary from the bundle's resources.
        EXPECT_EQ(run.mOutput.find("conduit information: Merrow\n"), 0u) << run.mOutput;
    }
    // A successful HotSync leaves no version line.
    EXPECT_EQ(Occurrences(Read(UserFolder("ada") / "HotSync Log"), "Merrow conduit version"), 0u);
}

TEST_P(HostedPlugIn, TheActionFollowsTheSettingsAndConfiguringAnswersZero) {
    const std::pair<eSyncTypes, const char*> rows[] = {
        {eSynchronize, "Synchronize"},
        {eSynchronizeSlow, "Synchronize"},
        {eHandheldOverwritesDesktop, "Handheld overwrites Macintosh"},
        {eDesktopOverwritesHandheld, "Macintosh overwrites Handheld"},
        {eInstall, "Do nothing"},
        {eDoNothing, "Do nothing"},
    };
    for (const auto& [type, action] : rows) {
        ChangeSettings("ada",
                       [&](MWHotSyncSettings& settings) { settings.SetCurrentSyncType(type); });
        const HostRun run = Host(GetParam(), "--configure");
        EXPECT_EQ(run.mStatus, 0) << type;
        EXPECT_NE(run.mOutput.find(std::string("action: ") + action + "\nresult: 0x0\n"),
                  std::string::npos)
            << type << run.mOutput;
        // Without a display the settings cannot show: that is logged, and
        // the host still hears 0.
        EXPECT_NE(run.mErrors.find("no display"), std::string::npos) << run.mErrors;
    }
}

TEST_P(HostedPlugIn, AFailedHotSyncLeavesOneVersionLine) {
    // "Macintosh overwrites handheld" with no desktop file chosen.
    ChangeSettings("ada", [](MWHotSyncSettings& settings) {
        settings.SetCurrentSyncType(eDesktopOverwritesHandheld);
    });
    const HostRun run = Host(GetParam(), "");
    EXPECT_NE(run.mOutput.find("result: 0x4003\n"), std::string::npos) << run.mOutput;
    EXPECT_EQ(run.mStatus, 3);
    const std::string log = Read(UserFolder("ada") / "HotSync Log");
    EXPECT_EQ(Occurrences(log, "-1\tMerrow conduit version 5.3 (8)\n"), 1u) << log;
    EXPECT_NE(log.find("No desktop file specified"), std::string::npos) << log;
}

TEST_P(HostedPlugIn, TwoUsersInOneProcessEachSyncTheirOwnHandheld) {
    MakeDesktopFile("ada", {"Ada's task"});
    MakeDesktopFile("bo", {"Bo's task"});
    mUsers = "Ada Bo";
    const HostRun run = Host(GetParam(), "--repeat 2");
    EXPECT_EQ(run.mStatus, 0) << run.mOutput << run.mErrors;
    EXPECT_EQ(Occurrences(run.mOutput, "result: 0x0\n"), 4u) << run.mOutput;
    // Missing Sync's own objects carry the HotSync when the host has them.
    if (std::string(GetParam().mName) == kMissingSync.mName) {
        EXPECT_EQ(run.mOutput.find("manager messages: 0\n"), std::string::npos);
    } else if (std::string(GetParam().mName) == kMissingSyncWithoutClasses.mName) {
        EXPECT_EQ(Occurrences(run.mOutput, "manager messages: 0\n"), 4u) << run.mOutput;
    }
    const std::string ada = HandheldRecords("ada");
    const std::string bo = HandheldRecords("bo");
    EXPECT_EQ(Occurrences(ada, "Ada's task"), 1u) << ada;
    EXPECT_EQ(Occurrences(ada, "Bo's task"), 0u) << ada;
    EXPECT_EQ(Occurrences(bo, "Bo's task"), 1u) << bo;
    EXPECT_EQ(Occurrences(bo, "Ada's task"), 0u) << bo;
}

TEST_P(HostedPlugIn, AUserFolderThatCannotBeFoundFailsTheHotSyncWithoutACrash) {
    fs::remove_all(UserFolder("ada"));
    const HostRun run = Host(GetParam(), "");
    // The settings cannot be read: no action, and a failed HotSync.
    EXPECT_NE(run.mOutput.find("action: \n"), std::string::npos) << run.mOutput;
    EXPECT_NE(run.mOutput.find("result: 0x4001\n"), std::string::npos)
        << run.mOutput << run.mErrors;
    EXPECT_EQ(run.mStatus, 1);
}

TEST_P(HostedPlugIn, AHandheldRestoredFromASnapshotComesBackWhole) {
    // A first HotSync with a chosen file, a second with a change on each
    // side.
    MakeDesktopFile("ada", {"Water the plants", "Book the flights", "Call the bank"});
    ASSERT_EQ(Host(GetParam(), "").mStatus, 0);
    RenameOnDesktop("ada", "Water the plants", "Water the garden");
    RenameOnHandheld("ada", "Book the flights", "Book the hotel");
    const HostRun second = Host(GetParam(), "");
    ASSERT_EQ(second.mStatus, 0) << second.mOutput << second.mErrors;

    // The handheld's databases as they were before the second HotSync.
    std::vector<fs::path> snapshots;
    for (const auto& entry : fs::directory_iterator(UserFolder("ada") / "Merrow snapshots")) {
        snapshots.push_back(entry.path());
    }
    std::sort(snapshots.begin(), snapshots.end());
    ASSERT_EQ(snapshots.size(), 2u);
    std::size_t restored = 0;
    for (const auto& entry : fs::directory_iterator(snapshots.back() / "Before HotSync")) {
        if (entry.path().extension() == ".pdb") {
            fs::copy_file(entry.path(), UserFolder("ada") / "Handheld" / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
            ++restored;
        }
    }
    ASSERT_GT(restored, 2u);

    const HostRun third = Host(GetParam(), "");
    ASSERT_EQ(third.mStatus, 0) << third.mOutput << third.mErrors;
    ExpectBothSidesHold({"Water the garden", "Book the hotel", "Call the bank"}, "restored");
    EXPECT_EQ(Occurrences(DesktopDump("ada") + HandheldRecords("ada"), "Book the flights") +
                  Occurrences(DesktopDump("ada") + HandheldRecords("ada"), "the plants"),
              0u);
}

TEST_F(HostedConduit, AnUnknownUserOrPlugInIsTheHostsOwnError) {
    mUsers = "Nobody";
    EXPECT_EQ(Host(kPalmDesktop, "").mStatus, 69);
    mUsers = "";
    const Mode notAConduit{"NotAConduit", "", MERROW_TEST_HOTSYNC_LIBRARY};
    EXPECT_EQ(Host(notAConduit, "").mStatus, 69);
}

// The program's handheld application waiting in the user's install folder
// goes onto the handheld as the HotSync begins, where an independent reader
// finds it; a file that is no database stays behind.
TEST_F(HostedConduit, FilesWaitingToBeInstalledGoOntoTheHandheld) {
    const fs::path pending = UserFolder("ada") / "Files to Install";
    fs::create_directories(pending);
    fs::copy_file(MERROW_TEST_HANDHELD_APPLICATION, pending / "Merrow.prc");
    Write("HotSync/ada/Files to Install/notes.txt", "not a database");
    const HostRun run = Host(kPalmDesktop, "");
    EXPECT_NE(run.mOutput.find("installed: Merrow\n"), std::string::npos) << run.mOutput;
    EXPECT_NE(run.mOutput.find("not installed: notes.txt"), std::string::npos) << run.mOutput;
    EXPECT_EQ(Listing(pending), "notes.txt");
    int status = -1;
    const std::string dump =
        Capture("perl '" + std::string(MERROW_TEST_DATA_FOLDER) + "/dump-prc.pl' '" +
                    (UserFolder("ada") / "Handheld" / "Merrow.prc").string() + "' 2>&1",
                status);
    EXPECT_EQ(status, 0) << dump;
    EXPECT_EQ(dump, "database 'Merrow' type appl creator Dara version 31\n"
                    "resource tAIN 1000 4d6572726f7700\n"
                    "resource tver 1000 333100\n");
}

// ---- HotSyncs cut short.

namespace {

// Where a HotSync is cut: the handheld call or file change that kills the
// host, or that fails.
struct Cut {
    const char* mName;
    const char* mVariable;
    bool mKills;
    Mode mMode;
    // Every point of the HotSync in the whole sweep, or a spread of them.
    bool mEveryPoint;
};

void PrintTo(const Cut& cut, std::ostream* out) {
    *out << cut.mName << " " << cut.mMode.mName;
}

std::string CutName(const testing::TestParamInfo<Cut>& info) {
    return std::string(info.param.mName) + info.param.mMode.mName;
}

} // namespace

class CutHotSync : public HostedConduit, public testing::WithParamInterface<Cut> {
protected:
    // One clean HotSync; if the handheld reports an earlier one
    // interrupted, the user's way out: Macintosh overwrites handheld.
    void CleanHotSync() {
        const fs::path log = UserFolder("ada") / "HotSync Log";
        const std::size_t before = Read(log).size();
        HostRun run = Host(GetParam().mMode, "");
        ASSERT_EQ(run.mStatus, 0) << Describe(run);
        if (Read(log).substr(before).find("previous HotSync attempt was interrupted") !=
            std::string::npos) {
            ChangeSettings("ada", [](MWHotSyncSettings& settings) {
                settings.SetCurrentSyncType(eDesktopOverwritesHandheld);
            });
            run = Host(GetParam().mMode, "");
            ASSERT_EQ(run.mStatus, 0) << Describe(run);
        }
    }

    // The calls or changes one HotSync from the start folder makes.
    std::size_t CountOfOneHotSync(const fs::path& start) {
        const std::string variable = GetParam().mVariable;
        if (variable.find("HANDHELD") != std::string::npos) {
            // The host counts the handheld's calls; a count past any
            // HotSync's arms the hook without firing it.
            Restore(start);
            const HostRun run = Host(GetParam().mMode, "", variable + "=1000000");
            EXPECT_EQ(run.mStatus, 0) << Describe(run);
            const std::size_t at = run.mOutput.rfind("counted: ");
            return at == std::string::npos ? 0 : std::stoul(run.mOutput.substr(at + 9));
        }
        // The plug-in's own file changes: the first count at which a kill
        // no longer fires, less one.
        std::size_t low = 1;
        std::size_t high = 4096;
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            Restore(start);
            const HostRun run = Host(GetParam().mMode, "",
                                     "MERROW_CRASH_NTH_FILE_CHANGE=" + std::to_string(middle));
            if (run.mStatus == kKilledStatus) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low - 1;
    }

    void Restore(const fs::path& start) {
        fs::remove_all(UserFolder("ada"));
        fs::copy(start, UserFolder("ada"), fs::copy_options::recursive);
    }
};

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutHotSync,
    testing::Values(
        Cut{"KilledAtAHandheldCall", "MERROW_CRASH_NTH_HANDHELD_CALL", true, kPalmDesktop, true},
        Cut{"KilledAtAHandheldCall", "MERROW_CRASH_NTH_HANDHELD_CALL", true, kMissingSync, false},
        Cut{"FailedAtAHandheldCall", "MERROW_FAIL_NTH_HANDHELD_CALL", false, kPalmDesktop, false},
        Cut{"KilledAtAFileChange", "MERROW_CRASH_NTH_FILE_CHANGE", true, kPalmDesktop, true},
        Cut{"FailedAtAFileChange", "MERROW_FAIL_NTH_FILE_CHANGE", false, kMissingSync, true}),
    CutName);

TEST_P(CutHotSync, NothingIsLostAndTheNextHotSyncBringsBothSidesTogether) {
    const std::vector<std::string> first = {"Water the plants", "Book the flights",
                                            "Call the bank"};
    MakeDesktopFile("ada", first);
    CleanHotSync();
    ExpectBothSidesHold(first, "first HotSync");

    // The state every cut starts from: a change on each side that the
    // other has not seen.
    RenameOnDesktop("ada", "Water the plants", "Water the garden");
    RenameOnHandheld("ada", "Book the flights", "Book the hotel");
    const fs::path start = PathOf("start");
    fs::copy(UserFolder("ada"), start, fs::copy_options::recursive);
    const std::vector<std::string> tasks = {"Water the garden", "Book the hotel", "Call the bank"};

    const std::size_t count = CountOfOneHotSync(start);
    ASSERT_GT(count, 3u);
    // Every point of the first steps, then ever wider apart (each a quarter
    // further on), and the last. The whole sweep (MERROW_WHOLE_SWEEPS=1)
    // takes every point of the cuts that name it, and an eighth further on
    // for the others.
    const bool everyPoint = GetParam().mEveryPoint && TestSupport::WholeSweeps();
    const std::size_t apart = TestSupport::SweepSize<std::size_t>(4, 8);
    std::vector<std::size_t> points;
    for (std::size_t n = 1; n < count; n += everyPoint ? 1 : std::max<std::size_t>(1, n / apart)) {
        points.push_back(n);
    }
    points.push_back(count);
    for (const std::size_t n : points) {
        Restore(start);
        const HostRun cut =
            Host(GetParam().mMode, "", std::string(GetParam().mVariable) + "=" + std::to_string(n));
        // A run that was not cut ends with the count of calls it made.
        if (GetParam().mKills) {
            ASSERT_EQ(cut.mStatus, kKilledStatus) << "cut at " << n << " of " << count << "\n"
                                                  << Describe(cut);
        } else {
            ASSERT_LT(cut.mStatus, 128) << "cut at " << n << " of " << count << "\n"
                                        << Describe(cut);
        }
        // Right after the cut: the desktop file holds the old or the merged
        // data, and every database of the handheld reads.
        const std::string desktop = DesktopDump("ada");
        ASSERT_NE(desktop, "unreadable") << "cut at " << n;
        EXPECT_EQ(Occurrences(desktop, "Water the garden"), 1u) << "cut at " << n;
        EXPECT_EQ(Occurrences(desktop, "Call the bank"), 1u) << "cut at " << n;
        EXPECT_EQ(Occurrences(desktop, "Book the flights") + Occurrences(desktop, "Book the hotel"),
                  1u)
            << "cut at " << n << "\n"
            << desktop;
        ASSERT_EQ(HandheldRecords("ada").rfind("unreadable", 0), std::string::npos)
            << "cut at " << n;

        CleanHotSync();
        ExpectBothSidesHold(tasks, "after the cut at " + std::to_string(n));
        EXPECT_EQ(Occurrences(DesktopDump("ada") + HandheldRecords("ada"), "Book the flights") +
                      Occurrences(DesktopDump("ada") + HandheldRecords("ada"), "the plants"),
                  0u)
            << "after the cut at " << n;
        if (HasFailure()) {
            return;
        }
    }
}
