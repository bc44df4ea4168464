// An appointment as an xCal "vevent" element and as a recurrence rule.
#include "STL/AppointmentRecord.h"

#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/ExchangeNamespaces.h"
#include "Engine/ExchangeReading.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/WishRecord.h"
#include "Engine/WithDelayedAppointmentChanges.h"
#include "Engine/xCalRecur.h"
#include "Platform/ErrorCodeException.h"

#include <VantXML/XMLReader.h>
#include <VantXML/XMLWriter.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace Vantrell::Merrow;

namespace {

constexpr std::int32_t kLargestFrequency = std::numeric_limits<std::uint16_t>::max();

void WriteXCalElement(VantXML::XMLWriter& writer, const char* name, const xCal::Text& text) {
    writer.StartElement(kXCalPrefix, name, nullptr);
    writer.WriteString(text);
    writer.EndElement();
}

xCal::Time TimeOf(const Date& date, bool hasTime) {
    return xCal::Time{date.mHour, date.mMinute, 0, hasTime, false};
}

// A date or date-and-time value of the standard xCal form (2024-01-15,
// 2024-01-15T09:00:00Z) in the basic form the scanners read.
VantXML::UnicodeString BasicDateForm(VantXML::UnicodeString text) {
    std::erase_if(text, [](unsigned short c) { return c == '-' || c == ':'; });
    return text;
}

bool IsStandardElement(const VantXML::XMLReader& reader, const char* localName) {
    return IsElement(reader, kICalendarNamespace, localName);
}

// A "recur" value of the standard form as the rule text: each part element
// becomes NAME=value, a repeated part one comma-separated list, FREQ first
// (the rule text must begin with it) and the others in the order given.
VantXML::UnicodeString ReadStandardRecur(VantXML::XMLReader& reader) {
    std::vector<std::pair<VantXML::UnicodeString, VantXML::UnicodeString>> parts;
    if (reader.IsNotEmptyElementRead()) {
        while (reader.MoveToSubElement()) {
            if (!VantXML::XMLReader::Equals(reader.GetName().namespaceURI, kICalendarNamespace)) {
                reader.Skip();
                continue;
            }
            VantXML::UnicodeString name = reader.GetName().localName;
            const bool isUntil = IsStandardElement(reader, "until");
            VantXML::UnicodeString value = ReadElementText(reader);
            if (isUntil) {
                value = BasicDateForm(value);
            }
            for (auto& c : name) {
                c = c >= 'a' && c <= 'z' ? static_cast<unsigned short>(c - 'a' + 'A') : c;
            }
            auto same = std::find_if(parts.begin(), parts.end(),
                                     [&](const auto& part) { return part.first == name; });
            if (same != parts.end()) {
                same->second += ',';
                same->second += value;
            } else if (VantXML::XMLReader::Equals(name, "FREQ")) {
                parts.insert(parts.begin(), {name, value});
            } else {
                parts.emplace_back(name, value);
            }
        }
    }
    VantXML::UnicodeString text;
    for (const auto& [name, value] : parts) {
        if (!text.empty()) {
            text += ';';
        }
        text += name;
        text += '=';
        text += value;
    }
    return text;
}

// The value of a property of the standard form: the typed value elements
// it holds (several of them, as in an EXDATE list, joined by commas), or
// its own text when a writer left the value bare. Parameters are passed
// over; a TZID among them is not followed, so such a time reads as local.
VantXML::UnicodeString ReadStandardValue(VantXML::XMLReader& reader) {
    if (!reader.IsNotEmptyElementRead()) {
        return {};
    }
    // Text before the first child only: on an element, the reader's string
    // reading would go into that element.
    const std::int32_t kind = reader.GetNodeType();
    VantXML::UnicodeString text;
    if (kind == VantXML::XMLReader::kNodeText || kind == VantXML::XMLReader::kNodeCDATA) {
        text = reader.ReadString();
    }
    while (reader.MoveToSubElement()) {
        VantXML::UnicodeString value;
        if (IsStandardElement(reader, "recur")) {
            value = ReadStandardRecur(reader);
        } else if (IsStandardElement(reader, "date") || IsStandardElement(reader, "date-time")) {
            value = BasicDateForm(ReadElementText(reader));
        } else if (VantXML::XMLReader::Equals(reader.GetName().namespaceURI, kICalendarNamespace) &&
                   !IsStandardElement(reader, "parameters")) {
            value = ReadElementText(reader);
        } else {
            reader.Skip();
            continue;
        }
        if (!text.empty()) {
            text += ',';
        }
        text += value;
    }
    return text;
}

// The week a BYDAY number names, as the record holds it: 0 to 4 from the
// start of the month, -1 for the last week. Numbers beyond are taken as the
// nearest week the record can hold.
std::int8_t OccurrenceOf(std::int32_t number) {
    if (number < 0) {
        return -1;
    }
    return static_cast<std::int8_t>(std::min(number, 5) - 1);
}

// Why the repeat fields cannot hold the rule exactly, or null when they
// can. Such a rule is never turned into a different one.
const char* InexactRule(const xCal::Recur& recur, const Date& start) {
    if (!recur.bySecond.empty() || !recur.byMinute.empty() || !recur.byHour.empty() ||
        !recur.byMonthDay.empty() || !recur.byYearDay.empty() || !recur.byWeekNo.empty() ||
        !recur.bySetPos.empty()) {
        return "inexact";
    }
    if (!recur.byMonth.empty() && (recur.frequency != xCal::Recur::kYearly ||
                                   recur.byMonth.size() != 1 || recur.byMonth[0] != start.mMonth)) {
        return "inexact";
    }
    switch (recur.frequency) {
    case xCal::Recur::kDaily:
        return recur.byDay.empty() ? nullptr : "inexact";
    case xCal::Recur::kWeekly:
        for (const auto& entry : recur.byDay) {
            if (entry.number != 0) {
                return "inexact";
            }
        }
        return nullptr;
    case xCal::Recur::kMonthly:
    case xCal::Recur::kYearly:
        // One weekday in the first to fifth or the last week of the month.
        if (recur.byDay.size() > 1 ||
            (recur.byDay.size() == 1 && (recur.byDay[0].number == 0 || recur.byDay[0].number < -1 ||
                                         recur.byDay[0].number > 5))) {
            return "inexact";
        }
        return nullptr;
    default:
        return nullptr;
    }
}

int LowestBit(std::uint8_t mask) {
    for (int day = 0; day < 7; ++day) {
        if (mask & (1 << day)) {
            return day;
        }
    }
    return xCal::kNoWeekday;
}

} // namespace

