/*
 * Pushes one input through two independent passes, places with preferences first and appointments
 * second. Input that a parser rejects with an expected exception is simply dropped, while accepted
 * input that breaks a round trip or a range aborts the process, which a fuzzer and a test run both
 * notice. The place pass builds fresh databases for each input on one shared handheld object. The
 * appointment pass keeps one database for the whole input, so what one record leaves in it is
 * there for the next.
 */
#include "planner/Conduit/HandheldRecordFuzzTarget.h"

#include "Conduit/Common/ClassicDateBookDB.h"
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/MerrowReadOnlyPrefs.h"
#include "Conduit/Common/PalmAppointmentHandheld.h"
#include "Conduit/Common/PalmHotSyncAppointmentDatabase.h"
#include "Conduit/Common/PalmHotSyncApptRecord.h"
#include "Conduit/Common/PalmHotSyncPlaceDatabase.h"
#include "Conduit/Common/PalmHotSyncPlaceRecord.h"
#include "Conduit/Common/PalmPlaceHandheld.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Date.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/StorableObject.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/ErrorCodeException.h"
#include "System/HotSync/Container/PalmDatabaseFile.h"
#include "storage/DesktopContext.h"

#include <HotSync/SyncMgr.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// The place database and the preferences.
namespace places {

using Bytes = std::vector<unsigned char>;

// Plays both roles the place database's constructor asks for, so one object is passed twice. The
// encoding is fixed, which keeps results dependent on the input alone.
class FuzzHandheld : public DesktopContext, public PalmPlaceHandheld {
public:
    FuzzHandheld()
        : DesktopContext(false) {}
    CFStringEncoding GetHandheldEncoding() const override { return kCFStringEncodingWindowsLatin1; }
    int GetMaxLeadBytes() const override { return 1; }
};

// Built at first use and kept until the process ends, so it outlives the databases constructed on
// it.
FuzzHandheld& Handheld() {
    static FuzzHandheld sHandheld;
    return sHandheld;
}

// Derives from the real database to call its conversion steps directly on bytes in memory, with no
// Sync Manager transfer in between.
class FuzzPlaceDatabase : public PalmHotSyncPlaceDatabase {
public:
    FuzzPlaceDatabase()
        : PalmHotSyncPlaceDatabase(Handheld(), Handheld()) {}

    // The info only points into the caller's string, which must therefore stay alive during the
    // call. Equal total and read sizes present the block as having arrived whole.
    void ReadBlock(std::string& bytes) {
        CDbGenInfo info{};
        info.m_pBytes = reinterpret_cast<unsigned char*>(bytes.data());
        info.m_TotalBytes = info.m_BytesRead = static_cast<std::uint32_t>(bytes.size());
        ConvertAppInfo(info);
    }
    void ReadRecord(std::string& bytes, std::uint32_t id) {
        CRawRecordInfo record{};
        record.m_RecId = id;
        record.m_pBytes = reinterpret_cast<unsigned char*>(bytes.data());
        record.m_TotalBytes = record.m_RecSize = static_cast<std::uint32_t>(bytes.size());
        ConvertRawRecord(record);
    }
    // Writes into a buffer of the full transfer size, then cuts it to the high-water mark so that
    // comparisons see only what was written and not the zero filling.
    std::string WriteBlock() {
        std::string buffer(kPalmTransferBufferSize, '\0');
        ByteOutputStream out(reinterpret_cast<unsigned char*>(buffer.data()),
                             kPalmTransferBufferSize);
        WriteAppInfo(out);
        buffer.resize(out.GetHighWaterMark());
        return buffer;
    }
    static std::string WriteRecord(PalmHotSyncPlaceRecord& place) {
        std::string buffer(kPalmTransferBufferSize, '\0');
        ByteOutputStream out(reinterpret_cast<unsigned char*>(buffer.data()),
                             kPalmTransferBufferSize);
        place.WriteRawRecord(out, 4);
        buffer.resize(out.GetHighWaterMark());
        return buffer;
    }
};

// Parses the block and records as a load does. Every place accepted writes
// a record that parses again and writes the same bytes; the block written
// reads again and writes the same up to its list of places by name, whose
// order may change where text the handheld's encoding lacks became "?".
void ExercisePlaceDatabase(HotSyncContainer::PalmDatabase& file) {
    FuzzPlaceDatabase database;
    try {
        // The block is read before the records, and the second database below follows the same
        // order.
        database.ReadBlock(file.mAppInfo);
        for (HotSyncContainer::PalmRecord& record : file.mRecords) {
            database.ReadRecord(record.mData, record.mUniqueID);
        }
    } catch (const StorableObject::DataFormatError&) {
        // A rejected file ends the exercise, even if some records were already taken. Exceptions
        // of other types are not caught here and count as failures.
        return;
    } catch (const ErrorCodeException&) {
        return;
    }
    std::string block = database.WriteBlock();
    FuzzPlaceDatabase again;
    // Outside the try on purpose: these bytes were written by the database itself, so a rejection
    // now has to surface as a failure.
    again.ReadBlock(block);
    for (auto places = database.AllPlaces(); places->IsValid(); places->Next()) {
        auto* place = dynamic_cast<PalmHotSyncPlaceRecord*>(places->GetPlace());
        std::string written = FuzzPlaceDatabase::WriteRecord(*place);
        again.ReadRecord(written, place->GetRecordID());
        // The copy is looked up by place ID, not by record ID, so the place's identity must
        // survive the trip as well as its bytes.
        auto* copy = dynamic_cast<PalmHotSyncPlaceRecord*>(again.Find(place->GetPlaceID()).Get());
        if (copy == nullptr || FuzzPlaceDatabase::WriteRecord(*copy) != written) {
            std::abort();
        }
    }
    // Only the bytes ahead of the list are compared: from version 3 on these are bytes 0 to 53,
    // before that 0 to 29. A block too short to hold them aborts too. The second block is written
    // after the records were read, so that database holds the places by then.
    const std::size_t listStart = database.GetInfoVersion() >= 3 ? 54 : 30;
    if (block.size() < listStart ||
        again.WriteBlock().substr(0, listStart) != block.substr(0, listStart)) {
        std::abort();
    }
}

// Reads the bytes as one preference layout; what it accepts writes back to
// bytes of the same size that read and write again the same.
template <typename Layout>
void ExercisePreference(const std::uint8_t* data, std::size_t size) {
    // Input shorter than the layout is skipped, as is anything over 65535 bytes; exactly 65535 is
    // still tried.
    if (size < Layout::kSize || size > 0xFFFF) {
        return;
    }
    Layout layout;
    ByteInputStream in(data, static_cast<std::uint32_t>(size));
    layout.Read(in);
    VectorOutputStream out;
    layout.Write(out);
    const Bytes written = out.GetData();
    // Data must give back as many bytes as it was given, while the other layout writes its fixed
    // size. With 10 bytes beyond kSize, Data returns kSize + 10 and SynchronizedPrefs returns
    // kSize.
    const std::size_t expected =
        std::is_same_v<Layout, PalmSafe::MerrowReadOnlyPrefs::Data> ? size : Layout::kSize;
    if (written.size() != expected) {
        std::abort();
    }
    Layout again;
    ByteInputStream reread(written.data(), static_cast<std::uint32_t>(written.size()));
    again.Read(reread);
    VectorOutputStream rewritten;
    again.Write(rewritten);
    // The second writing is compared with the first, not with the input, so the first reading may
    // normalize values but the next must change nothing.
    if (rewritten.GetData() != written) {
        std::abort();
    }
}

} // namespace places

