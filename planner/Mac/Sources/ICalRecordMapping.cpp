#include "Mac/Sources/ICalRecordMapping.h"

#include "Engine/Date.h"
#include "Engine/Time.h"
#include "Engine/WishRecord.h"
#include "Engine/xCalRecur.h"
#include "Engine/xCalTimeZone.h"
#include "Platform/CFArray.h"
#include "Platform/CFDate.h"
#include "Platform/CalendarDate.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/TimeZone.h"
#include "STL/AppointmentRecord.h"
#include "STL/HeldEventValues.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"
#include "storage/MWNumberTag.h"
#include "storage/MerrowDataDocument.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace Vantrell::Merrow {

const char* const kRecordEntityNameKey = "com.apple.syncservices.RecordEntityName";

namespace {

constexpr std::array<const char*, 7> kWeekdayNames = {"sunday",   "monday", "tuesday", "wednesday",
                                                      "thursday", "friday", "saturday"};

constexpr double kSecondsPerMinute = 60.0;
constexpr double kNoonSeconds = 12.0 * 60.0 * 60.0;

constexpr std::int32_t kMinutesPerDay = 1440;

// The absolute time of a planner time taken as GMT, that is the day at
// 00:00 GMT for a date.
double AsGMT(Time time) {
    return double(time.GetValue() - kCFDateTimeBase.GetValue()) * kSecondsPerMinute;
}

RetainedCFTypeRef<CFDateRef> DateAt(CFAbsoluteTime at) {
    return RetainedCFTypeRef<CFDateRef>(CFDateCreate(nullptr, at));
}

// The instant of a planner time in the default time zone.
RetainedCFTypeRef<CFDateRef> DateOfTime(Time time) {
    return DateAt(time.AsAbsoluteTime());
}

// The day of a planner time at 12:00 GMT, the form all-day dates travel in.
RetainedCFTypeRef<CFDateRef> GMTNoonOfDay(Time time) {
    return DateAt(AsGMT(time.DateOnly()) + kNoonSeconds);
}

constexpr std::array<std::pair<xCal::Recur::Frequency, const char*>, 4> kFrequencyNames = {{
    {xCal::Recur::kDaily, "daily"},
    {xCal::Recur::kWeekly, "weekly"},
    {xCal::Recur::kMonthly, "monthly"},
    {xCal::Recur::kYearly, "yearly"},
}};

// The last second of a rule's UNTIL day, in the default time zone: the
// form the end of a rule travels in.
double UntilOfDay(Time day) {
    return (day.DateOnly() + Minutes(kMinutesPerDay - 1)).AsAbsoluteTime() + 59.0;
}

// The date under the key, when it is one with a finite time: a value that
// is no instant at all is taken as absent. A date given with its time zone
// counts as its instant.
bool GetDate(const MacFramework::Dictionary& record, const char* key, Vantrell::CFDate& date) {
    if (!record.Get(key, date)) {
        Vantrell::CalendarDate zoned;
        if (!record.Get(key, zoned)) {
            return false;
        }
        date = Vantrell::CFDate::Retain(DateAt(zoned.GetAbsoluteTime()).Get());
    }
    return std::isfinite(CFDateGetAbsoluteTime(date));
}

// The name of the zone a date under the key is given in; empty for a plain
// date, or one in the zone the planner runs in.
MacFramework::String ZoneOfDate(const MacFramework::Dictionary& record, const char* key) {
    Vantrell::CalendarDate zoned;
    if (!record.Get(key, zoned)) {
        return {};
    }
    const MacFramework::String name = MacFramework::String::Retain(
        CFTimeZoneGetName(static_cast<CFTimeZoneRef>(zoned.GetTimeZone())));
    const Vantrell::TimeZone system = Vantrell::TimeZone::System();
    if (name == MacFramework::String::Retain(CFTimeZoneGetName(system))) {
        return {};
    }
    return name;
}

} // namespace

MacFramework::String WeekdayToString(int weekday) {
    if (weekday < 0 || weekday >= static_cast<int>(kWeekdayNames.size())) {
        return {};
    }
    return MacFramework::String::UTF8(kWeekdayNames[static_cast<std::size_t>(weekday)]);
}

