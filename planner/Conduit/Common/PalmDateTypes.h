// The handheld's own date and time fields, as its calendar and To Do records
// pack them: a date in one 16-bit word, a time of day in two bytes, and the
// flags byte that says which parts a Date Book record holds.
#pragma once

#include <cstdint>
#include <optional>

class DataInputStream;
class DataOutputStream;
class Time;

namespace VantConduit {

// A date from 1904 to 2031: bits 15-9 the years since 1904, bits 8-5 the
// month, bits 4-0 the day. The word 0xFFFF means no date.
struct DateType {
    static constexpr std::uint16_t kNoDate = 0xFFFF;
    static constexpr int kFirstYear = 1904;
    static constexpr int kLastYear = 2031;

    std::uint8_t mYear = 0; // years since 1904
    std::uint8_t mMonth = 1;
    std::uint8_t mDay = 1;

    // A month outside 1 to 12 or a day outside the month is the data-format
    // error (StorableObject::DataFormatError); so is kNoDate.
    static DateType FromWord(std::uint16_t word);
    std::uint16_t ToWord() const;

    // The date of the time; none when it lies outside 1904 to 2031, which
    // the word cannot hold.
    static std::optional<DateType> FromTime(Time time);
    // Midnight of the date.
    Time ToTime() const;
};

// A time of day; the word 0xFFFF (both bytes 0xFF) means no time.
struct TimeType {
    static constexpr std::uint16_t kNoTime = 0xFFFF;

    std::uint8_t mHours = 0xFF;
    std::uint8_t mMinutes = 0xFF;

    // Any other word with hours above 23 or minutes above 59 is the
    // data-format error.
    static TimeType FromWord(std::uint16_t word);
    std::uint16_t ToWord() const { return static_cast<std::uint16_t>((mHours << 8) | mMinutes); }
    bool IsNone() const { return ToWord() == kNoTime; }
};

// The start, the end and the date that open a Date Book record.
struct ApptDateTimeType {
    TimeType mStartTime;
    TimeType mEndTime;
    DateType mDate;
};

// Which optional parts a Date Book record holds.
struct ApptDBRecordFlags {
    bool mWhen = false;
    bool mAlarm = false;
    bool mRepeat = false;
    bool mNote = false;
    bool mExceptions = false;
    bool mDescription = false;
    bool mLocation = false;

    static ApptDBRecordFlags FromByte(std::uint8_t byte);
    std::uint8_t ToByte() const;
};

DataInputStream& operator>>(DataInputStream& stream, DateType& date);
DataOutputStream& operator<<(DataOutputStream& stream, const DateType& date);
DataInputStream& operator>>(DataInputStream& stream, TimeType& time);
DataOutputStream& operator<<(DataOutputStream& stream, const TimeType& time);
DataInputStream& operator>>(DataInputStream& stream, ApptDateTimeType& when);
DataInputStream& operator>>(DataInputStream& stream, ApptDBRecordFlags& flags);
DataOutputStream& operator<<(DataOutputStream& stream, const ApptDBRecordFlags& flags);

} // namespace VantConduit
