// A task as the exchange file's "task" element, with its subtree.
#include "Engine/WishRecord.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/ExchangeNamespaces.h"
#include "Engine/ExchangeReading.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/OutlineWalk.h"
#include "Engine/PlaceRecord.h"
#include "Engine/XMLOutputFlags.h"
#include "Engine/XercesValues.h"
#include "Engine/xCalTimeZone.h"
#include "Engine/xCalValues.h"
#include "STL/AppointmentRecord.h"
#include "STL/CalendarRange.h"

#include <VantXML/XMLReader.h>
#include <VantXML/XMLWriter.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace Vantrell::Merrow;

namespace {

void WriteLeadTime(VantXML::XMLWriter& writer, const char* name, Minutes minutes) {
    writer.StartAttribute(name);
    writer.WriteString(xCal::FormatDuration(xCal::Duration(minutes)));
    writer.EndAttribute();
}

const VantXML::XMLReader::Attribute* FindByLocalName(const VantXML::XMLReader& reader,
                                                     const char* localName) {
    for (const auto& attribute : reader.GetAttributes()) {
        if (VantXML::XMLReader::Equals(attribute.localName, localName)) {
            return &attribute;
        }
    }
    return nullptr;
}

const VantXML::XMLReader::Attribute* FindAttribute(const VantXML::XMLReader& reader,
                                                   const char* localName) {
    for (const auto& attribute : reader.GetAttributes()) {
        if (VantXML::XMLReader::Equals(attribute.localName, localName) &&
            VantXML::XMLReader::Equals(attribute.namespaceURI, kExchangeNamespace)) {
            return &attribute;
        }
    }
    return nullptr;
}

bool IsTrue(const VantXML::UnicodeString& text) {
    return VantXML::XMLReader::Equals(text, "true") || VantXML::XMLReader::Equals(text, "1");
}

// The attributes of a "task" start tag; returns whether it gave a
// last-done time. One it gave that names no time the planner holds is
// kept in `unread`. This program's own file gives numbers as its document
// held them.
bool ReadTaskAttributes(const VantXML::XMLReader& reader, WishRecord& wish, bool ownFile,
                        std::optional<VantXML::UnicodeString>& unread) {
    auto number = [ownFile](const VantXML::UnicodeString& text) {
        return ownFile ? ReadNumberAsHeld(text) : VantPlatform::XercesParseDouble(text);
    };
    if (const auto* a = FindAttribute(reader, "importance")) {
        if (const auto value = number(a->value)) {
            wish.SetWishImportance(std::clamp(*value, 0.0, 1.0));
        }
    }
    if (const auto* a = FindAttribute(reader, "effort")) {
        if (const auto value = number(a->value)) {
            wish.SetCreditIncrement(*value);
        }
    }
    if (const auto* a = FindAttribute(reader, "subtasksInOrder"); a && IsTrue(a->value)) {
        wish.SetWishIsStaged(true);
    }
    if (const auto* a = FindByLocalName(reader, "done"); a && IsTrue(a->value)) {
        wish.SetWishIsDone(true);
    }
    if (const auto* a = FindAttribute(reader, "completed")) {
        if (const auto date = VantPlatform::XercesParseDateTime(a->value)) {
            wish.SetWishLastDone(*date);
            return true;
        }
        unread = a->value;
    }
    return false;
}

// A task's last-done time that names no time the planner holds, in one of
// this program's files (a damaged document's, before 1601 or after 5000):
// said by the task's name, once its name is read. Another program's file
// that gives one the planner cannot read is passed over, as it always was.
void SayLastDoneNotRead(const WishRecord& wish, const std::optional<VantXML::UnicodeString>& unread,
                        bool ownFile, InsertExchangeFileErrorHandler& handler) {
    if (unread && ownFile) {
        handler.XCalError(wish.GetName(), MacFramework::String::UTF8("completed"),
                          ToString(*unread),
                          MacFramework::String::Localized(
                              "DATE_NOT_HELD", "import message for a date Merrow cannot hold"));
    }
}

void ReadLeadTime(const VantXML::XMLReader& reader, WishRecord& wish) {
    if (const auto* a = FindAttribute(reader, "leadTime")) {
        if (const auto value = VantPlatform::XercesParseDuration(a->value)) {
            wish.SetWishLeadTime(*value);
        }
    }
}

// A due date as the import holds it, with what it says of it.
struct ReadDue {
    Time time;
    bool day = false;
    // Seconds, or a fraction of one, that the planner's minutes drop.
    bool secondsDropped = false;
    // A time the planner's clock skips (it is put forward then): held at
    // the time the clock shows at that instant.
    bool skipped = false;
};

// Whether the text of an extended date and time ("YYYY-MM-DDTHH:MM") gives
// seconds, or a fraction of one, other than 0 after its minutes.
bool GivesSeconds(const VantXML::UnicodeString& text) {
    constexpr std::size_t kAfterMinutes = 16;
    if (text.size() <= kAfterMinutes || text[kAfterMinutes] != ':') {
        return false;
    }
    for (std::size_t i = kAfterMinutes + 1; i < text.size(); ++i) {
        const unsigned short c = text[i];
        if (c >= '1' && c <= '9') {
            return true;
        }
        if (c != '0' && c != '.' && c != ',') {
            break;
        }
    }
    return false;
}

// "HH:MM" of the time's wall clock.
MacFramework::String TimeOfDayText(Time time) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", time.Hour(), time.Minute());
    return MacFramework::String::UTF8(text);
}

