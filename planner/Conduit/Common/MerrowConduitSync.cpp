// MerrowConduit's sync driver: one HotSync from the first check to the last
// write, its checks, and the report of a HotSync that failed.
#include "Conduit/Common/MerrowConduit.h"

#include "Conduit/Common/ConduitDataDocument.h"
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/ConduitSanityChecker.h"
#include "Conduit/Common/HotSyncLog.h"
#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/PalmDateBookDB.h"
#include "Conduit/Common/PalmHotSyncAppointmentDatabase.h"
#include "Conduit/Common/PalmHotSyncContext.h"
#include "Conduit/Common/PalmHotSyncMerrowPrefs.h"
#include "Conduit/Common/PalmHotSyncPlaceDatabase.h"
#include "Conduit/Common/PalmHotSyncSyncDatabase.h"
#include "Conduit/Common/PalmRemoteCalls.h"
#include "Conduit/Common/PalmString.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Conduit/Common/WithDocumentClosedInMW.h"
#include "Engine/SyncInfoRecord.h"
#include "Platform/DebugBlock.h"
#include "Platform/DebugContext.h"
#include "Platform/DebugDestination.h"
#include "Platform/DocumentLock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorContext.h"
#include "Platform/FileSpecification.h"
#include "Platform/LogFileDestination.h"
#include "Platform/String.h"
#include "Platform/TextEncoding.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"
#include "storage/MerrowDataDocument.h"

#include <HotSync/SyncMgr.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Vantrell::Debugging::DebugDestination;
using Vantrell::Merrow::MerrowDataDocument;

namespace {

// Runs one HotSync and turns a failure in its guarded part into log output and a return code.
// OpenConduit sets up the logs, the settings and the snapshot folder, then calls Synchronize
// inside its handlers. Synchronize runs the checks, asks the handheld for its state, loads the two
// sides into a document and a Palm context, merges or copies between them, checks the result, and
// writes the desktop file before the handheld's databases. A check can log its own message and
// throw StopSyncing; other exceptions carry a code, a source position and any ErrorContext text,
// which ReportException prints.
constexpr std::uint32_t kApplicationCreator = 'Dara';
// Thrown by the second switch in Synchronize for a sync type that none of its cases names. The
// first switch lets such a type pass.
constexpr std::int32_t kSyncErrUnhandledSyncType = 0x400E;
constexpr Activity kActivityError = 21;
// Compared with the version of the handheld's 'appl' database, not with the release number that
// the user reads in the message.
constexpr std::uint16_t kOldestApplicationVersion = 26;
// Room the handheld's compatibility layer for the newer Tasks application
// needs beside the Tasks database.
constexpr std::uint64_t kCompatibilityLayerBytes = 71680;
constexpr const char* kDownloadAddress = "https://www.palm.com/support/downloads/";

void LogAddEntry(const char* text, Activity activity) {
    Vantrell::HotSync::GetBestSyncManager().LogAddEntry(text, activity, 0);
}

MacFramework::String Text(const char* text) {
    return MacFramework::String::Localized(text);
}

// The two types that merge both ways. The overwriting types copy in one direction and are tested
// by name.
bool Synchronizes(eSyncTypes type) {
    return type == eSynchronize || type == eSynchronizeSlow;
}

// The lines of an ErrorCodeException: its message, the debug blocks it was
// thrown in, and where it was thrown with its code, in hexadecimal for a
// HotSync code.
void ReportException(VantConduit::ConduitInterface& conduit, const ErrorCodeException& error,
                     bool hexadecimal) {
    // The error-context text in force where it was thrown; else a message
    // of its own, when it has one beyond its class name.
    MacFramework::String message = error.GetContextMessage();
    // An exception whose message is just its class name says nothing to the user, so that text is
    // not shown as a message; the name still appears in the line with the source position.
    if (message.empty() && error.GetMessage() != "ErrorCodeException") {
        message = MacFramework::String::UTF8(error.GetMessage());
    }
    if (!message.empty()) {
        DebugDestination::Write(Vantrell::Debugging::kConduitMessages,
                                message.to_string(MacFramework::String::GetApplicationEncoding()));
    }
    // Prints the titles of the enclosing debug blocks first and returns the indent that sets the
    // error line below them.
    const int indent = MerrowConduit::OpenDebugContext(conduit, error.GetDebugContext());
    // The %*c pair prints one space padded to the width of indent, so three open blocks, an indent
    // of 6, give six spaces. With no blocks the width is 0 and one space is still printed.
    const char* format = hexadecimal ? "%*c%s: thrown from %s, line %ld.  Error code 0x%lX."
                                     : "%*c%s: thrown from %s, line %ld.  Error code %ld.";
    const long line = error.GetLine();
    const long code = error.GetErrorCode();
    // This first call writes nothing and only measures the text. A negative result, a formatting
    // error, counts as 0, which leaves a one-byte buffer and so no overrun in the second call.
    // Both calls must get the same arguments, or the measured length would not fit.
    const int length =
        std::snprintf(nullptr, 0, format, indent, ' ', error.what(), error.GetFile(), line, code);
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 0)) + 1);
    std::snprintf(text.data(), text.size(), format, indent, ' ', error.what(), error.GetFile(),
                  line, code);
    DebugDestination::Write(Vantrell::Debugging::kConduitErrorMessages, text.data());
}

