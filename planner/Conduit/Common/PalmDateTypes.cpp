/*
 * Converts the handheld's packed date word, time word and flags byte into small structs and back.
 * The stream readers fetch the raw word or byte and pass it to FromWord or FromByte, so a date or
 * time read from a stream is range-checked before the caller's object is assigned. The writers go
 * through ToWord and ToByte, which pack without checking. FromTime and ToTime link the packed date
 * to the engine's Time.
 */
#include "Conduit/Common/PalmDateTypes.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/Date.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"

namespace VantConduit {

namespace {

constexpr std::uint8_t kWhenBit = 0x80;
constexpr std::uint8_t kAlarmBit = 0x40;
constexpr std::uint8_t kRepeatBit = 0x20;
constexpr std::uint8_t kNoteBit = 0x10;
constexpr std::uint8_t kExceptionsBit = 0x08;
constexpr std::uint8_t kDescriptionBit = 0x04;
constexpr std::uint8_t kLocationBit = 0x02;

} // namespace

// The word 0xF06F splits into year 120, month 3 and day 15, which is 15 March 2024.
DateType DateType::FromWord(std::uint16_t word) {
    DateType date;
    date.mYear = static_cast<std::uint8_t>(word >> 9);
    date.mMonth = static_cast<std::uint8_t>((word >> 5) & 0x0F);
    date.mDay = static_cast<std::uint8_t>(word & 0x1F);
    // The month is tested first, so DaysInMonth is asked only about months 1 to 12. The word
    // 0xFFFF unpacks to month 15 and throws, so a caller that allows a missing date has to compare
    // with kNoDate before calling.
    if (date.mMonth < 1 || date.mMonth > 12 || date.mDay < 1 ||
        date.mDay > Date::DaysInMonth(kFirstYear + date.mYear, date.mMonth)) {
        throw StorableObject::DataFormatError();
    }
    return date;
}

std::uint16_t DateType::ToWord() const {
    // The year has no mask: 128 << 9 is 65536, which the cast would cut to 0. Keep mYear at 127
    // (2031) or below.
    return static_cast<std::uint16_t>((mYear << 9) | ((mMonth & 0x0F) << 5) | (mDay & 0x1F));
}

std::optional<DateType> DateType::FromTime(Time time) {
    const Date date(time);
    // These limits keep the year offset within 0 to 127, the range of the word's seven year bits.
    if (date.mYear < kFirstYear || date.mYear > kLastYear) {
        return std::nullopt;
    }
    DateType result;
    result.mYear = static_cast<std::uint8_t>(date.mYear - kFirstYear);
    result.mMonth = static_cast<std::uint8_t>(date.mMonth);
    result.mDay = static_cast<std::uint8_t>(date.mDay);
    return result;
}

Time DateType::ToTime() const {
    return Date(kFirstYear + mYear, mMonth, mDay, 0, 0);
}

TimeType TimeType::FromWord(std::uint16_t word) {
    TimeType time;
    time.mHours = static_cast<std::uint8_t>(word >> 8);
    time.mMinutes = static_cast<std::uint8_t>(word & 0xFF);
    // The no-time word is let through although both its bytes are out of range; 0xFF00 still
    // throws. An ordinary word such as 0x0D1E gives 13:30.
    if (word != kNoTime && (time.mHours > 23 || time.mMinutes > 59)) {
        throw StorableObject::DataFormatError();
    }
    return time;
}

ApptDBRecordFlags ApptDBRecordFlags::FromByte(std::uint8_t byte) {
    // 0xA4 sets mWhen, mRepeat and mDescription. Bit 0x01 has no field, so it is lost here and
    // ToByte writes it as 0.
    ApptDBRecordFlags flags;
    flags.mWhen = (byte & kWhenBit) != 0;
    flags.mAlarm = (byte & kAlarmBit) != 0;
    flags.mRepeat = (byte & kRepeatBit) != 0;
    flags.mNote = (byte & kNoteBit) != 0;
    flags.mExceptions = (byte & kExceptionsBit) != 0;
    flags.mDescription = (byte & kDescriptionBit) != 0;
    flags.mLocation = (byte & kLocationBit) != 0;
    return flags;
}

std::uint8_t ApptDBRecordFlags::ToByte() const {
    std::uint8_t byte = 0;
    byte |= mWhen ? kWhenBit : 0;
    byte |= mAlarm ? kAlarmBit : 0;
    byte |= mRepeat ? kRepeatBit : 0;
    byte |= mNote ? kNoteBit : 0;
    byte |= mExceptions ? kExceptionsBit : 0;
    byte |= mDescription ? kDescriptionBit : 0;
    byte |= mLocation ? kLocationBit : 0;
    return byte;
}

DataInputStream& operator>>(DataInputStream& stream, DateType& date) {
    std::uint16_t word = 0;
    stream >> word;
    date = DateType::FromWord(word);
    return stream;
}

DataOutputStream& operator<<(DataOutputStream& stream, const DateType& date) {
    return stream << date.ToWord();
}

DataInputStream& operator>>(DataInputStream& stream, TimeType& time) {
    std::uint16_t word = 0;
    stream >> word;
    time = TimeType::FromWord(word);
    return stream;
}

DataOutputStream& operator<<(DataOutputStream& stream, const TimeType& time) {
    return stream << time.ToWord();
}

DataInputStream& operator>>(DataInputStream& stream, ApptDateTimeType& when) {
    // The order of the three reads is the record's layout. An error in the date leaves the two
    // times already assigned.
    return stream >> when.mStartTime >> when.mEndTime >> when.mDate;
}

DataInputStream& operator>>(DataInputStream& stream, ApptDBRecordFlags& flags) {
    std::uint8_t byte = 0;
    stream >> byte;
    flags = ApptDBRecordFlags::FromByte(byte);
    return stream;
}

DataOutputStream& operator<<(DataOutputStream& stream, const ApptDBRecordFlags& flags) {
    return stream << flags.ToByte();
}

} // namespace VantConduit