// A due date as the file gives it: a day alone (2025-01-17, 20250117, and
// 1 January 1601 too) is due on that day, at the usual start of an
// appointment, as the planner holds a day; a date and time
// (2025-01-17T09:30:00, 20250117T093000, either with "Z" for UTC) is that
// time, at its minute. None for a value that names no day or minute the
// planner holds.
std::optional<ReadDue> ReadDueDate(const VantXML::UnicodeString& text, Minutes usualStart) {
    ReadDue due;
    if (const auto extended = VantPlatform::XercesParseDateTime(text)) {
        if (!IsCalendarYear(extended->mYear)) {
            return std::nullopt;
        }
        due.time = Time(*extended);
        due.secondsDropped = GivesSeconds(text);
    } else {
        VantXML::UnicodeString basic = text;
        std::erase_if(basic, [](unsigned short c) { return c == '-' || c == ':'; });
        xCal::Date date;
        xCal::Time time;
        xCal::Position p = basic.c_str();
        if (!xCal::ScanDateOptionalTime(p, date, time) || *p != 0 || !IsCalendarYear(date.year)) {
            return std::nullopt;
        }
        if (time.hasTime) {
            const std::optional<Time> held = HeldLocalTime(xCal::TimeZone().For(time), date, time);
            if (!held) {
                return std::nullopt;
            }
            due.time = *held;
            due.secondsDropped = time.second != 0;
        } else {
            // The day itself, 1 January 1601 too: a day at the usual start
            // is a minute the planner holds unless the usual start is
            // midnight of that first day.
            due.time = Time(::Date(date.year, date.month, date.day, 0, 0)) + usualStart;
            due.day = true;
        }
    }
    if (due.time.GetValue() <= 0 || due.time > kLastCalendarMinute) {
        return std::nullopt;
    }
    if (!due.day) {
        // A wall-clock time the local clock skips stands for no instant of
        // its own; the task is due when the clock shows the instant it is
        // read as, which is said.
        const Time shown = Time::AtAbsoluteTime(due.time.AsAbsoluteTime());
        if (shown != due.time && shown.IsSet() && shown <= kLastCalendarMinute) {
            due.time = shown;
            due.skipped = true;
        }
    }
    return due;
}

MacFramework::String DueDateNotRead(const VantXML::UnicodeString& text) {
    if (text.empty()) {
        return MacFramework::String::Localized(
            "DUE_DATE_EMPTY", "import message for a task's due date given with no value");
    }
    return MacFramework::String::Localized(
        "DUE_DATE_NOT_READ",
        "import message for a task's due date that names no date Merrow holds");
}

// An event of a task as the import read it, with what it says of its
// series.
struct ReadEvent {
    Context::Appointment appointment;
    AppointmentRecord::SeriesPlace place;
};