void AppointmentRecord::GetRecurrence(xCal::Recur& recur) const {
    const AppointmentRepeatRule& rule = mSchedule;
    switch (rule.mRepeatType) {
    case kRepeatNone:
        recur.frequency = xCal::Recur::kOnce;
        break;
    case kRepeatDaily:
        recur.frequency = xCal::Recur::kDaily;
        break;
    case kRepeatWeekly:
        recur.frequency = xCal::Recur::kWeekly;
        for (int day = 0; day < 7; ++day) {
            if (rule.mRepeatDaysOfWeek & (1 << day)) {
                recur.byDay.push_back({0, static_cast<xCal::Weekday>(day)});
            }
        }
        break;
    case kRepeatMonthlyByWeek:
        recur.frequency = xCal::Recur::kMonthly;
        recur.byDay.push_back({rule.mRepeatOccurrence < 0 ? -1 : rule.mRepeatOccurrence + 1,
                               static_cast<xCal::Weekday>(LowestBit(rule.mRepeatDaysOfWeek))});
        break;
    case kRepeatMonthlyByDate:
        recur.frequency = xCal::Recur::kMonthly;
        break;
    case kRepeatYearly:
        recur.frequency = xCal::Recur::kYearly;
        break;
    default:
        recur.frequency = xCal::Recur::kUnset;
        break;
    }
    recur.interval = rule.mRepeatFrequency;
    if (rule.mRepeatLastTime.IsSet() && !rule.mRepeatLastTime.IsNever()) {
        const Date last(rule.mRepeatLastTime);
        recur.untilDate = xCal::Date{last.mYear, last.mMonth, last.mDay};
    }
    // Without it a reader takes Sunday, which moves the weeks of a series
    // repeating every few weeks.
    if (rule.mRepeatType != kRepeatNone && rule.mRepeatStartOfWeek != 0 &&
        rule.mRepeatStartOfWeek < 7) {
        recur.weekStart = static_cast<xCal::Weekday>(rule.mRepeatStartOfWeek);
    }
}

