/*
 * Holds the handheld application's settings in memory between one Read and one Write. Two flags
 * steer the write: preference 1 goes back only if it was read, while preference 2 starts out as
 * changed and stops being so only when a complete copy is read. The setters keep both preferences
 * in step, and the reference methods edit the import rules of preference 1 so that they don't name
 * merged places or removed tasks.
 */
#include "Conduit/Common/PalmHotSyncMerrowPrefs.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmHotSyncDatabase.h"
#include "Conduit/Common/PalmHotSyncPrefsInputStream.h"
#include "Conduit/Common/PalmHotSyncPrefsOutputStream.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/Context.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorContext.h"

#include <optional>

namespace {

// The saved (backed-up) preference database of the handheld.
constexpr bool kSaved = true;

// The preference, or nothing when the handheld has none.
std::optional<PalmHotSyncPrefsInputStream> OpenPreference(std::uint16_t id) {
    // Only the not-found code becomes an empty result; other sync errors pass through, so a failed
    // read is not mistaken for a missing preference.
    try {
        return std::optional<PalmHotSyncPrefsInputStream>(
            std::in_place, PalmHotSyncMerrowPrefs::kCreator, kSaved, id);
    } catch (const SyncErrorCodeException& error) {
        if (error.GetErrorCode() == kSyncErrNotFound) {
            return std::nullopt;
        }
        throw;
    }
}

} // namespace

void PalmHotSyncMerrowPrefs::Read() {
    PalmSafe::MerrowReadOnlyPrefs::Data data;
    {
        // The inner scope ends this stream before preference 2 is opened. The settings go into a
        // local Data, so the early returns and the version error leave mData untouched.
        std::optional<PalmHotSyncPrefsInputStream> stream = OpenPreference(kDataID);
        if (!stream) {
            return;
        }
        // Too short to hold its settings: used as if missing, and left on
        // the handheld as it is.
        if (stream->GetSize() < PalmSafe::MerrowReadOnlyPrefs::Data::kSize) {
            VantConduit::ConduitInterface::LogMessage(
                kActivityWarning,
                "Merrow preferences on the handheld are incomplete and were not used.");
            return;
        }
        data.Read(*stream);
    }
    if (std::optional<PalmHotSyncPrefsInputStream> stream = OpenPreference(kSynchronizedID)) {
        if (stream->GetSize() < PalmSafe::MerrowReadOnlyPrefs::SynchronizedPrefs::kSize) {
            VantConduit::ConduitInterface::LogMessage(
                kActivityWarning, "Merrow synchronized preferences on the handheld are "
                                  "incomplete; the defaults are used.");
        } else {
            mSynchronized.Read(*stream);
            // What is held now equals what the handheld has, so nothing needs writing until a
            // setter changes a value. On the other paths the flag stays as it was, initially true,
            // and the defaults get written.
            mSynchronizedChanged = false;
        }
    }
    // Checked after preference 2 has been read, so mSynchronized may already hold the handheld's
    // values when this throws. Version 11 is refused, 12 is accepted.
    if (data.mVersion < kMinimumVersion) {
        PalmHotSyncDatabase::LogVersionMismatch("Merrow preferences", data.mVersion,
                                                kMinimumVersion);
        ThrowSyncErrorCodeException(kSyncErrUnknown);
    }
    mData = std::move(data);
    mPreferencesRead = true;
}

void PalmHotSyncMerrowPrefs::Write() {
    const ErrorContext context(
        MacFramework::String::Localized("Unable to write Merrow preferences to Palm"));
    // Without this test, defaults would replace a preference that was missing or too short to use.
    if (mPreferencesRead) {
        PalmHotSyncPrefsOutputStream stream(kCreator, kSaved, kDataID, mData.mVersion);
        mData.Write(stream);
        stream.Commit();
    }
    // Independent of the block above: preference 2 can be written even when preference 1 was never
    // read. If this part fails, the commit of preference 1 has already been made.
    if (mSynchronizedChanged) {
        PalmHotSyncPrefsOutputStream stream(kCreator, kSaved, kSynchronizedID,
                                            kSynchronizedVersion);
        mSynchronized.Write(stream);
        stream.Commit();
    }
}

// The stamp moves only with a real change. With 2.0 held at stamp 40, setting 2.0 at stamp 50
// keeps 40, while setting 3.0 stores 50.
void PalmHotSyncMerrowPrefs::SetRebalanceWeight(double weight, std::uint32_t stamp) {
    if (weight != mSynchronized.mRebalanceWeight) {
        mSynchronized.mRebalanceWeight = weight;
        mSynchronized.mRebalanceWeightStamp = stamp;
        mSynchronizedChanged = true;
    }
    mData.mRebalanceWeight = weight;
}

void PalmHotSyncMerrowPrefs::SetCreditHalfLife(Minutes halfLife, std::uint32_t stamp) {
    if (halfLife != mSynchronized.mCreditHalfLife) {
        mSynchronized.mCreditHalfLife = halfLife;
        mSynchronized.mCreditHalfLifeStamp = stamp;
        mSynchronizedChanged = true;
    }
    // Assigned even when preference 2 already had the value, because the copy in preference 1 may
    // differ from it.
    mData.mCreditHalfLife = halfLife;
}

void PalmHotSyncMerrowPrefs::SetDefaultAppointmentStartTime(Minutes start, std::uint32_t stamp) {
    if (start != mSynchronized.mDefaultStartTime) {
        mSynchronized.mDefaultStartTime = start;
        mSynchronized.mDefaultStartTimeStamp = stamp;
        mSynchronizedChanged = true;
    }
    mData.mDefaultStartTime = start;
}

// Several rules may name the same place, so the loop goes through all mappings instead of stopping
// at the first match.
void PalmHotSyncMerrowPrefs::ReplaceReferences(PlaceID oldPlace, PlaceID substitute) {
    if (!mPreferencesRead || oldPlace == substitute) {
        return;
    }
    for (auto& mapping : mData.mMappings) {
        if (mapping.mPlaceID == oldPlace) {
            mapping.mPlaceID = substitute;
        }
    }
}

void PalmHotSyncMerrowPrefs::RemoveReferencesToWishSection(const Wish& section) {
    if (!mPreferencesRead || !section) {
        return;
    }
    Context& context = section->GetContext();
    for (auto& mapping : mData.mMappings) {
        // A task ID of 0 means the rule names no task, so there is nothing to look up.
        if (mapping.mWishID == 0) {
            continue;
        }
        const Wish wish = context.FindWish(mapping.mWishID);
        // The null test must come first, since a task that is no longer found can't be asked for
        // its section. Only the task ID is cleared; the rule itself stays in the list.
        if (!wish || wish->IsInSection(section)) {
            mapping.mWishID = 0;
        }
    }
}