void ReportUnhandled(const std::string& text) {
    DebugDestination::Write(Vantrell::Debugging::kConduitErrorMessages, text);
}

// The part of one HotSync that the failure handlers guard: steps from the
// application's lookup to the last write. The log file, once opened, lives
// on in the caller.
std::int32_t Synchronize(VantConduit::ConduitInterface& conduit, MWHotSyncSettings& settings,
                         const fs::path& snapshotFolder,
                         std::optional<Vantrell::Debugging::LogFileDestination>& logFile) {
    // Without the application on the handheld there is nothing to synchronize with: the conduit
    // reports success before it makes a snapshot or talks to the handheld.
    const VantConduit::PalmDatabaseInfo application(kApplicationCreator, 'appl');
    if (!application.IsFound()) {
        return 0;
    }
    if (settings.GetCurrentSyncType() == eDoNothing) {
        // Doing nothing uses up the choice made for this HotSync, just as a completed
        // synchronization does at the end, so the next one runs with the default type.
        settings.SetCurrentSyncType(settings.GetDefaultSyncType());
        return 0;
    }

    // Snapshots and the log file are extras: a failure in either step is noted and the HotSync
    // goes on. They have separate handlers, so a failed pruning does not keep the log from
    // opening.
    if (settings.mKeepSnapshots) {
        try {
            // Runs before this HotSync's folder exists. PruneSnapshots leaves one place free for
            // it: with 10 folders present and a limit of 10, the excess is 10 - 10 + 1, so one
            // folder goes.
            MerrowConduit::PruneSnapshots(settings, snapshotFolder.parent_path());
        } catch (...) {
            DebugBlock::Print("Unable to prune the Merrow snapshots");
        }
        try {
            fs::create_directories(snapshotFolder);
            logFile.emplace(Vantrell::Debugging::kAllMessages,
                            snapshotFolder / "Merrow conduit.log");
        } catch (...) {
            DebugBlock::Print("Unable to open the Merrow conduit log file");
        }
    }
    // Called without a test here because BackupEverything checks mKeepSnapshots itself. It has to
    // come before the first step that can change data, or the folder would not show the state
    // before the HotSync.
    MerrowConduit::BackupEverything(conduit, settings, snapshotFolder / "Before HotSync");

    const eSyncTypes syncType = settings.GetCurrentSyncType();
    MerrowConduit::StopIfHotSyncManagerIsAncient(conduit);
    MerrowConduit::StopIfPalmPRCIsTooOld(conduit, application);
    MerrowConduit::StopIfPalmDataIsTooNew(conduit);
    // When the desktop overwrites the handheld, the handheld's Date Book is not a source for the
    // synchronization, so an empty one need not stop it.
    if (syncType != eDesktopOverwritesHandheld) {
        MerrowConduit::StopIfDateBookIsMissingOrEmpty(conduit);
    }
    MerrowConduit::StopIfNotEnoughMemoryForPalmCompatibilityLayer(conduit);

    PalmHotSyncContext palm(conduit, 0);
    SyncCallbackOutput output;
    MerrowConduit::GetPalmCallbackOutput(conduit, output);
    // The advice given for an interrupted HotSync is to let the Macintosh overwrite the handheld.
    // That type has to skip this check, or the advised way out would be stopped as well.
    if (syncType != eDesktopOverwritesHandheld) {
        MerrowConduit::StopIfOldSyncInProgress(conduit, output);
    }
    // Has to come before handheld text is converted; UpdateSyncInfoDescriptions later reads the
    // encoding back from this context.
    MerrowConduit::DeterminePalmTextEncoding(settings, palm);

    DebugBlock::Print("Opening desktop file");
    // Stays false when the desktop overwrites the handheld, since that type requires a file
    // already chosen. True means that there is no file to resolve, lock or load until
    // WriteDesktopFile.
    bool newFile = false;
    if (syncType == eDesktopOverwritesHandheld) {
        MerrowConduit::StopIfNoDesktopFileSpecified(settings);
    } else {
        newFile = MerrowConduit::UseDefaultDesktopFileIfNotSpecified(conduit, settings);
    }
    ConduitDataDocument document;
    VantConduit::ConduitInterface::YieldCycles();
    // Until a new default file is made, the user's folder stands in.
    VantPlatform::FileSpecification file(conduit.GetUserDirectory());
    if (!newFile) {
        // The text applies only while this object lives. If resolving the alias throws,
        // ReportException picks it up as the context message and shows it in place of the
        // exception's own.
        const ErrorContext resolving(
            Text("Desktop file not found. Please check the Merrow HotSync menu settings for the "
                 "file you want to sync with or the Palm HotSync manager conduit settings to "
                 "make sure that the correct file is selected."));
        file = VantPlatform::FileSpecification(settings.mDesktopFile.GetAlias(),
                                               VantPlatform::FileSpecification::kNoUserInterface);
    }

    {
        // The inner braces end this object's life after WriteDesktopFile and before the handheld
        // is written, so the document stays closed in Merrow for the whole read, merge and write
        // of the desktop file, and no longer.
        const WithDocumentClosedInMW closed(settings.mDesktopFile.GetAlias());
        // A program that still holds the file (a copy of Merrow that takes
        // no events, one on another computer) would save over what the
        // HotSync writes into it: the HotSync stops before the file is
        // read, and holds it until it is written.
        std::shared_ptr<VantPlatform::DocumentLock> held;
        if (!newFile) {
            const ErrorContext holding(
                Text("Your desktop file is open in Merrow elsewhere (another copy of Merrow, or "
                     "another computer), so it was not synchronized. Close it there and HotSync "
                     "again."));
            VantPlatform::DocumentLock::SetProgramName("the Merrow HotSync conduit");
            // Kept in a variable of the outer block, because the ErrorContext ends with the if
            // while the lock has to last through the write.
            held = VantPlatform::DocumentLock::Acquire(file.AsPath());
        }
        // Loads the handheld's side. This has to be finished before the second switch, which
        // copies from or merges with what the context then holds.
        switch (syncType) {
        case eHandheldOverwritesDesktop: {
            const DebugBlock loading('Load', "Palm loading");
            if (!output.mDatabasesPresent) {
                LogAddEntry("Some or all of your Merrow Palm databases are missing and your "
                            "conduit setting is Handheld overwrites Macintosh. you will need to "
                            "either fix the Merrow databases, perhaps by running Merrow on the "
                            "Palm, or change your conduit setting before you can successfully "
                            "synchronize.",
                            kActivityError);
                // Stops before the copy, which would otherwise replace the desktop's data with an
                // incomplete set from the handheld.
                return kSyncErrNotFound;
            }
            MerrowConduit::LoadPalmDatabases(palm);
            break;
        }
        case eSynchronize:
        case eSynchronizeSlow: {
            const DebugBlock loading('Load', "Palm loading");
            if (output.mDatabasesPresent) {
                MerrowConduit::LoadPalmDatabases(palm);
            } else if (newFile) {
                // Neither side holds anything to synchronize.
                if (output.mVersion == 4 && output.mNeedsUpgrade) {
                    LogAddEntry("You will need to upgrade your data by running Merrow on the "
                                "Palm before you can successfully synchronize with the desktop.",
                                kActivityWarning);
                }
                // Leaves before WriteDesktopFile, so no new default file is made from two empty
                // sides.
                return 0;
            } else {
                // The handheld lacks Merrow databases but the desktop has a file. Only the Date
                // Book's IDs are fetched, and the merge goes on with no databases loaded on the
                // Palm side.
                palm.GetAppointmentDB().FetchDatebookIDs();
            }
            break;
        }
        case eDesktopOverwritesHandheld:
            // The handheld's records are about to be replaced and are not loaded, but
            // ExportToDayNotezRecordsCompletedSince returns at once unless the preferences have
            // been read.
            palm.LoadPreferences();
            break;
        default:
            break;
        }

        if (!newFile) {
            VantConduit::ConduitInterface::YieldCycles();
            // When the handheld overwrites the desktop, the file is not loaded, so CopyFrom fills
            // a document that starts out empty.
            if (Synchronizes(syncType) || syncType == eDesktopOverwritesHandheld) {
                MerrowConduit::LoadDesktopFile(conduit, document, file);
            }
        }

        // The two contexts learn each other's identity here. It has to come after loading and
        // before the LookupSyncInfo calls below, which find their records by these IDs.
        palm.SetPartnerContextID(document.GetContextID());
        // A zero ID in the reply means that the handheld gave none, and the context keeps the one
        // it has.
        if (output.mContextID != 0) {
            palm.SetContextID(output.mContextID);
        }

        switch (syncType) {
        case eHandheldOverwritesDesktop: {
            const DebugBlock copying('Cond', "Copying handheld to desktop");
            conduit.DisplayProgressMessage("Copying from Handheld...");
            VantConduit::ConduitInterface::YieldCycles();
            document.CopyFrom(palm);
            document.RemapToplevelColors();
            VantConduit::ConduitInterface::YieldCycles();
            break;
        }
        case eSynchronize:
        case eSynchronizeSlow: {
            conduit.DisplayProgressMessage("Synchronizing...");
            const DebugBlock synchronizing('Cond', "Synchronize");
            VantConduit::ConduitInterface::YieldCycles();
            // Read before SyncWith, so the export works from the stamp as it stood at the start of
            // this merge.
            const std::uint32_t since =
                palm.LookupSyncInfo(document.GetContextID())->GetRemoteStamp();
            MerrowConduit::ExportToDayNotezRecordsCompletedSince(document, palm, since);
            document.SyncWith(palm);
            DebugBlock::Print("About to RemapToplevelColors");
            document.RemapToplevelColors();
            DebugBlock::Print("Done RemapToplevelColors");
            VantConduit::ConduitInterface::YieldCycles();
            break;
        }
        case eDesktopOverwritesHandheld: {
            const DebugBlock copying('Cond', "Copying desktop to handheld");
            conduit.DisplayProgressMessage("Copying from Desktop...");
            VantConduit::ConduitInterface::YieldCycles();
            // The largest 32-bit value never lowers the minimum taken in the export, so the
            // document's own stamp alone sets the limit.
            MerrowConduit::ExportToDayNotezRecordsCompletedSince(document, palm, 0xFFFFFFFF);
            // The handheld's own To Do categories of the places survive the
            // copy, which knows nothing of them.
            std::map<PlaceID, unsigned char> categories;
            palm.GetPlaceDB().SaveToDoExportCategories(categories);
            palm.CopyFrom(document);
            palm.GetPlaceDB().RestoreToDoExportCategories(categories);
            palm.GetAppointmentDB().FetchDatebookIDs();
            VantConduit::ConduitInterface::YieldCycles();
            break;
        }
        default:
            // A type that reached this point was neither loaded nor merged. Throwing keeps it from
            // going on to the writes below.
            ThrowSyncErrorCodeException(kSyncErrUnhandledSyncType);
        }

        // Both results exist only in the two contexts so far. A StopSyncing thrown here skips
        // WriteDesktopFile and WritePalmDatabases alike.
        MerrowConduit::StopIfContextsNotSane(conduit, document, palm);
        // Goes before both writes, so that the new descriptions are saved on both sides.
        MerrowConduit::UpdateSyncInfoDescriptions(settings, document, palm);
        MerrowConduit::WriteDesktopFile(conduit, settings, document, file, newFile);
    }

    if (syncType == eDesktopOverwritesHandheld) {
        palm.PurgeDBs();
    }
    MerrowConduit::WritePalmDatabases(conduit, document, palm);
    // The chosen type holds for one HotSync. An exception from the steps above skips this line, so
    // a choice such as overwriting the handheld still stands for the next attempt.
    settings.SetCurrentSyncType(settings.GetDefaultSyncType());
    // The snapshot lists the handheld as it is now, new databases included.
    VantConduit::PalmDatabaseInfo::ForgetDirectory();
    MerrowConduit::BackupEverything(conduit, settings, snapshotFolder / "After HotSync");
    conduit.DisplayProgressMessage("Merrow Done");
    return 0;
}

} // namespace

