/*
 * Reads the default alarm once, during construction, and keeps the built-in defaults when the
 * preference is absent or short.
 */
#include "Conduit/Common/PalmHotSyncDateBookPrefs.h"

#include "Conduit/Common/PalmHotSyncPrefsInputStream.h"
#include "Conduit/Common/SyncErrorCodeException.h"

#include <HotSync/SyncMgr.h>

namespace {

constexpr std::uint32_t kCalendarCreator = 'PDat';
constexpr std::uint32_t kDateBookCreator = 'date';
constexpr std::uint16_t kPreferenceID = 1;

} // namespace

PalmHotSyncDateBookPrefs::PalmHotSyncDateBookPrefs(std::uint32_t creator) {
    const std::uint32_t owner = creator == kCalendarCreator ? kCalendarCreator : kDateBookCreator;
    try {
        PalmHotSyncPrefsInputStream stream(owner, true, kPreferenceID);
        if (stream.RemainingBytes() < Data::kSize) {
            return;
        }
        Data data;
        // The order follows the byte layout, 2 + 2 + 1 + 1 = 6 bytes. A local Data takes the
        // values, so mData changes only after all four reads.
        stream >> data.mValue1 >> data.mValue2 >> data.mAlarmAdvance >> data.mAlarmUnit;
        mData = data;
    } catch (const SyncErrorCodeException& error) {
        if (error.GetErrorCode() != kSyncErrNotFound) {
            throw;
        }
    }
}