int StringToWeekday(const MacFramework::String& name) {
    const std::string text = name.to_utf8();
    for (std::size_t day = 0; day < kWeekdayNames.size(); ++day) {
        if (text == kWeekdayNames[day]) {
            return static_cast<int>(day);
        }
    }
    return 7;
}

void SetDictFromArray(MacFramework::MutableDictionary& dictionary, const char* key,
                      const std::vector<int>& values) {
    if (values.empty()) {
        return;
    }
    Vantrell::CFMutableArray array;
    for (const int value : values) {
        array.push_back(value);
    }
    dictionary.Set(key, static_cast<CFTypeRef>(static_cast<CFMutableArrayRef>(array)));
}

void PushArrayOfInts(const MacFramework::Dictionary& dictionary, const char* key,
                     std::vector<int>& values) {
    Vantrell::CFArray array;
    if (!dictionary.Get(key, array)) {
        return;
    }
    const CFIndex count = CFArrayGetCount(array);
    for (CFIndex index = 0; index < count; ++index) {
        std::int32_t value = 0;
        if (array.Get(static_cast<std::int32_t>(index), value)) {
            values.push_back(value);
        }
    }
}

ICalRecordMapping::ICalRecordMapping(MerrowDataDocument& document)
    : mDocument(document) {}

ICalRecordMapping::~ICalRecordMapping() = default;

ICalCalendarDB& ICalRecordMapping::GetDatabase() const {
    return mDocument.GetICalCalendarDB();
}

MacFramework::Dictionary
ICalRecordMapping::FormatCalendarRecord(const ICalCalendar& calendar) const {
    MacFramework::MutableDictionary record;
    record.Set(kRecordEntityNameKey, ICalCalendarDB::kCalendarEntityName);
    record.Set("title", calendar.GetName());
    record.Set("read only", calendar.IsReadOnly());
    return MacFramework::Dictionary(record);
}

MacFramework::String ICalRecordMapping::MaybeAttachMWNumber(const MacFramework::String& notes,
                                                            std::uint64_t number) const {
    if (!GetDatabase().GetAttachMWNumbers()) {
        return notes;
    }
    return AttachMWNumber(notes, number);
}

MacFramework::Dictionary ICalRecordMapping::FormatTaskRecord(WishRecord* task,
                                                             CFStringRef calendarID) const {
    MacFramework::MutableDictionary record;
    record.Set(kRecordEntityNameKey, ICalCalendarDB::kTaskEntityName);
    record.SetRelation("calendar", calendarID);
    record.Set("summary", task->GetName());
    record.SetStringOrNull("description", MaybeAttachMWNumber(task->GetNotes(), task->GetWishID()));
    if (task->GetScheduleType() == kScheduleByDueDate) {
        record.Set("due date", static_cast<CFTypeRef>(DateOfTime(task->GetScheduledTime()).Get()));
        record.Set("due date is date only", false);
    }
    const bool done = task->IsDone();
    record.Set("status", MacFramework::String::UTF8(done ? "completed" : "none"));
    if (done) {
        record.Set("completion date",
                   static_cast<CFTypeRef>(DateOfTime(task->GetLastDone()).Get()));
    }
    return MacFramework::Dictionary(record);
}

bool ICalRecordMapping::GetFormattedTime(const MacFramework::Dictionary& record, const char* key,
                                         Time& time) {
    Vantrell::CFDate date;
    if (!GetDate(record, key, date)) {
        return false;
    }
    time = Time(static_cast<CFDateRef>(date));
    const RetainedCFTypeRef<CFDateRef> kept = DateOfTime(time);
    if (CFDateGetAbsoluteTime(kept.Get()) != CFDateGetAbsoluteTime(date)) {
        FormatRecordProperty(key, kept.Get());
    }
    return true;
}

bool ICalRecordMapping::GetFormattedGMTDateOnly(const MacFramework::Dictionary& record,
                                                const char* key, Time& time) {
    Vantrell::CFDate date;
    if (!GetDate(record, key, date)) {
        return false;
    }
    time = Time::FromGMTDateOnly(date);
    const RetainedCFTypeRef<CFDateRef> kept = GMTNoonOfDay(time);
    if (CFDateGetAbsoluteTime(kept.Get()) != CFDateGetAbsoluteTime(date)) {
        FormatRecordProperty(key, kept.Get());
    }
    return true;
}

