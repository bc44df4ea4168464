// An appointment (an "event" to the user): a task's place in the calendar,
// with a start, a duration, an all-day flag, an optional repeat rule with
// exception dates, and notes. Shared by every storage; a storage variant
// overrides the Store hooks to persist each field the moment it changes.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedObject.h"
#include "Engine/RefcountedReference.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Engine/xCalValues.h"
#include "Platform/Action.h"
#include "Platform/Minutes.h"
#include "Platform/String.h"
#include "STL/AppointmentRepeatRule.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Context;
class DataInputStream;
class InsertExchangeFileErrorHandler;
namespace VantXML {
class XMLReader;
class XMLWriter;
} // namespace VantXML
namespace xCal {
class Recur;
class TimeZone;
} // namespace xCal
class DataOutputStream;
class SanityChecker;

class AppointmentRecord : public RefcountedObject, public StorableObject {
public:
    using RepeatType = AppointmentRepeatType;

    // The schedule fields before an edit, put back through the setters so
    // that the usual notifications follow.
    class ScheduleMemento : public Action::Memento {
    public:
        explicit ScheduleMemento(AppointmentRecord& record);
        void Restore() override;

    private:
        RefcountedReference<AppointmentRecord> mRecord;
        Time mStartTime;
        std::uint16_t mRepeatFrequency;
        std::uint8_t mRepeatDaysOfWeek;
        std::uint8_t mRepeatStartOfWeek;
        std::int8_t mRepeatOccurrence;
    };

    // The modification stamp before an undoable edit, put back directly.
    class ModificationStampMemento : public Action::Memento {
    public:
        explicit ModificationStampMemento(AppointmentRecord& record);
        void Restore() override;

    private:
        RefcountedReference<AppointmentRecord> mRecord;
        std::uint32_t mModificationStamp;
    };

    class DataCorruption : public std::exception {
    public:
        const char* what() const noexcept override { return "AppointmentRecord::DataCorruption"; }
    };

    // A new appointment, stamped with the context's current stamp.
    AppointmentRecord(AppointmentID id, Context& context, WishID wish, Time start,
                      bool specificTime);
    // The same without start, for a storage that loads the fields itself.
    AppointmentRecord(AppointmentID id, Context& context, WishID wish);
    // A copy under a new ID in this context; an annotation of the partner when
    // the partner is not 0. The repeat end and the notes are not copied.
    AppointmentRecord(Context& context, AppointmentID id, const AppointmentRecord& source,
                      ContextID partner);
    // Reads the record's slots from the stream.
    AppointmentRecord(Context& context, DataInputStream& stream);
    // An empty record of a partner.
    AppointmentRecord(Context& context, AppointmentID id, ContextID partner);
    AppointmentRecord(const AppointmentRecord&) = delete;
    AppointmentRecord& operator=(const AppointmentRecord&) = delete;
    ~AppointmentRecord() override;

    // Copies every field a user edits, through the setters; a null source is
    // ignored.
    virtual void CopyFrom(RefcountedReference<AppointmentRecord> source);
    // Takes the record out of its context's indexes.
    virtual void Destroy();
    virtual bool IsTemplate() const { return false; }
    virtual bool NoteIsMaximumLength() const { return false; }
    virtual void SetRecordExistence(RecordExistence existence);

    // Storage hooks: each stores its argument and does nothing else.
    virtual void StoreAppointmentID(AppointmentID id);
    virtual void StoreWishID(WishID wish);
    virtual void StoreContextID(ContextID id);
    virtual void StoreStartTime(Time start);
    virtual void StoreDuration(Minutes duration);
    virtual void StoreSpecificTime(bool specificTime);
    virtual void StoreRepeatType(RepeatType type);
    virtual void StoreRepeatLastTime(Time last);
    virtual void StoreRepeatFrequency(std::uint16_t frequency);
    virtual void StoreRepeatDaysOfWeek(std::uint8_t days);
    virtual void StoreRepeatStartOfWeek(std::uint8_t day);
    virtual void StoreRepeatOccurrence(std::int8_t occurrence);
    // Inserts the time at its place unless it is already there.
    virtual void StoreAdditionalException(Time exception);
    // Removes the entry of the time's date.
    virtual void StoreRemovedException(Time exception);
    virtual void StoreExceptions(const std::vector<Time>& exceptions);
    virtual void StoreRemovedAllExceptions();
    virtual void StoreNotes(const MacFramework::String& notes);
    virtual void StoreModificationStamp(std::uint32_t stamp);
    virtual void StoreExistence(RecordExistence existence);
    virtual void StoreCreationStamp(std::uint32_t stamp);
    virtual void StoreDeletionStamp(std::uint32_t stamp);
    virtual void StorePreviousRepeatType(RepeatType type);

