// PalmHotSyncMerrowPrefs: the handheld application's two preferences during
// one HotSync. Read at the start, they give the handheld context the
// synchronised settings and the switches that decide what else is synced;
// place merges and section removals are followed into the To Do import
// rules; what changed is written back at the end.
#pragma once

#include "Conduit/Common/MerrowReadOnlyPrefs.h"
#include "Engine/RecordTypes.h"
#include "Platform/Minutes.h"

#include <cstdint>

class Wish;

class PalmHotSyncMerrowPrefs {
public:
    static constexpr std::uint32_t kCreator = 'Dara';
    static constexpr std::uint16_t kDataID = 1;
    static constexpr std::uint16_t kSynchronizedID = 2;
    static constexpr std::uint16_t kSynchronizedVersion = 1;
    // Preference 1 of an older version is not read.
    static constexpr std::uint16_t kMinimumVersion = 12;

    PalmHotSyncMerrowPrefs() = default;

    // Reads both preferences from the handheld's saved preferences.
    // Preference 1 missing, or shorter than its layout (one log line), ends
    // the read with nothing marked read, so preference 2 keeps its defaults.
    // Preference 2 missing or short (one log line) keeps its defaults, to be
    // written back. Preference 1 older than version 12: the version lines
    // and SyncErrorCodeException 0x4001. Other failures propagate.
    void Read();
    // Writes preference 1 when it was read, under its own version, and
    // preference 2 when it changed; a failure throws SyncErrorCodeException.
    void Write();

    // Each stores a value and its stamp in preference 2 when the value
    // differs from the one held there, and the value in preference 1 in any
    // case.
    void SetRebalanceWeight(double weight, std::uint32_t stamp);
    void SetCreditHalfLife(Minutes halfLife, std::uint32_t stamp);
    void SetDefaultAppointmentStartTime(Minutes start, std::uint32_t stamp);

    // With preference 1 read, the import rules that named the old place name
    // the substitute.
    void ReplaceReferences(PlaceID oldPlace, PlaceID substitute);
    // With preference 1 read, the import rules lose the tasks that are gone
    // from the section's data set or lie in the section.
    void RemoveReferencesToWishSection(const Wish& section);

    // Whether preference 1 was read: its fields mean something only then.
    bool PreferencesRead() const { return mPreferencesRead; }
    bool SynchronizedChanged() const { return mSynchronizedChanged; }
    PalmSafe::MerrowReadOnlyPrefs::Data& GetData() { return mData; }
    const PalmSafe::MerrowReadOnlyPrefs::Data& GetData() const { return mData; }
    const PalmSafe::MerrowReadOnlyPrefs::SynchronizedPrefs& GetSynchronized() const {
        return mSynchronized;
    }

private:
    PalmSafe::MerrowReadOnlyPrefs::Data mData;
    PalmSafe::MerrowReadOnlyPrefs::SynchronizedPrefs mSynchronized;
    bool mPreferencesRead = false;
    bool mSynchronizedChanged = true;
};