bool ICalRecordMapping::GetFormattedTime(const MacFramework::Dictionary& record, const char* key,
                                         Time& time, bool dateOnly) {
    return dateOnly ? GetFormattedGMTDateOnly(record, key, time)
                    : GetFormattedTime(record, key, time);
}

bool ICalRecordMapping::GetFormattedNote(const MacFramework::Dictionary& record, const char* key,
                                         MacFramework::String& notes) {
    MacFramework::String text;
    if (!record.Get(key, text)) {
        return false;
    }
    notes = DeleteMWNumber(text);
    if (!(notes == text)) {
        FormatRecordProperty(key, notes);
    }
    return true;
}

void ICalRecordMapping::UpdateTask(ICalRecord* /*record*/,
                                   const MacFramework::Dictionary& dictionary, WishRecord* task) {
    MacFramework::String notes;
    GetFormattedNote(dictionary, "description", notes);
    task->SetNotes(notes);

    bool dateOnly = false;
    dictionary.Get("due date is date only", dateOnly);
    Time due;
    const bool hasDue = dateOnly ? GetFormattedGMTDateOnly(dictionary, "due date", due)
                                 : GetFormattedTime(dictionary, "due date", due);
    if (hasDue) {
        if (dateOnly) {
            // The planner keeps a time: the day at the usual start of an
            // appointment, sent back as such.
            due += mDocument.GetDefaultAppointmentStartTime();
            FormatRecordProperty("due date", DateOfTime(due).Get());
            FormatRecordProperty("due date is date only", false);
        }
        task->SetWishScheduleType(kScheduleByDueDate);
        task->SetWishScheduledTime(due);
    } else if (task->GetScheduleType() == kScheduleByDueDate) {
        task->SetWishScheduleType(kScheduleNone);
    }

    MacFramework::String status;
    const bool completed =
        dictionary.Get("status", status) && status == MacFramework::String::UTF8("completed");
    if (completed) {
        if (!task->IsDone()) {
            task->ToggleWishDone(mDocument);
        }
        Time completion;
        if (GetFormattedTime(dictionary, "completion date", completion)) {
            task->SetWishLastDone(completion);
        }
    } else if (task->IsDone()) {
        task->ToggleWishDone(mDocument);
    }
}

void ICalRecordMapping::ModifyTask(ICalRecord* record, const MacFramework::Dictionary& dictionary) {
    if (record->GetWishID() == 0) {
        return;
    }
    const Wish task = mDocument.FindWish(record->GetWishID());
    if (!task) {
        return;
    }
    MacFramework::String summary;
    if (dictionary.Get("summary", summary)) {
        task->SetName(summary);
    }
    UpdateTask(record, dictionary, task.Get());
    GetDatabase().MoveWishOnCalendarChange(task.Get(), dictionary);
}

void ICalRecordMapping::AddTaskRecord(ICalRecord* record,
                                      const MacFramework::Dictionary& dictionary) {
    const Wish project = GetDatabase().FindProjectWish(dictionary);
    if (!project) {
        RefuseRecord();
        return;
    }
    // A task that stands for an occurrence or carries a repeat rule stays in
    // the bookkeeping only: its task is the main record's.
    if (dictionary.ContainsKey(MacFramework::String::UTF8("main task").Get()) ||
        dictionary.ContainsKey(MacFramework::String::UTF8("recurrences").Get())) {
        return;
    }
    MacFramework::String summary;
    dictionary.Get("summary", summary);
    const Wish task = mDocument.CreateWish(summary, project, 1);
    mAddedWishes.push_back(task);
    record->SetWishID(task.GetWishID());
    UpdateTask(record, dictionary, task.Get());
}