MacFramework::String AppointmentRecord::GetRecurrence() const {
    if (mSchedule.mRepeatType == kRepeatNone) {
        return MacFramework::String();
    }
    xCal::Recur recur;
    GetRecurrence(recur);
    return ToString(recur.Format());
}

AppointmentRecord::RepeatType AppointmentRecord::CheckRecurrence(const xCal::Recur& recur,
                                                                 std::uint16_t& frequency) {
    std::int32_t interval = recur.interval >= 1 ? recur.interval : 1;
    RepeatType type = kRepeatNone;
    switch (recur.frequency) {
    case xCal::Recur::kDaily:
        type = kRepeatDaily;
        break;
    case xCal::Recur::kWeekly:
        type = kRepeatWeekly;
        break;
    case xCal::Recur::kMonthly:
        type = recur.byDay.empty() ? kRepeatMonthlyByDate : kRepeatMonthlyByWeek;
        break;
    case xCal::Recur::kYearly:
        if (recur.byDay.empty()) {
            type = kRepeatYearly;
        } else {
            // A yearly rule on a weekday is a monthly-by-week rule every
            // twelve intervals; the start's month decides.
            type = kRepeatMonthlyByWeek;
            interval = interval > kLargestFrequency ? interval : interval * 12;
        }
        break;
    case xCal::Recur::kOnce:
        type = kRepeatNone;
        break;
    default:
        ThrowErrorCodeException(
            MacFramework::String::Localized(
                "The recurrence rule does not have a frequency which Merrow supports.")
                .to_utf8());
    }
    if (interval > kLargestFrequency) {
        ThrowErrorCodeException(
            MacFramework::String::Localized("The recurrence rule is not valid.").to_utf8());
    }
    frequency = static_cast<std::uint16_t>(interval);
    return type;
}

void AppointmentRecord::CheckRecurrence(const MacFramework::String& text, xCal::Recur& recur) {
    if (!recur.Parse(ToUnicode(text))) {
        ThrowErrorCodeException(
            MacFramework::String::Localized("The recurrence rule is not valid.").to_utf8());
    }
    std::uint16_t frequency = 0;
    CheckRecurrence(recur, frequency);
}

void AppointmentRecord::SetRecurrence(const xCal::Recur& recur) {
    // Everything is checked before the first change, so a refused rule
    // leaves the record as it was.
    std::uint16_t frequency = 0;
    const RepeatType type = CheckRecurrence(recur, frequency);
    const xCal::Recur::ByDayInfo* numbered = nullptr;
    for (const auto& entry : recur.byDay) {
        if (entry.number != 0 && entry.day <= xCal::kSaturday) {
            numbered = &entry;
            break;
        }
    }
    WithDelayedAppointmentChanges scope(this);
    SetRepeatFrequency(frequency);
    SetRepeatType(type);
    if (type == kRepeatWeekly) {
        std::uint8_t mask = 0;
        for (const auto& entry : recur.byDay) {
            if (entry.number == 0 && entry.day <= xCal::kSaturday) {
                mask |= static_cast<std::uint8_t>(1 << entry.day);
            }
        }
        SetRepeatDaysOfWeek(mask);
    } else if (type == kRepeatMonthlyByWeek && numbered) {
        SetRepeatDaysOfWeek(static_cast<std::uint8_t>(1 << numbered->day));
        SetRepeatOccurrence(OccurrenceOf(numbered->number));
    }
    if (recur.untilDate.day >= 1) {
        SetRepeatLastTime(
            Date(recur.untilDate.year, recur.untilDate.month, recur.untilDate.day, 9, 0));
    }
    if (recur.weekStart <= xCal::kSaturday) {
        SetRepeatStartOfWeek(static_cast<std::uint8_t>(recur.weekStart));
    }
}

