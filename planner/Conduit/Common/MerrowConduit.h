// MerrowConduit: the conduit's HotSync operations, as static members of a
// class that is never instantiated. This holds the remote calls of a
// HotSync's start, the desktop document's finding, loading and writing,
// and the snapshots taken before and after a HotSync; the sync driver that
// runs them in order joins them here.
#pragma once

#include <cstdint>
#include <filesystem>

namespace VantConduit {
class ConduitInterface;
}

class DesktopContext;
class MWHotSyncSettings;
struct SyncCallbackOutput;

namespace VantPlatform {
class FileSpecification;
}

class MerrowConduit {
public:
    MerrowConduit() = delete;

    // Thrown by a check that ends the HotSync after writing its own lines
    // to the HotSync log: the HotSync's result code (0 for a HotSync that
    // was skipped without error).
    class StopSyncing {
    public:
        explicit StopSyncing(std::int32_t code)
            : mCode(code) {}
        std::int32_t GetCode() const { return mCode; }

    private:
        std::int32_t mCode;
    };

    // Runs one HotSync between the HotSync user's desktop document and the
    // handheld; answers 0 or the HotSync error code.
    static std::int32_t OpenConduit(VantConduit::ConduitInterface& ci);

    // The most 0x8001 steps the handheld application is given to finish an
    // incomplete Date Book synchronization.
    static constexpr int kMaximumResumeSteps = 1000;

    // ---- The handheld application at the start of a HotSync.

    // Asks the handheld application for its state (0x8000) and lets it
    // finish an incomplete Date Book synchronization (0x8001, step by step,
    // at most kMaximumResumeSteps steps). An application that is missing
    // or of another protocol version, or one that never finishes, stops the
    // HotSync (StopSyncing); a failed call throws SyncErrorCodeException.
    static void GetPalmCallbackOutput(VantConduit::ConduitInterface& conduit,
                                      SyncCallbackOutput& output);

    // ---- The desktop document.

    // False when the settings name a desktop file, or the default file
    // exists in the HotSync user's folder (the settings then name it);
    // true when a new default file is to be made when the document is
    // written.
    static bool UseDefaultDesktopFileIfNotSpecified(VantConduit::ConduitInterface& conduit,
                                                    MWHotSyncSettings& settings);
    // The settings' desktop file, or the default file of the HotSync user's
    // folder; it need not exist.
    static std::filesystem::path BoostPathToDocument(VantConduit::ConduitInterface& conduit,
                                                     MWHotSyncSettings& settings);
    // Reads the document from the file and repairs what a consistency check
    // finds; a document still inconsistent after one repair throws
    // SyncErrorCodeException(0x4001).
    static void LoadDesktopFile(VantConduit::ConduitInterface& conduit, DesktopContext& document,
                                VantPlatform::FileSpecification& file);
    // Writes the document into the file (a new default file first when
    // asked to, which the settings then name, and which file becomes).
    static void WriteDesktopFile(VantConduit::ConduitInterface& conduit,
                                 MWHotSyncSettings& settings, DesktopContext& document,
                                 VantPlatform::FileSpecification& file, bool newFile);
    // Safe-saves the document into the file and records it as recently
    // used.
    static void WriteDesktopContext(DesktopContext& document,
                                    VantPlatform::FileSpecification& file);

    // ---- Snapshots.

    // "Merrow snapshots/<local time>" in the HotSync user's folder; a
    // folder of that name that exists already gets a suffix (" 2", " 3"...)
    // so that two HotSyncs in one second never share one.
    static std::filesystem::path GetBackupDirectoryPath(VantConduit::ConduitInterface& conduit);
    // Copies into the folder everything a HotSync can change, when the
    // settings keep snapshots. Never throws: each failure is logged.
    static void BackupEverything(VantConduit::ConduitInterface& conduit,
                                 MWHotSyncSettings& settings, const std::filesystem::path& folder);
    // Deletes the oldest snapshot folders so that, with the next one, at
    // most the settings' count remain. Entries that are not folders (files,
    // links) are neither counted nor deleted.
    static void PruneSnapshots(MWHotSyncSettings& settings, const std::filesystem::path& snapshots);
    // Deletes a folder tree. Links are removed as links: what they point to
    // is never entered.
    static void DeleteDirectory(const std::filesystem::path& folder);
};