MacFramework::Dictionary ICalRecordMapping::FormatEventRecord(AppointmentRecord* appointment,
                                                              CFStringRef calendarID) const {
    MacFramework::MutableDictionary record;
    record.Set(kRecordEntityNameKey, ICalCalendarDB::kEventEntityName);
    record.SetRelation("calendar", calendarID);
    const Wish task = appointment->GetWish();
    if (task) {
        record.Set("summary", task->GetName());
    }
    record.SetStringOrNull("description", MaybeAttachMWNumber(appointment->GetNotes(),
                                                              appointment->GetAppointmentID()));
    const bool allDay = !appointment->IsSpecificTime();
    record.Set("all day", allDay);
    const Time start = appointment->GetStartTime();
    if (allDay) {
        // A day travels as that day at 12:00 GMT, so that it is the same day
        // in every zone; the end is the day after the last day.
        const Minutes length = std::max<std::int32_t>(1, appointment->GetDuration());
        const Time end = start.DateOnly() + length + Minutes(kMinutesPerDay - 1);
        record.Set("start date", static_cast<CFTypeRef>(GMTNoonOfDay(start).Get()));
        record.Set("end date", static_cast<CFTypeRef>(GMTNoonOfDay(end).Get()));
    } else {
        record.Set("start date", static_cast<CFTypeRef>(DateOfTime(start).Get()));
        record.Set("end date",
                   static_cast<CFTypeRef>(DateOfTime(start + appointment->GetDuration()).Get()));
    }
    const Vantrell::CFArray exceptions = ICalExceptions(appointment);
    if (CFArrayGetCount(exceptions) > 0) {
        record.Set("exception dates", static_cast<CFTypeRef>(static_cast<CFArrayRef>(exceptions)));
    }
    const ICalRecord* rule =
        GetDatabase().FindRecord(appointment->GetAppointmentID(), kICalRecurrenceRecord);
    if (rule) {
        record.SetRelation("recurrences", rule->GetRecordID().Get());
    }
    return MacFramework::Dictionary(record);
}

Vantrell::CFArray ICalRecordMapping::ICalExceptions(AppointmentRecord* appointment) const {
    Vantrell::CFMutableArray dates;
    const bool allDay = !appointment->IsSpecificTime();
    const Minutes timeOfDay = appointment->GetStartTime().TimeOnly();
    for (const Time exception : appointment->GetExceptions()) {
        const double at = allDay ? AsGMT(exception.DateOnly())
                                 : (exception.DateOnly() + timeOfDay).AsAbsoluteTime();
        if (IsExceptionMoved(appointment, Vantrell::CalendarDate(at, nullptr))) {
            continue;
        }
        CFArrayAppendValue(dates, DateAt(at).Get());
    }
    return Vantrell::CFArray(dates);
}

bool ICalRecordMapping::IsExceptionMoved(AppointmentRecord* appointment,
                                         const Vantrell::CalendarDate& date) const {
    const ICalCalendarDB& database = GetDatabase();
    const ICalRecord* event =
        database.FindRecord(appointment->GetAppointmentID(), kICalEventRecord);
    if (!event) {
        return false;
    }
    return std::any_of(event->GetDetachedIDs().begin(), event->GetDetachedIDs().end(),
                       [&](const MacFramework::String& identifier) {
                           const ICalRecord* detached = database.FindRecord(identifier.Get());
                           return detached && detached->GetOriginalDate() == date;
                       });
}

