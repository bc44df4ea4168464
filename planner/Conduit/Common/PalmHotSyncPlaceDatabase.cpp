/*
 * Keeps the places of the handheld in a place database that also knows each place's handheld
 * record ID. Loading checks the versions in the info block, then enters each record in the ID
 * index and, if it exists, in the name index. Writing sends the info block first, then the queued
 * deletions, then the places that are new or recently changed. Separate save and restore pairs
 * carry the To Do export settings and the record bookkeeping across steps that would otherwise
 * lose them.
 */
#include "Conduit/Common/PalmHotSyncPlaceDatabase.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmHotSyncPlaceRecord.h"
#include "Conduit/Common/PalmRecordInputStream.h"
#include "Conduit/Common/PalmRecordOutputStream.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Context.h"
#include "Engine/Hours.h"
#include "Engine/PlaceEnumerator.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <algorithm>

namespace {

constexpr const char* kDatabaseName = "Merrow Places 3";
constexpr std::uint16_t kMinimumInfoVersion = 2;
constexpr std::uint16_t kMinimumDataVersion = 4;
// The handheld's data is of a version this conduit does not read.
constexpr std::int32_t kVersionMismatch = 0x400E;

// The stored width depends on the info version: 8 bytes when wide, 4 bytes otherwise. Both forms
// give a PlaceID, so callers need not care which was read.
PlaceID ReadPlaceID(ByteInputStream& stream, bool wide) {
    if (wide) {
        std::uint64_t id = 0;
        stream >> id;
        return id;
    }
    std::uint32_t id = 0;
    stream >> id;
    return id;
}

// Must use the same width as the reader, or every later field shifts. The narrow form keeps only
// the low 32 bits, so an ID has to fit in them.
void WritePlaceID(ByteOutputStream& stream, PlaceID id, bool wide) {
    if (wide) {
        stream << std::uint64_t{id};
    } else {
        stream << static_cast<std::uint32_t>(id);
    }
}

} // namespace

PalmHotSyncPlaceDatabase::PalmHotSyncPlaceDatabase(Context& context, PalmPlaceHandheld& handheld)
    : PalmHotSyncDatabase(kDatabaseName, kCreator, kType, 0)
    , PlaceDatabase(context)
    , mHandheld(handheld) {}

PalmHotSyncPlaceDatabase::~PalmHotSyncPlaceDatabase() = default;

Place PalmHotSyncPlaceDatabase::NewPlaceRecord(PlaceID id, MacFramework::String name) {
    return Place(new PalmHotSyncPlaceRecord(*this, id, std::move(name)));
}

Place PalmHotSyncPlaceDatabase::NewPlaceRecord(DataInputStream& stream) {
    // Record ID 0 marks a place with no handheld record yet; WriteRecords writes such a place
    // whatever its stamps say.
    return NewPlaceRecord(stream, 0);
}

Place PalmHotSyncPlaceDatabase::NewPlaceRecord(DataInputStream& stream, std::uint32_t recordID) {
    // Records are parsed from bytes only. Another kind of stream gives an empty Place, which the
    // caller has to test for, as ConvertRawRecord does.
    auto* bytes = dynamic_cast<ByteInputStream*>(&stream);
    if (bytes == nullptr) {
        return Place();
    }
    return Place(new PalmHotSyncPlaceRecord(*this, *bytes, recordID));
}

// The places named in the info block are held outside the base class, so they have to follow a
// merge here; otherwise WriteAppInfo would write the old ID.
void PalmHotSyncPlaceDatabase::ReplaceReferences(PlaceID oldPlace, PlaceID substitute) {
    PlaceDatabase::ReplaceReferences(oldPlace, substitute);
    for (PlaceID& place : mReferencedPlaces) {
        if (place == oldPlace) {
            place = substitute;
        }
    }
    if (mFurtherPlace == oldPlace) {
        mFurtherPlace = substitute;
    }
}

