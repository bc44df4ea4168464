/*
 * Converts places between the engine's record and the handheld's byte layout, and notes which ones
 * must be written back. The reading constructor and WriteRawRecord handle the fields in the same
 * order, so a change to one needs the same change in the other. SetToDoExport, SetRecordExistence
 * and ReplaceReferences set mChanged when they find something to alter. Renaming, undeleting and
 * destroying a place also update the indexes of its database, which the record holds by reference
 * and must not outlive.
 */
#include "Conduit/Common/PalmHotSyncPlaceRecord.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmHotSyncPlaceDatabase.h"
#include "Conduit/Common/PalmPlaceHandheld.h"
#include "Conduit/Common/PalmString.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Hours.h"
#include "Platform/TextEncoding.h"

#include <set>
#include <string>

namespace {

// The word and the one-byte form hold the same three fields at different positions. Category 3,
// exported, existence 1 is 0x3900 as a word and 0x33 as a byte.
constexpr int kCategoryShift = 12;
constexpr std::uint16_t kExportBit = 0x0800;
constexpr int kExistenceShift = 8;
constexpr std::uint8_t kExportByteBit = 0x10;
constexpr int kExistenceByteShift = 5;

// Reads text up to its NUL and moves past the NUL; text without one is the
// data-format error.
std::string ReadHandheldText(ByteInputStream& stream) {
    std::string text;
    for (;;) {
        // Tested before each byte, so that text running to the end of the record without a NUL
        // throws instead of being read past the end.
        if (stream.RemainingBytes() == 0) {
            throw StorableObject::DataFormatError();
        }
        unsigned char byte = 0;
        stream >> byte;
        if (byte == 0) {
            return text;
        }
        text.push_back(static_cast<char>(byte));
    }
}

// The counterpart of ReadHandheldText: empty text is written as the single NUL byte.
void WriteHandheldText(ByteOutputStream& stream, const std::string& text) {
    stream.WriteData(reinterpret_cast<const unsigned char*>(text.data()),
                     static_cast<std::uint32_t>(text.size()));
    stream << static_cast<unsigned char>(0);
}

std::uint32_t ReadUInt32(ByteInputStream& stream) {
    std::uint32_t value = 0;
    stream >> value;
    return value;
}

PlaceID ReadID(ByteInputStream& stream) {
    std::uint64_t value = 0;
    stream >> value;
    return value;
}

Vantrell::TextEncoding HandheldEncoding(const PalmHotSyncPlaceDatabase& database) {
    return Vantrell::TextEncoding::Macintosh(database.GetHandheld().GetHandheldEncoding());
}

} // namespace

PlaceAttributes PlaceAttributes::Unpack(std::uint16_t word) {
    const unsigned existence = (word >> kExistenceShift) & 7u;
    // Three bits can hold 0 to 7, so the values above the last known state are refused before the
    // cast to the enumeration.
    if (existence > kRecordAnnotation) {
        throw StorableObject::DataFormatError();
    }
    PlaceAttributes attributes;
    attributes.mToDoCategory = static_cast<std::uint8_t>(word >> kCategoryShift);
    attributes.mExport = (word & kExportBit) != 0;
    attributes.mExistence = static_cast<RecordExistence>(existence);
    return attributes;
}

std::uint16_t PlaceAttributes::Pack() const {
    unsigned word = (mToDoCategory & 15u) << kCategoryShift;
    if (mExport) {
        word |= kExportBit;
    }
    word |= (static_cast<unsigned>(mExistence) & 7u) << kExistenceShift;
    return static_cast<std::uint16_t>(word);
}

std::uint8_t PlaceAttributes::ToByte() const {
    unsigned byte = mToDoCategory & 15u;
    if (mExport) {
        byte |= kExportByteBit;
    }
    byte |= (static_cast<unsigned>(mExistence) & 7u) << kExistenceByteShift;
    return static_cast<std::uint8_t>(byte);
}

