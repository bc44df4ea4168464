/*
 * Keeps a week of half-hour bits and answers questions about it. The setters turn days and slots
 * into one bit index and write through SetBit, while queries read single bits or compare whole
 * bytes. A moment is reduced to its place in the week, and a span of time becomes a second grid
 * that is ANDed with this one. Day and slot arguments are mostly not range-checked, so callers
 * must keep them inside the grid.
 */
#include "Engine/Hours.h"

#include "Engine/Time.h"

#include <algorithm>
#include <cstring>
#include <utility>

Hours::Hours() {
    SetAlwaysOpen();
}

// Closing everything first means that a null pointer or a short block leaves the uncopied slots
// closed, and the min keeps a longer block from overrunning the array.
Hours::Hours(const void* bytes, std::uint32_t length) {
    SetAlwaysClosed();
    if (bytes && length > 0) {
        std::memcpy(mBytes.data(), bytes, std::min<std::size_t>(length, kByteCount));
    }
}

void Hours::SetAlwaysOpen() {
    mBytes.fill(0xFF);
}

void Hours::SetAlwaysClosed() {
    mBytes.fill(0);
}

// Monday 9:00 is index 1 * 48 + 18 = 66, so byte 8 and mask 1 << 2 = 4.
void Hours::SetBit(int index, bool open) {
    const auto mask = static_cast<std::uint8_t>(1u << (index % 8));
    if (open) {
        mBytes[index / 8] |= mask;
    } else {
        mBytes[index / 8] &= static_cast<std::uint8_t>(~mask);
    }
}

void Hours::SetRange(int day1, int day2, int minute1, int minute2, bool open) {
    int slot1 = minute1 / 30;
    int slot2 = minute2 / 30;
    // Both ends fall in the same half hour, as 9:00 and 9:20 do in slot 18, so the range is empty
    // and nothing changes.
    if (slot1 == slot2) {
        return;
    }
    // Reversed days are put in order rather than wrapped around the week: 6 and 0 cover all seven
    // days.
    if (day1 > day2) {
        std::swap(day1, day2);
    }
    if (slot1 > slot2) {
        std::swap(slot1, slot2);
    }
    for (int day = day1; day <= day2; ++day) {
        for (int slot = slot1; slot < slot2; ++slot) {
            SetBit(day * kSlotsPerDay + slot, open);
        }
    }
}

void Hours::SetSlots(int day1, int day2, int slot1, int slot2, bool open) {
    if (day1 > day2) {
        std::swap(day1, day2);
    }
    if (slot1 > slot2) {
        std::swap(slot1, slot2);
    }
    for (int day = day1; day <= day2; ++day) {
        // The upper end is included, so the second test keeps a slot2 of 48 from spilling into the
        // next day's first slot, or past the array on day 6.
        for (int slot = slot1; slot <= slot2 && slot < kSlotsPerDay; ++slot) {
            SetBit(day * kSlotsPerDay + slot, open);
        }
    }
}

bool Hours::IsOpenAt(int day, int slot) const {
    return Bit(day * kSlotsPerDay + slot);
}

bool Hours::IsOpenAt(Time time) const {
    return Bit(time.MinutesIntoWeek() / 30);
}

bool Hours::IsOpenBetween(Time start, Time end) const {
    if (start == end) {
        return IsOpenAt(start);
    }
    if (IsOpenAt(start)) {
        return true;
    }
    if (AlwaysOpen()) {
        return true;
    }
    if (AlwaysClosed()) {
        return false;
    }
    // 10080 minutes are a full week. The grid is known here to have an open slot, which so long a
    // span must meet. The 64-bit sum cannot overflow.
    if (std::int64_t(end.GetValue()) >= std::int64_t(start.GetValue()) + 10080) {
        return true;
    }

    // The start rounds down and the end rounds up to a half hour, so partly covered slots count.
    // Monday 9:10 to 10:05 gives a = 66 and b = 69, the slots from 9:00 to 10:30.
    start = start - Minutes(start.TimeOnly() % 30);
    const int a = start.DayOfWeek() * kSlotsPerDay + start.TimeOnly() / 30;
    const int b = end.DayOfWeek() * kSlotsPerDay + (end.TimeOnly() + 29) / 30;
    Hours window(nullptr, 0);
    if (a < b) {
        for (int i = a; i < b; ++i) {
            window.SetBit(i, true);
        }
    } else {
        // The span crosses the end of the week. Saturday 23:00 to Sunday 1:00 gives a = 334 and b
        // = 2, which sets slots 0 and 1, then 334 and 335.
        for (int i = 0; i < b; ++i) {
            window.SetBit(i, true);
        }
        for (int i = a; i < kDays * kSlotsPerDay; ++i) {
            window.SetBit(i, true);
        }
    }
    return IsOpenAtSameTimeAs(window);
}