// An event that replaces an occurrence of a series (it gives the
// occurrence's RECURRENCE-ID) stands as an event of its own, and the series
// it belongs to (the one of the task's events with its UID, or with none
// where either gives none) loses that occurrence, as the calendar sync
// takes a moved occurrence. One that replaces every later occurrence too
// (RANGE=THISANDFUTURE) ends the series before it and repeats the series
// from its own start, each occurrence moved as far; where the repeat fields
// cannot hold that, it replaces the one occurrence alone, and that is said.
// One whose occurrence no series of the task has is said, and stays beside
// them. Single replacements come first: they name occurrences of the
// series as it was, whose later part a replacement of the rest moves.
void ExcludeReplacedOccurrences(const WishRecord& wish, const std::vector<ReadEvent>& events,
                                InsertExchangeFileErrorHandler& handler) {
    // The series that a replacement of all its occurrences took the place of.
    std::vector<bool> gone(events.size(), false);
    auto say = [&](const ReadEvent& replacement, const char* key, const char* comment) {
        handler.XCalError(wish.GetName(), replacement.place.element, replacement.place.text,
                          MacFramework::String::Localized(key, comment));
    };
    for (const bool ranges : {false, true}) {
        for (const ReadEvent& replacement : events) {
            // A replacement left out (its start could not be read, and that
            // was said) leaves the series whole.
            if ((!replacement.place.replaces && !replacement.place.replacesFloating) ||
                replacement.place.leftOut || replacement.place.thisAndFuture != ranges) {
                continue;
            }
            bool excluded = false;
            bool moved = false;
            for (std::size_t i = 0; i < events.size() && !excluded; ++i) {
                const ReadEvent& series = events[i];
                if (!series.place.element.empty() || series.place.leftOut || gone[i] ||
                    (!series.place.uid.empty() && !replacement.place.uid.empty() &&
                     series.place.uid != replacement.place.uid)) {
                    continue;
                }
                const std::optional<Time> at = replacement.place.ReplacedIn(series.place);
                if (!at) {
                    continue;
                }
                const bool day = replacement.place.replacesDay;
                bool all = false;
                if (ranges && series.appointment->ReplaceFrom(*at, day, *replacement.appointment,
                                                              series.place.clock.get(), all)) {
                    excluded = moved = true;
                    gone[i] = all;
                } else {
                    excluded = series.appointment->ExcludeReplacedOccurrence(*at, day);
                }
            }
            if (!excluded) {
                say(replacement, "REPLACED_OCCURRENCE_NOT_FOUND",
                    "import message for an event that replaces an occurrence no series of its "
                    "task has");
            } else if (ranges && !moved) {
                say(replacement, "LATER_OCCURRENCES_NOT_REPLACED",
                    "import message for an event that replaces an occurrence and every later "
                    "one, of which Merrow replaces the one alone");
            }
        }
    }
}

Place FindOrCreatePlace(Context& context, const MacFramework::String& name,
                        std::vector<Place>& places) {
    Place place = context.FindPlace(name);
    if (!place) {
        place = context.CreatePlace(name, 0);
        places.push_back(place);
    }
    return place;
}

} // namespace

void WishRecord::WriteXML(VantXML::XMLWriter& writer, std::uint32_t flags) const {
    // The descendants in outline order, each inside the element of its
    // parent, with the levels of the elements still open: a loop, not a
    // call per level, so that a chain of parents nested however deep takes
    // no stack. The walk skips every section that does not exist, so a
    // task it meets exists when this one does.
    WriteOwnXML(writer, flags);
    if (Exists()) {
        std::vector<int> open{mLevel};
        for (OutlineWalk w(NextExisting()); w && w->GetLevel() > mLevel;
             w.MoveTo(w->NextExisting())) {
            for (; open.back() >= w->GetLevel(); open.pop_back()) {
                writer.EndElement();
            }
            w->WriteOwnXML(writer, flags & ~kXMLOutputHead);
            open.push_back(w->GetLevel());
        }
        for (; open.size() > 1; open.pop_back()) {
            writer.EndElement();
        }
    }
    writer.EndElement();
}

void WishRecord::WriteOwnXML(VantXML::XMLWriter& writer, std::uint32_t flags) const {
    const bool head = (flags & kXMLOutputHead) != 0;
    const Wish parent = Parent();
    writer.StartElement("task");
    if (mLastDone.IsSet()) {
        writer.WriteAttribute("completed", Date(mLastDone));
    }
    if (mDone) {
        writer.WriteAttribute("done", "true");
    }
    if (head || (parent && parent->GetCreditIncrement() != mCreditIncrement)) {
        WriteNumberAttribute(writer, "effort", mCreditIncrement, flags);
    }
    if (mImportance != 1.0) {
        WriteNumberAttribute(writer, "importance", mImportance, flags);
    }
    if (mStaged) {
        writer.WriteAttribute("subtasksInOrder", "true");
    }
    writer.StartElement("name");
    writer.WriteString(ToUnicode(mName, flags));
    writer.EndElement();
    if (head || (parent && parent->GetPlaceID() != mPlace)) {
        if (mPlace == kPlaceAnywhere) {
            writer.WriteElement("anywhere");
        } else if (mPlace == kPlaceAnyOpen && (flags & kXMLOutputValuesAsHeld) != 0) {
            writer.WriteElement("anyOpenPlace");
        } else if (Place place = mContext.FindPlace(mPlace)) {
            writer.StartElement("place");
            writer.StartAttribute("name");
            writer.WriteString(ToUnicode(place->GetName(), flags));
            writer.EndAttribute();
            writer.EndElement();
        }
    }
    switch (mScheduleType) {
    case kScheduleRoutinely:
        writer.StartElement("routinely");
        WriteLeadTime(writer, "leadTime", mLeadTime);
        WriteLeadTime(writer, "period", mPeriod);
        writer.EndElement();
        break;
    case kScheduleByCalendar:
        writer.StartElement("byCalendar");
        WriteLeadTime(writer, "leadTime", mLeadTime);
        WriteEventsXML(writer, flags);
        writer.EndElement();
        break;
    case kScheduleByDueDate:
        writer.StartElement("byDueDate");
        // A day as a date alone, which every version reads as that day.
        if (IsDueDay()) {
            const Date day(mScheduledTime);
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.mYear, day.mMonth, day.mDay);
            writer.WriteAttribute("dueDate", text);
        } else {
            writer.WriteAttribute("dueDate", Date(mScheduledTime));
        }
        WriteLeadTime(writer, "leadTime", mLeadTime);
        writer.EndElement();
        break;
    default:
        break;
    }
    if ((flags & kXMLOutputEventsOfEveryTask) != 0 && mScheduleType != kScheduleByCalendar) {
        WriteEventsXML(writer, flags);
    }
    if (const VantXML::UnicodeString notes = ToUnicode(mNotes, flags); !notes.empty()) {
        writer.StartElement("note");
        writer.WriteString(notes);
        writer.EndElement();
    }
}