void ICalRecordMapping::UpdateEvent(ICalRecord* record, const MacFramework::Dictionary& dictionary,
                                    AppointmentRecord* appointment) {
    if (!record->GetMainRecordID().to_utf8().empty()) {
        mMovedEvents.insert(record->GetMainRecordID());
    }
    Vantrell::CalendarDate original;
    Vantrell::CFDate originalDate;
    if (dictionary.Get("original date", original)) {
        record->SetOriginalDate(original);
    } else if (GetDate(dictionary, "original date", originalDate)) {
        record->SetOriginalDate(Vantrell::CalendarDate(originalDate, nullptr));
    }
    if (!appointment) {
        return;
    }

    bool allDay = !appointment->IsSpecificTime();
    if (dictionary.Get("all day", allDay)) {
        appointment->SetIsSpecificTime(!allDay);
    }
    Time start;
    if (GetFormattedTime(dictionary, "start date", start, allDay)) {
        // A rule runs on the clock of the zone the start is kept in.
        record->SetStartZone(allDay ? MacFramework::String()
                                    : ZoneOfDate(dictionary, "start date"));
        if (allDay) {
            if (start != appointment->GetStartTime().DateOnly()) {
                appointment->SetStartTime(start.DateOnly());
            }
        } else {
            appointment->SetStartTime(start);
        }
    }
    Time end;
    if (GetFormattedTime(dictionary, "end date", end, allDay)) {
        const Time current = appointment->GetStartTime();
        bool unchanged = false;
        if (allDay) {
            const std::int32_t duration = appointment->GetDuration();
            const std::int32_t days =
                duration <= 0 ? kMinutesPerDay
                              : (duration + kMinutesPerDay - 1) / kMinutesPerDay * kMinutesPerDay;
            unchanged = end == current.DateOnly() + Minutes(days);
        }
        if (!unchanged) {
            // An end before the start, or outside the calendar's days, is
            // no length at all, as an imported file's.
            const std::int64_t minutes = std::int64_t(end.GetValue()) - current.GetValue();
            const EventLength verdict = CheckEventLength(current, minutes);
            if (verdict == EventLength::kHeld) {
                appointment->SetDuration(Minutes(static_cast<std::int32_t>(minutes)));
            } else {
                appointment->SetDuration(0);
                ReportPulledValue(*record, "end date", EventLengthProblem(verdict));
            }
        }
    }
    MacFramework::String notes;
    if (GetFormattedNote(dictionary, "description", notes)) {
        appointment->SetNotes(notes);
    }
    std::vector<Time> exceptions;
    Vantrell::CFArray dates;
    if (dictionary.Get("exception dates", dates)) {
        const CFIndex count = CFArrayGetCount(dates);
        for (CFIndex index = 0; index < count; ++index) {
            Vantrell::CFDate date;
            if (!dates.Get(static_cast<std::int32_t>(index), date) ||
                !std::isfinite(CFDateGetAbsoluteTime(date))) {
                continue;
            }
            exceptions.push_back(allDay ? Time::FromGMTDateOnly(date)
                                        : Time(static_cast<CFDateRef>(date)).DateOnly());
        }
    }
    appointment->SetExceptions(exceptions);
    mMovedEvents.insert(record->GetRecordID());
    MacFramework::String summary;
    const Wish task = appointment->GetWish();
    if (task && dictionary.Get("summary", summary)) {
        task->SetName(summary);
    }
}

void ICalRecordMapping::ReportPulledValue(const ICalRecord& record, const char* key,
                                          const MacFramework::String& message) {
    std::fprintf(stderr, "Merrow: calendar sync: the %s of the record %s: %s\n", key,
                 record.GetRecordID().to_utf8().c_str(), message.to_utf8().c_str());
}

void ICalRecordMapping::AddEventRecord(ICalRecord* record,
                                       const MacFramework::Dictionary& dictionary) {
    ICalCalendarDB& database = GetDatabase();
    const ICalRecord* rule = nullptr;
    if (!record->GetRecurrenceID().to_utf8().empty()) {
        rule = database.FindRecord(record->GetRecurrenceID().Get());
    }
    if (rule && rule->GetAppointmentID() != 0) {
        const Context::Appointment appointment =
            mDocument.FindAppointment(rule->GetAppointmentID());
        if (appointment) {
            UpdateEvent(record, dictionary, appointment.Get());
            return;
        }
    }
    Wish task = database.FindRelatedWish(record);
    Wish project;
    if (!task) {
        project = database.FindProjectWish(dictionary);
        if (!project) {
            RefuseRecord();
            return;
        }
    }
    bool allDay = false;
    dictionary.Get("all day", allDay);
    Time start;
    if (!GetFormattedTime(dictionary, "start date", start, allDay)) {
        // An event of no date cannot be placed; it comes again.
        RefuseRecord();
        return;
    }
    if (!task) {
        MacFramework::String summary;
        dictionary.Get("summary", summary);
        task = mDocument.CreateWish(summary, project, 1);
        mAddedWishes.push_back(task);
    }
    task->SetWishScheduleType(kScheduleByCalendar);
    const Context::Appointment appointment =
        mDocument.CreateAppointment(task.GetWishID(), start, !allDay, mDocument.NewAppointmentID());
    record->SetAppointmentID(appointment->GetAppointmentID());
    UpdateEvent(record, dictionary, appointment.Get());
}