    // Fields.
    Context& GetContext() const { return mContext; }
    AppointmentID GetAppointmentID() const { return mAppointmentID; }
    WishID GetWishID() const { return mWishID; }
    Time GetStartTime() const { return mSchedule.mStart; }
    Minutes GetDuration() const { return mDuration; }
    bool IsSpecificTime() const { return mSchedule.mSpecificTime; }
    RepeatType GetRepeatType() const { return mSchedule.mRepeatType; }
    Time GetRepeatLastTime() const { return mSchedule.mRepeatLastTime; }
    std::uint16_t GetRepeatFrequency() const { return mSchedule.mRepeatFrequency; }
    std::uint8_t GetRepeatDaysOfWeek() const { return mSchedule.mRepeatDaysOfWeek; }
    std::uint8_t GetRepeatStartOfWeek() const { return mSchedule.mRepeatStartOfWeek; }
    std::int8_t GetRepeatOccurrence() const { return mSchedule.mRepeatOccurrence; }
    const std::vector<Time>& GetExceptions() const { return mSchedule.mExceptions; }
    const MacFramework::String& GetNotes() const { return mNotes; }
    std::uint32_t GetModificationStamp() const { return mModificationStamp; }
    RecordExistence GetExistence() const { return mExistence; }
    std::uint32_t GetCreationStamp() const { return mCreationStamp; }
    std::uint32_t GetDeletionStamp() const { return mDeletionStamp; }
    ContextID GetContextID() const { return mContextID; }
    RepeatType GetPreviousRepeatType() const { return mPreviousRepeatType; }
    const AppointmentRepeatRule& GetSchedule() const { return mSchedule; }

    // The task; empty when it is missing.
    Wish GetWish() const;
    // Whether the task is there and it and its ancestors exist.
    bool WishExists() const;
    bool HasAnnotations();
    // For an annotation, the appointment it stands for (kept alive by the
    // context); null when there is none.
    AppointmentRecord* GetAnnotatedAppointment();
    // 1 changed since the stamp or 2 unchanged, with 8 deleted, 16 archived
    // or 4 for any other existence.
    std::uint16_t GetSyncStatus(std::uint32_t stamp) const;
    bool ContainsModificationsSince(std::uint32_t stamp) const;
    void DescribeChangesSince(std::uint32_t stamp) const;

    // Occurrences.
    Time GetEffectiveStartTime() const;
    Time GetEffectiveRepeatLastTime() const;
    bool IsException(Time time) const;
    Time NextOccurrence(Time after, bool effective) const;
    Time PrevOccurrence(Time before) const;
    bool OccursAt(Time time) const;
    bool OccursBetween(Time from, Time to) const;
    // Writes through the storage hooks; no notification.
    void NormalizeRepeatDetails();

    static std::uint8_t RelativeDaysOfWeek(std::uint8_t mask, int n) {
        return AppointmentRepeatRule::RelativeDaysOfWeek(mask, n);
    }
    static Time StartOfWeekInMonth(const Date& date, std::int8_t occurrence) {
        return AppointmentRepeatRule::StartOfWeekInMonth(date, occurrence);
    }
    static Time StartOfWeekInMonthByTime(Time time, std::int8_t occurrence) {
        return AppointmentRepeatRule::StartOfWeekInMonthByTime(time, occurrence);
    }
    static bool RepeatHitsStartTime(RepeatType type, Time start, int mask, std::int8_t occurrence) {
        return AppointmentRepeatRule::RepeatHitsStartTime(type, start, mask, occurrence);
    }

