/*
 * Words a week's hours and keeps that summary in step with the grid. SetHours updates both without
 * sending a command, while the buttons and a finished drag both send kHoursCommand, whose handler
 * rewrites the summary and lets the command travel on. During a drag the summary describes just
 * the painted rectangle. The text functions build on one another: the week is split into groups of
 * days with equal hours, a day into runs of open slots, and a run into two clock times.
 */
#include "Mac/Interface/Places/HoursPanel.h"

#include "Engine/Time.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/DateFormatter.h"

#include <Carbon/ButtonControls.h>

#include <algorithm>
#include <string>
#include <utility>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

constexpr int kDays = 7;
constexpr int kSlots = 48;
// 2000-01-01 00:00 local, in seconds after 1904-01-01 00:00 local.
constexpr long long kReferenceMidnight = 35064LL * 86400;

std::string Text(const char* key, const char* comment) {
    return String::Localized(key, comment).to_utf8();
}

} // namespace

HoursPanel::HoursPanel(MacFramework::Control& parent)
    : VerticalLayout(parent, 0)
    , mSummary(*this, 2,
               MacFramework::TextFontStyle(kThemeSmallEmphasizedSystemFont, kThemeTextColorBlack),
               0)
    , mGrid(*this)
    , mButtons(*this)
    , mAlwaysOpen(mButtons, String::Localized("Always open", "").Get(), kAlwaysOpenCommand, false)
    , mAlwaysClosed(mButtons, String::Localized("Always closed", "").Get(), kAlwaysClosedCommand,
                    false) {
    // Room for two lines is kept even when the text needs one.
    mSummary.SetMinimumLineCount(2);
    mAlwaysOpen.SetSize(kControlSizeSmall);
    mAlwaysClosed.SetSize(kControlSizeSmall);
    mGrid.SetClient(this);
    mSummary.SetText(HoursToText(mGrid.GetHours()));
}

HoursPanel::~HoursPanel() {
    // The grid holds a plain pointer to this panel, so it is cleared before the members are
    // destroyed.
    mGrid.SetClient(nullptr);
}

void HoursPanel::SetHours(const Hours& hours) {
    mGrid.SetHours(hours);
    mSummary.SetText(HoursToText(hours));
}

OSStatus HoursPanel::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kAlwaysOpenCommand:
    case kAlwaysClosedCommand: {
        Hours hours;
        // The call covers the full grid, days 0 to 6 and slots 0 to 47, so the state a new Hours
        // starts with does not matter.
        hours.SetSlots(0, kDays - 1, 0, kSlots - 1, command.commandID == kAlwaysOpenCommand);
        mGrid.SetHours(hours);
        SendCommand(HoursGadget::kHoursCommand);
        return noErr;
    }
    case HoursGadget::kHoursCommand:
        mSummary.SetText(HoursToText(mGrid.GetHours()));
        return eventNotHandledErr; // the place details store the hours
    default:
        return EventHandler::ProcessCommand(command, modifiers);
    }
}

void HoursPanel::Dragging(int day1, int day2, int slot1, int slot2, bool open) {
    // A drag may run backwards: from day 3 to day 1 arrives as 3 and 1, and is put in order so
    // that the range reads forwards.
    if (day1 > day2) {
        std::swap(day1, day2);
    }
    if (slot1 > slot2) {
        std::swap(slot1, slot2);
    }
    mSummary.SetText(SlotsToText(open, day1, day2, slot1, slot2));
}

// ---- Texts ----

String HoursPanel::SlotsToText(bool open, int day1, int day2, int slot1, int slot2) {
    return String::UTF8((open ? Text("Open ", "") : Text("Closed ", "")) +
                        DayRangeToText(day1, day2).to_utf8() +
                        Text(": ", "separator between day and hours") +
                        TimeRangeToText(slot1, slot2 + 1).to_utf8());
}

String HoursPanel::TimeSlotToText(int slot) {
    // Slot 19 is 19 * 1800 = 34200 seconds after midnight, or 9:30. The date merely carries the
    // time and does not appear in the text.
    const Time time(kReferenceMidnight + 1800LL * slot);
    return Vantrell::CFLocale::FormatTime(time.AsAbsoluteTime(), 0, 1);
}

