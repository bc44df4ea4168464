// The per-document preferences every data set carries: how priorities are
// balanced and credits decay, the purge horizon, defaults for new tasks and
// appointments, the calendar and To Do list filters, and the reminder and
// sound settings. A data set derives from it, so its setters are the first
// virtual operations of every data set and each storage persists a change
// its own way; the desktop document stores it as two slots.
#pragma once

#include "Engine/MerrowPrefsMonitor.h"
#include "Engine/RecordTypes.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"
#include "Engine/WishMonitor.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/FocusedChannel.h"
#include "Platform/Minutes.h"

#include <cstdint>

class SanityChecker;

// The wish monitor and the preferences channel are protected bases (not
// private) so that the data sets derived from it can name them.
class MerrowPrefs : public StorableObject,
                    protected WishMonitor,
                    protected FocusedChannel<MerrowPrefsMonitor> {
public:
    MerrowPrefs();
    ~MerrowPrefs() override;

    // A random 64-bit number from the application's random source; may be
    // 0. The data set draws its identities from it.
    static std::uint64_t GetRandomNumber();

    // The channel of the calendar filter, To Do list place, closed-places
    // and reminder settings changes.
    FocusedChannel<MerrowPrefsMonitor>& GetPrefsChannel() { return *this; }

    // The four stamped settings: nothing happens for an unchanged value
    // (the stamp is kept too); otherwise value and stamp are stored. No
    // broadcast.
    virtual void SetRebalanceWeight(double weight, std::uint32_t stamp);
    virtual void SetCreditHalfLife(Minutes halfLife, std::uint32_t stamp);
    // Stores the value; no test, no broadcast.
    virtual void SetPurgeHorizon(Minutes horizon);
    virtual void SetIncludeClosedPlaces(bool include);
    // Stores the value; no test, no broadcast.
    virtual void SetDefaultImportance(double importance);
    virtual void SetDefaultAppointmentStartTime(Minutes start, std::uint32_t stamp);
    virtual void SetDefaultAppointmentDuration(Minutes duration, std::uint32_t stamp);
    // Broadcast CalendarFilterChanged only while the calendar is filtered.
    virtual void SetCalendarWishFilter(WishID wish);
    virtual void SetCalendarPlaceFilter(PlaceID place);
    // Broadcasts CalendarFilterChanged unless both filters are neutral.
    virtual void SetIsCalendarFiltered(bool filtered);
    virtual void SetToDoListPlaceID(PlaceID place);

    bool GetIncludeClosedPlaces() const { return mIncludeClosedPlaces; }
    double GetRebalanceWeight() const { return mRebalanceWeight; }
    Minutes GetCreditHalfLife() const { return mCreditHalfLife; }
    Minutes GetPurgeHorizon() const { return mPurgeHorizon; }
    double GetDefaultImportance() const { return mDefaultImportance; }
    Minutes GetDefaultAppointmentStartTime() const { return mDefaultAppointmentStartTime; }
    Minutes GetDefaultAppointmentDuration() const { return mDefaultAppointmentDuration; }
    std::uint32_t GetRebalanceWeightStamp() const { return mRebalanceWeightStamp; }
    std::uint32_t GetCreditHalfLifeStamp() const { return mCreditHalfLifeStamp; }
    std::uint32_t GetDefaultAppointmentStartTimeStamp() const { return mStartTimeStamp; }
    std::uint32_t GetDefaultAppointmentDurationStamp() const { return mDurationStamp; }
    bool IsCalendarFiltered() const { return mIsCalendarFiltered; }
    WishID GetCalendarWishFilter() const { return mCalendarWishFilter; }
    PlaceID GetCalendarPlaceFilter() const { return mCalendarPlaceFilter; }
    PlaceID GetToDoListPlaceID() const { return mToDoListPlaceID; }
    // The filters in force: the neutral ones while the calendar is not
    // filtered.
    WishID GetEffectiveCalendarWishFilter() const;
    PlaceID GetEffectiveCalendarPlaceFilter() const;

    void SanityCheck(SanityChecker&) {}

    // The usual start of an appointment as a file holds it, stored as it is
    // read: no test, no override runs.
    void StoreDefaultAppointmentStartTime(Minutes start, std::uint32_t stamp) {
        mDefaultAppointmentStartTime = start;
        mStartTimeStamp = stamp;
    }

    // The four stamped settings with their stamps, for a checkpoint to put
    // back as they were, without a store or a broadcast.
    struct StampedSettings {
        double mRebalanceWeight = 0;
        Minutes mCreditHalfLife = 0;
        Minutes mDefaultAppointmentStartTime = 0;
        Minutes mDefaultAppointmentDuration = 0;
        std::uint32_t mRebalanceWeightStamp = 0;
        std::uint32_t mCreditHalfLifeStamp = 0;
        std::uint32_t mStartTimeStamp = 0;
        std::uint32_t mDurationStamp = 0;
    };
    StampedSettings SaveStampedSettings() const {
        return StampedSettings{mRebalanceWeight,
                               mCreditHalfLife,
                               mDefaultAppointmentStartTime,
                               mDefaultAppointmentDuration,
                               mRebalanceWeightStamp,
                               mCreditHalfLifeStamp,
                               mStartTimeStamp,
                               mDurationStamp};
    }
    void RestoreStampedSettings(const StampedSettings& saved) noexcept {
        mRebalanceWeight = saved.mRebalanceWeight;
        mCreditHalfLife = saved.mCreditHalfLife;
        mDefaultAppointmentStartTime = saved.mDefaultAppointmentStartTime;
        mDefaultAppointmentDuration = saved.mDefaultAppointmentDuration;
        mRebalanceWeightStamp = saved.mRebalanceWeightStamp;
        mCreditHalfLifeStamp = saved.mCreditHalfLifeStamp;
        mStartTimeStamp = saved.mStartTimeStamp;
        mDurationStamp = saved.mDurationStamp;
    }

    // Reminder and sound settings, with the reminder window's bookkeeping.
    // A setter that changes its value broadcasts ReminderSettingsChanged, so
    // a window that shows them follows a change made elsewhere; setting the
    // value a field already has broadcasts nothing.
    bool GetRemindersOn() const { return mRemindersOn; }
    bool GetQuietHoursOn() const { return mQuietHoursOn; }
    bool GetPlaySound() const { return mPlaySound; }
    Minutes GetLookBack() const { return mLookBack; }
    Minutes GetLookAhead() const { return mLookAhead; }
    Minutes GetRedisplayInterval() const { return mRedisplayInterval; }
    // Quiet hours: no sound before or after these minutes of the day.
    Minutes GetNoSoundsBefore() const { return mNoSoundsBefore; }
    Minutes GetNoSoundsAfter() const { return mNoSoundsAfter; }
    double GetMinimumReminderPriority() const { return mMinimumReminderPriority; }
    PlaceID GetReminderPlace() const { return mReminderPlace; }
    Minutes GetSoundRepeatInterval() const { return mSoundRepeatInterval; }
    // The sound file to play; none by default.
    const VantPlatform::FileSystemAlias& GetSoundAlias() const { return mSoundAlias; }
    Time GetLastReminderDisplay() const { return mLastReminderDisplay; }
    bool GetReminderWindowOpen() const { return mReminderWindowOpen; }
    // Read and written back; nothing uses it.
    bool GetSpareFlag() const { return mSpareFlag; }
    Time GetLastSound() const { return mLastSound; }

    void SetRemindersOn(bool on);
    void SetQuietHoursOn(bool on);
    void SetPlaySound(bool play);
    void SetLookBack(Minutes lookBack);
    void SetLookAhead(Minutes lookAhead);
    void SetRedisplayInterval(Minutes interval);
    void SetNoSoundsBefore(Minutes minuteOfDay);
    void SetNoSoundsAfter(Minutes minuteOfDay);
    void SetMinimumReminderPriority(double priority);
    void SetReminderPlace(PlaceID place);
    void SetSoundRepeatInterval(Minutes interval);
    void SetSoundAlias(const VantPlatform::FileSystemAlias& alias);
    void SetLastReminderDisplay(Time time);
    void SetReminderWindowOpen(bool open);
    void SetSpareFlag(bool flag);
    void SetLastSound(Time time);

protected:
    // 'MWda' and 'MWal'; other tags are kept for writing back.
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    // 'MWda', 'MWal', then the kept slots.
    void WriteSlots(DataOutputStream& stream) override;

private:
    void ReadGeneralSlot(DataInputStream& stream, std::uint32_t end);
    void ReadReminderSlot(DataInputStream& stream, std::uint32_t end);

    template <typename T>
    void SetReminderField(T& field, const T& value);

    bool mRemindersOn = false;
    bool mQuietHoursOn = true;
    bool mPlaySound = true;
    Minutes mLookBack = 60;
    Minutes mLookAhead = 120;
    Minutes mRedisplayInterval = 30;
    Minutes mNoSoundsBefore = 420;
    Minutes mNoSoundsAfter = 1200;
    double mMinimumReminderPriority = 0.5;
    PlaceID mReminderPlace = kPlaceAnyOpen;
    Minutes mSoundRepeatInterval = 5;
    VantPlatform::FileSystemAlias mSoundAlias;
    Time mLastReminderDisplay;
    bool mReminderWindowOpen = false;
    bool mSpareFlag = false;
    Time mLastSound;
    // Not set by any document until one is read: false.
    bool mIncludeClosedPlaces = false;
    double mRebalanceWeight = 0.5;
    Minutes mCreditHalfLife = 20160;
    // Carried from read to write.
    std::int32_t mReserved = 0;
    Minutes mPurgeHorizon = 43200;
    double mDefaultImportance = 1.0;
    Minutes mDefaultAppointmentStartTime = 540;
    Minutes mDefaultAppointmentDuration = 60;
    std::uint32_t mRebalanceWeightStamp = 0;
    std::uint32_t mCreditHalfLifeStamp = 0;
    std::uint32_t mStartTimeStamp = 0;
    std::uint32_t mDurationStamp = 0;
    bool mIsCalendarFiltered = false;
    WishID mCalendarWishFilter = 0;
    PlaceID mCalendarPlaceFilter = kPlaceAnyOpen;
    PlaceID mToDoListPlaceID = kPlaceAnywhere;
};