// The setup order matters, since locals are destroyed in reverse: the settings go first, then the
// log file, and the HotSync log last, so it outlives both.
std::int32_t MerrowConduit::OpenConduit(VantConduit::ConduitInterface& conduit) {
    const Vantrell::Debugging::HotSyncLog hotSyncLog(Vantrell::Debugging::kAllMessages);
    // Closed after the settings are saved, so that a failure to save them
    // reaches the file too.
    std::optional<Vantrell::Debugging::LogFileDestination> logFile;
    MWHotSyncSettings settings(conduit);
    // Worked out once, so that the folders before and after the HotSync and the log file share one
    // dated parent. A second call could give another time.
    const fs::path snapshotFolder = GetBackupDirectoryPath(conduit);
    const DebugBlock block('Cond', "OpenConduit");
    try {
        // The handlers run from the most specific to the most general, and the first match wins.
        return Synchronize(conduit, settings, snapshotFolder, logFile);
    } catch (const StopSyncing& stop) {
        // The thrower has already told the user why, so only the code is passed on. A code of 0
        // ends the conduit as a success, which an interrupted earlier synchronization uses.
        return stop.GetCode();
    } catch (const SyncErrorCodeException& error) {
        // ReportException takes this as an ErrorCodeException too, so this handler has to stand
        // before that one. Otherwise the HotSync code would be printed in decimal and replaced by
        // kSyncErrUnknown.
        ReportException(conduit, error, true);
        return error.GetErrorCode();
    } catch (const ErrorCodeException& error) {
        ReportException(conduit, error, false);
        // The code of a general exception is not a HotSync code, so it is only printed, and the
        // caller gets kSyncErrUnknown.
        return kSyncErrUnknown;
    } catch (const std::exception& error) {
        ReportUnhandled(std::string("Unhandled exception: ") + error.what() + ".");
        return kSyncErrUnknown;
    } catch (std::int32_t code) {
        ReportUnhandled("Unhandled exception.  Error code " + std::to_string(code) + ".");
        return kSyncErrUnknown;
    } catch (...) {
        ReportUnhandled("Unhandled exception.");
        return kSyncErrUnknown;
    }
}