// Here slot2 is the boundary where the range ends, not its last slot; SlotsToText therefore adds
// 1, turning slots 18 to 19 into 9:00 to 10:00.
String HoursPanel::TimeRangeToText(int slot1, int slot2) {
    return String::UTF8(TimeSlotToText(slot1).to_utf8() + Text("-", "time range separator") +
                        TimeSlotToText(slot2).to_utf8());
}

String HoursPanel::DayRangeToText(int day1, int day2) {
    const std::string first = Vantrell::CFLocale::GetAbbreviatedDayName(day1).to_utf8();
    if (day1 == day2) {
        return String::UTF8(first);
    }
    const std::string last = Vantrell::CFLocale::GetAbbreviatedDayName(day2).to_utf8();
    const std::string separator =
        day2 == day1 + 1 ? Text(", ", "day name separator") : Text("-", "day range separator");
    return String::UTF8(first + separator + last);
}

String HoursPanel::DaysToText(int dayMask) {
    if (dayMask == 0) {
        return String();
    }
    // 62 is 2 + 4 + 8 + 16 + 32, the bits of days 1 to 5, Monday to Friday.
    if (dayMask == 62) {
        return String::Localized("Weekdays", "");
    }
    std::string text;
    for (int day = 0; day < kDays; ++day) {
        if (!(dayMask & (1 << day))) {
            continue;
        }
        int end = day;
        // Neighbouring days join into one run: mask 70 (days 1, 2 and 6) gives "Mon, Tue, Sat" in
        // English. Runs do not wrap round the week, so Saturday and Sunday stay apart.
        while (end + 1 < kDays && (dayMask & (1 << (end + 1)))) {
            ++end;
        }
        if (!text.empty()) {
            text += Text(", ", "day name separator");
        }
        text += DayRangeToText(day, end).to_utf8();
        day = end;
    }
    return String::UTF8(text);
}

String HoursPanel::DayHoursToText(const Hours& hours, int day) {
    // Whole days are handled first: the loop below would word an open day as midnight to midnight
    // and a closed one as an empty text.
    if (hours.AlwaysOpenOnDay(day)) {
        return String::Localized("Always open", "");
    }
    if (hours.AlwaysClosedOnDay(day)) {
        return String::Localized("Always closed", "");
    }
    std::string text;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!hours.IsOpenAt(day, slot)) {
            continue;
        }
        int end = slot;
        // The run stops at the first closed slot or at 48. With slots 18 to 23 open, end is 24 and
        // the text runs from 9:00 to 12:00; the outer loop can then skip slot 24, known to be
        // closed.
        while (end < kSlots && hours.IsOpenAt(day, end)) {
            ++end;
        }
        if (!text.empty()) {
            text += Text(", ", "separator between time ranges on same day");
        }
        text += TimeRangeToText(slot, end).to_utf8();
        slot = end;
    }
    return String::UTF8(text);
}

String HoursPanel::HoursToText(const Hours& hours) {
    if (hours.AlwaysOpen()) {
        return String::Localized("Always open", "");
    }
    if (hours.AlwaysClosed()) {
        return String::Localized("Always closed", "");
    }
    std::string text;
    int covered = 0;
    for (int day = 0; day < kDays; ++day) {
        if ((covered & (1 << day)) || hours.AlwaysClosedOnDay(day)) {
            continue;
        }
        if (!text.empty()) {
            text += Text("; ", "separator between hours on different days");
        }
        int group = 1 << day;
        for (int other = day + 1; other < kDays; ++other) {
            // Days with equal hours share one entry even when they are not adjacent, and the
            // covered mask keeps them from being listed again. Days closed throughout are left out
            // of the text.
            if (hours.DaysHaveSameHours(day, other)) {
                group |= 1 << other;
            }
        }
        text += DaysToText(group).to_utf8() + Text(": ", "separator between day and hours") +
                DayHoursToText(hours, day).to_utf8();
        covered |= group;
    }
    return String::UTF8(text);
}

} // namespace Vantrell::Merrow::Interface
