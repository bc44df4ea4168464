// How the planner's data is written into the calendar records of the sync
// engine and read back from them: a calendar's title and flag, a leaf task
// as a calendar task. The calendar synchronizer derives from this class and
// forwards the three session hooks to its sync session; the mapping itself
// knows nothing of sessions, so it can be driven record by record.
//
// Values pulled from the calendar are outside input, read with the exchange
// import's checks: a date outside the planner's range, a length below 0, a
// rule the repeat fields cannot hold exactly are not taken, and said where
// the sync reports. The calendar keeps them as they are: nothing the planner
// did not take is handed back or sent over it. Where the planner keeps a
// value in another form than the one it was sent (whole minutes, notes
// without their tag), that value is handed back through FormatRecordProperty
// so the calendar shows what the planner keeps.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/Wish.h"
#include "Platform/Dictionary.h"
#include "Platform/String.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

class AppointmentRecord;
class Time;
class WishRecord;

namespace xCal {
class TimeZone;
}

namespace Vantrell {
class CalendarDate;
class CFArray;
class TimeZone;
} // namespace Vantrell

namespace Vantrell::Merrow {

struct ICalDate;
class ICalCalendar;
class ICalCalendarDB;
class ICalRecord;
class MerrowDataDocument;

// The key every record carries its entity's name under.
extern const char* const kRecordEntityNameKey;

// "sunday" to "saturday" for 0 to 6; an empty string for other values.
MacFramework::String WeekdayToString(int weekday);
// 0 to 6 for the exact names; 7 (unset) for anything else.
int StringToWeekday(const MacFramework::String& name);

// Writes the numbers as an array under the key, when there are any.
void SetDictFromArray(MacFramework::MutableDictionary& dictionary, const char* key,
                      const std::vector<int>& values);
// Appends the numbers of the array under the key, when there is one;
// elements that are not numbers are skipped.
void PushArrayOfInts(const MacFramework::Dictionary& dictionary, const char* key,
                     std::vector<int>& values);

class ICalRecordMapping {
public:
    explicit ICalRecordMapping(MerrowDataDocument& document);
    virtual ~ICalRecordMapping();
    ICalRecordMapping(const ICalRecordMapping&) = delete;
    ICalRecordMapping& operator=(const ICalRecordMapping&) = delete;

    MerrowDataDocument& GetDocument() const { return mDocument; }
    ICalCalendarDB& GetDatabase() const;

    // Push.
    MacFramework::Dictionary FormatCalendarRecord(const ICalCalendar& calendar) const;
    MacFramework::Dictionary FormatTaskRecord(WishRecord* task, CFStringRef calendarID) const;
    MacFramework::Dictionary FormatEventRecord(AppointmentRecord* appointment,
                                               CFStringRef calendarID) const;
    // The appointment's repeat rule, owned by its event record (else the
    // record of its task).
    MacFramework::Dictionary FormatRecurrenceRecord(AppointmentRecord* appointment) const;
    // The appointment's exceptions as the calendar's dates, without those
    // whose occurrence the calendar holds as a moved event.
    Vantrell::CFArray ICalExceptions(AppointmentRecord* appointment) const;
    // The appointment's event record has a detached record replacing the
    // occurrence of that date.
    bool IsExceptionMoved(AppointmentRecord* appointment, const Vantrell::CalendarDate& date) const;
    // The notes with the record-number tag when the bookkeeping asks for it.
    MacFramework::String MaybeAttachMWNumber(const MacFramework::String& notes,
                                             std::uint64_t number) const;

    // Reading pulled values; each returns whether the key held a value of
    // its kind that the planner holds (a date outside its range is said
    // where the sync reports, and read as none). A date's time is the local
    // time of that instant in whole minutes.
    bool GetFormattedTime(const MacFramework::Dictionary& record, const char* key, Time& time);
    // Local midnight of the date's day: a plain date's day in GMT (the
    // planner sends such days as 12:00 GMT), a date given with its zone the
    // day it has there.
    bool GetFormattedGMTDateOnly(const MacFramework::Dictionary& record, const char* key,
                                 Time& time);
    bool GetFormattedTime(const MacFramework::Dictionary& record, const char* key, Time& time,
                          bool dateOnly);
    // The text without its record-number tag.
    bool GetFormattedNote(const MacFramework::Dictionary& record, const char* key,
                          MacFramework::String& notes);

    // Pulled tasks. A task record whose calendar pairs with no project is
    // refused, to come again.
    void AddTaskRecord(ICalRecord* record, const MacFramework::Dictionary& dictionary);
    void ModifyTask(ICalRecord* record, const MacFramework::Dictionary& dictionary);
    void UpdateTask(ICalRecord* record, const MacFramework::Dictionary& dictionary,
                    WishRecord* task);

    // Pulled events. A new event joins the appointment of its repeat rule,
    // else the task of a related record, else a new task under the project
    // of its calendar; without one, or without a start the planner holds, it
    // is refused. An end before the start, or outside the range, is no
    // length: the appointment keeps its own.
    void AddEventRecord(ICalRecord* record, const MacFramework::Dictionary& dictionary);
    void ModifyEvent(ICalRecord* record, const MacFramework::Dictionary& dictionary);
    void UpdateEvent(ICalRecord* record, const MacFramework::Dictionary& dictionary,
                     AppointmentRecord* appointment);
    // A pulled repeat rule joins the appointment of its related record;
    // without one it is refused. A rule the planner refuses is refused to
    // the session too (it comes again, and is looked at again when it or its
    // event changed) and stays the calendar's: its bookkeeping marks it so.
    void AddRecurrenceRecord(ICalRecord* record, const MacFramework::Dictionary& dictionary);
    // Applies the rule to the appointment of its event as the exchange
    // import applies a file's: the event's start and excluded dates as the
    // calendar gives them, the rule on the clock of the zone the start is
    // given in, a COUNT or UNTIL as the last day. A rule the repeat fields
    // cannot hold exactly leaves the appointment single at the event's
    // start. Returns why the rule was refused; empty when it is held.
    MacFramework::String
    UpdateAppointmentFromRecurrence(AppointmentRecord* appointment,
                                    const MacFramework::Dictionary& dictionary);
    // The calendar deleted the appointment's rule: it stops repeating, at
    // the event's start as the calendar has it.
    void EndRepeat(AppointmentRecord* appointment);
    // Every known detached occurrence of the appointment's event becomes an
    // exception of the appointment.
    void AddExceptionsForMovedEvents(AppointmentRecord* appointment);