    // Setters: an unchanged value does nothing; a change stamps the record
    // and reports to the record's change guard.
    void SetStartTime(Time start);
    // Both in one change scope, so listeners hear one combined change.
    void SetStartTime(Time start, bool specificTime);
    void SetDuration(Minutes duration);
    void SetIsSpecificTime(bool specificTime);
    void SetRepeatType(RepeatType type);
    // 0 is ignored.
    void SetRepeatFrequency(std::uint16_t frequency);
    void SetRepeatLastTime(Time last);
    void SetRepeatStartOfWeek(std::uint8_t day);
    void SetRepeatDaysOfWeek(std::uint8_t days);
    void SetRepeatOccurrence(std::int8_t occurrence);
    void SetNotes(const MacFramework::String& notes);
    void AddException(Time time);
    void RemoveException(Time time);
    void ClearExceptions();
    // Sorted and freed of duplicates before it is compared and stored.
    void SetExceptions(const std::vector<Time>& exceptions);
    void UpdateModificationStamp();
    // The repeat fields as a recurrence rule: a once-only rule for an
    // appointment that does not repeat.
    void GetRecurrence(xCal::Recur& recur) const;
    static void GetRecurrence(const AppointmentRepeatRule& schedule, xCal::Recur& recur);
    // The rule's text; empty when the appointment does not repeat.
    MacFramework::String GetRecurrence() const;
    // Applies the rule in one change scope; a frequency the repeat types
    // cannot hold, an interval beyond 16 bits, or a rule that would end
    // before its first occurrence (the start it moves to, or the start
    // itself, past its end) throws ErrorCodeException and changes nothing.
    void SetRecurrence(const xCal::Recur& recur);
    // Applies a rule that runs on the zone's clock (a calendar's event kept
    // in another zone), the start being the instant it is: held on the
    // local clock where every occurrence falls at the instant the zone's
    // does, its days moved with the date (a Monday evening in New York is
    // a Tuesday morning in Berlin); otherwise it throws ErrorCodeException,
    // as SetRecurrence does for a rule the record cannot hold, and changes
    // nothing. The local zone, or an all-day event, is SetRecurrence.
    void SetRecurrence(const xCal::Recur& recur, const xCal::TimeZone& zone);
    // Takes the schedule's start and repeat fields exactly as they are, in
    // one change; the record keeps its own specific-time flag and
    // exceptions.
    void SetSchedule(const AppointmentRepeatRule& schedule);
    // The repeat type and frequency the rule gives; throws as SetRecurrence
    // does for a rule the record cannot hold.
    static RepeatType CheckRecurrence(const xCal::Recur& recur, std::uint16_t& frequency);
    // Parses non-empty text into the rule and checks it, throwing as
    // SetRecurrence does.
    static void CheckRecurrence(const MacFramework::String& text, xCal::Recur& recur);
    // Empty text stops the repeat; text that is not a rule throws
    // ErrorCodeException and changes nothing.
    void SetRecurrence(const MacFramework::String& text);
    // Puts back a rule text that GetRecurrence gave, for an undo: without
    // the test that the series occurs, which the record need not pass
    // before the undo puts its start back too.
    void RestoreRecurrence(const MacFramework::String& text);
    // A rule of another calendar program, as a standard reader takes it, for
    // the event the record holds as it was read: single, at the start (local
    // time), which the zone's clock shows as zoneStart. The rule runs on that
    // clock. It is kept where the repeat fields hold exactly the occurrences
    // it means: a COUNT or UNTIL becomes the date of the last occurrence it
    // allows, and an excluded date and time counts only where it is an
    // occurrence. An excluded date without a time (each given as its
    // midnight on the zone's clock) excludes the occurrence of a timed
    // series on that date. Otherwise the record stays single at the start,
    // and the message says why (inexact where the fields cannot follow the
    // rule); empty when the rule is kept. With own, the rule is this
    // program's and read with its meanings. Every door a rule comes in by
    // applies it so.
    MacFramework::String ApplyForeignRule(xCal::Recur recur, bool own, const xCal::TimeZone& zone,
                                          Time start, Time zoneStart,
                                          const std::vector<Time>& exceptions,
                                          const MacFramework::String& inexact,
                                          const std::vector<Time>& excludedDays = {});
    // The xCal "vevent" element of the exchange file.
    void WriteXML(VantXML::XMLWriter& writer, std::uint32_t flags) const;
    // Reads the children of the "vevent" element the reader stands on (and
    // its end tag). Unreadable values, and rules the repeat fields cannot
    // hold exactly, go to the handler. A rule is read with this program's
    // meanings only when the file is its own (ownFile: the file carries its
    // product identifier) and the event is in the form it writes: in the
    // draft xCal namespace, in local time without a zone, the rule in the
    // writer's text. Every other rule is read with the standard's meanings.
    // An event whose start is missing, cannot be read (its text, its zone)
    // or lies outside the calendar's days is left out: the record is
    // destroyed and the handler told, since there is no date to put it on.
    // So is the record when the import ends within the event before its
    // start is read.
    // Where the event gives them, what says which series it belongs to:
    // its UID, and the occurrence it replaces (its RECURRENCE-ID, held on
    // the local clock, with its text and element for a report).
    struct SeriesPlace {
        std::string uid;
        std::optional<Time> replaces;
        bool replacesDay = false;
        // A replaced time given without a zone counts on its series' clock,
        // as an excluded one does: held once the series is known.
        std::optional<std::pair<xCal::Date, xCal::Time>> replacesFloating;
        // It replaces that occurrence and every later one.
        bool thisAndFuture = false;
        MacFramework::String element;
        MacFramework::String text;
        // The clock the event's own start is given on; none for the local
        // clock.
        std::shared_ptr<const xCal::TimeZone> clock;
        // The event was left out (its start could not be read): it
        // replaces nothing, and is no series.
        bool leftOut = false;
        // The local time of the occurrence this event replaces in the
        // series of the other event, where the planner holds one.
        std::optional<Time> ReplacedIn(const SeriesPlace& series) const;
    };
    void ReadXML(VantXML::XMLReader& reader, InsertExchangeFileErrorHandler& handler, bool ownFile,
                 SeriesPlace* place = nullptr);
    // Takes out the occurrence an event replaces, at the local time `at`
    // (on its day alone for a series of days, or where the replaced
    // occurrence is given as a day): its day becomes an exception. False
    // where the series has no occurrence there, and nothing changes.
    bool ExcludeReplacedOccurrence(Time at, bool day);
    // Replaces the occurrence at `at` (found as above) and every later one
    // by the replacement: this series ends before it, or is destroyed where
    // nothing of it is left (`gone`), and the replacement repeats as it did
    // from its own start, each occurrence moved as far as the replaced one,
    // on the clock of the zone the series runs on (null for the local
    // clock). False where the replacement repeats itself or the repeat
    // fields cannot hold the moved series exactly, and nothing changes.
    bool ReplaceFrom(Time at, bool day, AppointmentRecord& replacement, const xCal::TimeZone* zone,
                     bool& gone);
    // The caller owns the memento.
    Action::Memento* CreateScheduleMemento();

