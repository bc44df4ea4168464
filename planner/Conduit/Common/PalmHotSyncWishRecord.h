// PalmHotSyncWishRecord: a task of the handheld's outline database. It
// remembers its handheld record ID and the handheld's attribute word, reads
// and writes the handheld's record layout, keeps the handheld's To Do
// database in step with its changes and flags changes of its place in the
// outline, so that the record is written back.
#pragma once

#include "Engine/WishRecord.h"

#include <cstdint>

class ByteInputStream;
class ByteOutputStream;
class PalmHotSyncWishDatabase;
class PalmWishHandheld;

// The handheld's attribute word of a task, unpacked.
struct WishAttributes {
    bool mDone = false;
    // The handheld application's own (1 to 3); 0 means no children.
    std::uint8_t mChildrenState = 0;
    ScheduleType mScheduleType = kScheduleNone;
    // The handheld's own due flag (3 bits), carried through unchanged.
    std::uint8_t mDueFlag = 0;
    bool mStaged = false;
    // Bit 7, the handheld application's own.
    bool mHandheldFlag = false;
    RecordExistence mExistence = kRecordExists;

    // Unpacks the word of a record of the data version; an existence above 4
    // is the data-format error. Below version 8 the due flag keeps its low
    // two bits; the reserved bits are ignored.
    static WishAttributes Unpack(std::uint16_t word, std::uint16_t dataVersion);
    // Packs the word, the reserved bits 0.
    std::uint16_t Pack() const;
};

class PalmHotSyncWishRecord : public WishRecord {
public:
    // The longest name and notes the handheld holds, in bytes.
    static constexpr std::uint32_t kMaxNameBytes = 255;
    static constexpr std::uint32_t kMaxNotesBytes = 2000;

    // A task created during the sync, not on the handheld yet.
    PalmHotSyncWishRecord(PalmHotSyncWishDatabase& database, WishID id);
    // Reads a record of the data version and the handheld record ID. A
    // short record, a name or notes without their NUL and a value out of
    // range are the data-format error.
    PalmHotSyncWishRecord(PalmHotSyncWishDatabase& database, ByteInputStream& stream,
                          std::uint16_t dataVersion, std::uint32_t recordID);
    ~PalmHotSyncWishRecord() override;

    PalmHotSyncWishDatabase& GetDatabase() const { return mDatabase; }
    PalmWishHandheld& GetToDoDB() const;

    std::uint32_t GetRecordID() const { return mRecordID; }
    bool IsChanged() const { return mChanged; }
    const WishAttributes& GetAttributes() const { return mAttributes; }

    // Writes the record in the layout of the data version and returns the
    // handheld record ID it belongs to (0 for a new one). A name or notes
    // too long for the handheld are cut at a character boundary, with a
    // line in the HotSync log.
    std::uint32_t WriteRawRecord(ByteOutputStream& stream, std::uint16_t dataVersion);
    // The handheld's new record ID after a write.
    void SetRecordID(std::uint32_t id) { mRecordID = id; }

    void SetWishIsDone(bool done) override;
    void SetName(MacFramework::String name) override;
    void SetWishLevel(int level) override;
    void SetWishPlaceID(PlaceID place) override;
    void SetWishPlaceIDWithoutModification(PlaceID place) override;
    void SetNotes(MacFramework::String notes) override;
    void SetWishScheduleType(ScheduleType type) override;
    void SetWishScheduledTime(Time time) override;
    // The handheld has no section colours.
    bool IsHueSupported() const override { return false; }
    void SetRecordExistence(RecordExistence existence) override;
    bool NameIsMaximumLength() const override { return mNameAtMaximum; }
    bool NoteIsMaximumLength() const override { return mNotesAtMaximum; }
    void SetNextWish(WishID id) override;
    void SetPrevWish(WishID id) override;
    void SetParentID(WishID id) override;
    void SetNextSectionID(WishID id) override;
    // Withdraws the task and its subtree from the To Do database and asks
    // for the handheld record's deletion, then destroys the section.
    void Destroy() override;

private:
    // The attribute word as the record is written: the task's own flags,
    // and the children state 0 unless the task exists and has existing
    // children (then as kept, 2 when that is 0).
    void RefreshAttributes();

    PalmHotSyncWishDatabase& mDatabase;
    WishAttributes mAttributes;
    std::uint32_t mRecordID = 0;
    bool mChanged = false;
    bool mNameAtMaximum = false;
    bool mNotesAtMaximum = false;
};