void ICalRecordMapping::ModifyEvent(ICalRecord* record,
                                    const MacFramework::Dictionary& dictionary) {
    Context::Appointment appointment;
    if (record->GetAppointmentID() != 0) {
        appointment = mDocument.FindAppointment(record->GetAppointmentID());
    }
    UpdateEvent(record, dictionary, appointment.Get());
    if (appointment) {
        const Wish task = appointment->GetWish();
        if (task) {
            GetDatabase().MoveWishOnCalendarChange(task.Get(), dictionary);
        }
    }
}

MacFramework::Dictionary
ICalRecordMapping::FormatRecurrenceRecord(AppointmentRecord* appointment) const {
    const ICalCalendarDB& database = GetDatabase();
    xCal::Recur recur;
    appointment->GetRecurrence(recur);

    MacFramework::MutableDictionary record;
    record.Set(kRecordEntityNameKey, ICalCalendarDB::kRecurrenceEntityName);
    const ICalRecord* owner =
        database.FindRecord(appointment->GetAppointmentID(), kICalEventRecord);
    if (!owner) {
        owner = database.FindRecord(appointment->GetWishID());
    }
    if (owner) {
        record.SetRelation("owner", owner->GetRecordID().Get());
    }
    for (const auto& [frequency, name] : kFrequencyNames) {
        if (recur.frequency == frequency) {
            record.Set("frequency", MacFramework::String::UTF8(name));
        }
    }
    if (recur.interval >= 0) {
        record.Set("interval", recur.interval);
    }
    SetDictFromArray(record, "byyearday", recur.byYearDay);
    SetDictFromArray(record, "byweeknumber", recur.byWeekNo);
    SetDictFromArray(record, "bysetpos", recur.bySetPos);
    SetDictFromArray(record, "bymonthday", recur.byMonthDay);
    SetDictFromArray(record, "bymonth", recur.byMonth);
    if (recur.count >= 0) {
        record.Set("count", recur.count);
    }
    if (recur.weekStart != xCal::kNoWeekday) {
        record.Set("weekstartday", WeekdayToString(recur.weekStart));
    }
    if (!recur.byDay.empty()) {
        Vantrell::CFMutableArray days;
        Vantrell::CFMutableArray ordinals;
        for (const xCal::Recur::ByDayInfo& entry : recur.byDay) {
            const MacFramework::String name = WeekdayToString(entry.day);
            CFArrayAppendValue(days, static_cast<CFStringRef>(name));
            ordinals.push_back(entry.number);
        }
        record.Set("bydaydays", static_cast<CFTypeRef>(static_cast<CFMutableArrayRef>(days)));
        record.Set("bydayfreq", static_cast<CFTypeRef>(static_cast<CFMutableArrayRef>(ordinals)));
    }
    if (recur.untilDate.day > 0) {
        const Time day =
            Date(recur.untilDate.year, recur.untilDate.month, recur.untilDate.day, 0, 0);
        record.Set("until", static_cast<CFTypeRef>(DateAt(UntilOfDay(day)).Get()));
    }
    return MacFramework::Dictionary(record);
}

void ICalRecordMapping::AddRecurrenceRecord(ICalRecord* record,
                                            const MacFramework::Dictionary& dictionary) {
    const Context::Appointment appointment = GetDatabase().FindRelatedAppointment(record);
    if (!appointment) {
        RefuseRecord();
        return;
    }
    record->SetAppointmentID(appointment->GetAppointmentID());
    UpdateAppointmentFromRecurrence(appointment.Get(), dictionary);
}