// The appointment database and the Date Book.
namespace appointments {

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

// Aborts by itself instead of through assert, so the checks also hold in builds that define
// NDEBUG.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Tries the same bytes as a block, as a record and as an event in two formats. Each attempt stands
// alone: an exception from one doesn't keep the next from running.
void ExerciseRecord(PalmHotSyncAppointmentDatabase& database, std::string bytes) {
    std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    try {
        ByteInputStream stream(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        database.ReadAppInfo(stream);
    } catch (const std::exception&) {
    }
    try {
        // A new stream starts at the first byte again, wherever the block parser stopped.
        ByteInputStream stream(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        database.ReadRecord(stream, 1);
    } catch (const std::exception&) {
    }
    for (const auto format : {VantConduit::ClassicDateBookDB::kDateBookFormat,
                              VantConduit::ClassicDateBookDB::kCalendarFormat}) {
        // Each format gets a new appointment, so fields set by the first conversion can't reach
        // the checks of the second.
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
        // A Palm date counts years from 1904 in seven bits, so the last one is 1904 + 127 = 2031.
        Check(start.mYear >= 1904 && start.mYear <= 2031);
        // The longest duration let through is 1439, one below 24 × 60.
        Check(appointment->GetDuration() >= 0 && appointment->GetDuration() < 1440);
        const std::vector<Time>& exceptions = appointment->GetExceptions();
        Check(std::is_sorted(exceptions.begin(), exceptions.end()));
        Check(appointment->GetRepeatType() <= kRepeatYearly);
        // Text and blobs are summed because they all come from the same bytes. A 40-byte record
        // that yielded 30 bytes of description and 12 of location would have had bytes read twice
        // or past its end.
        std::size_t held =
            appointment->GetDateBookDescription().size() + appointment->GetLocation().size();
        for (const auto& [tag, blob] : appointment->GetBlobs()) {
            held += blob.size();
        }
        Check(held <= buffer.size());
    }
}

} // namespace appointments

void ExercisePlacesAndPreferences(const std::uint8_t* data, std::size_t size) {
    using namespace places;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    HotSyncContainer::PalmDatabase file;
    // Input that isn't a place database skips this step only; the preference layouts below take
    // the raw bytes in either case.
    if (HotSyncContainer::ReadPalmDatabase(bytes, file) &&
        file.mType == PalmHotSyncPlaceDatabase::kType && !file.IsResourceDatabase()) {
        ExercisePlaceDatabase(file);
    }
    ExercisePreference<PalmSafe::MerrowReadOnlyPrefs::Data>(data, size);
    ExercisePreference<PalmSafe::MerrowReadOnlyPrefs::SynchronizedPrefs>(data, size);
}

void ExerciseAppointments(const std::uint8_t* data, std::size_t size) {
    using namespace appointments;
    // Installed for the whole process and left in place on return.
    VantConduit::ConduitInterface::SetClock(&NoTime);
    DesktopContext context(false);
    FuzzHandheld handheld;
    PalmHotSyncAppointmentDatabase database(context, handheld);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ExerciseRecord(database, std::string(bytes));
    HotSyncContainer::PalmDatabase file;
    if (HotSyncContainer::ReadPalmDatabase(bytes, file)) {
        // The file's block is also tried as a record and as an event, just as the records below
        // are also tried as a block.
        ExerciseRecord(database, file.mAppInfo);
        for (const auto& record : file.mRecords) {
            ExerciseRecord(database, record.mData);
        }
    }
}

} // namespace

void ExerciseHandheldRecords(const std::uint8_t* data, std::size_t size) {
    ExercisePlacesAndPreferences(data, size);
    ExerciseAppointments(data, size);
}
