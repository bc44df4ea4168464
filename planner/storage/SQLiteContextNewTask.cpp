// The settings a SQLite document keeps for the next new task, and the To Do
// list's filter time.
#include "Engine/Date.h"
#include "STL/AppointmentRecord.h"
#include "storage/SQLiteContext.h"

// Stores the defaults for the next new task, and the To Do list's filter time, as single values
// under keys through GetGlobal and SetGlobal. Each getter passes the value to use when nothing is
// stored, and small integers, flags and enums travel as int. The repeat settings depend on each
// other: setting the start time or the repeat type also adjusts the frequency, weekdays,
// occurrence and start of week to agree. The other setters store their value as given.
MacFramework::String SQLiteContext::GetNewTaskName() {
    return GetGlobal(kNewTaskName, MacFramework::String());
}
void SQLiteContext::SetNewTaskName(const MacFramework::String& name) {
    SetGlobal(kNewTaskName, name);
}
WishID SQLiteContext::GetNewTaskParentID() {
    // 0 names no task. KeepApartFrom rewrites this setting along with the rows when the task it
    // names gets a new identity.
    return GetGlobal(kNewTaskParentID, std::uint64_t{0});
}
void SQLiteContext::SetNewTaskParentID(WishID id) {
    SetGlobal(kNewTaskParentID, std::uint64_t{id});
}
double SQLiteContext::GetNewTaskImportance() {
    return GetGlobal(kNewTaskImportance, 1.0);
}
void SQLiteContext::SetNewTaskImportance(double importance) {
    SetGlobal(kNewTaskImportance, importance);
}
PlaceID SQLiteContext::GetNewTaskPlaceID() {
    return GetGlobal(kNewTaskPlaceID, std::uint64_t{0});
}
void SQLiteContext::SetNewTaskPlaceID(PlaceID id) {
    SetGlobal(kNewTaskPlaceID, std::uint64_t{id});
}
MacFramework::String SQLiteContext::GetNewTaskNotes() {
    return GetGlobal(kNewTaskNotes, MacFramework::String());
}
void SQLiteContext::SetNewTaskNotes(const MacFramework::String& notes) {
    SetGlobal(kNewTaskNotes, notes);
}
double SQLiteContext::GetNewTaskEffort() {
    return GetGlobal(kNewTaskEffort, 1.0);
}
void SQLiteContext::SetNewTaskEffort(double effort) {
    SetGlobal(kNewTaskEffort, effort);
}
ScheduleType SQLiteContext::GetNewTaskScheduleType() {
    return static_cast<ScheduleType>(GetGlobal(kNewTaskScheduleType, 0));
}
void SQLiteContext::SetNewTaskScheduleType(ScheduleType type) {
    SetGlobal(kNewTaskScheduleType, static_cast<int>(type));
}
Time SQLiteContext::GetNewTaskStartTime() {
    // The fallback is taken anew on each call, so with no start stored two reads can differ.
    return GetGlobal(kNewTaskStartTime, Time::Now());
}
void SQLiteContext::SetNewTaskStartTime(Time start) {
    SetGlobal(kNewTaskStartTime, start);
    // Must follow the store, since the adjustment reads the start time back through its getter.
    NormalizeNewTaskRepeatDetails();
}
Minutes SQLiteContext::GetNewTaskLeadTime() {
    return GetGlobal(kNewTaskLeadTime, Minutes(480));
}
void SQLiteContext::SetNewTaskLeadTime(Minutes lead) {
    SetGlobal(kNewTaskLeadTime, lead);
}
Minutes SQLiteContext::GetNewTaskPeriod() {
    return GetGlobal(kNewTaskPeriod, Minutes(1440));
}
void SQLiteContext::SetNewTaskPeriod(Minutes period) {
    SetGlobal(kNewTaskPeriod, period);
}
int SQLiteContext::GetNewTaskRepeatType() {
    return GetGlobal(kNewTaskRepeatType, 0);
}
void SQLiteContext::SetNewTaskRepeatType(int type) {
    SetGlobal(kNewTaskRepeatType, type);
    NormalizeNewTaskRepeatDetails();
}
std::uint16_t SQLiteContext::GetNewTaskRepeatFrequency() {
    // The cast keeps the low 16 bits: a stored 65536 reads as 0, which the adjustment turns into
    // 1.
    return static_cast<std::uint16_t>(GetGlobal(kNewTaskRepeatFrequency, 1));
}
void SQLiteContext::SetNewTaskRepeatFrequency(std::uint16_t frequency) {
    SetGlobal(kNewTaskRepeatFrequency, static_cast<int>(frequency));
}
Time SQLiteContext::GetNewTaskRepeatLastTime() {
    return GetGlobal(kNewTaskRepeatLastTime, Time());
}
void SQLiteContext::SetNewTaskRepeatLastTime(Time last) {
    SetGlobal(kNewTaskRepeatLastTime, last);
}
std::uint8_t SQLiteContext::GetNewTaskRepeatDaysOfWeek() {
    return static_cast<std::uint8_t>(GetGlobal(kNewTaskRepeatDaysOfWeek, 0));
}
// Does not adjust: NormalizeNewTaskRepeatDetails calls this setter on each monthly-by-week pass,
// so adjusting here would recurse without end.
void SQLiteContext::SetNewTaskRepeatDaysOfWeek(std::uint8_t days) {
    SetGlobal(kNewTaskRepeatDaysOfWeek, static_cast<int>(days));
}
std::int8_t SQLiteContext::GetNewTaskRepeatOccurrence() {
    return static_cast<std::int8_t>(GetGlobal(kNewTaskRepeatOccurrence, 0));
}
void SQLiteContext::SetNewTaskRepeatOccurrence(std::int8_t occurrence) {
    SetGlobal(kNewTaskRepeatOccurrence, static_cast<int>(occurrence));
}
std::uint8_t SQLiteContext::GetNewTaskRepeatStartOfWeek() {
    return static_cast<std::uint8_t>(GetGlobal(kNewTaskRepeatStartOfWeek, 0));
}
void SQLiteContext::SetNewTaskRepeatStartOfWeek(std::uint8_t day) {
    SetGlobal(kNewTaskRepeatStartOfWeek, static_cast<int>(day));
}
bool SQLiteContext::GetNewTaskIsStaged() {
    return GetGlobal(kNewTaskIsStaged, 0) != 0;
}
void SQLiteContext::SetNewTaskIsStaged(bool staged) {
    SetGlobal(kNewTaskIsStaged, staged ? 1 : 0);
}
bool SQLiteContext::GetNewTaskIsSpecificTime() {
    return GetGlobal(kNewTaskIsSpecificTime, 1) != 0;
}
void SQLiteContext::SetNewTaskIsSpecificTime(bool specific) {
    SetGlobal(kNewTaskIsSpecificTime, specific ? 1 : 0);
}
Minutes SQLiteContext::GetNewTaskDuration() {
    return GetGlobal(kNewTaskDuration, Minutes(60));
}
void SQLiteContext::SetNewTaskDuration(Minutes duration) {
    SetGlobal(kNewTaskDuration, duration);
}
int SQLiteContext::GetNewTaskPreviousRepeatType() {
    return GetGlobal(kNewTaskPreviousRepeatType, 1);
}
void SQLiteContext::SetNewTaskPreviousRepeatType(int type) {
    SetGlobal(kNewTaskPreviousRepeatType, type);
}
Time SQLiteContext::GetToDoListFilterTime() {
    return GetGlobal(kToDoListFilterTime, Time::Now());
}
void SQLiteContext::SetToDoListFilterTime(Time time) {
    SetGlobal(kToDoListFilterTime, time);
}

