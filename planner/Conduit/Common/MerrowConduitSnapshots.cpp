// MerrowConduit's snapshots: dated folders of what a HotSync can change,
// taken before and after it, of which a bounded number are kept.
#include "Conduit/Common/MerrowConduit.h"

#include "Conduit/Common/Backups.h"
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Platform/DebugBlock.h"

#include <HotSync/SyncMgr.h>

#include <ctime>
#include <exception>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSnapshotsFolder = "Merrow snapshots";
constexpr std::uint32_t kApplicationCreator = 'Dara';

// Whether anything, a link included, has the name. What cannot be asked
// counts as free: making the folder then fails, and is logged.
bool Taken(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The two lines of a backup that could not be made.
void LogBackupFailure(const char* reason, const fs::path& folder) {
    if (reason != nullptr) {
        VantConduit::ConduitInterface::LogMessage(
            kActivityText, "Unable to create Merrow snapshots: %s\n", reason);
    } else {
        VantConduit::ConduitInterface::LogMessage(kActivityText,
                                                  "Unable to create Merrow snapshots\n");
    }
    VantConduit::ConduitInterface::LogMessage(
        kActivityText,
        "Please make sure that you have permission to create files and folders in %s\n",
        folder.parent_path().parent_path().c_str());
}

// The newer Calendar and Tasks applications keep the date book and to-do
// list under their own creators.
VantConduit::PalmDatabaseInfo Newest(std::uint32_t newer, std::uint32_t older) {
    const VantConduit::PalmDatabaseInfo compatibility('pdmE', 'aexo');
    VantConduit::PalmDatabaseInfo current(newer, 'DATA');
    if (compatibility.IsFound() && current.IsFound()) {
        return current;
    }
    return VantConduit::PalmDatabaseInfo(older, 'DATA');
}

} // namespace

fs::path MerrowConduit::GetBackupDirectoryPath(VantConduit::ConduitInterface& conduit) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "%Y-%m-%d %H.%M.%S", &local);
    const fs::path snapshots = conduit.GetUserDirectoryAsPath() / kSnapshotsFolder;
    fs::path folder = snapshots / name;
    // A second HotSync in the same second gets a folder of its own, which
    // still sorts after the first.
    for (int suffix = 2; Taken(folder); ++suffix) {
        folder = snapshots / (std::string(name) + " " + std::to_string(suffix));
    }
    return folder;
}

void MerrowConduit::BackupEverything(VantConduit::ConduitInterface& conduit,
                                     MWHotSyncSettings& settings, const fs::path& folder) {
    DebugBlock block('Cond', "BackupEverything");
    if (!settings.mKeepSnapshots) {
        return;
    }
    try {
        fs::create_directories(folder);
        try {
            const fs::path document = PathToDocument(conduit, settings);
            if (fs::is_regular_file(document)) {
                fs::copy_file(document, folder / document.filename());
            }
        } catch (const std::exception& error) {
            VantConduit::ConduitInterface::LogMessage(
                kActivityText, "Unable to create snapshot for Merrow data (.mwd) file: %s\n",
                error.what());
        } catch (...) {
            VantConduit::ConduitInterface::LogMessage(
                kActivityText, "Unable to create snapshot for Merrow data (.mwd) file\n");
        }
        BackupPalmDesktop(conduit, folder);
        try {
            BackupICal(folder);
        } catch (const std::exception& error) {
            VantConduit::ConduitInterface::LogMessage(
                kActivityText, "Unable to create Merrow snapshot for iCal: %s\n", error.what());
        } catch (...) {
            VantConduit::ConduitInterface::LogMessage(
                kActivityText, "Unable to create Merrow snapshot for iCal\n");
        }
        for (const std::uint32_t type : {'Wsh3', 'Apt3', 'Plc3', 'Snc3'}) {
            BackupDatabase(conduit, VantConduit::PalmDatabaseInfo(kApplicationCreator, type),
                           folder);
        }
        BackupDatabase(conduit, Newest('PDat', 'date'), folder);
        BackupDatabase(conduit, Newest('PTod', 'todo'), folder);
    } catch (const std::exception& error) {
        LogBackupFailure(error.what(), folder);
    } catch (...) {
        LogBackupFailure(nullptr, folder);
    }
}

void MerrowConduit::PruneSnapshots(MWHotSyncSettings& settings, const fs::path& snapshots) {
    DebugBlock block('Snap', "PruneSnapshots");
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(snapshots, error))) {
        return;
    }
    // A link's own status: a link to a folder is no snapshot folder.
    std::set<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(snapshots)) {
        if (entry.is_directory() && !entry.is_symlink()) {
            folders.insert(entry.path());
        }
    }
    const long excess = static_cast<long>(folders.size()) - settings.mSnapshotCount + 1;
    long deleted = 0;
    for (const fs::path& folder : folders) {
        if (deleted++ >= excess) {
            break;
        }
        DeleteDirectory(folder);
    }
}

void MerrowConduit::DeleteDirectory(const fs::path& folder) {
    DebugBlock block('Snap', "DeleteDirectory");
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        entries.push_back(entry.path());
    }
    for (const fs::path& entry : entries) {
        if (fs::is_directory(fs::symlink_status(entry))) {
            DeleteDirectory(entry);
        } else {
            fs::remove(entry);
        }
    }
    fs::remove(folder);
}
