// A place's weekly opening hours: 7 days (0 = Sunday) by 48 half-hour slots,
// one bit each (set = open), held in 42 bytes. Bit i = day * 48 + slot lives
// in byte i / 8 at value 1 << (i % 8).
#pragma once

#include <array>
#include <cstdint>

class Time;

class Hours {
public:
    static constexpr int kDays = 7;
    static constexpr int kSlotsPerDay = 48;
    static constexpr std::size_t kByteCount = 42;

    // Always open.
    Hours();
    // Copies the first min(length, 42) bytes of a stored grid; the rest is
    // closed.
    Hours(const void* bytes, std::uint32_t length);

    void SetAlwaysOpen();
    void SetAlwaysClosed();
    // Opens or closes the half hours from minute1 to minute2 (slot = minute /
    // 30, the higher slot excluded) on the days from day1 to day2.
    void SetRange(int day1, int day2, int minute1, int minute2, bool open);
    // The same with slot numbers, the higher slot included.
    void SetSlots(int day1, int day2, int slot1, int slot2, bool open);

    bool IsOpenAt(int day, int slot) const;
    bool IsOpenAt(Time time) const;
    // Whether the place is open at some moment from start to end; an end
    // before the start wraps around the end of the week.
    bool IsOpenBetween(Time start, Time end) const;
    // The first half-hour boundary after the time at which the place opens or
    // closes; unset when it never does (always open or always closed).
    Time NextChange(Time after) const;

    bool AlwaysOpen() const;
    bool AlwaysClosed() const;
    bool AlwaysOpenOnDay(int day) const;
    bool AlwaysClosedOnDay(int day) const;
    bool DaysHaveSameHours(int day1, int day2) const;
    bool IsOpenAtSameTimeAs(const Hours& other) const;

    bool operator==(const Hours& other) const = default;

    // The first open slot of the week; false when always closed.
    bool FirstOpenSlot(int& day, int& slot) const;
    // The first closed slot of the day from the given one, 48 when the rest of
    // the day is open.
    int NextClosedSlot(int day, int slot) const;
    // The day's slots [openSlot, closeSlot) are open and the slots around them
    // closed, without looking across midnight.
    bool OpensAndClosesAt(int day, int openSlot, int closeSlot) const;

    const std::array<std::uint8_t, kByteCount>& GetBytes() const { return mBytes; }

private:
    bool Bit(int index) const { return (mBytes[index / 8] >> (index % 8)) & 1; }
    void SetBit(int index, bool open);

    std::array<std::uint8_t, kByteCount> mBytes;
};
