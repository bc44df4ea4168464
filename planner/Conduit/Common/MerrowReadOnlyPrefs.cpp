/*
 * Converts the handheld's two preferences between their byte layouts and the structs in memory.
 * Read and Write of a struct walk the same fields in the same order, with no tags or offsets to
 * check them by, so a field added, removed or resized in one must change in the other and in kSize
 * too. The helpers at the top handle single bytes and words, and the fixed-point pair converts the
 * rebalance weight for both structs.
 */
#include "Conduit/Common/MerrowReadOnlyPrefs.h"

#include "Engine/ByteIOStream.h"

#include <cmath>

namespace PalmSafe::MerrowReadOnlyPrefs {

namespace {

// Data::Read also calls this to step over a reserved byte, dropping the result.
unsigned char ReadByte(ByteInputStream& stream) {
    unsigned char value = 0;
    stream >> value;
    return value;
}

bool ReadFlag(ByteInputStream& stream) {
    return ReadByte(stream) != 0;
}

Minutes ReadMinutes(ByteInputStream& stream) {
    std::int32_t value = 0;
    stream >> value;
    return value;
}

std::uint32_t ReadWord(ByteInputStream& stream) {
    std::uint32_t value = 0;
    stream >> value;
    return value;
}

// Narrows the value before the insertion so that one byte goes out rather than the four of a
// widened member: 0x102 is written as 0x02.
void WriteByte(DataOutputStream& stream, std::uint32_t value) {
    stream << static_cast<unsigned char>(value & 0xFFu);
}

constexpr unsigned char kReserved = 0;

} // namespace

// The cast to signed comes first, so 0xFFFFFF00 is -256 and gives -0.5, while 256 gives 0.5. A
// double holds these quotients exactly, so a value of 0 or more gets the same bits back from
// ToFixedPoint.
double FromFixedPoint(std::uint32_t value) {
    return static_cast<std::int32_t>(value) / 512.0;
}

std::uint32_t ToFixedPoint(double value) {
    const double scaled = value * 512.0;
    // NaN needs its own test: it fails both comparisons and would reach the cast below, which is
    // undefined for NaN and for values out of range.
    if (std::isnan(scaled) || scaled <= 0.0) {
        return 0;
    }
    if (scaled >= 4294967295.0) {
        return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(scaled);
}

void Data::Read(ByteInputStream& stream) {
    // Comes before any field is assigned, so a preference that is too short leaves the struct as
    // it was.
    stream.RequireRemaining(kSize);
    stream >> mVersion;
    mValueAt2 = ReadByte(stream);
    ReadByte(stream);
    for (std::int16_t& index : mGeneratorIndexes) {
        stream >> index;
    }
    for (std::uint32_t& word : mGeneratorState) {
        stream >> word;
    }
    stream >> mPlace;
    mFlagAt1416 = ReadFlag(stream);
    ReadByte(stream);
    mRebalanceWeight = FromFixedPoint(ReadWord(stream));
    mCreditHalfLife = ReadMinutes(stream);
    mMinutesAt1426 = ReadMinutes(stream);
    for (std::uint32_t& word : mWordsAt1430) {
        stream >> word;
    }
    mMinutesAt1438 = ReadMinutes(stream);
    stream >> mValueAt1442;
    mFixedPointAt1444 = ReadWord(stream);
    mValueAt1448 = ReadByte(stream);
    ReadByte(stream);
    mDateBookCreator = ReadWord(stream);
    mFlagAt1454 = ReadFlag(stream);
    mFlagAt1455 = ReadFlag(stream);
    mToDoListImport = ReadFlag(stream);
    mToDoListExport = ReadFlag(stream);
    mMappings.Read(stream);
    mNoPlaceExport = ReadFlag(stream);
    mNoPlaceCategory = ReadByte(stream);
    mFlagAt1748 = ReadFlag(stream);
    mFlagAt1749 = ReadFlag(stream);
    mImportMode = ReadByte(stream);
    ReadByte(stream);
    mDefaultStartTime = ReadMinutes(stream);
    mJournalExport = ReadFlag(stream);
    mFlagAt1757 = ReadFlag(stream);
    // Replaces the tail of an earlier Read. With 1760 bytes in the stream, 2 are left for the
    // tail.
    mTail.assign(stream.RemainingBytes(), 0);
    if (!mTail.empty()) {
        stream.ReadData(mTail.data(), static_cast<std::uint32_t>(mTail.size()));
    }
}

void Data::Write(DataOutputStream& stream) const {
    stream << mVersion;
    WriteByte(stream, mValueAt2);
    stream << kReserved;
    for (const std::int16_t index : mGeneratorIndexes) {
        stream << index;
    }
    for (const std::uint32_t word : mGeneratorState) {
        stream << word;
    }
    stream << mPlace << mFlagAt1416 << kReserved;
    stream << ToFixedPoint(mRebalanceWeight);
    stream << mCreditHalfLife.GetValue() << mMinutesAt1426.GetValue();
    for (const std::uint32_t word : mWordsAt1430) {
        stream << word;
    }
    stream << mMinutesAt1438.GetValue() << mValueAt1442 << mFixedPointAt1444;
    WriteByte(stream, mValueAt1448);
    stream << kReserved << mDateBookCreator;
    stream << mFlagAt1454 << mFlagAt1455 << mToDoListImport << mToDoListExport;
    mMappings.Write(stream);
    stream << mNoPlaceExport << mNoPlaceCategory << mFlagAt1748 << mFlagAt1749;
    WriteByte(stream, mImportMode);
    stream << kReserved << mDefaultStartTime.GetValue() << mJournalExport << mFlagAt1757;
    if (!mTail.empty()) {
        stream.WriteData(mTail.data(), static_cast<std::uint32_t>(mTail.size()));
    }
}

void SynchronizedPrefs::Read(ByteInputStream& stream) {
    // Six values of four bytes make up the 24. Unlike Data, this struct leaves longer input unread
    // and keeps no tail.
    stream.RequireRemaining(kSize);
    mRebalanceWeight = FromFixedPoint(ReadWord(stream));
    mRebalanceWeightStamp = ReadWord(stream);
    mCreditHalfLife = ReadMinutes(stream);
    mCreditHalfLifeStamp = ReadWord(stream);
    mDefaultStartTime = ReadMinutes(stream);
    mDefaultStartTimeStamp = ReadWord(stream);
}

void SynchronizedPrefs::Write(DataOutputStream& stream) const {
    stream << ToFixedPoint(mRebalanceWeight) << mRebalanceWeightStamp << mCreditHalfLife.GetValue()
           << mCreditHalfLifeStamp << mDefaultStartTime.GetValue() << mDefaultStartTimeStamp;
}

} // namespace PalmSafe::MerrowReadOnlyPrefs
