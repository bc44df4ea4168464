#include "planner/Conduit/HandheldRecordFuzzTarget.h"

#include "Conduit/Common/MerrowReadOnlyPrefs.h"
#include "Conduit/Common/PalmHotSyncPlaceDatabase.h"
#include "Conduit/Common/PalmHotSyncPlaceRecord.h"
#include "Conduit/Common/PalmPlaceHandheld.h"
#include "Engine/ByteIOStream.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/StorableObject.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/ErrorCodeException.h"
#include "System/HotSync/Container/PalmDatabaseFile.h"
#include "storage/DesktopContext.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

class FuzzHandheld : public DesktopContext, public PalmPlaceHandheld {
public:
    FuzzHandheld()
        : DesktopContext(false) {}
    CFStringEncoding GetHandheldEncoding() const override { return kCFStringEncodingWindowsLatin1; }
    int GetMaxLeadBytes() const override { return 1; }
};

FuzzHandheld& Handheld() {
    static FuzzHandheld sHandheld;
    return sHandheld;
}

class FuzzPlaceDatabase : public PalmHotSyncPlaceDatabase {
public:
    FuzzPlaceDatabase()
        : PalmHotSyncPlaceDatabase(Handheld(), Handheld()) {}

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
        database.ReadBlock(file.mAppInfo);
        for (HotSyncContainer::PalmRecord& record : file.mRecords) {
            database.ReadRecord(record.mData, record.mUniqueID);
        }
    } catch (const StorableObject::DataFormatError&) {
        return;
    } catch (const ErrorCodeException&) {
        return;
    }
    std::string block = database.WriteBlock();
    FuzzPlaceDatabase again;
    again.ReadBlock(block);
    for (auto places = database.AllPlaces(); places->IsValid(); places->Next()) {
        auto* place = dynamic_cast<PalmHotSyncPlaceRecord*>(places->GetPlace());
        std::string written = FuzzPlaceDatabase::WriteRecord(*place);
        again.ReadRecord(written, place->GetRecordID());
        auto* copy = dynamic_cast<PalmHotSyncPlaceRecord*>(again.Find(place->GetPlaceID()).Get());
        if (copy == nullptr || FuzzPlaceDatabase::WriteRecord(*copy) != written) {
            std::abort();
        }
    }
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
    if (size < Layout::kSize || size > 0xFFFF) {
        return;
    }
    Layout layout;
    ByteInputStream in(data, static_cast<std::uint32_t>(size));
    layout.Read(in);
    VectorOutputStream out;
    layout.Write(out);
    const Bytes written = out.GetData();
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
    if (rewritten.GetData() != written) {
        std::abort();
    }
}

} // namespace

void ExerciseHandheldRecords(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    HotSyncContainer::PalmDatabase file;
    if (HotSyncContainer::ReadPalmDatabase(bytes, file) &&
        file.mType == PalmHotSyncPlaceDatabase::kType && !file.IsResourceDatabase()) {
        ExercisePlaceDatabase(file);
    }
    ExercisePreference<PalmSafe::MerrowReadOnlyPrefs::Data>(data, size);
    ExercisePreference<PalmSafe::MerrowReadOnlyPrefs::SynchronizedPrefs>(data, size);
}
