// MWHotSyncSettings: one HotSync user's conduit settings, kept in the file
// "Conduit Settings/Merrow Conduit Settings" of the user's HotSync folder:
// what the next HotSync does, the user's default action, the desktop
// document to synchronise with, the handheld's text encoding and the
// snapshot switch and count. The application edits them from its HotSync
// menu; the conduit reads them when a HotSync starts and writes them back
// when it ends.
#pragma once

#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/TextEncoding.h"

#include <HotSync/SyncMgr.h>

#include <cstdint>

namespace VantConduit {
class ConduitInterface;
}

namespace Vantrell::Palm {
class User;
}

class MWHotSyncSettings {
public:
    // The actions as stored in memory.
    enum Action : std::uint16_t {
        kSynchronize = 0,
        kDesktopOverwritesHandheld = 1,
        kHandheldOverwritesDesktop = 2,
        kDoNothing = 3,
    };
    enum EncodingType : std::uint16_t {
        kAskHandheld = 0,
        kSystemEncoding = 1,
        kStoredEncoding = 2,
    };

    static constexpr std::int16_t kDefaultSnapshotCount = 10;

    // The user of the host's sync preference; not saved when destroyed.
    explicit MWHotSyncSettings(CSyncPreference& preference);
    // The user of the HotSync that the conduit runs; saved when destroyed.
    explicit MWHotSyncSettings(VantConduit::ConduitInterface& conduit);
    // A HotSync user of the application; not saved when destroyed.
    explicit MWHotSyncSettings(const Vantrell::Palm::User& user);
    // Saves when asked to; a failure is logged, never thrown.
    ~MWHotSyncSettings();
    MWHotSyncSettings(const MWHotSyncSettings&) = delete;
    MWHotSyncSettings& operator=(const MWHotSyncSettings&) = delete;

    // Reads the file, read-only. Never fails: what cannot be read (no file,
    // a file cut short, an alias that cannot be held) keeps its default,
    // and the fields read before it keep their new values.
    void LoadFromUserDirectory();
    // Writes the file through a safe save. The file is read again first and
    // only the settings this object changed since it read them are written
    // over it, so a change another program (the application during a
    // HotSync, the conduit while the application shows the settings) made
    // meanwhile is kept. Afterwards this object holds what was written.
    // Failures are thrown, and the old file then stays as it was.
    void Save();

    eSyncTypes GetCurrentSyncType() const { return SyncTypeOf(mCurrentAction); }
    eSyncTypes GetDefaultSyncType() const { return SyncTypeOf(mDefaultAction); }
    void SetCurrentSyncType(eSyncTypes type) { mCurrentAction = ActionOf(type); }
    // The choice alone.
    void SetEncoding(EncodingType choice) { mEncodingChoice = choice; }
    // The encoding, and the choice to use it.
    void SetEncoding(Vantrell::TextEncoding encoding);

    static eSyncTypes SyncTypeOf(std::uint16_t action);
    // 0 and 1 synchronize, 2 and 3 overwrite, anything else does nothing.
    static Action ActionOf(std::uint32_t syncType);

    // Read and written directly by the settings sheet and the sync driver.
    std::uint16_t mCurrentAction = kSynchronize;
    std::uint16_t mDefaultAction = kSynchronize;
    VantPlatform::FileSystemAlias mDesktopFile;
    EncodingType mEncodingChoice = kAskHandheld;
    Vantrell::TextEncoding mStoredEncoding;
    VantPlatform::FileSpecification mUserFolder;
    bool mSaveOnDestruction = false;
    bool mKeepSnapshots = true;
    std::int16_t mSnapshotCount = kDefaultSnapshotCount;

private:
    // The stored settings as last read or written, to tell this object's
    // own changes from those made in the file meanwhile.
    struct Stored {
        std::uint16_t mCurrentAction = kSynchronize;
        std::uint16_t mDefaultAction = kSynchronize;
        VantPlatform::FileSystemAlias mDesktopFile;
        EncodingType mEncodingChoice = kAskHandheld;
        Vantrell::TextEncoding mStoredEncoding;
        bool mKeepSnapshots = true;
        std::int16_t mSnapshotCount = kDefaultSnapshotCount;
    };

    MWHotSyncSettings(const VantPlatform::FileSpecification& userFolder, bool saveOnDestruction);
    Stored Current() const;
    void Adopt(const Stored& stored);
    void Write() const;

    Stored mStored;
};