    // The planner keeps wall-clock times, the calendar instants. When the
    // system's zone is another than the one the planner's times of the
    // events and tasks the calendar holds were placed on, each timed event
    // is placed again at its instants on the new clock: as the calendar
    // holds it (its start, length, excluded dates and rule, laid out again
    // as a pull would), or, where the planner changed it since the last
    // sync, its own times moved to the same instants. So is each task's
    // due date. Days have no clock and stay. Then the new zone is noted as
    // the one the times are placed on. Main thread; the document calls it
    // when it has read its file, the sync when a session begins.
    void PlaceEventsInSystemZone();

    // What was sent for an event: its dates become what the calendar holds,
    // for the appointment's schedule as it is.
    void NoteSentEvent(ICalRecord* record, AppointmentRecord* appointment,
                       const MacFramework::Dictionary& sent);
    // The same for a task's due date.
    void NoteSentTask(ICalRecord* record, const WishRecord& task,
                      const MacFramework::Dictionary& sent);
    // Whether the appointment's rule differs from what the calendar holds
    // (or may: what it holds is not known); NoteSentRule notes what was sent.
    bool RuleChangedSinceSynced(const ICalRecord& rule, const AppointmentRecord& appointment) const;
    void NoteSentRule(ICalRecord* rule, const AppointmentRecord& appointment);

    // The event records seen as moved or updated during this sync.
    const std::set<MacFramework::String>& GetMovedEvents() const { return mMovedEvents; }
    void ClearMovedEvents() { mMovedEvents.clear(); }

    // The tasks made for pulled records, for the end-of-sync catch-up.
    const std::vector<Wish>& GetAddedWishes() const { return mAddedWishes; }
    void ClearAddedWishes() { mAddedWishes.clear(); }

protected:
    // The session's side: a value kept in place of the one pulled for the
    // current record, and the refusal of the current record.
    virtual void FormatRecordProperty(const char* key, const MacFramework::String& value) = 0;
    virtual void FormatRecordProperty(const char* key, CFDateRef value) = 0;
    virtual void FormatRecordProperty(const char* key, bool value) = 0;
    virtual void FormatRecordProperty(const char* key, const Vantrell::CalendarDate& value) = 0;
    virtual void RefuseRecord() = 0;
    // What the planner did not take of the current record (the record's
    // name, what it was, why), said where the sync reports: its log on
    // standard error.
    virtual void ReportNotTaken(const MacFramework::String& record, const char* what,
                                const MacFramework::String& why);
    // A value the planner took as near as it holds it (a time to its
    // minute), with why, in the same place.
    virtual void ReportRounded(const MacFramework::String& record, const char* what,
                               const MacFramework::String& why);

    // The event record's detached occurrences become exceptions when the
    // sync ends.
    void NoteMovedEvent(const MacFramework::String& identifier) { mMovedEvents.insert(identifier); }

private:
    enum class Read { kAbsent, kHeld, kNotHeld };
    // The date under the key as the planner holds it (see GetFormattedTime
    // and GetFormattedGMTDateOnly); `kept` is the date as the calendar holds
    // it after the pull. A date the planner cannot hold is reported, never
    // handed back. Without `whole`, a time keeps its seconds, for the
    // caller to settle.
    Read ReadDate(const MacFramework::Dictionary& record, const char* key, bool dateOnly,
                  Time& time, std::optional<ICalDate>& kept, bool whole = true);
    // The appointment's schedule as it stands is what the calendar holds.
    void NoteCalendarSchedule(AppointmentRecord* appointment);
    // One timed event of PlaceEventsInSystemZone; `before` is the clock its
    // times were placed on, where that is still known.
    void PlaceEventInSystemZone(ICalRecord* record, AppointmentRecord* appointment,
                                const std::optional<xCal::TimeZone>& before);
    // One task's due date of PlaceEventsInSystemZone.
    void PlaceDueDateInSystemZone(ICalRecord* record, WishRecord* task,
                                  const std::optional<xCal::TimeZone>& before);
    // Applies the calendar's rule to the appointment of its event, unless
    // it is the rule refused before of the event as it was; a rule refused
    // is marked so, said, and (when it is the pulled record) refused to the
    // session.
    void ApplyCalendarRule(ICalRecord* rule, AppointmentRecord* appointment,
                           const MacFramework::Dictionary& dictionary, bool pulled);
    // The zone whose clock a timed event's series is sent on: the zone the
    // calendar gave its start in, where every occurrence falls at the
    // instant of the planner's on that clock too. Null otherwise.
    std::optional<Vantrell::TimeZone> SendingZone(const AppointmentRecord& appointment) const;
    MerrowDataDocument& mDocument;
    std::vector<Wish> mAddedWishes;
    std::set<MacFramework::String> mMovedEvents;
};

} // namespace Vantrell::Merrow
