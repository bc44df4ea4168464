/*
 * Reads and writes a versioned settings file and merges concurrent changes to it. The constructors
 * delegate to one that loads the file at once, and loading ends by recording the values in mStored
 * as the baseline. Save loads the file again into a second object, lays over it the fields that
 * differ from the baseline, and writes that object out. It then copies the result back into this
 * object and its baseline, so the next Save starts from there. SyncTypeOf and ActionOf convert
 * between the numbers in the file and those in memory.
 */
#include "Conduit/Common/MWHotSyncSettings.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/User.h"
#include "Desktop/FileInputStream.h"
#include "Desktop/FileOutputStream.h"
#include "Platform/CFData.h"
#include "Platform/DebugBlock.h"
#include "Platform/FileType.h"
#include "Platform/OpenFileHandle.h"
#include "Platform/SaveFileSafely.h"
#include "Platform/String.h"
#include "Platform/URL.h"

#include <CoreFoundation/CFData.h>

#include <exception>
#include <vector>

namespace {

constexpr const char* kFolderName = "Conduit Settings";
constexpr const char* kFileName = "Merrow Conduit Settings";
// Loading reads the encoding pair only above version 0 and the snapshot pair only above version 1,
// so a field added at the end needs a higher number here and a test of its own there.
constexpr std::int16_t kFormatVersion = 2;

const VantPlatform::FileType& SettingsFileType() {
    static const VantPlatform::FileType sType(
        MacFramework::String::Constant("Merrow conduit settings file"), "", "application/binary",
        'Ruz1', 'Gld6');
    return sType;
}

std::vector<unsigned char> BytesOf(const VantPlatform::FileSystemAlias& alias) {
    if (!alias.HasAlias()) {
        return {};
    }
    const Vantrell::CFData data = alias.AsCFData();
    const CFDataRef ref = data;
    const UInt8* bytes = CFDataGetBytePtr(ref);
    return {bytes, bytes + CFDataGetLength(ref)};
}

// Compares the alias data byte by byte, so two missing aliases are equal, and aliases whose data
// differ count as a change even when they lead to the same file.
bool SameAlias(const VantPlatform::FileSystemAlias& a, const VantPlatform::FileSystemAlias& b) {
    return BytesOf(a) == BytesOf(b);
}

} // namespace

MWHotSyncSettings::MWHotSyncSettings(const VantPlatform::FileSpecification& userFolder,
                                     bool saveOnDestruction)
    : mUserFolder(userFolder)
    , mSaveOnDestruction(saveOnDestruction) {
    LoadFromUserDirectory();
}

MWHotSyncSettings::MWHotSyncSettings(CSyncPreference& preference)
    : MWHotSyncSettings(VantPlatform::FileSpecification(preference.m_UserDirFSSpec), false) {}

MWHotSyncSettings::MWHotSyncSettings(VantConduit::ConduitInterface& conduit)
    : MWHotSyncSettings(VantPlatform::FileSpecification(conduit.GetUserDirectory()), true) {}

MWHotSyncSettings::MWHotSyncSettings(const Vantrell::Palm::User& user)
    : MWHotSyncSettings(VantPlatform::FileSpecification(static_cast<CFURLRef>(user.Directory())),
                        false) {}

MWHotSyncSettings::~MWHotSyncSettings() {
    if (!mSaveOnDestruction) {
        return;
    }
    // An exception that left a destructor would end the program, so the handlers log it and let it
    // go no further.
    try {
        Save();
    } catch (const std::exception& error) {
        DebugBlock::Print(
            (std::string("Unable to save the conduit settings: ") + error.what()).c_str());
    } catch (...) {
        DebugBlock::Print("Unable to save the conduit settings");
    }
}

eSyncTypes MWHotSyncSettings::SyncTypeOf(std::uint16_t action) {
    switch (action) {
    case kSynchronize:
        return eSynchronize;
    case kDesktopOverwritesHandheld:
        return eDesktopOverwritesHandheld;
    case kHandheldOverwritesDesktop:
        return eHandheldOverwritesDesktop;
    default:
        return eDoNothing;
    }
}

MWHotSyncSettings::Action MWHotSyncSettings::ActionOf(std::uint32_t syncType) {
    switch (syncType) {
    case eSynchronize:
    case eSynchronizeSlow:
        return kSynchronize;
    case eDesktopOverwritesHandheld:
        return kDesktopOverwritesHandheld;
    case eHandheldOverwritesDesktop:
        return kHandheldOverwritesDesktop;
    default:
        return kDoNothing;
    }
}

void MWHotSyncSettings::SetEncoding(Vantrell::TextEncoding encoding) {
    mStoredEncoding = encoding;
    mEncodingChoice = kStoredEncoding;
}