// ---- The checks

void MerrowConduit::StopIfHotSyncManagerIsAncient(VantConduit::ConduitInterface& conduit) {
    DebugBlock::Print("Checking Sync Manager API version");
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    ThrowIfSyncError(Vantrell::HotSync::GetBestSyncManager().SyncGetAPIVersion(&major, &minor));
    // The oldest accepted API is 2.1: versions 1.x and 2.0 stop here, while 2.1 and 3.0 pass.
    if (major <= 1 || (major == 2 && minor == 0)) {
        conduit.LogMessage(kActivityWarning,
                           "The version of HotSync Manager you are using (%d.%d) is too old to "
                           "work correctly with the Merrow conduit.  Please visit %s and "
                           "download the latest version of the desktop software.",
                           static_cast<int>(major), static_cast<int>(minor), kDownloadAddress);
        throw StopSyncing(kSyncErrUnknown);
    }
}

void MerrowConduit::StopIfPalmPRCIsTooOld(VantConduit::ConduitInterface& conduit,
                                          const VantConduit::PalmDatabaseInfo& application) {
    DebugBlock::Print("Checking version of Merrow for Palm OS");
    if (application.OlderThanVersion(kOldestApplicationVersion)) {
        conduit.LogMessage(kActivityWarning,
                           "The version of Merrow on your Palm handheld is too old to HotSync "
                           "using this conduit.  Please install Merrow 3.0.4 or later on your "
                           "handheld.");
        throw StopSyncing(kSyncErrUnknown);
    }
}

