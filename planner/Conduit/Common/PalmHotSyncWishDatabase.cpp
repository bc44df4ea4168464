/*
 * Loads the handheld's outline into an engine task database and writes back the records that need
 * it. The constructor settles the database version and from it a default data version, which
 * ConvertAppInfo replaces with the one in the block. ConvertRawRecord decodes records by that data
 * version, so the info block has to be converted before them. On the way back, WriteAppInfo
 * refreshes the outline's ends and prunes the priority pairs, and WriteRecords sends the queued
 * deletions and then the new or changed records. Handheld record IDs tie the two sides together,
 * with 0 for a record that has none yet.
 */
#include "Conduit/Common/PalmHotSyncWishDatabase.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/PalmHotSyncWishRecord.h"
#include "Conduit/Common/PalmRecordInputStream.h"
#include "Conduit/Common/PalmRecordOutputStream.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Context.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <algorithm>

namespace {

constexpr const char* kDatabaseName = "Merrow Outline 3";
constexpr std::uint16_t kMinimumInfoVersion = 7;
constexpr std::uint16_t kMinimumDataVersion = 6;
// A pair is a four-byte fixed-point value followed by an eight-byte task number.
constexpr std::uint32_t kPriorityPairSize = 12;
// The handheld's data is of a version this conduit does not read.
constexpr std::int32_t kVersionMismatch = 0x400E;

} // namespace

void WishDBInfoV7::Read(ByteInputStream& stream) {
    // The fields take 34 bytes, the categories 276 and the ten times 40, which makes 350. Checking
    // the sum first means a short block fails before a field is assigned.
    stream.RequireRemaining(kSize);
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    stream >> mInfoVersion >> first >> last >> mReserved1 >> mReserved2 >> mDataVersion >>
        mValue16 >> mValue32;
    mFirstWish = first;
    mLastWish = last;
    stream.ReadData(mCategories.data(), kCategoryBlockSize);
    for (std::int32_t& time : mCreationTimes) {
        stream >> time;
    }
}

// The order and widths must match Read, because the block has no field tags.
void WishDBInfoV7::Write(DataOutputStream& stream) const {
    stream << mInfoVersion << mFirstWish << mLastWish << mReserved1 << mReserved2 << mDataVersion
           << mValue16 << mValue32;
    stream.WriteData(mCategories.data(), kCategoryBlockSize);
    for (const std::int32_t time : mCreationTimes) {
        stream << time;
    }
}

PalmHotSyncWishDatabase::PalmHotSyncWishDatabase(Context& context, PalmWishHandheld& handheld)
    : PalmHotSyncDatabase(kDatabaseName, kCreator, kType, DesiredDatabaseVersionNumber())
    , WishDatabase(context)
    , mHandheld(handheld) {
    // This is the default for a handheld without the block: database version 2 gives data version
    // 8.
    mInfo.mDataVersion = DatabaseToDataVersion(GetVersion());
    mInfo.mCreationTimes[0] = Time::Now().GetValue();
}

PalmHotSyncWishDatabase::~PalmHotSyncWishDatabase() = default;

// The constructor calls this to build its base class, before the members exist, so it is static
// and relies on none of them.
std::uint16_t PalmHotSyncWishDatabase::DesiredDatabaseVersionNumber() {
    const VantConduit::PalmDatabaseInfo database(kCreator, kType);
    if (database.IsFound()) {
        return database.GetEntry().m_Version;
    }
    const VantConduit::PalmDatabaseInfo application(kCreator, 'appl');
    if (application.IsFound()) {
        if (application.OlderThanVersion(30)) {
            return 0;
        }
        if (application.OlderThanVersion(31)) {
            return 1;
        }
    }
    return 2;
}

std::uint16_t PalmHotSyncWishDatabase::DatabaseToDataVersion(std::uint16_t version) {
    if (version > 2) {
        ThrowErrorCodeException("Unknown database version");
    }
    return static_cast<std::uint16_t>(version + 6);
}

Time PalmHotSyncWishDatabase::GetCreationTime(int index) const {
    if (index < 0 || index >= static_cast<int>(mInfo.mCreationTimes.size())) {
        return Time();
    }
    return Time(mInfo.mCreationTimes[static_cast<std::size_t>(index)]);
}

void PalmHotSyncWishDatabase::SetCreationTime(int index, Time time) {
    if (index >= 0 && index < static_cast<int>(mInfo.mCreationTimes.size())) {
        mInfo.mCreationTimes[static_cast<std::size_t>(index)] = time.GetValue();
    }
}

Wish PalmHotSyncWishDatabase::NewWishRecord(WishID id) {
    return Wish(new PalmHotSyncWishRecord(*this, id));
}

Wish PalmHotSyncWishDatabase::NewWishRecord(DataInputStream& stream) {
    // Record ID 0 makes WriteRecords write the record whatever its stamps say.
    return NewWishRecord(stream, 0);
}

Wish PalmHotSyncWishDatabase::NewWishRecord(DataInputStream& stream, std::uint32_t recordID) {
    auto* bytes = dynamic_cast<ByteInputStream*>(&stream);
    if (bytes == nullptr) {
        return Wish();
    }
    return Wish(new PalmHotSyncWishRecord(*this, *bytes, mInfo.mDataVersion, recordID));
}

void PalmHotSyncWishDatabase::RecordWishToDestroy(std::uint32_t recordID) {
    // The ID is only queued here; WriteRecords sends the deletion and empties the list.
    mDeleteList.push_back(recordID);
}