    // Existence.
    void Delete();
    void Archive();
    void Undelete();
    void Undestroy();
    void DestroyIfPossible(bool force);
    void DeleteAndDestroyIfPossible();

    // Whether the two copies differ; if so each context records an
    // annotation of the other's copy.
    bool SyncIfNeeded(RefcountedReference<AppointmentRecord> other);
    void SanityCheck(SanityChecker& checker);

    // The annotation factory of the databases sets these directly.
    void SetAnnotationFields(ContextID partner);

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    // Sets the repeat read from an exchange file, or reports it (see
    // ReadXML).
    struct ReadRepeat;
    void ReadForeignRule(const ReadRepeat& repeat, InsertExchangeFileErrorHandler& handler);
    // Reads the event (see ReadXML); why it is left out, if it is.
    // startRead tells whether the record stands at a start the file gave.
    struct LeftOut;
    std::optional<LeftOut> ReadEvent(VantXML::XMLReader& reader,
                                     InsertExchangeFileErrorHandler& handler, bool ownFile,
                                     bool& startRead, SeriesPlace* place);
    void ApplyRecurrence(const xCal::Recur& recur, bool refuseEndBeforeStart);
    void ApplyRecurrence(const MacFramework::String& text, bool refuseEndBeforeStart);
    // Stores the fields of the changed schedule that differ from the
    // record's, through the hooks.
    void StoreSchedule(const AppointmentRepeatRule& schedule);
    // The broadcast sequence of the exception setters.
    template <typename Store>
    void ChangeExceptions(Store store);
    // Writes the task's name to the debug log with what is being repaired.
    void LogTaskName(const char* what) const;

    Context& mContext;
    AppointmentID mAppointmentID;
    WishID mWishID;
    Minutes mDuration;
    AppointmentRepeatRule mSchedule;
    MacFramework::String mNotes;
    std::uint32_t mModificationStamp;
    RecordExistence mExistence = kRecordExists;
    std::uint32_t mCreationStamp;
    std::uint32_t mDeletionStamp = 0;
    ContextID mContextID = 0;
    RepeatType mPreviousRepeatType = kRepeatDaily;
};

// The repeat type on its own travels as an unsigned 16-bit value.
DataOutputStream& operator<<(DataOutputStream& stream, AppointmentRecord::RepeatType type);
DataInputStream& operator>>(DataInputStream& stream, AppointmentRecord::RepeatType& type);
