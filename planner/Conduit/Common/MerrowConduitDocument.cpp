// MerrowConduit's desktop document: finding it, reading and checking it,
// and writing it back.
#include "Conduit/Common/MerrowConduit.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/ConduitSanityChecker.h"
#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Desktop/FileInputStream.h"
#include "Desktop/FileOutputStream.h"
#include "Engine/SanityChecker.h"
#include "Engine/StorableObject.h"
#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorContext.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/OpenFileHandle.h"
#include "Platform/SaveFileSafely.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"
#include "storage/MWUserPrefs.h"

#include <HotSync/SyncMgr.h>

namespace {

constexpr std::uint32_t kDocumentCode = 'Dara';

// Looking up the default file, building its path and creating it all take the name from here; it
// is localized, so a separate literal could miss the file that was created.
MacFramework::String DefaultFileName() {
    return MacFramework::String::Localized("Merrow data.mwd", "default name of data file");
}

MacFramework::String Text(const char* text) {
    return MacFramework::String::Localized(text);
}

} // namespace

bool MerrowConduit::UseDefaultDesktopFileIfNotSpecified(VantConduit::ConduitInterface& conduit,
                                                        MWHotSyncSettings& settings) {
    if (settings.mDesktopFile.HasAlias()) {
        return false;
    }
    DebugBlock block('DefF', "No desktop file specified in conduit settings.");
    try {
        VantPlatform::FileSpecification file(conduit.GetUserDirectory());
        file.Child(DefaultFileName());
        // An FSRef can only refer to an existing item, so a missing default file fails here and
        // the catch below answers true. On success the settings hold the file, and a later call
        // returns at the first test.
        settings.mDesktopFile = file.GetFSRef();
        return false;
    } catch (...) {
        // Normally: no default file yet; it is made when the document is
        // written.
        return true;
    }
}

std::filesystem::path MerrowConduit::PathToDocument(VantConduit::ConduitInterface& conduit,
                                                    MWHotSyncSettings& settings) {
    if (settings.mDesktopFile.HasAlias()) {
        return VantPlatform::FileSpecification(settings.mDesktopFile.GetAlias(),
                                               VantPlatform::FileSpecification::kNoUserInterface)
            .AsPath();
    }
    return conduit.GetUserDirectoryAsPath() / DefaultFileName().to_utf8();
}

void MerrowConduit::LoadDesktopFile(VantConduit::ConduitInterface& conduit,
                                    DesktopContext& document,
                                    VantPlatform::FileSpecification& file) {
    DebugBlock block('Cond', "LoadDesktopFile");
    const ErrorContext reading(Text("Error reading desktop file."));
    try {
        VantPlatform::OpenFileHandle handle(file, fsRdPerm);
        FileInputStream stream(handle);
        document.ReadDocument(stream);
    } catch (const StorableObject::DataFormatError& error) {
        // Reported as a failure to read the desktop file, like every other.
        ThrowErrorCodeException(error.what());
    }
    VantConduit::ConduitInterface::YieldCycles();
    DebugBlock checking('Cond', "Sanity checking desktop data");
    const ErrorContext inconsistent(
        Text("Your desktop data file contains data that is not self-consistent.Merrow was not "
             "able to repair the problems!"));
    // The first check both counts and repairs, so a count above 0 does not yet mean failure. A
    // fresh checker then counts anew: 3 problems followed by 0 let the HotSync go on, 3 followed
    // by 1 throw. The repairs are made in memory; the file changes only when the document is
    // written.
    ConduitSanityChecker checker(conduit, "desktop");
    document.SanityCheck(checker);
    if (checker.GetProblemCount() > 0) {
        conduit.LogMessage(kActivityWarning,
                           "Your data has been repaired prior to synchronizing with the Palm.");
        SanityChecker again;
        document.SanityCheck(again);
        if (again.GetProblemCount() > 0) {
            conduit.LogMessage(kActivityWarning, "Still corrupted after repair.");
            ThrowSyncErrorCodeException(kSyncErrUnknown);
        }
    }
    VantConduit::ConduitInterface::YieldCycles();
}

void MerrowConduit::WriteDesktopFile(VantConduit::ConduitInterface& conduit,
                                     MWHotSyncSettings& settings, DesktopContext& document,
                                     VantPlatform::FileSpecification& file, bool newFile) {
    DebugBlock block('Cond', "Writing desktop file");
    conduit.DisplayProgressMessage("Writing desktop file...");
    // Done before the document is written so that the destroyed records do not reach the file.
    document.DestroyUnnecessaryRecords(false);
    // The default file is created only at this point, so a HotSync that stops earlier leaves no
    // empty file behind.
    if (newFile) {
        {
            // The inner block limits this context to the creation, so a failure to resolve the new
            // alias is reported with the message below instead.
            const ErrorContext creating(Text("Could not create default file."));
            VantPlatform::FileSpecification created(conduit.GetUserDirectory());
            created.CreateFile(DefaultFileName(), kDocumentCode, kDocumentCode);
            settings.mDesktopFile = created.GetFSRef();
        }
        const ErrorContext resolving(
            Text("Desktop file not found. Please check the Merrow HotSync menu settings for the "
                 "file you want to sync with or the Palm HotSync manager conduit settings to "
                 "make sure that the correct file is selected."));
        // The caller's specification is replaced too, because WriteDesktopContext saves to the
        // file it is given.
        file = VantPlatform::FileSpecification(settings.mDesktopFile.GetAlias(),
                                               VantPlatform::FileSpecification::kNoUserInterface);
    }
    WriteDesktopContext(document, file);
    VantConduit::ConduitInterface::YieldCycles();
}

void MerrowConduit::WriteDesktopContext(DesktopContext& document,
                                        VantPlatform::FileSpecification& file) {
    // The document goes into a separate new file, which takes the old one's place only in
    // SaveWasSuccessful; an exception before that skips the step, and the old file keeps its
    // contents.
    VantPlatform::SaveFileSafely save(file, VantPlatform::FileType::MerrowDocument());
    {
        // The stream is committed and the handle destroyed before SaveWasSuccessful runs, so this
        // function holds no open handle on the new file when it is put in place.
        VantPlatform::OpenFileHandle handle(save.GetNewFile(), fsRdWrPerm);
        FileOutputStream stream(handle);
        document.Write(stream);
        stream.Commit();
    }
    // The answer is stored first, so the recent entry is made from the file as saved, not from the
    // specification held before the save.
    file = save.SaveWasSuccessful();
    MWUserPrefs::Get().RecordRecentFile(file.GetFSRef());
}