// Reads the handheld's records directly, without building places or touching the indexes. Only
// exported places enter the map, so absence from it later means that export is off.
void PalmHotSyncPlaceDatabase::SaveToDoExportCategories(
    std::map<PlaceID, unsigned char>& categories) {
    try {
        PalmDBHandle database(GetName());
        auto& manager = Vantrell::HotSync::GetBestSyncManager();
        std::vector<unsigned char> buffer(kPalmTransferBufferSize);
        const std::uint16_t count = database.CountRecords();
        for (std::uint16_t index = 0; index < count; ++index) {
            CRawRecordInfo record{};
            record.m_FileHandle = database.GetHandle();
            record.m_RecIndex = index;
            record.m_pBytes = buffer.data();
            record.m_TotalBytes = kPalmTransferBufferSize;
            if (manager.SyncReadRecordByIndex(record) == 0) {
                VantConduit::PalmRecordInputStream stream(record);
                std::uint64_t id = 0;
                stream >> id;
                // Steps over the hours, which lie between the place ID and the packed attributes,
                // without parsing them.
                stream.SetMarker(stream.GetMarker() + Hours::kByteCount);
                std::uint16_t word = 0;
                stream >> word;
                const PlaceAttributes attributes = PlaceAttributes::Unpack(word);
                if (attributes.mExport) {
                    categories[id] = attributes.mToDoCategory;
                }
            }
            VantConduit::ConduitInterface::YieldCycles();
        }
        database.Close();
    } catch (...) { // NOLINT(bugprone-empty-catch)
        // What could not be read keeps its place's settings out of the map;
        // the overwrite goes on with what was collected.
    }
}

void PalmHotSyncPlaceDatabase::RestoreToDoExportCategories(
    const std::map<PlaceID, unsigned char>& categories) {
    for (auto places = AllPlaces(); places->IsValid(); places->Next()) {
        auto* place = dynamic_cast<PalmHotSyncPlaceRecord*>(places->GetPlace());
        if (place != nullptr) {
            const auto found = categories.find(place->GetPlaceID());
            if (found != categories.end()) {
                // The mask keeps the category within 0 to 15; a stored 18 would become 2.
                place->SetToDoExport(true, found->second & 15u);
            } else {
                // Not in the map: export is switched off, but the category the place already has
                // is passed back so that it isn't lost.
                place->SetToDoExport(false, place->GetAttributes().mToDoCategory);
            }
        }
        VantConduit::ConduitInterface::YieldCycles();
    }
}

void PalmHotSyncPlaceDatabase::RemoveReferencesToToDoCategory(std::uint16_t category) {
    const std::uint16_t count = Count();
    for (std::uint16_t index = 0; index < count; ++index) {
        auto* place = dynamic_cast<PalmHotSyncPlaceRecord*>(FindByAlphabeticIndex(index).Get());
        if (place != nullptr) {
            place->ToDoCategoryDeleted(category);
        }
    }
}

// Only queues the ID. The handheld record is deleted by the next WriteRecords.
void PalmHotSyncPlaceDatabase::RecordPlaceToDestroy(std::uint32_t recordID) {
    mDeleteList.push_back(recordID);
}

// Copies what WriteRecords alters as it runs, the delete list and the record IDs, so that
// RestoreHandheldState can put both back.
PalmHotSyncPlaceDatabase::HandheldState PalmHotSyncPlaceDatabase::SaveHandheldState() {
    HandheldState state;
    state.mDeleteList = mDeleteList;
    state.mRecordIDs.reserve(Count());
    for (auto places = AllPlaces(); places->IsValid(); places->Next()) {
        if (auto* place = dynamic_cast<PalmHotSyncPlaceRecord*>(places->GetPlace())) {
            state.mRecordIDs.emplace_back(Place(place), place->GetRecordID());
        }
    }
    return state;
}

void PalmHotSyncPlaceDatabase::RestoreHandheldState(HandheldState&& state) noexcept {
    mDeleteList = std::move(state.mDeleteList);
    for (auto& [place, recordID] : state.mRecordIDs) {
        // The static cast holds because SaveHandheldState stored only places that passed the
        // dynamic cast. Places added after the snapshot are not in the list and keep their present
        // record ID.
        static_cast<PalmHotSyncPlaceRecord*>(place.Get())->SetRecordID(recordID);
    }
}

