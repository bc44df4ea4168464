// MerrowConduit: the conduit's HotSync operations, as static members of a
// class that is never instantiated: the sync driver that runs one HotSync,
// its checks, the remote calls of a HotSync's start, the desktop document's
// finding, loading and writing, and the snapshots taken before and after a
// HotSync.
#pragma once

#include <cstdint>
#include <filesystem>

namespace VantConduit {
class ConduitInterface;
}

class DesktopContext;
class MWHotSyncSettings;
class PalmHotSyncContext;
struct SyncCallbackOutput;

namespace VantConduit {
class PalmDatabaseInfo;
}

namespace Vantrell::Debugging {
class DebugContext;
}

namespace Vantrell::Merrow {
class MerrowDataDocument;
}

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

    // ---- The sync driver.

    // Runs one HotSync between the HotSync user's desktop document and the
    // handheld, as the settings' current sync type says, and answers the
    // HotSync's result: 0 when it completed or was skipped, else a HotSync
    // error code. Every line for the user goes to the HotSync log (and the
    // snapshot's log file). Only a failure to read the settings or to find
    // the user's folder is thrown; everything after is turned into the
    // result.
    static std::int32_t OpenConduit(VantConduit::ConduitInterface& conduit);

    // The checks: each writes its lines and throws StopSyncing (or, for a
    // missing desktop file, SyncErrorCodeException 0x4003) when the HotSync
    // cannot go on.
    static void StopIfHotSyncManagerIsAncient(VantConduit::ConduitInterface& conduit);
    static void StopIfPalmPRCIsTooOld(VantConduit::ConduitInterface& conduit,
                                      const VantConduit::PalmDatabaseInfo& application);
    static void StopIfPalmDataIsTooNew(VantConduit::ConduitInterface& conduit);
    static void StopIfDateBookIsMissingOrEmpty(VantConduit::ConduitInterface& conduit);
    static void
    StopIfNotEnoughMemoryForPalmCompatibilityLayer(VantConduit::ConduitInterface& conduit);
    static void StopIfOldSyncInProgress(VantConduit::ConduitInterface& conduit,
                                        const SyncCallbackOutput& output);
    static void StopIfNoDesktopFileSpecified(MWHotSyncSettings& settings);
    // Checks (and repairs) both data sets after the transfer; a problem in
    // either stops the HotSync before anything is written.
    static void StopIfContextsNotSane(VantConduit::ConduitInterface& conduit,
                                      DesktopContext& document, PalmHotSyncContext& palm);

    // The handheld's text encoding as the settings choose it: the system's,
    // the stored one, or the handheld's own answer (Palm Latin-1 when it
    // gives none).
    static void DeterminePalmTextEncoding(MWHotSyncSettings& settings, PalmHotSyncContext& palm);
    // Loads the handheld's databases; a missing one ends loading, leaving
    // the rest empty.
    static void LoadPalmDatabases(PalmHotSyncContext& palm);
    // Sends the tasks completed since the older of the stamp and the last
    // meeting to the handheld's journal, when the handheld asks for them.
    static void ExportToDayNotezRecordsCompletedSince(DesktopContext& document,
                                                      PalmHotSyncContext& palm,
                                                      std::uint32_t since);
    // Names the two partners in both data sets' partner records.
    static void UpdateSyncInfoDescriptions(MWHotSyncSettings& settings, DesktopContext& document,
                                           PalmHotSyncContext& palm);
    // Writes the handheld data set back; a write the handheld refuses
    // throws SyncErrorCodeException 0x4001.
    static void WritePalmDatabases(VantConduit::ConduitInterface& conduit,
                                   Vantrell::Merrow::MerrowDataDocument& document,
                                   PalmHotSyncContext& palm);
    // Writes the names of the debug blocks from the outermost to the
    // context, one line each, and answers the indent of a line below them:
    // twice their number (0 for no context).
    static std::int32_t OpenDebugContext(VantConduit::ConduitInterface& conduit,
                                         Vantrell::Debugging::DebugContext* context);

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
    static std::filesystem::path PathToDocument(VantConduit::ConduitInterface& conduit,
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