void MerrowConduit::StopIfPalmDataIsTooNew(VantConduit::ConduitInterface& conduit) {
    // Each database has its own newest known version: 2 for 'Wsh3' and 0 for the other three. A
    // single newer one is enough to stop, before any of them is loaded. A change of format here
    // means raising the matching limit.
    const bool tooNew =
        VantConduit::PalmDatabaseInfo(kApplicationCreator, 'Wsh3').NewerThanVersion(2) ||
        VantConduit::PalmDatabaseInfo(kApplicationCreator, 'Plc3').NewerThanVersion(0) ||
        VantConduit::PalmDatabaseInfo(kApplicationCreator, 'Snc3').NewerThanVersion(0) ||
        VantConduit::PalmDatabaseInfo(kApplicationCreator, 'Apt3').NewerThanVersion(0);
    if (tooNew) {
        conduit.LogMessage(kActivityWarning,
                           "The Merrow data on your handheld is in a newer format that this "
                           "version of the Merrow conduit does not understand.  Please upgrade "
                           "your conduit.");
        throw StopSyncing(kSyncErrUnknown);
    }
}

void MerrowConduit::StopIfDateBookIsMissingOrEmpty(VantConduit::ConduitInterface&) {
    const VantConduit::PalmDatabaseInfo appointments(kApplicationCreator, 'Apt3');
    // An empty Date Book matters only if Merrow has appointment records that rely on it. With no
    // 'Apt3' database, or one without records, the HotSync goes on.
    if (appointments.IsFound() && appointments.RecordCount() > 0 &&
        VantConduit::PalmDateBookDB::IsMissingOrEmpty()) {
        LogAddEntry("Merrow on your handheld contains tasks that happen \"By Date Book\", but the "
                    "Calendar/Date Book on your handheld is empty.  Please restore the "
                    "Calendar/Date Book to your handheld.  If this HotSync pass is already "
                    "restoring your Date Book data, then the issue may already be resolved and "
                    "this message should go away in the next HotSync.",
                    kActivityWarning);
        throw StopSyncing(kSyncErrUnknown);
    }
}