Time Hours::NextChange(Time after) const {
    // The grid repeats every week: a week of boundaries holds every change
    // there is.
    constexpr int kSlots = kDays * kSlotsPerDay;
    const int minute = after.MinutesIntoWeek().GetValue();
    const int slot = minute / 30;
    const bool open = Bit(slot);
    // The end of the current half hour, which is where slot + 1 begins: from 9:10 this adds 20
    // minutes and gives 9:30. The boundary and the tested slot then advance together.
    Time boundary = after + Minutes(30 - minute % 30);
    for (int step = 1; step <= kSlots; ++step) {
        if (Bit((slot + step) % kSlots) != open) {
            return boundary;
        }
        boundary = boundary + Minutes(30);
    }
    return Time();
}

bool Hours::AlwaysOpen() const {
    return std::all_of(mBytes.begin(), mBytes.end(), [](std::uint8_t b) { return b == 0xFF; });
}

bool Hours::AlwaysClosed() const {
    return std::all_of(mBytes.begin(), mBytes.end(), [](std::uint8_t b) { return b == 0; });
}

bool Hours::AlwaysOpenOnDay(int day) const {
    for (int slot = 0; slot < kSlotsPerDay; ++slot) {
        if (!IsOpenAt(day, slot)) {
            return false;
        }
    }
    return true;
}

bool Hours::AlwaysClosedOnDay(int day) const {
    for (int slot = 0; slot < kSlotsPerDay; ++slot) {
        if (IsOpenAt(day, slot)) {
            return false;
        }
    }
    return true;
}

bool Hours::DaysHaveSameHours(int day1, int day2) const {
    for (int slot = 0; slot < kSlotsPerDay; ++slot) {
        if (IsOpenAt(day1, slot) != IsOpenAt(day2, slot)) {
            return false;
        }
    }
    return true;
}

bool Hours::IsOpenAtSameTimeAs(const Hours& other) const {
    for (std::size_t i = 0; i < kByteCount; ++i) {
        if (mBytes[i] & other.mBytes[i]) {
            return true;
        }
    }
    return false;
}

// Leaves day and slot untouched when it returns false.
bool Hours::FirstOpenSlot(int& day, int& slot) const {
    for (int i = 0; i < kDays * kSlotsPerDay; ++i) {
        if (Bit(i)) {
            day = i / kSlotsPerDay;
            slot = i % kSlotsPerDay;
            return true;
        }
    }
    return false;
}

int Hours::NextClosedSlot(int day, int slot) const {
    for (; slot < kSlotsPerDay; ++slot) {
        if (!IsOpenAt(day, slot)) {
            return slot;
        }
    }
    return kSlotsPerDay;
}

bool Hours::OpensAndClosesAt(int day, int openSlot, int closeSlot) const {
    for (int slot = openSlot; slot < closeSlot; ++slot) {
        if (!IsOpenAt(day, slot)) {
            return false;
        }
    }
    // The guards at 0 and 48 keep the neighbour tests inside the day, since those indexes would
    // otherwise read the adjacent day or leave the grid.
    if (openSlot > 0 && IsOpenAt(day, openSlot - 1)) {
        return false;
    }
    if (closeSlot < kSlotsPerDay && IsOpenAt(day, closeSlot)) {
        return false;
    }
    return true;
}
