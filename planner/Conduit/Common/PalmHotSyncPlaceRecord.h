// PalmHotSyncPlaceRecord: a place of the handheld's place database. It
// remembers its handheld record ID and the handheld's attributes (whether
// the place's tasks go to the handheld's To Do List, and under which of its
// categories), reads and writes the handheld's record layout, and keeps its
// database's indexes in step when it is renamed, undeleted or destroyed.
#pragma once

#include "Engine/PlaceRecord.h"

#include <cstdint>

class ByteInputStream;
class ByteOutputStream;
class PalmHotSyncPlaceDatabase;

// The handheld's attributes of a place, unpacked.
struct PlaceAttributes {
    // The handheld To Do category (0 to 15) of the place's tasks.
    std::uint8_t mToDoCategory = 0;
    // Whether the place's tasks are exported to the handheld's To Do List.
    bool mExport = true;
    RecordExistence mExistence = kRecordExists;

    // Unpacks the record's attribute word: category in bits 12-15, export
    // flag in bit 11, existence in bits 8-10; the low byte is ignored. An
    // existence above 4 is the data-format error.
    static PlaceAttributes Unpack(std::uint16_t word);
    // Packs the word, the low byte 0.
    std::uint16_t Pack() const;
    // The one-byte form: category in bits 0-3, export flag 16, existence in
    // bits 5-7.
    std::uint8_t ToByte() const;
};

class PalmHotSyncPlaceRecord : public PlaceRecord {
public:
    // The longest name and notes the handheld holds, in bytes.
    static constexpr std::uint32_t kMaxNameBytes = 80;
    static constexpr std::uint32_t kMaxNotesBytes = 2000;
    // The fixed fields before the included places.
    static constexpr std::uint32_t kFixedSize = 74;

    // A place created during the sync, not on the handheld yet: exported,
    // To Do category 0.
    PalmHotSyncPlaceRecord(PalmHotSyncPlaceDatabase& database, PlaceID id,
                           MacFramework::String name);
    // Reads a record of the handheld layout with its handheld record ID. A
    // short record, a count of included places past its end, a name or
    // notes without their NUL, an existence above 4 and the place IDs 0 and
    // 1 are the data-format error. A place read in another state than
    // "exists" is marked changed, so that it is written back.
    PalmHotSyncPlaceRecord(PalmHotSyncPlaceDatabase& database, ByteInputStream& stream,
                           std::uint32_t recordID);
    ~PalmHotSyncPlaceRecord() override;

    PalmHotSyncPlaceDatabase& GetDatabase() const { return mDatabase; }
    std::uint32_t GetRecordID() const { return mRecordID; }
    // The handheld's new record ID after a write.
    void SetRecordID(std::uint32_t id) { mRecordID = id; }
    bool IsChanged() const { return mChanged; }
    const PlaceAttributes& GetAttributes() const { return mAttributes; }
    // Sets the To Do export flag and category (low four bits); a place whose
    // settings change is written back.
    void SetToDoExport(bool exported, std::uint8_t category);

    // Writes the record in the handheld layout and returns the handheld
    // record ID it belongs to (0 for a new one). A name or notes too long
    // for the handheld are cut at a character boundary, with a line in the
    // HotSync log.
    std::uint32_t WriteRawRecord(ByteOutputStream& stream, std::uint16_t dataVersion);
    // The handheld's To Do category was deleted: a place filed under it
    // moves to category 0 and keeps its export flag.
    void ToDoCategoryDeleted(std::uint16_t category);

    void SetRecordExistence(RecordExistence existence) override;
    // A place that included the old one is written back.
    void ReplaceReferences(PlaceID oldPlace, PlaceID substitute) override;
    // Asks for the handheld record's deletion and leaves the ID index.
    void Destroy() override;
    // Back into the name index.
    void Undelete() override;
    bool NameIsMaximumLength() const override { return mNameAtMaximum; }
    bool NoteIsMaximumLength() const override { return mNotesAtMaximum; }
    // Moves the place in the name index before the name changes.
    void StoreName(MacFramework::String name) override;

private:
    PalmHotSyncPlaceDatabase& mDatabase;
    PlaceAttributes mAttributes;
    std::uint32_t mRecordID = 0;
    bool mChanged = false;
    bool mNameAtMaximum = false;
    bool mNotesAtMaximum = false;
};
