// Parsing and formatting recurrence rules.
#include "Engine/xCalRecur.h"

#include "Platform/ErrorCodeException.h"

#include <algorithm>

namespace xCal {

namespace {

// Indexed by the Frequency values 0 to 6: Parse casts the index it finds to a Frequency, and
// Format looks the name up by it. The order here must therefore stay that of the enum.
const char* const kFrequencies[7] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY",
                                     "WEEKLY",   "MONTHLY",  "YEARLY"};

// One row serves both directions: Parse matches the keyword and checks each number against low and
// high, Format writes the same keyword before the list. The member pointer says which list of the
// rule is meant.
struct ListPart {
    const char* keyword;
    std::vector<std::int32_t> Recur::*list;
    std::int32_t low;
    std::int32_t high;
};

// In the order the formatter writes them; BYDAY goes between BYHOUR and
// BYMONTHDAY.
const ListPart kListsBeforeByDay[] = {
    {";BYSECOND=", &Recur::bySecond, 0, 59},
    {";BYMINUTE=", &Recur::byMinute, 0, 59},
    {";BYHOUR=", &Recur::byHour, 0, 23},
};
// The "=" belongs to each keyword, so ";BYMONTH=" cannot match the start of ";BYMONTHDAY=" and the
// row order does not matter for parsing.
const ListPart kListsAfterByDay[] = {
    {";BYMONTHDAY=", &Recur::byMonthDay, -31, 31}, {";BYYEARDAY=", &Recur::byYearDay, -366, 366},
    {";BYWEEKNO=", &Recur::byWeekNo, -53, 53},     {";BYMONTH=", &Recur::byMonth, -12, 12},
    {";BYSETPOS=", &Recur::bySetPos, -366, 366},
};

void Append(Text& text, const char* ascii) {
    text += ToText(ascii);
}

} // namespace

// The number is optional, so the result of ScanInteger is not checked: for "MO" it stays 0 and q
// does not move. For "54MO" the range check fails, q still stands at the "5", and the weekday scan
// rejects the entry.
bool Recur::ScanWeekDayNum(Position& p, ByDayInfo& info) {
    Position q = p;
    ByDayInfo result;
    ScanInteger(q, result.number, -53, 53);
    if (!ScanWeekday(q, result.day)) {
        return false;
    }
    info = result;
    p = q;
    return true;
}

// Needs at least one entry, and one after each comma: "MO,WE," fails. The caller's list and
// position change only when the whole list was read.
bool Recur::ScanByDayList(Position& p, std::vector<ByDayInfo>& list) {
    Position q = p;
    std::vector<ByDayInfo> result;
    do {
        ByDayInfo info;
        if (!ScanWeekDayNum(q, info)) {
            return false;
        }
        result.push_back(info);
    } while (ScanKeyword(q, ","));
    list = std::move(result);
    p = q;
    return true;
}

// A plus sign is not kept: an entry read from "+1MO" is written as "1MO".
Text Recur::FormatByDayList(const std::vector<ByDayInfo>& list) {
    Text text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) {
            text.push_back(',');
        }
        if (list[i].number != 0) {
            text += FormatInteger(list[i].number);
        }
        text += FormatWeekday(list[i].day);
    }
    return text;
}

bool Recur::Parse(const Text& text) {
    return Parse(text.c_str());
}