void ICalRecordMapping::UpdateAppointmentFromRecurrence(
    AppointmentRecord* appointment, const MacFramework::Dictionary& dictionary) {
    xCal::Recur recur;
    MacFramework::String frequency;
    if (dictionary.Get("frequency", frequency)) {
        const std::string text = frequency.to_utf8();
        for (const auto& [value, name] : kFrequencyNames) {
            if (text == name) {
                recur.frequency = value;
            }
        }
    }
    std::int32_t number = 0;
    if (dictionary.Get("interval", number)) {
        recur.interval = number;
    }
    // The clock the rule runs on: the zone the calendar keeps the event's
    // start in, where that is another than the planner's.
    std::optional<xCal::TimeZone> zone;
    if (const ICalRecord* event =
            GetDatabase().FindRecord(appointment->GetAppointmentID(), kICalEventRecord);
        event && !event->GetStartZone().empty()) {
        zone = xCal::TimeZone::Named(event->GetStartZone().to_utf8());
    }
    Vantrell::CFDate until;
    if (GetDate(dictionary, "until", until)) {
        if (zone) {
            // The day the zone's clock shows; the calendar keeps its own.
            const Date there(zone->WallClockAt(CFDateGetAbsoluteTime(until)));
            recur.untilDate = {there.mYear, there.mMonth, there.mDay};
            recur.untilTime = {there.mHour, there.mMinute, 0, true, false};
        } else {
            // The rule keeps the day, hour and minute; the calendar gets the
            // day's end, as the planner sends it.
            const Time at(static_cast<CFDateRef>(until));
            const Date local(at);
            recur.untilDate = {local.mYear, local.mMonth, local.mDay};
            recur.untilTime = {local.mHour, local.mMinute, 0, true, false};
            const double kept = UntilOfDay(at);
            if (kept != CFDateGetAbsoluteTime(until)) {
                FormatRecordProperty("until", DateAt(kept).Get());
            }
        }
    }
    Vantrell::CFArray days;
    if (dictionary.Get("bydaydays", days)) {
        std::vector<int> ordinals;
        PushArrayOfInts(dictionary, "bydayfreq", ordinals);
        const CFIndex count = CFArrayGetCount(days);
        for (CFIndex index = 0; index < count; ++index) {
            MacFramework::String name;
            days.Get(static_cast<std::int32_t>(index), name);
            xCal::Recur::ByDayInfo entry;
            entry.number = static_cast<std::size_t>(index) < ordinals.size()
                               ? ordinals[static_cast<std::size_t>(index)]
                               : 0;
            entry.day = static_cast<xCal::Weekday>(StringToWeekday(name));
            recur.byDay.push_back(entry);
        }
    }
    if (dictionary.Get("count", number)) {
        recur.count = number;
    }
    MacFramework::String weekStart;
    if (dictionary.Get("weekstartday", weekStart)) {
        recur.weekStart = static_cast<xCal::Weekday>(StringToWeekday(weekStart));
    }
    PushArrayOfInts(dictionary, "byyearday", recur.byYearDay);
    PushArrayOfInts(dictionary, "byweeknumber", recur.byWeekNo);
    PushArrayOfInts(dictionary, "bysetpos", recur.bySetPos);
    PushArrayOfInts(dictionary, "bymonthday", recur.byMonthDay);
    PushArrayOfInts(dictionary, "bymonth", recur.byMonth);
    try {
        if (zone) {
            appointment->SetRecurrence(recur, *zone);
        } else {
            appointment->SetRecurrence(recur);
        }
    } catch (const ErrorCodeException&) {
        // A rule the planner cannot hold would otherwise end the whole
        // sync; it stays in the calendar and comes again.
        RefuseRecord();
    }
}

void ICalRecordMapping::AddExceptionsForMovedEvents(AppointmentRecord* appointment) {
    const ICalCalendarDB& database = GetDatabase();
    const ICalRecord* event =
        database.FindRecord(appointment->GetAppointmentID(), kICalEventRecord);
    if (!event) {
        return;
    }
    const bool allDay = !appointment->IsSpecificTime();
    for (const MacFramework::String& identifier : event->GetDetachedIDs()) {
        const ICalRecord* detached = database.FindRecord(identifier.Get());
        if (!detached || detached->GetOriginalDate().IsNever()) {
            continue;
        }
        const auto date = DateAt(detached->GetOriginalDate().GetAbsoluteTime());
        appointment->AddException(allDay ? Time::FromGMTDateOnly(date.Get())
                                         : Time(date.Get()).DateOnly());
    }
}

} // namespace Vantrell::Merrow