void MerrowConduit::StopIfNotEnoughMemoryForPalmCompatibilityLayer(
    VantConduit::ConduitInterface& conduit) {
    const VantConduit::PalmDatabaseInfo tasks('PTod', 'DATA');
    // A handheld without this Tasks database needs no room for the compatibility layer, so the
    // memory check does not apply.
    if (!tasks.IsFound()) {
        return;
    }
    // Widened to 64 bits before adding, so the sum cannot wrap and pass the test by mistake.
    const std::uint64_t needed = std::uint64_t{tasks.GetTotalSize()} + kCompatibilityLayerBytes;
    const std::uint64_t free = VantConduit::PalmDatabaseInfo::GetCardInfo().m_FreeRam;
    if (needed > free) {
        conduit.LogMessage(
            kActivityWarning,
            "You need an additional %d KB of free internal storage space on your handheld to "
            "synchronize Merrow. Newer Palm OS-based handhelds include updated Calendar and "
            "Tasks applications that require additional memory to work with third-party "
            "applications. You can free up storage space by using the Purge command in the "
            "Calendar and Tasks applications, by moving other applications (not Merrow) to an "
            "external storage card, or by deleting unused applications.",
            static_cast<int>((needed - free + 1023) / 1024));
        throw StopSyncing(kSyncErrUnknown);
    }
}