// False means a part could not be read; the fields set by the parts before it keep their new
// values, so the rule should then be dropped.
bool Recur::Parse(Position text) {
    // Rule part names and values are case-insensitive, and all of them are
    // ASCII: the scan runs over an upper-case copy.
    Text upper;
    for (Position c = text; *c; ++c) {
        upper.push_back(*c >= 'a' && *c <= 'z' ? static_cast<unsigned short>(*c - 'a' + 'A') : *c);
    }
    // The parts may stand in any order; FREQ is scanned first.
    if (!StartsWith(upper.c_str(), "FREQ=")) {
        // Goes from one ";" to the next, so that "FREQ=" counts only at the start of a part and
        // not inside another name or value.
        std::size_t part = 0;
        while (part < upper.size() && !StartsWith(upper.c_str() + part, "FREQ=")) {
            const std::size_t separator = upper.find(';', part);
            part = separator == Text::npos ? upper.size() : separator + 1;
        }
        if (part == upper.size()) {
            return true;
        }
        const std::size_t end = std::min(upper.find(';', part), upper.size());
        // Moves the part to the front: in "COUNT=3;FREQ=DAILY;WKST=MO" part is 8 and end is 18,
        // which gives "FREQ=DAILY;COUNT=3;WKST=MO". Here part is at least 1, as a text that begins
        // with "FREQ=" skips this branch, so part - 1 cannot wrap.
        upper = upper.substr(part, end - part) + static_cast<unsigned short>(';') +
                upper.substr(0, part - 1) + upper.substr(end);
        if (upper.back() == ';') {
            upper.pop_back();
        }
    }
    // Points into the buffer of upper, which must not be changed from here on.
    Position p = upper.c_str();
    if (!ScanKeyword(p, "FREQ=")) {
        return true;
    }
    Frequency parsed = kUnset;
    for (int i = 0; i < 7; ++i) {
        if (ScanKeyword(p, kFrequencies[i])) {
            parsed = static_cast<Frequency>(i);
            break;
        }
    }
    if (parsed == kUnset) {
        return false;
    }
    frequency = parsed;
    // Each round takes one part with its leading ";". A value scanner may stop early, and the next
    // round then finds no keyword at the rest: ";COUNT=3X" reads 3 and fails at the "X".
    while (*p) {
        bool scanned = false;
        if (ScanKeyword(p, ";UNTIL=")) {
            // A date without a time leaves the time argument as it was, so a second UNTIL would
            // otherwise keep the time of the first.
            untilTime = Time();
            scanned = ScanDateOptionalTime(p, untilDate, untilTime);
        } else if (ScanKeyword(p, ";COUNT=")) {
            scanned = countGiven = ScanInteger(p, count);
        } else if (ScanKeyword(p, ";INTERVAL=")) {
            scanned = intervalGiven = ScanInteger(p, interval);
        } else if (ScanKeyword(p, ";BYDAY=")) {
            scanned = ScanByDayList(p, byDay);
        } else if (ScanKeyword(p, ";WKST=")) {
            scanned = ScanWeekday(p, weekStart);
        } else if (ScanKeyword(p, ";X-")) {
            // Extension parts are passed over up to the next ";" and not stored, so Format does
            // not write them back.
            while (*p && *p != ';') {
                ++p;
            }
            scanned = true;
        } else {
            const ListPart* match = nullptr;
            auto find = [&](const auto& parts) {
                for (const ListPart& part : parts) {
                    // After a match p stands at the value, and the search must not move it again:
                    // without the test of match, ";BYHOUR=;BYMONTH=5" would pass as a month list
                    // instead of failing on the empty hours.
                    if (!match && ScanKeyword(p, part.keyword)) {
                        match = &part;
                    }
                }
            };
            find(kListsBeforeByDay);
            find(kListsAfterByDay);
            scanned = match && ScanIntegerList(p, this->*match->list, match->low, match->high);
        }
        if (!scanned) {
            return false;
        }
    }
    return true;
}

Text Recur::Format() const {
    if (frequency == kOnce) {
        ThrowErrorCodeException("Recurrence should not happen only once");
    }
    // Also keeps the index into kFrequencies in range, as kUnset is 7, one past the last name.
    if (frequency < kSecondly || frequency > kYearly) {
        ThrowErrorCodeException("Invalid recurrence frequency");
    }
    Text text = ToText("FREQ=");
    Append(text, kFrequencies[frequency]);
    // A day below 1 stands for no end date. If the rule holds both an end date and a count, only
    // UNTIL is written.
    if (untilDate.day >= 1) {
        Append(text, ";UNTIL=");
        text += FormatDateOptionalTime(untilDate, untilTime);
    } else if (count >= 1) {
        Append(text, ";COUNT=");
        text += FormatInteger(count);
    }
    if (interval >= 1) {
        Append(text, ";INTERVAL=");
        text += FormatInteger(interval);
    }
    auto appendList = [&](const ListPart& part) {
        if (!(this->*part.list).empty()) {
            Append(text, part.keyword);
            text += FormatIntegerList(this->*part.list);
        }
    };
    for (const ListPart& part : kListsBeforeByDay) {
        appendList(part);
    }
    if (!byDay.empty()) {
        Append(text, ";BYDAY=");
        text += FormatByDayList(byDay);
    }
    for (const ListPart& part : kListsAfterByDay) {
        appendList(part);
    }
    if (weekStart >= kSunday && weekStart <= kSaturday) {
        Append(text, ";WKST=");
        text += FormatWeekday(weekStart);
    }
    return text;
}

} // namespace xCal