void MWHotSyncSettings::LoadFromUserDirectory() {
    try {
        VantPlatform::FileSpecification file(mUserFolder);
        file.Child(MacFramework::String::Constant(kFolderName));
        file.Child(MacFramework::String::Constant(kFileName));
        VantPlatform::OpenFileHandle handle(file, fsRdPerm);
        FileInputStream stream(handle);

        std::uint16_t current = 0;
        std::uint16_t preferred = 0;
        std::int16_t version = 0;
        std::uint16_t reserved16 = 0;
        std::uint32_t reserved32 = 0;
        stream >> current;
        // The file holds sync type numbers, not Action numbers: a stored 1 becomes kSynchronize,
        // whereas 1 in memory is kDesktopOverwritesHandheld. The field is set before the next
        // read, so a later failure leaves it in place.
        mCurrentAction = ActionOf(current);
        stream >> preferred;
        mDefaultAction = ActionOf(preferred);
        stream >> version >> reserved16 >> reserved32;
        std::uint32_t aliasSize = 0;
        stream >> aliasSize;
        // The size comes from the file, so it is checked against what is left before a buffer of
        // that size is allocated.
        stream.RequireRemaining(aliasSize);
        if (aliasSize == 0) {
            mDesktopFile.Dispose();
        } else {
            std::vector<unsigned char> bytes(aliasSize);
            stream.ReadData(bytes.data(), aliasSize);
            mDesktopFile = VantPlatform::FileSystemAlias(
                Vantrell::CFData(bytes.data(), static_cast<std::int32_t>(aliasSize)));
        }
        if (version > 0) {
            std::uint16_t choice = 0;
            std::uint32_t encoding = 0;
            stream >> choice;
            mEncodingChoice = static_cast<EncodingType>(choice);
            stream >> encoding;
            mStoredEncoding = Vantrell::TextEncoding::Macintosh(encoding);
        }
        if (version > 1) {
            unsigned char keep = 0;
            std::int16_t count = 0;
            stream >> keep;
            mKeepSnapshots = keep != 0;
            stream >> count;
            // A count below 0 can only come from a damaged file.
            mSnapshotCount = count < 0 ? kDefaultSnapshotCount : count;
        }
    } catch (...) {
        // What was read stays; the rest keeps its defaults.
    }
    // Taken after a failed load too, so defaults that stand in for unread fields do not count as
    // changes made by this object.
    mStored = Current();
}

MWHotSyncSettings::Stored MWHotSyncSettings::Current() const {
    Stored stored;
    stored.mCurrentAction = mCurrentAction;
    stored.mDefaultAction = mDefaultAction;
    stored.mDesktopFile = mDesktopFile;
    stored.mEncodingChoice = mEncodingChoice;
    stored.mStoredEncoding = mStoredEncoding;
    stored.mKeepSnapshots = mKeepSnapshots;
    stored.mSnapshotCount = mSnapshotCount;
    return stored;
}

void MWHotSyncSettings::Adopt(const Stored& stored) {
    mCurrentAction = stored.mCurrentAction;
    mDefaultAction = stored.mDefaultAction;
    mDesktopFile = stored.mDesktopFile;
    mEncodingChoice = stored.mEncodingChoice;
    mStoredEncoding = stored.mStoredEncoding;
    mKeepSnapshots = stored.mKeepSnapshots;
    mSnapshotCount = stored.mSnapshotCount;
}

// Example: both actions load as 0, this object sets the current one to 3 and another program
// stores a new default action; only the current action differs from mStored, so both changes end
// up in the file. The second object must not save on destruction, since its destructor would call
// Save again, which would make another such object, and so on.
void MWHotSyncSettings::Save() {
    // The file as it is now, with this object's own changes laid over it.
    MWHotSyncSettings onDisk(mUserFolder, false);
    if (mCurrentAction != mStored.mCurrentAction) {
        onDisk.mCurrentAction = mCurrentAction;
    }
    if (mDefaultAction != mStored.mDefaultAction) {
        onDisk.mDefaultAction = mDefaultAction;
    }
    if (!SameAlias(mDesktopFile, mStored.mDesktopFile)) {
        onDisk.mDesktopFile = mDesktopFile;
    }
    // The choice and the encoding form a pair: a change to either writes both, so the choice is
    // not stored beside an encoding that another program set meanwhile.
    if (mEncodingChoice != mStored.mEncodingChoice ||
        mStoredEncoding.GetValue() != mStored.mStoredEncoding.GetValue()) {
        onDisk.mEncodingChoice = mEncodingChoice;
        onDisk.mStoredEncoding = mStoredEncoding;
    }
    if (mKeepSnapshots != mStored.mKeepSnapshots) {
        onDisk.mKeepSnapshots = mKeepSnapshots;
    }
    if (mSnapshotCount != mStored.mSnapshotCount) {
        onDisk.mSnapshotCount = mSnapshotCount;
    }
    // A failure here leaves mStored untouched, so the changes still count as this object's own and
    // a later Save tries them again.
    onDisk.Write();
    const Stored written = onDisk.Current();
    Adopt(written);
    mStored = written;
}

void MWHotSyncSettings::Write() const {
    VantPlatform::FileSpecification folder(mUserFolder);
    folder.CreateFolder(MacFramework::String::Constant(kFolderName));
    VantPlatform::SaveFileSafely save(folder, MacFramework::String::Constant(kFileName),
                                      SettingsFileType());
    {
        // The inner block ends the life of the stream and the file handle before SaveWasSuccessful
        // runs.
        VantPlatform::OpenFileHandle file(save.GetNewFile(), fsRdWrPerm);
        FileOutputStream stream(file);
        // Field order and widths must match the reads in LoadFromUserDirectory; the two zeros fill
        // the places it reads into reserved16 and reserved32.
        stream << static_cast<std::uint16_t>(SyncTypeOf(mCurrentAction))
               << static_cast<std::uint16_t>(SyncTypeOf(mDefaultAction)) << kFormatVersion
               << std::uint16_t{0} << std::uint32_t{0};
        const std::vector<unsigned char> alias = BytesOf(mDesktopFile);
        stream << static_cast<std::uint32_t>(alias.size());
        if (!alias.empty()) {
            stream.WriteData(alias.data(), static_cast<std::uint32_t>(alias.size()));
        }
        stream << static_cast<std::uint16_t>(mEncodingChoice) << mStoredEncoding.GetValue()
               << static_cast<unsigned char>(mKeepSnapshots ? 1 : 0) << mSnapshotCount;
        stream.Commit();
    }
    save.SaveWasSuccessful();
}