void MerrowConduit::StopIfOldSyncInProgress(VantConduit::ConduitInterface&,
                                            const SyncCallbackOutput& output) {
    if (!output.mSyncInterrupted) {
        return;
    }
    LogAddEntry("It appears that a previous HotSync attempt was interrupted.", kActivityWarning);
    LogAddEntry("To correct this situation, please open the conduit settings for Merrow,",
                kActivityWarning);
    LogAddEntry("select Macintosh overwrites handheld and HotSync again.", kActivityWarning);
    // Ends with code 0, so OpenConduit returns success although nothing was synchronized; the
    // three log entries are what tells the user.
    throw StopSyncing(0);
}

void MerrowConduit::StopIfNoDesktopFileSpecified(MWHotSyncSettings& settings) {
    if (settings.mDesktopFile.HasAlias()) {
        return;
    }
    LogAddEntry("No desktop file specified", kActivityError);
    LogAddEntry("Please specify a file to sync with in your conduit settings.", kActivityText);
    // Not a StopSyncing: this goes through ReportException and returns kSyncErrNotFound to the
    // HotSync manager, on top of the two entries above.
    ThrowSyncErrorCodeException(kSyncErrNotFound);
}

void MerrowConduit::StopIfContextsNotSane(VantConduit::ConduitInterface& conduit,
                                          DesktopContext& document, PalmHotSyncContext& palm) {
    bool problems = false;
    {
        ConduitSanityChecker checker(conduit, "desktop");
        document.SanityCheck(checker);
        problems = checker.GetProblemCount() > 0;
    }
    {
        // The handheld's side is checked even if the desktop's has already failed, so one run
        // examines both. Each checker ends with its own block and counts only its side's problems.
        ConduitSanityChecker checker(conduit, "Palm");
        palm.SanityCheck(checker);
        problems = problems || checker.GetProblemCount() > 0;
    }
    if (problems) {
        // Set up here not for a later throw but as the source of the message: GetCurrentMessage
        // reads it back for the log, so it must still be in scope at that call.
        const ErrorContext inconsistent(
            Text("Synchronization could not complete because the results would be "
                 "inconsistent. Your data has not been modified on either platform. Please "
                 "contact Vantrell for assistance."));
        // The message is passed as an argument to a fixed format, so a percent sign in a
        // translation is not read as a conversion.
        conduit.LogMessage(kActivityWarning, "%s",
                           ErrorContext::GetCurrentMessage().to_utf8().c_str());
        throw StopSyncing(kSyncErrUnknown);
    }
}

// ---- The steps

void MerrowConduit::DeterminePalmTextEncoding(MWHotSyncSettings& settings,
                                              PalmHotSyncContext& palm) {
    switch (settings.mEncodingChoice) {
    case MWHotSyncSettings::kSystemEncoding:
        palm.SetEncoding(Vantrell::TextEncoding::System());
        break;
    case MWHotSyncSettings::kStoredEncoding:
        palm.SetEncoding(settings.mStoredEncoding);
        break;
    case MWHotSyncSettings::kAskHandheld:
        DebugBlock::Print("Determining text encoding of Palm");
        // If the handheld gives no answer, the context keeps the encoding it already has, as it
        // does for a choice not listed here.
        if (const std::optional<std::uint8_t> id = PalmRemoteCalls::AskTextEncoding()) {
            palm.SetEncoding(Vantrell::TextEncoding::Palm(*id));
        }
        break;
    default:
        break;
    }
}

void MerrowConduit::LoadPalmDatabases(PalmHotSyncContext& palm) {
    const ErrorContext loading(Text("Palm load failed"));
    try {
        palm.LoadDBs();
    } catch (const ErrorCodeException& error) {
        // Only missing databases are tolerated; the synchronization then goes on with what the
        // context holds. The bare throw passes other errors on with their own type, so the
        // handlers in OpenConduit still tell HotSync codes from general ones.
        if (error.GetErrorCode() != kSyncErrNotFound) {
            throw;
        }
        DebugBlock::Print("Palm DBs not found; creating empty DBs.");
    }
}

