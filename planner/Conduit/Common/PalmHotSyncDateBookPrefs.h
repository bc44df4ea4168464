// PalmHotSyncDateBookPrefs: the default alarm of the handheld's date book
// application, from its application preference 1.
#pragma once

#include <cstdint>

class PalmHotSyncDateBookPrefs {
public:
    // The start of preference 1 (6 bytes, big-endian).
    struct Data {
        static constexpr std::uint32_t kSize = 6;

        // Not interpreted.
        std::uint16_t mValue1 = 0;
        std::uint16_t mValue2 = 0;
        std::int8_t mAlarmAdvance = -1;
        std::uint8_t mAlarmUnit = 0;
    };

    // Reads the preference of the Calendar ('PDat') when that is the
    // creator, else of the Date Book ('date'). No such preference, or one
    // too short to hold the alarm, gives no default alarm (advance -1, unit
    // 0); other failures throw SyncErrorCodeException.
    explicit PalmHotSyncDateBookPrefs(std::uint32_t creator);

    std::int8_t GetAlarmAdvance() const { return mData.mAlarmAdvance; }
    std::uint32_t GetAlarmUnitType() const { return mData.mAlarmUnit; }

private:
    Data mData;
};