PalmHotSyncPlaceRecord::PalmHotSyncPlaceRecord(PalmHotSyncPlaceDatabase& database, PlaceID id,
                                               MacFramework::String name)
    : PlaceRecord(database.GetContext(), id, std::move(name))
    , mDatabase(database) {}

PalmHotSyncPlaceRecord::PalmHotSyncPlaceRecord(PalmHotSyncPlaceDatabase& database,
                                               ByteInputStream& stream, std::uint32_t recordID)
    : PlaceRecord(database.GetContext())
    , mDatabase(database)
    , mRecordID(recordID) {
    // Handles made while reading must not destroy the half-read record.
    const SelfReference reading(*this);
    // The fixed fields, and at least the NULs of the name and notes.
    stream.RequireRemaining(kFixedSize + 2);
    const PlaceID id = ReadID(stream);
    if (id == kPlaceAnywhere || id == kPlaceAnyOpen) {
        throw DataFormatError();
    }
    StorePlaceID(id);
    unsigned char hours[Hours::kByteCount];
    stream.ReadData(hours, Hours::kByteCount);
    StoreHours(Hours(hours, Hours::kByteCount));
    std::uint16_t word = 0;
    stream >> word;
    const PlaceAttributes attributes = PlaceAttributes::Unpack(word);
    // Only the export settings are taken over here. The existence goes through SetRecordExistence
    // at the end, which compares it with the engine's state to decide whether the place is
    // changed.
    mAttributes.mToDoCategory = attributes.mToDoCategory;
    mAttributes.mExport = attributes.mExport;
    StoreModificationStamp(ReadUInt32(stream));
    StoreCreationStamp(ReadUInt32(stream));
    StoreDeletionStamp(ReadUInt32(stream));
    StoreSubstitutePlace(ReadID(stream));
    std::uint16_t count = 0;
    stream >> count;
    // Checks the whole list and the two NULs of the texts before reading any of it: a count of 3
    // needs 3 * 8 + 2 = 26 more bytes.
    stream.RequireRemaining(std::uint64_t{count} * 8 + 2);
    // The set drops repeated IDs and sorts them, so a later write may give a smaller count and
    // another order than was read.
    std::set<PlaceID> included;
    for (std::uint16_t i = 0; i < count; ++i) {
        included.insert(ReadID(stream));
    }
    StoreIncludedPlaces(included);

    const Vantrell::TextEncoding encoding = HandheldEncoding(database);
    const auto leadBytes = static_cast<std::uint32_t>(database.GetHandheld().GetMaxLeadBytes());
    const std::string name = ReadHandheldText(stream);
    const std::string notes = ReadHandheldText(stream);
    StoreName(PalmToDesktopString(name, encoding));
    StoreNotes(PalmToDesktopString(notes, encoding));
    // Text cut at a character boundary can end short of the limit by as many bytes as a
    // character's lead bytes. With one lead byte, a name of 79 bytes already counts as full, since
    // 79 + 1 reaches 80. The sizes are those of the handheld's bytes, before conversion.
    mNameAtMaximum = name.size() + leadBytes >= kMaxNameBytes;
    mNotesAtMaximum = notes.size() + leadBytes >= kMaxNotesBytes;
    // Through the record's own setter: a place in another state than
    // "exists" is written back at the end of the sync.
    PalmHotSyncPlaceRecord::SetRecordExistence(attributes.mExistence);
}

PalmHotSyncPlaceRecord::~PalmHotSyncPlaceRecord() = default;

// The category is masked before the comparison, so 18 is treated as 2. Settings equal to the
// present ones leave mChanged alone and cause no write.
void PalmHotSyncPlaceRecord::SetToDoExport(bool exported, std::uint8_t category) {
    category &= 15u;
    if (exported != mAttributes.mExport || category != mAttributes.mToDoCategory) {
        mAttributes.mExport = exported;
        mAttributes.mToDoCategory = category;
        mChanged = true;
    }
}

