// How the planner's data is written into the calendar records of the sync
// engine and read back from them: a calendar's title and flag, a leaf task
// as a calendar task. The calendar synchronizer derives from this class and
// forwards the three session hooks to its sync session; the mapping itself
// knows nothing of sessions, so it can be driven record by record.
//
// Values pulled from the calendar are outside input: dates out of the
// planner's range are clamped to it, and whenever the planner keeps a value
// other than the one it was sent (whole minutes, a clamped date, notes
// without their tag), that value is handed back through
// FormatRecordProperty so the calendar shows what the planner keeps.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/Wish.h"
#include "Platform/Dictionary.h"
#include "Platform/String.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>
#include <set>
#include <vector>

class AppointmentRecord;
class Time;
class WishRecord;

namespace Vantrell {
class CalendarDate;
class CFArray;
} // namespace Vantrell

namespace Vantrell::Merrow {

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
    // its kind. A date's time is the local time of that instant in whole
    // minutes.
    bool GetFormattedTime(const MacFramework::Dictionary& record, const char* key, Time& time);
    // Local midnight of the day the date has in GMT; the planner sends such
    // days as 12:00 GMT.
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
    // of its calendar; without one it is refused.
    void AddEventRecord(ICalRecord* record, const MacFramework::Dictionary& dictionary);
    void ModifyEvent(ICalRecord* record, const MacFramework::Dictionary& dictionary);
    void UpdateEvent(ICalRecord* record, const MacFramework::Dictionary& dictionary,
                     AppointmentRecord* appointment);
    // A pulled repeat rule joins the appointment of its related record;
    // without one it is refused.
    void AddRecurrenceRecord(ICalRecord* record, const MacFramework::Dictionary& dictionary);
    // A rule the appointment cannot hold is refused and changes nothing. The
    // rule of an event whose start the calendar keeps in another zone runs
    // on that zone's clock; it is held where the local series falls on the
    // same instants, and refused otherwise.
    void UpdateAppointmentFromRecurrence(AppointmentRecord* appointment,
                                         const MacFramework::Dictionary& dictionary);
    // Every known detached occurrence of the appointment's event becomes an
    // exception of the appointment.
    void AddExceptionsForMovedEvents(AppointmentRecord* appointment);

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
    virtual void RefuseRecord() = 0;
    // A pulled value of the record that the planner does not read (the
    // message says why, and what it keeps); written to the log.
    virtual void ReportPulledValue(const ICalRecord& record, const char* key,
                                   const MacFramework::String& message);

    // The event record's detached occurrences become exceptions when the
    // sync ends.
    void NoteMovedEvent(const MacFramework::String& identifier) { mMovedEvents.insert(identifier); }

private:
    MerrowDataDocument& mDocument;
    std::vector<Wish> mAddedWishes;
    std::set<MacFramework::String> mMovedEvents;
};

} // namespace Vantrell::Merrow