void AppointmentRecord::SetRecurrence(const MacFramework::String& text) {
    if (text.empty()) {
        SetRepeatType(kRepeatNone);
        return;
    }
    xCal::Recur recur;
    CheckRecurrence(text, recur);
    SetRecurrence(recur);
}

void AppointmentRecord::WriteXML(VantXML::XMLWriter& writer, std::uint32_t) const {
    writer.StartElement(kXCalPrefix, "vevent", nullptr);
    const Date start(GetStartTime());
    WriteXCalElement(writer, "dtstart",
                     xCal::FormatDateOptionalTime(xCal::Date{start.mYear, start.mMonth, start.mDay},
                                                  TimeOf(start, IsSpecificTime())));
    if (mDuration.GetValue() != 0) {
        WriteXCalElement(writer, "duration", xCal::FormatDuration(xCal::Duration(mDuration)));
    }
    // Written so that other calendar programs read the same occurrences:
    // WKST always (their default is Monday, while a rule of ours without it
    // means Sunday); UNTIL in the start's form, the end of its day when the
    // start has a time (a date there is not allowed, and readers then drop
    // the last day); each exception at the start's time, or as a date for
    // an all-day series, so that it matches the occurrence it removes. Our
    // readers take only the date of either form.
    if (mSchedule.mRepeatType != kRepeatNone) {
        xCal::Recur recur;
        GetRecurrence(recur);
        recur.weekStart = static_cast<xCal::Weekday>(
            mSchedule.mRepeatStartOfWeek < 7 ? mSchedule.mRepeatStartOfWeek : 0);
        if (recur.untilDate.day >= 1 && IsSpecificTime()) {
            recur.untilTime = xCal::Time{23, 59, 59, true, false};
        }
        WriteXCalElement(writer, "rrule", recur.Format());
    }
    for (Time exception : mSchedule.mExceptions) {
        const Date date(exception);
        WriteXCalElement(
            writer, "exdate",
            xCal::FormatDateOptionalTime(xCal::Date{date.mYear, date.mMonth, date.mDay},
                                         TimeOf(start, IsSpecificTime())));
    }
    writer.EndElement();
}