// Works through the getters and setters, so each step sees what the one before stored. Repeat
// types other than the two tested keep their weekdays and occurrence.
void SQLiteContext::NormalizeNewTaskRepeatDetails() {
    if (GetNewTaskRepeatFrequency() == 0) {
        SetNewTaskRepeatFrequency(1);
    }
    // The getter returns an unsigned byte, so a stored -1 arrives as 255 and is reset here too.
    if (GetNewTaskRepeatStartOfWeek() > 6) {
        SetNewTaskRepeatStartOfWeek(0);
    }
    const int type = GetNewTaskRepeatType();
    // Read once, so that the weekday, the checks and the date below all describe the same moment.
    const Time start = GetNewTaskStartTime();
    // One bit per weekday: a DayOfWeek of 3 gives 1 << 3 = 8.
    const auto weekdayBit = static_cast<std::uint8_t>(1 << start.DayOfWeek());
    if (type == kRepeatWeekly) {
        if (!AppointmentRecord::RepeatHitsStartTime(
                kRepeatWeekly, start, GetNewTaskRepeatDaysOfWeek(), GetNewTaskRepeatOccurrence())) {
            // Replaces the whole set of days, but only when it misses the start; a set that
            // already includes it keeps its other days.
            SetNewTaskRepeatDaysOfWeek(weekdayBit);
        }
    } else if (type == kRepeatMonthlyByWeek) {
        SetNewTaskRepeatDaysOfWeek(weekdayBit);
        if (AppointmentRecord::RepeatHitsStartTime(kRepeatMonthlyByWeek, start, weekdayBit,
                                                   GetNewTaskRepeatOccurrence())) {
            // Keeps an occurrence that fits: the 25th of a 31-day month is both the fourth and the
            // last of its weekday, and computing again would always choose the last.
            return;
        }
        const Date date(start);
        const int day = date.mDay;
        // Counts from 0, with -1 for the month's last seven days. With 31 days, the 24th gives 23
        // / 7 = 3 and the 25th gives -1; with 28, the 21st gives 2 and the 22nd -1.
        SetNewTaskRepeatOccurrence(static_cast<std::int8_t>(
            day <= Date::DaysInMonth(date.mYear, date.mMonth) - 7 ? (day - 1) / 7 : -1));
    }
}