void WishRecord::WriteEventsXML(VantXML::XMLWriter& writer, std::uint32_t flags) const {
    for (auto appointments = mContext.AppointmentsForWish(mWishID); appointments->IsValid();
         appointments->Next()) {
        const AppointmentRecord* appointment = appointments->GetAppointment();
        if (appointment->GetExistence() == kRecordExists) {
            appointment->WriteXML(writer, flags);
        }
    }
}

std::uint32_t WishRecord::ReadXML(VantXML::XMLReader& reader, std::vector<Place>& places,
                                  InsertExchangeFileErrorHandler& handler, bool ownFile,
                                  std::size_t longestName) {
    struct Open {
        Wish wish;
        bool completed;
        std::optional<VantXML::UnicodeString> unreadCompleted;
        // The events the task carries itself, outside a calendar schedule.
        std::vector<ReadEvent> events = {};
    };
    std::vector<Open> open;
    std::uint32_t movedUp = 0;
    // The task read last: each new one goes after it, so that the tasks
    // keep the file's order also where the outline's deepest level holds
    // them as siblings of their parents.
    Wish last(this);
    // Each task read with all it holds.
    auto taskRead = [&] { handler.TaskRead(reader.GetBytesTaken()); };
    {
        std::optional<VantXML::UnicodeString> unread;
        const bool completed = ReadTaskAttributes(reader, *this, ownFile, unread);
        if (!reader.IsNotEmptyElementRead()) {
            SayLastDoneNotRead(*this, unread, ownFile, handler);
            taskRead();
            return movedUp;
        }
        open.push_back({Wish(this), completed, unread});
    }
    while (!open.empty()) {
        if (!reader.MoveToSubElement()) {
            ExcludeReplacedOccurrences(*open.back().wish, open.back().events, handler);
            SayLastDoneNotRead(*open.back().wish, open.back().unreadCompleted, ownFile, handler);
            open.pop_back();
            taskRead();
            continue;
        }
        WishRecord& wish = *open.back().wish;
        auto is = [&](const char* local) { return IsElement(reader, kExchangeNamespace, local); };
        if (is("name")) {
            bool cut = false;
            wish.SetName(ToString(ReadElementText(reader, longestName, cut)));
            if (cut) {
                handler.NameCut(wish.GetName());
            }
        } else if (is("note")) {
            wish.SetNotes(ToString(ReadElementText(reader)));
        } else if (is("anywhere")) {
            wish.SetWishPlaceID(kPlaceAnywhere);
            reader.Skip();
        } else if (is("anyOpenPlace")) {
            wish.SetWishPlaceID(kPlaceAnyOpen);
            reader.Skip();
        } else if (is("place")) {
            const MacFramework::String name =
                ToString(reader.GetAttribute("name", kExchangeNamespace));
            // A file of this program's names a place that has no name as
            // it is; another's names none.
            if (!name.empty() || ownFile) {
                wish.SetWishPlaceID(FindOrCreatePlace(mContext, name, places)->GetPlaceID());
            }
            reader.Skip();
        } else if (is("task")) {
            Wish child = mContext.CreateWish(MacFramework::String(), last,
                                             wish.GetLevel() + 1 - last->GetLevel());
            if (child->GetLevel() <= wish.GetLevel()) {
                // Moved up beside the task whose element holds it, it still
                // starts with that task's place and effort, as the file
                // leaves out what a task shares with that one.
                ++movedUp;
                child->SetWishPlaceID(wish.GetPlaceID());
                child->SetCreditIncrement(wish.GetCreditIncrement());
            }
            last = child;
            std::optional<VantXML::UnicodeString> unread;
            const bool completed = ReadTaskAttributes(reader, *child, ownFile, unread);
            if (reader.IsNotEmptyElementRead()) {
                open.push_back({child, completed, unread});
            } else {
                SayLastDoneNotRead(*child, unread, ownFile, handler);
                taskRead();
            }
        } else if (is("routinely")) {
            ReadLeadTime(reader, wish);
            wish.SetWishScheduleType(kScheduleRoutinely);
            if (const auto* a = FindAttribute(reader, "period")) {
                if (const auto value = VantPlatform::XercesParseDuration(a->value)) {
                    wish.SetWishPeriod(*value);
                }
            }
            reader.Skip();
        } else if (is("byDueDate")) {
            ReadLeadTime(reader, wish);
            const auto* a = FindAttribute(reader, "dueDate");
            const std::optional<ReadDue> due =
                a ? ReadDueDate(a->value, mContext.GetDefaultAppointmentStartTime()) : std::nullopt;
            if (due) {
                wish.SetWishScheduleType(kScheduleByDueDate);
                wish.SetWishDueDate(due->time, due->day);
                if (due->secondsDropped) {
                    handler.ValueRounded(
                        wish.GetName(), MacFramework::String::UTF8("dueDate"), ToString(a->value),
                        MacFramework::String::Localized(
                            "DUE_SECONDS_DROPPED",
                            "import message for a task's due time given with seconds, which "
                            "Merrow's minutes drop"));
                }
                if (due->skipped) {
                    handler.ValueRounded(
                        wish.GetName(), MacFramework::String::UTF8("dueDate"), ToString(a->value),
                        MacFramework::String::Format(
                            MacFramework::String::Localized(
                                "DUE_TIME_SKIPPED",
                                "import message for a task's due time that this computer's clock "
                                "skips; the time the task is due at instead"),
                            TimeOfDayText(due->time)));
                }
            } else {
                // Said, and the task left without a due date: never one the
                // file does not give.
                const VantXML::UnicodeString text = a ? a->value : VantXML::UnicodeString();
                handler.XCalError(wish.GetName(), MacFramework::String::UTF8("dueDate"),
                                  ToString(text), DueDateNotRead(text));
            }
            reader.Skip();
        } else if (IsElement(reader, kXCalNamespace, "vevent") ||
                   IsElement(reader, kICalendarNamespace, "vevent")) {
            // An event of a task not scheduled by calendar, as a converted
            // document writes it: the task keeps its schedule.
            ReadEvent event{mContext.CreateAppointment(wish.GetWishID(), Time::Now(), true, 0), {}};
            event.appointment->ReadXML(reader, handler, ownFile, &event.place);
            open.back().events.push_back(std::move(event));
        } else if (is("byCalendar")) {
            ReadLeadTime(reader, wish);
            wish.SetWishScheduleType(kScheduleByCalendar);
            if (reader.IsNotEmptyElementRead()) {
                std::vector<ReadEvent> events;
                while (reader.MoveToSubElement()) {
                    if (IsElement(reader, kXCalNamespace, "vevent") ||
                        IsElement(reader, kICalendarNamespace, "vevent")) {
                        ReadEvent event{
                            mContext.CreateAppointment(wish.GetWishID(), Time::Now(), true, 0), {}};
                        event.appointment->ReadXML(reader, handler, ownFile, &event.place);
                        events.push_back(std::move(event));
                    } else {
                        reader.Skip();
                    }
                }
                ExcludeReplacedOccurrences(wish, events, handler);
                // A task without its last-done time is taken as done at
                // its last occurrence, so it does not come due at once;
                // one of this program's files gives the time wherever the
                // task has one.
                if (!open.back().completed && !ownFile) {
                    const Time now = Time::Now();
                    Time t = mContext.NextOccurrence(wish.GetWishID(), now);
                    if (!t.IsSet()) {
                        Context::Appointment unused;
                        t = mContext.PrevOccurrence(wish.GetWishID(), now, unused);
                    }
                    Context::Appointment unused;
                    wish.SetWishLastDone(mContext.PrevOccurrence(wish.GetWishID(), t, unused));
                }
            }
        } else {
            reader.Skip();
        }
    }
    return movedUp;
}