void AppointmentRecord::ReadXML(VantXML::XMLReader& reader,
                                InsertExchangeFileErrorHandler& handler) {
    WithDelayedAppointmentChanges scope(this);
    // The event as this program writes it, or in the standard namespace,
    // where the properties sit in a "properties" element and each value is
    // a typed element of its own.
    const bool standard = IsStandardElement(reader, "vevent");
    const char* const namespaceURI = standard ? kICalendarNamespace : kXCalNamespace;
    if (!reader.IsNotEmptyElementRead()) {
        return;
    }
    Time start, end;
    bool haveStart = false, haveEnd = false;
    auto report = [&](const VantXML::UnicodeString& name, const VantXML::UnicodeString& text,
                      const char* message) {
        Wish wish = GetWish();
        handler.XCalError(wish ? wish->GetName() : MacFramework::String(), ToString(name),
                          ToString(text), MacFramework::String::Localized(message));
    };
    constexpr const char* kBadDate = "The string does not represent a valid date or date and time.";
    VantXML::UnicodeString ruleName;
    VantXML::UnicodeString ruleText;
    bool haveRule = false;
    std::vector<Time> exceptions;
    auto readText = [&] { return standard ? ReadStandardValue(reader) : ReadElementText(reader); };
    auto readProperty = [&] {
        const VantXML::UnicodeString name = reader.GetName().qualifiedName;
        auto is = [&](const char* local) { return IsElement(reader, namespaceURI, local); };
        if (is("exdate")) {
            // One date or a comma-separated list of them.
            const VantXML::UnicodeString text = readText();
            xCal::Position p = text.c_str();
            std::vector<Time> dates;
            bool valid = true;
            do {
                xCal::Date date;
                xCal::Time time;
                valid = xCal::ScanDateOptionalTime(p, date, time);
                if (valid) {
                    dates.push_back(xCal::ToVantTime(date, time));
                }
            } while (valid && xCal::ScanKeyword(p, ","));
            if (!valid || *p != 0) {
                report(name, text, kBadDate);
                return;
            }
            exceptions.insert(exceptions.end(), dates.begin(), dates.end());
        } else if (is("dtstart") || is("dtend")) {
            const bool isStart = is("dtstart"), isEnd = is("dtend");
            const VantXML::UnicodeString text = readText();
            xCal::Date date;
            xCal::Time time;
            xCal::Position p = text.c_str();
            if (!xCal::ScanDateOptionalTime(p, date, time)) {
                if (!isEnd) {
                    report(name, text, kBadDate);
                }
                return;
            }
            const Time value = xCal::ToVantTime(date, time);
            if (isStart) {
                start = value;
                haveStart = true;
                SetStartTime(start);
                SetIsSpecificTime(time.hasTime);
                if (haveEnd) {
                    SetDuration(end - start);
                }
            } else if (isEnd) {
                end = value;
                haveEnd = true;
                if (haveStart) {
                    SetDuration(end - start);
                }
            } else {
                AddException(value);
            }
        } else if (is("duration")) {
            const VantXML::UnicodeString text = readText();
            xCal::Duration duration;
            if (xCal::ScanDuration(text, duration)) {
                SetDuration(duration.total);
            } else {
                report(name, text, "The string does not represent a valid duration.");
            }
        } else if (is("rrule")) {
            // Applied once the start and every exception are known.
            ruleName = name;
            ruleText = readText();
            haveRule = true;
        } else if (is("description")) {
            SetNotes(ToString(readText()));
        } else {
            reader.Skip();
        }
    };
    while (reader.MoveToSubElement()) {
        if (standard && IsStandardElement(reader, "properties")) {
            if (reader.IsNotEmptyElementRead()) {
                while (reader.MoveToSubElement()) {
                    readProperty();
                }
            }
        } else {
            readProperty();
        }
    }
    if (haveRule) {
        ReadForeignRule(ToString(ruleName), ToString(ruleText), handler);
    }
    for (const Time date : exceptions) {
        AddException(date);
    }
}

// A rule another program wrote: one that the repeat fields cannot hold
// exactly, or cannot hold at all, goes to the handler by its text, and the
// event stays a single appointment (the handler may stop the import). A
// COUNT becomes the date of the last occurrence it allows.
void AppointmentRecord::ReadForeignRule(const MacFramework::String& name,
                                        const MacFramework::String& text,
                                        InsertExchangeFileErrorHandler& handler) {
    auto report = [&](const MacFramework::String& message) {
        Wish wish = GetWish();
        handler.XCalError(wish ? wish->GetName() : MacFramework::String(), name, text, message);
    };
    xCal::Recur recur;
    if (!recur.Parse(ToUnicode(text))) {
        report(MacFramework::String::Localized("The recurrence rule is not valid."));
        return;
    }
    if (recur.frequency == xCal::Recur::kUnset) {
        return;
    }
    if (InexactRule(recur, Date(GetStartTime())) != nullptr) {
        report(MacFramework::String::Localized(
            "RULE_NOT_EXACT", "import message for a repeat rule Merrow cannot follow exactly"));
        return;
    }
    try {
        SetRecurrence(recur);
    } catch (const ErrorCodeException& error) {
        // The raiser's sentence alone: what() adds its source file and line.
        report(MacFramework::String::UTF8(error.GetMessage()));
        return;
    }
    if (recur.untilDate.day < 1 && recur.count >= 1) {
        Time last = GetStartTime();
        for (std::int32_t i = 1; i < recur.count; ++i) {
            const Time next = NextOccurrence(last, false);
            if (!next.IsSet() || next.IsNever()) {
                break;
            }
            last = next;
        }
        const Date end(last);
        SetRepeatLastTime(Date(end.mYear, end.mMonth, end.mDay, 9, 0));
    }
}