void MerrowConduit::ExportToDayNotezRecordsCompletedSince(DesktopContext& document,
                                                          PalmHotSyncContext& palm,
                                                          std::uint32_t since) {
    const PalmHotSyncMerrowPrefs& preferences = palm.GetPreferences();
    // The preferences have to be loaded first. If they were not read, the export setting is
    // unknown and counts as off.
    if (!preferences.PreferencesRead() || !preferences.GetData().mJournalExport) {
        return;
    }
    const std::uint32_t local = document.LookupSyncInfo(palm.GetContextID())->GetLocalStamp();
    // The earlier of the two stamps sets the start, so nothing that either side has yet to account
    // for is left out: with a local stamp of 120 and a since of 95, the export starts from 95.
    palm.ExportToDayNotez(document, std::min(local, since));
}

void MerrowConduit::UpdateSyncInfoDescriptions(MWHotSyncSettings& settings,
                                               DesktopContext& document, PalmHotSyncContext& palm) {
    DebugBlock::Print("Updating sync info descriptions");
    CUserIDInfo user{};
    ThrowIfSyncError(Vantrell::HotSync::GetBestSyncManager().SyncReadUserID(user));
    // Makes sure that the name ends within its array, since std::string below reads up to the
    // first zero byte. A name that filled the array would lose its last byte.
    user.m_pName[sizeof user.m_pName - 1] = '\0';
    // Three records are named: the document's entry for the handheld, its entry for itself, and
    // the handheld's entry for the document. The last two get the same description, so both sides
    // know the file by one name.
    const RefcountedReference<SyncInfoRecord> handheldInDocument =
        document.LookupSyncInfo(palm.GetContextID());
    const RefcountedReference<SyncInfoRecord> documentInDocument =
        document.LookupSyncInfo(document.GetContextID());
    const RefcountedReference<SyncInfoRecord> documentInHandheld =
        palm.LookupSyncInfo(document.GetContextID());

    // The name arrives in the handheld's encoding, so DeterminePalmTextEncoding must have run, or
    // accented letters could come out wrong.
    const MacFramework::String name =
        PalmToDesktopString(std::string(user.m_pName), palm.GetEncoding());
    handheldInDocument->SetRemoteDescription(MacFramework::String::UTF8("Palm: " + name.to_utf8()));
    const MacFramework::String description =
        DesktopContext::GetDocumentDescription(settings.mDesktopFile.GetUnicodeName());
    documentInHandheld->SetRemoteDescription(description);
    documentInDocument->SetRemoteDescription(description);
}

void MerrowConduit::WritePalmDatabases(VantConduit::ConduitInterface& conduit,
                                       MerrowDataDocument& document, PalmHotSyncContext& palm) {
    const DebugBlock block('Cond', "Writing data to handheld");
    conduit.DisplayProgressMessage("Writing Palm databases...");
    palm.DestroyUnnecessaryRecords(true);
    // A refusal comes back as false and not as an exception, so it is turned into one here. The
    // desktop file has been written by then; the throw keeps Synchronize from resetting the sync
    // type, taking the second snapshot and showing that it is done.
    if (!palm.WriteDBs(document)) {
        // The handheld refused a write: its data is incomplete, and the
        // HotSync must not be reported as done.
        const ErrorContext writing(Text("The Merrow data could not be written to your handheld."));
        ThrowSyncErrorCodeException(kSyncErrUnknown);
    }
}

std::int32_t MerrowConduit::OpenDebugContext(VantConduit::ConduitInterface&,
                                             Vantrell::Debugging::DebugContext* context) {
    std::vector<const Vantrell::Debugging::DebugContext*> chain;
    // Parents are reached from the innermost block outward, so the chain is gathered first and
    // then written in reverse, with the outermost title on top. A null context gives an empty
    // chain and a result of 0.
    for (const Vantrell::Debugging::DebugContext* each = context; each != nullptr;
         each = each->GetParent()) {
        chain.push_back(each);
    }
    for (auto each = chain.rbegin(); each != chain.rend(); ++each) {
        DebugDestination::Write(Vantrell::Debugging::kBlockOpenMessages, (*each)->GetTitle());
    }
    // Two columns for each block, so a chain of three returns 6, which ReportException uses as the
    // width before its error line.
    return 2 * static_cast<std::int32_t>(chain.size());
}
