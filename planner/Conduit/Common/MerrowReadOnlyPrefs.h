// PalmSafe::MerrowReadOnlyPrefs: the two application preferences of the
// handheld application, in memory. Data is preference 1, the handheld's own
// settings, of which the conduit reads a few, changes a few and carries the
// rest through; SynchronizedPrefs is preference 2, the three settings kept
// in step with the desktop document, each with the stamp of its last change.
#pragma once

#include "Conduit/Common/PlaceID32.h"
#include "Conduit/Common/ToDoImportMappings.h"
#include "Platform/Minutes.h"

#include <array>
#include <cstdint>
#include <vector>

class ByteInputStream;
class DataOutputStream;

namespace PalmSafe::MerrowReadOnlyPrefs {

// Preference 1. Values named by their offset belong to the handheld
// application; the conduit only carries them through. A value said to be
// widened is one byte on the handheld, written back as its low byte; flags
// read true for any byte but 0 and are written back as 1 or 0; reserved
// bytes are not held and are written back as 0.
struct Data {
    // The bytes of the layout; a preference may be longer.
    static constexpr std::uint32_t kSize = 1758;
    static constexpr std::size_t kGeneratorWords = 351;

    std::uint16_t mVersion = 0;
    std::uint32_t mValueAt2 = 0; // widened
    // The state of the handheld application's random-number generator.
    std::array<std::int16_t, 2> mGeneratorIndexes{};
    std::array<std::uint32_t, kGeneratorWords> mGeneratorState{};
    PlaceID32 mPlace;
    bool mFlagAt1416 = false;
    double mRebalanceWeight = 0.0;
    Minutes mCreditHalfLife;
    Minutes mMinutesAt1426;
    std::array<std::uint32_t, 2> mWordsAt1430{};
    Minutes mMinutesAt1438;
    std::uint16_t mValueAt1442 = 0;
    // A fixed-point value, held as its 32 bits: written back as read, since
    // nothing here changes it.
    std::uint32_t mFixedPointAt1444 = 0;
    std::uint32_t mValueAt1448 = 0; // widened
    // The creator of the date book whose preferences give the default alarm.
    std::uint32_t mDateBookCreator = 0;
    bool mFlagAt1454 = false;
    bool mFlagAt1455 = false;
    bool mToDoListImport = false;
    // Whether the handheld's To Do database is loaded and written.
    bool mToDoListExport = false;
    ToDoImportMappings mMappings;
    // Whether To Do items of tasks without a known place are exported, and
    // under which category.
    bool mNoPlaceExport = false;
    std::uint8_t mNoPlaceCategory = 0;
    bool mFlagAt1748 = false;
    bool mFlagAt1749 = false;
    std::uint32_t mImportMode = 0; // widened
    Minutes mDefaultStartTime;
    // Whether completed tasks are exported to the handheld's journal.
    bool mJournalExport = false;
    bool mFlagAt1757 = false;
    // The bytes past the layout, carried back as read.
    std::vector<unsigned char> mTail;

    // Reads the layout and the rest as the tail; fewer than kSize bytes are
    // the data-format error.
    void Read(ByteInputStream& stream);
    void Write(DataOutputStream& stream) const;
};

// Preference 2.
struct SynchronizedPrefs {
    static constexpr std::uint32_t kSize = 24;

    double mRebalanceWeight = 0.5;
    std::uint32_t mRebalanceWeightStamp = 0;
    Minutes mCreditHalfLife = 20160;
    std::uint32_t mCreditHalfLifeStamp = 0;
    Minutes mDefaultStartTime = 540;
    std::uint32_t mDefaultStartTimeStamp = 0;

    // Fewer than kSize bytes are the data-format error.
    void Read(ByteInputStream& stream);
    void Write(DataOutputStream& stream) const;
};

// The preferences' fixed point: the 32 bits as a signed integer over 512.
double FromFixedPoint(std::uint32_t value);
// The value times 512, kept within 0 to 4294967295 (NaN gives 0) and cut
// toward zero.
std::uint32_t ToFixedPoint(double value);

} // namespace PalmSafe::MerrowReadOnlyPrefs