void PalmHotSyncPlaceDatabase::ConvertAppInfo(CDbGenInfo& info) {
    // The smaller length bounds the stream, so it can't run past the buffer even if the reported
    // count is larger than the buffer.
    ByteInputStream stream(info.m_pBytes, std::min(info.m_BytesRead, info.m_TotalBytes));
    stream.RequireRemaining(2);
    std::uint16_t infoVersion = 0;
    stream >> infoVersion;
    if (infoVersion < kMinimumInfoVersion) {
        LogVersionMismatch("Place DB info", infoVersion, kMinimumInfoVersion);
        ThrowSyncErrorCodeException(kVersionMismatch);
    }
    const bool wide = infoVersion >= 3;
    // Covers the referenced places, the further place and the 2-byte data version in one check.
    // Each ID counts 8 bytes from info version 3 on and 4 bytes for version 2.
    stream.RequireRemaining((kReferencedPlaceCount + 1) * (wide ? 8 : 4) + 2);
    std::array<PlaceID, kReferencedPlaceCount> referenced{};
    for (PlaceID& place : referenced) {
        place = ReadPlaceID(stream, wide);
    }
    const PlaceID further = ReadPlaceID(stream, wide);
    std::uint16_t dataVersion = 0;
    stream >> dataVersion;
    if (dataVersion < kMinimumDataVersion) {
        LogVersionMismatch("Place DB data", dataVersion, kMinimumDataVersion);
        ThrowSyncErrorCodeException(kVersionMismatch);
    }
    // Members are set only after both version checks, so a refused block leaves the earlier values
    // in place. The place list that WriteAppInfo appends after the data version is not read here.
    mInfoVersion = infoVersion;
    mReferencedPlaces = referenced;
    mFurtherPlace = further;
    mDataVersion = dataVersion;
}

void PalmHotSyncPlaceDatabase::ConvertRawRecord(CRawRecordInfo& record) {
    VantConduit::PalmRecordInputStream stream(record);
    const Place place = NewPlaceRecord(stream, record.m_RecId);
    if (!place) {
        ThrowSyncErrorCodeException(kSyncErrUnknown);
    }
    // Two records of one place would leave one of them in the name index
    // without the ID index finding it.
    if (Find(place->GetPlaceID())) {
        throw StorableObject::DataFormatError();
    }
    AddToPlaceIDIndex(place);
    // A place whose record does not exist any more can still be found by ID, but gets no entry in
    // the name index.
    if (place->GetRecordExistence() == kRecordExists) {
        AddPlaceToIndex(place.Get());
    }
}

// The fields up to the data version must match ConvertAppInfo in order and width. After them come
// the count and the place IDs in alphabetical order, so the name index has to be up to date before
// this runs.
void PalmHotSyncPlaceDatabase::WriteAppInfo(ByteOutputStream& stream) {
    const bool wide = HasWideIDs();
    stream << mInfoVersion;
    for (const PlaceID place : mReferencedPlaces) {
        WritePlaceID(stream, place, wide);
    }
    WritePlaceID(stream, mFurtherPlace, wide);
    stream << mDataVersion;
    const std::uint16_t count = Count();
    stream << count;
    for (std::uint16_t index = 0; index < count; ++index) {
        WritePlaceID(stream, FindByAlphabeticIndex(index).GetPlaceID(), wide);
    }
}

void PalmHotSyncPlaceDatabase::WriteRecords(PalmDBHandle& database) {
    auto& manager = Vantrell::HotSync::GetBestSyncManager();
    for (const std::uint32_t recordID : mDeleteList) {
        CRawRecordInfo record{};
        record.m_FileHandle = database.GetHandle();
        record.m_RecId = recordID;
        ThrowIfSyncError(manager.SyncDeleteRec(record));
    }
    // Reached only when every deletion succeeded. If one throws, the whole list is kept, including
    // the IDs already deleted.
    mDeleteList.clear();

    // Without a set starting point, the limit is one below the current stamp. At stamp 100 it is
    // 99, so a place modified at 99 is written and one last touched at 98 is not.
    const std::uint32_t since =
        mWriteSince.value_or(GetContext().GetCurrentModificationStamp() - 1);
    for (auto places = AllPlaces(); places->IsValid(); places->Next()) {
        auto* place = dynamic_cast<PalmHotSyncPlaceRecord*>(places->GetPlace());
        if (place == nullptr) {
            continue;
        }
        // Skipping needs all four conditions: both stamps are old, the handheld has a record and
        // no change is pending. A recent deletion stamp alone is enough to have the place written.
        if (place->GetModificationStamp() < since && place->GetDeletionStamp() < since &&
            place->GetRecordID() != 0 && !place->IsChanged()) {
            continue;
        }
        VantConduit::PalmRecordOutputStream out;
        out.mRecordID = place->WriteRawRecord(out, mDataVersion);
        out.WriteToPalm(database);
        // Taken from the stream after the write, so the place keeps the ID the stream ended up
        // with. A place left at 0 would be written again as new next time.
        place->SetRecordID(out.mRecordID);
        VantConduit::ConduitInterface::YieldCycles();
    }
}