std::uint32_t PalmHotSyncPlaceRecord::WriteRawRecord(ByteOutputStream& stream,
                                                     std::uint16_t /*dataVersion*/) {
    stream << GetPlaceID();
    stream.WriteData(GetHours().GetBytes().data(), Hours::kByteCount);
    // The engine's record holds the current existence; the copy in mAttributes is brought up to
    // date only here, and must be before Pack uses it.
    mAttributes.mExistence = GetRecordExistence();
    stream << mAttributes.Pack();
    stream << GetModificationStamp() << GetCreationStamp() << GetDeletionStamp();
    stream << GetSubstitutePlace();
    const std::set<PlaceID>& included = GetIncludedPlaces();
    stream << static_cast<std::uint16_t>(included.size());
    for (const PlaceID id : included) {
        stream << id;
    }

    const Vantrell::TextEncoding encoding = HandheldEncoding(mDatabase);
    bool truncated = false;
    WriteHandheldText(stream, DesktopToPalmString(GetName(), encoding, kMaxNameBytes, truncated));
    if (truncated) {
        VantConduit::ConduitInterface::LogMessage(
            kActivityWarning, "Place name truncated when exporting to handheld.");
    }
    // Cleared so that the warning about the notes does not depend on how the name was converted.
    truncated = false;
    WriteHandheldText(stream, DesktopToPalmString(GetNotes(), encoding, kMaxNotesBytes, truncated));
    if (truncated) {
        VantConduit::ConduitInterface::LogMessage(
            kActivityWarning, "Place notes truncated when exporting to handheld.");
    }
    return mRecordID;
}

// Goes through SetToDoExport, so a place that moves is also marked changed. Deleting category 0
// changes nothing, as its places are already there.
void PalmHotSyncPlaceRecord::ToDoCategoryDeleted(std::uint16_t category) {
    if (mAttributes.mToDoCategory == category) {
        SetToDoExport(mAttributes.mExport, 0);
    }
}

void PalmHotSyncPlaceRecord::SetRecordExistence(RecordExistence existence) {
    // Setting the state the place already has must not mark it, or the reading constructor would
    // have every existing place written back.
    if (existence != GetRecordExistence()) {
        mChanged = true;
        PlaceRecord::SetRecordExistence(existence);
    }
}

void PalmHotSyncPlaceRecord::ReplaceReferences(PlaceID oldPlace, PlaceID substitute) {
    // Looks at the included places before the engine's replacement runs, because afterwards the
    // old ID may no longer be among them. The two reserved IDs never mark the place as changed.
    if (oldPlace != kPlaceAnywhere && oldPlace != kPlaceAnyOpen &&
        GetIncludedPlaces().contains(oldPlace)) {
        mChanged = true;
    }
    PlaceRecord::ReplaceReferences(oldPlace, substitute);
}

void PalmHotSyncPlaceRecord::Destroy() {
    // The ID index may hold the last handle.
    const Place self(this);
    // A place with record ID 0 was never stored on the handheld and has nothing to delete there.
    // Clearing the ID after the request keeps a second Destroy from queuing the same record again.
    if (mRecordID != 0) {
        mDatabase.RecordPlaceToDestroy(mRecordID);
        mRecordID = 0;
    }
    PlaceRecord::Destroy();
    // An annotation of the place is not the record the ID index holds.
    if (mDatabase.Find(GetPlaceID()) == this) {
        mDatabase.RemoveFromPlaceIDIndex(GetPlaceID());
    }
}

void PalmHotSyncPlaceRecord::Undelete() {
    // The engine's part runs first, so that the place enters the index in its undeleted state.
    PlaceRecord::Undelete();
    mDatabase.AddPlaceToIndex(this);
}

void PalmHotSyncPlaceRecord::StoreName(MacFramework::String name) {
    // The index is updated while the record still has its old name. The new name is moved away by
    // the next call, so it must be passed to Rename first.
    mDatabase.Rename(this, name);
    PlaceRecord::StoreName(std::move(name));
}
