#include "planner/Conduit/HandheldRecordFuzzTarget.h"

#include "Conduit/Common/ClassicDateBookDB.h"
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmAppointmentHandheld.h"
#include "Conduit/Common/PalmHotSyncAppointmentDatabase.h"
#include "Conduit/Common/PalmHotSyncApptRecord.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Date.h"
#include "System/HotSync/Container/PalmDatabaseFile.h"
#include "storage/DesktopContext.h"

#include <HotSync/SyncMgr.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

class FuzzHandheld : public PalmAppointmentHandheld {
public:
    CFStringEncoding GetHandheldEncoding() const override { return kCFStringEncodingWindowsLatin1; }
    int GetMaxLeadBytes() const override { return 1; }
    std::uint32_t GetDateBookCreator() const override { return 0; }
};

// The host is never asked to run: there is none.
double NoTime() {
    return -1.0;
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void ExerciseRecord(PalmHotSyncAppointmentDatabase& database, std::string bytes) {
    std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    try {
        ByteInputStream stream(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        database.ReadAppInfo(stream);
    } catch (const std::exception&) {
    }
    try {
        ByteInputStream stream(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        database.ReadRecord(stream, 1);
    } catch (const std::exception&) {
    }
    for (const auto format : {VantConduit::ClassicDateBookDB::kDateBookFormat,
                              VantConduit::ClassicDateBookDB::kCalendarFormat}) {
        RefcountedReference<PalmHotSyncApptRecord> appointment(
            new PalmHotSyncApptRecord(database, 0, 0, Time(), false));
        CRawRecordInfo raw{};
        raw.m_pBytes = buffer.data();
        raw.m_RecSize = raw.m_TotalBytes = static_cast<std::uint32_t>(buffer.size());
        try {
            VantConduit::ClassicDateBookDB::ConvertDatebookRecord(raw, appointment.Get(), format);
        } catch (const std::exception&) {
            continue;
        }
        // What was accepted lies where the Date Book can put it.
        const Date start(appointment->GetStartTime());
        Check(start.mYear >= 1904 && start.mYear <= 2031);
        Check(appointment->GetDuration() >= 0 && appointment->GetDuration() < 1440);
        const std::vector<Time>& exceptions = appointment->GetExceptions();
        Check(std::is_sorted(exceptions.begin(), exceptions.end()));
        Check(appointment->GetRepeatType() <= kRepeatYearly);
        std::size_t held =
            appointment->GetDateBookDescription().size() + appointment->GetLocation().size();
        for (const auto& [tag, blob] : appointment->GetBlobs()) {
            held += blob.size();
        }
        Check(held <= buffer.size());
    }
}

} // namespace

void ExerciseHandheldRecords(const std::uint8_t* data, std::size_t size) {
    VantConduit::ConduitInterface::SetClock(&NoTime);
    DesktopContext context(false);
    FuzzHandheld handheld;
    PalmHotSyncAppointmentDatabase database(context, handheld);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ExerciseRecord(database, std::string(bytes));
    HotSyncContainer::PalmDatabase file;
    if (HotSyncContainer::ReadPalmDatabase(bytes, file)) {
        ExerciseRecord(database, file.mAppInfo);
        for (const auto& record : file.mRecords) {
            ExerciseRecord(database, record.mData);
        }
    }
}