PalmHotSyncWishDatabase::HandheldState PalmHotSyncWishDatabase::SaveHandheldState() {
    HandheldState state;
    state.mDeleteList = mDeleteList;
    state.mRecordIDs.reserve(Count());
    for (auto wishes = AllWishes(); wishes->IsValid(); wishes->Next()) {
        const Wish wish = wishes->GetWish();
        if (auto* record = dynamic_cast<PalmHotSyncWishRecord*>(wish.Get())) {
            state.mRecordIDs.emplace_back(wish, record->GetRecordID());
        }
    }
    return state;
}

void PalmHotSyncWishDatabase::RestoreHandheldState(HandheldState&& state) noexcept {
    mDeleteList = std::move(state.mDeleteList);
    for (auto& [wish, recordID] : state.mRecordIDs) {
        // The plain cast relies on SaveHandheldState, which stores only records that passed its
        // dynamic_cast. The state must therefore come from there.
        static_cast<PalmHotSyncWishRecord*>(wish.Get())->SetRecordID(recordID);
    }
}

bool PalmHotSyncWishDatabase::RemovePred::operator()(const std::pair<double, WishID>& pair) const {
    const Wish wish = mDatabase.Find(pair.second);
    return !wish || wish->GetGoverningExistence() != kRecordExists;
}

void PalmHotSyncWishDatabase::ConvertAppInfo(CDbGenInfo& info) {
    ByteInputStream stream(info.m_pBytes, std::min(info.m_BytesRead, info.m_TotalBytes));
    // Everything is read into locals and taken over at the end, so a short block or an old version
    // throws with mInfo and the pairs unchanged.
    WishDBInfoV7 read;
    read.Read(stream);
    if (read.mInfoVersion < kMinimumInfoVersion) {
        LogVersionMismatch("Wish DB info", read.mInfoVersion, kMinimumInfoVersion);
        ThrowSyncErrorCodeException(kVersionMismatch);
    }
    if (read.mDataVersion < kMinimumDataVersion) {
        LogVersionMismatch("Wish DB data", read.mDataVersion, kMinimumDataVersion);
        ThrowSyncErrorCodeException(kVersionMismatch);
    }
    std::uint16_t count = 0;
    stream >> count;
    // The count is checked against the bytes left before space is reserved for it: 3 pairs need 36
    // bytes.
    stream.RequireRemaining(std::uint64_t(count) * kPriorityPairSize);
    std::vector<std::pair<double, WishID>> pairs;
    pairs.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        std::uint64_t id = 0;
        stream >> value >> id;
        pairs.emplace_back(FromPalmFixedPoint(value), id);
    }
    mInfo = read;
    mPriorityPairs = std::move(pairs);
    // The database keeps its own outline ends, which WriteAppInfo copies back into the block.
    SetFirstWishID(mInfo.mFirstWish);
    SetLastWishID(mInfo.mLastWish);
}

void PalmHotSyncWishDatabase::ConvertRawRecord(CRawRecordInfo& record) {
    VantConduit::PalmRecordInputStream stream(record);
    const Wish wish = NewWishRecord(stream, record.m_RecId);
    // An empty handle ends the load with an error, so that a record can't go missing unnoticed.
    if (!wish) {
        ThrowSyncErrorCodeException(kSyncErrUnknown);
    }
    EnterRecord(wish);
}

void PalmHotSyncWishDatabase::WriteAppInfo(ByteOutputStream& stream) {
    mInfo.mFirstWish = GetFirstWishID();
    mInfo.mLastWish = GetLastWishID();
    mInfo.Write(stream);
    // Pruning has to come before the count is written, or the count would not match the pairs that
    // follow. The count fits 16 bits, as the pairs come from a block with a 16-bit count and are
    // only ever removed afterwards.
    std::erase_if(mPriorityPairs, RemovePred(*this));
    stream << static_cast<std::uint16_t>(mPriorityPairs.size());
    for (const auto& [value, id] : mPriorityPairs) {
        stream << ToPalmFixedPoint(value) << id;
    }
}

void PalmHotSyncWishDatabase::WriteRecords(PalmDBHandle& database) {
    auto& manager = Vantrell::HotSync::GetBestSyncManager();
    for (const std::uint32_t recordID : mDeleteList) {
        CRawRecordInfo record{};
        record.m_FileHandle = database.GetHandle();
        record.m_RecId = recordID;
        ThrowIfSyncError(manager.SyncDeleteRec(record));
    }
    // A failed deletion throws before this, which leaves the whole list in place.
    mDeleteList.clear();

    // Without a stamp from SetWriteSince the limit is one below the current stamp: at 41, records
    // stamped 40 or later are written.
    const std::uint32_t since =
        mWriteSince.value_or(GetContext().GetCurrentModificationStamp() - 1);
    for (auto wishes = AllWishes(); wishes->IsValid(); wishes->Next()) {
        auto* record = dynamic_cast<PalmHotSyncWishRecord*>(wishes->GetWish().Get());
        if (record == nullptr) {
            continue;
        }
        // A record is skipped only when all four tests agree. With a limit of 40, one modified at
        // 39, never deleted, with ID 5 and no change is skipped; the same record with ID 0 is
        // written.
        if (record->GetModificationStamp() < since && record->GetDeletionStamp() < since &&
            record->GetRecordID() != 0 && !record->IsChanged()) {
            continue;
        }
        VantConduit::PalmRecordOutputStream out;
        out.mRecordID = record->WriteRawRecord(out, mInfo.mDataVersion);
        out.WriteToPalm(database);
        // The ID is taken from the stream again after the write, so that one assigned by it is
        // kept and the record is no longer treated as new.
        record->SetRecordID(out.mRecordID);
        VantConduit::ConduitInterface::YieldCycles();
    }
}
