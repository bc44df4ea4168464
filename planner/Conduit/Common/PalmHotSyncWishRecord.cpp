/*
 * Reads a task from the handheld's record bytes, writes it back, and passes later edits on to the
 * handheld's To Do database. The reading constructor takes the fields in the same order in which
 * WriteRawRecord puts them out. Setters for name, notes, place, done and schedule change the base
 * record and then call GetToDoDB(); those for level, existence and links set mChanged. mAttributes
 * may lag behind the base record until RefreshAttributes copies the flags in for writing.
 * mRecordID is 0 for a record the handheld does not hold, and Destroy sets it back to 0.
 */
#include "Conduit/Common/PalmHotSyncWishRecord.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmHotSyncDatabase.h"
#include "Conduit/Common/PalmHotSyncWishDatabase.h"
#include "Conduit/Common/PalmWishHandheld.h"
#include "Engine/ByteIOStream.h"
#include "Engine/StorableObject.h"

#include <string>

namespace {

// Bits from the top: 15 done, 14-13 children state, 12-11 schedule type, 10-9 low part of the due
// flag, 8 staged, 7 the handheld's own, 6-4 existence, 3 high part of the due flag.
constexpr std::uint16_t kDoneBit = 0x8000;
constexpr int kChildrenShift = 13;
constexpr int kScheduleShift = 11;
constexpr int kDueLowShift = 9;
constexpr std::uint16_t kStagedBit = 0x0100;
constexpr std::uint16_t kHandheldBit = 0x0080;
constexpr int kExistenceShift = 4;
constexpr std::uint16_t kDueHighBit = 0x0008;
// The desktop's own field after the notes: whether the task's due date is a
// day or a time, and the due time that was said of. The handheld keeps the
// record's bytes; where it changes the due time the field no longer holds.
constexpr std::uint32_t kDueFormTag = 'MWdf';
constexpr std::uint32_t kDueFormBytes = 4 + 1 + 4;

// Reads text up to its NUL and moves past the NUL; text without one is the
// data-format error.
std::string ReadHandheldText(ByteInputStream& stream) {
    std::string text;
    for (;;) {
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

// The text must hold no NUL of its own: ReadHandheldText would stop there and take the rest for
// the next field.
void WriteHandheldText(ByteOutputStream& stream, const std::string& text) {
    stream.WriteData(reinterpret_cast<const unsigned char*>(text.data()),
                     static_cast<std::uint32_t>(text.size()));
    stream << static_cast<unsigned char>(0);
}

std::int32_t ReadInt32(ByteInputStream& stream) {
    std::int32_t value = 0;
    stream >> value;
    return value;
}

std::uint32_t ReadUInt32(ByteInputStream& stream) {
    std::uint32_t value = 0;
    stream >> value;
    return value;
}

WishID ReadID(ByteInputStream& stream) {
    std::uint64_t value = 0;
    stream >> value;
    return value;
}

} // namespace

// For example, 0xD318 in version 8 gives done, children state 2, schedule type 2, staged and
// existence 1; the due flag is 1 from bits 10-9 plus 4 from bit 3, so 5. In version 7 the same
// word gives due flag 1.
WishAttributes WishAttributes::Unpack(std::uint16_t word, std::uint16_t dataVersion) {
    const unsigned existence = (word >> kExistenceShift) & 7u;
    if (existence > kRecordAnnotation) {
        throw StorableObject::DataFormatError();
    }
    WishAttributes attributes;
    attributes.mDone = (word & kDoneBit) != 0;
    attributes.mChildrenState = static_cast<std::uint8_t>((word >> kChildrenShift) & 3u);
    attributes.mScheduleType = static_cast<ScheduleType>((word >> kScheduleShift) & 3u);
    attributes.mDueFlag = static_cast<std::uint8_t>((word >> kDueLowShift) & 3u);
    if (dataVersion >= 8 && (word & kDueHighBit) != 0) {
        attributes.mDueFlag |= 4u;
    }
    attributes.mStaged = (word & kStagedBit) != 0;
    attributes.mHandheldFlag = (word & kHandheldBit) != 0;
    attributes.mExistence = static_cast<RecordExistence>(existence);
    return attributes;
}

// Needs no data version: in a record's attributes the third due bit is set only if Unpack found it
// in a record of version 8 or later.
std::uint16_t WishAttributes::Pack() const {
    unsigned word = 0;
    if (mDone) {
        word |= kDoneBit;
    }
    word |= (mChildrenState & 3u) << kChildrenShift;
    word |= (static_cast<unsigned>(mScheduleType) & 3u) << kScheduleShift;
    word |= (mDueFlag & 3u) << kDueLowShift;
    if (mStaged) {
        word |= kStagedBit;
    }
    if (mHandheldFlag) {
        word |= kHandheldBit;
    }
    word |= (static_cast<unsigned>(mExistence) & 7u) << kExistenceShift;
    if ((mDueFlag & 4u) != 0) {
        word |= kDueHighBit;
    }
    return static_cast<std::uint16_t>(word);
}

PalmHotSyncWishRecord::PalmHotSyncWishRecord(PalmHotSyncWishDatabase& database, WishID id)
    : WishRecord(database.GetContext(), id, 0)
    , mDatabase(database) {
    mAttributes.mDone = IsDone();
    mAttributes.mScheduleType = GetScheduleType();
    mAttributes.mStaged = IsStaged();
    mAttributes.mExistence = GetRecordExistence();
}

PalmHotSyncWishRecord::PalmHotSyncWishRecord(PalmHotSyncWishDatabase& database,
                                             ByteInputStream& stream, std::uint16_t dataVersion,
                                             std::uint32_t recordID)
    : WishRecord(database.GetContext(), 0, 0)
    , mDatabase(database)
    , mRecordID(recordID) {
    // The fixed fields, and at least the NULs of the name and notes.
    stream.RequireRemaining((dataVersion >= 7 ? 116 : 112) + 2);
    // The order and widths from here on are the layout itself: 112 bytes up to the deletion stamp,
    // 116 with the structural one. The Set overrides would not do here, as they update the To Do
    // database or set mChanged.
    StoreWishID(ReadID(stream));
    StoreNextWishID(ReadID(stream));
    StorePrevWishID(ReadID(stream));
    StoreImportance(FromPalmFixedPoint(ReadUInt32(stream)));
    std::int16_t level = 0;
    stream >> level;
    StoreLevel(level);
    std::uint16_t word = 0;
    stream >> word;
    mAttributes = WishAttributes::Unpack(word, dataVersion);
    StorePlaceID(ReadID(stream));
    StoreScheduledTime(Time(ReadInt32(stream)));
    StoreLastDone(Time(ReadInt32(stream)));
    StorePrevDone(Time(ReadInt32(stream)));
    StoreLeadTime(Minutes(ReadInt32(stream)));
    StorePeriod(Minutes(ReadInt32(stream)));
    // The amount is read in a statement of its own because C++ does not fix the order in which
    // arguments are evaluated; two reads in one call could swap amount and stamp.
    const double credits = FromPalmFixedPoint(ReadUInt32(stream));
    StoreCredits(Credits(credits, Time(ReadInt32(stream))));
    const double previousCredits = FromPalmFixedPoint(ReadUInt32(stream));
    StorePrevCredits(Credits(previousCredits, Time(ReadInt32(stream))));
    StoreDesiredCredits(FromPalmFixedPoint(ReadUInt32(stream)));
    StoreParentID(ReadID(stream));
    StoreNextSectionID(ReadID(stream));
    StoreCreditIncrement(FromPalmFixedPoint(ReadUInt32(stream)));
    const std::uint32_t modification = ReadUInt32(stream);
    StoreModificationStamp(modification);
    StoreCreationStamp(ReadUInt32(stream));
    StoreDeletionStamp(ReadUInt32(stream));
    // Before version 7 the layout has no such field, so the modification stamp stands in and
    // nothing is read.
    StoreStructuralModificationStamp(dataVersion >= 7 ? ReadUInt32(stream) : modification);

    // The base record needs these flags too: RefreshAttributes later copies them from there over
    // mAttributes, so without these lines the handheld's values would be lost at the next write.
    StoreIsDone(mAttributes.mDone);
    StoreIsStaged(mAttributes.mStaged);
    StoreScheduleType(mAttributes.mScheduleType);
    StoreRecordExistence(mAttributes.mExistence);

    const CFStringEncoding encoding = GetToDoDB().GetHandheldEncoding();
    const auto leadBytes = static_cast<std::uint32_t>(GetToDoDB().GetMaxLeadBytes());
    const std::string name = ReadHandheldText(stream);
    const std::string notes = ReadHandheldText(stream);
    StoreName(MacFramework::String(name, encoding));
    StoreNotes(MacFramework::String(notes, encoding));
    if (stream.RemainingBytes() >= kDueFormBytes) {
        std::uint32_t tag = 0;
        std::uint8_t form = 0;
        std::int32_t statedFor = 0;
        stream >> tag >> form >> statedFor;
        // Trailing bytes that fail a test here are ignored, not an error. The form is checked
        // before its cast, and a time of 0 is refused even if it matches.
        if (tag == kDueFormTag && (form == kDueFormTime || form == kDueFormDay) && statedFor != 0 &&
            statedFor == GetScheduledTime().GetValue()) {
            StoreDueForm(static_cast<DueForm>(form));
        }
    }
    // Measured in handheld bytes. A text cut at a whole character can end a little short of the
    // limit, so one with no more than leadBytes to spare counts as full: a name from 254 bytes
    // with 1 lead byte, from 250 with 5.
    mNameAtMaximum = name.size() + leadBytes >= kMaxNameBytes;
    mNotesAtMaximum = notes.size() + leadBytes >= kMaxNotesBytes;
}

PalmHotSyncWishRecord::~PalmHotSyncWishRecord() = default;

PalmWishHandheld& PalmHotSyncWishRecord::GetToDoDB() const {
    return mDatabase.GetHandheld();
}

// The due flag and the handheld flag are not touched, so they go back as they were read. A
// children state of 3 survives while children exist; once they are gone it drops to 0, and a later
// child starts it again at 2.
void PalmHotSyncWishRecord::RefreshAttributes() {
    mAttributes.mDone = IsDone();
    mAttributes.mStaged = IsStaged();
    mAttributes.mScheduleType = GetScheduleType();
    mAttributes.mExistence = GetRecordExistence();
    if (GetGoverningExistence() != kRecordExists || !HasExistingChildren()) {
        mAttributes.mChildrenState = 0;
    } else if (mAttributes.mChildrenState == 0) {
        mAttributes.mChildrenState = 2;
    }
}

// Any change to the fields or their order must be made in the reading constructor as well,
// including its count of required bytes.
std::uint32_t PalmHotSyncWishRecord::WriteRawRecord(ByteOutputStream& stream,
                                                    std::uint16_t dataVersion) {
    stream << GetWishID() << GetNextWishID() << GetPrevWishID();
    stream << ToPalmFixedPoint(GetImportance());
    stream << GetStoredLevel();
    // Must come before Pack, since setters such as SetWishIsDone leave mAttributes alone.
    RefreshAttributes();
    stream << mAttributes.Pack();
    stream << GetPlaceID();
    stream << GetScheduledTime().GetValue() << GetLastDone().GetValue() << GetPrevDone().GetValue();
    stream << GetLeadTime().GetValue() << GetPeriod().GetValue();
    stream << ToPalmFixedPoint(GetCredits().GetAmount()) << GetCredits().GetStamp().GetValue();
    stream << ToPalmFixedPoint(GetPrevCredits().GetAmount())
           << GetPrevCredits().GetStamp().GetValue();
    stream << ToPalmFixedPoint(GetDesiredCredits());
    stream << GetParentID() << GetNextSectionID();
    stream << ToPalmFixedPoint(GetCreditIncrement());
    stream << GetModificationStamp() << GetCreationStamp() << GetDeletionStamp();
    if (dataVersion > 6) {
        stream << GetStructuralModificationStamp();
    }

    const CFStringEncoding encoding = GetToDoDB().GetHandheldEncoding();
    bool truncated = false;
    // The limit does not count the NUL, so the name takes up to 256 bytes and the notes 2001. With
    // 116 fixed bytes and the 9 of the due form, a record stays within 2382 bytes.
    WriteHandheldText(stream, GetName().to_string(encoding, kMaxNameBytes, truncated));
    if (truncated) {
        VantConduit::ConduitInterface::LogMessage(
            kActivityWarning, "Task name truncated when exporting to handheld.");
    }
    truncated = false;
    WriteHandheldText(stream, GetNotes().to_string(encoding, kMaxNotesBytes, truncated));
    if (truncated) {
        VantConduit::ConduitInterface::LogMessage(
            kActivityWarning, "Task notes truncated when exporting to handheld.");
    }
    // Only a form the task states: a record read without one goes back as
    // it came.
    if (GetDueForm() != kDueFormUnstated && GetScheduledTime().IsSet()) {
        // Repeats the due time already written among the fixed fields; the reader compares the two
        // to see whether the form still holds.
        stream << kDueFormTag << static_cast<std::uint8_t>(GetDueForm())
               << GetScheduledTime().GetValue();
    }
    return mRecordID;
}

void PalmHotSyncWishRecord::SetWishIsDone(bool done) {
    WishRecord::SetWishIsDone(done);
    GetToDoDB().UpdateWishIsDone(Wish(this), done);
    // SetWishScheduledTime does not send a new time while the task is done, so the current one is
    // sent when the task is reopened.
    if (!done) {
        GetToDoDB().UpdateWishSchedule(Wish(this), GetScheduleType(), GetScheduledTime());
    }
}

void PalmHotSyncWishRecord::SetName(MacFramework::String name) {
    WishRecord::SetName(std::move(name));
    // Uses GetName() because the argument has been moved from.
    GetToDoDB().UpdateWishName(Wish(this), GetName());
    // The flag speaks of text as it was read from the handheld, where it may have been cut; a name
    // set here replaces that text.
    mNameAtMaximum = false;
}

void PalmHotSyncWishRecord::SetWishLevel(int level) {
    // Setting the same level again must not flag the record for writing. The link setters below
    // keep the same rule.
    if (level != GetLevel()) {
        WishRecord::SetWishLevel(level);
        mChanged = true;
    }
}

void PalmHotSyncWishRecord::SetWishPlaceID(PlaceID place) {
    WishRecord::SetWishPlaceID(place);
    GetToDoDB().UpdateWishPlace(Wish(this));
}

void PalmHotSyncWishRecord::SetWishPlaceIDWithoutModification(PlaceID place) {
    if (place != GetPlaceID()) {
        WishRecord::SetWishPlaceIDWithoutModification(place);
        GetToDoDB().UpdateWishPlace(Wish(this));
        mChanged = true;
    }
}

void PalmHotSyncWishRecord::SetNotes(MacFramework::String notes) {
    WishRecord::SetNotes(std::move(notes));
    GetToDoDB().UpdateWishNote(Wish(this), GetNotes());
    mNotesAtMaximum = false;
}

// Sent for a done task as well, unlike a new time in SetWishScheduledTime.
void PalmHotSyncWishRecord::SetWishScheduleType(ScheduleType type) {
    WishRecord::SetWishScheduleType(type);
    GetToDoDB().UpdateWishSchedule(Wish(this), type, GetScheduledTime());
}

void PalmHotSyncWishRecord::SetWishScheduledTime(Time time) {
    WishRecord::SetWishScheduledTime(time);
    if (!IsDone()) {
        GetToDoDB().UpdateWishSchedule(Wish(this), GetScheduleType(), time);
    }
}

void PalmHotSyncWishRecord::SetRecordExistence(RecordExistence existence) {
    if (existence != GetRecordExistence()) {
        mChanged = true;
        WishRecord::SetRecordExistence(existence);
    }
}

void PalmHotSyncWishRecord::SetNextWish(WishID id) {
    if (id != GetNextWishID()) {
        WishRecord::SetNextWish(id);
        mChanged = true;
    }
}

void PalmHotSyncWishRecord::SetPrevWish(WishID id) {
    if (id != GetPrevWishID()) {
        WishRecord::SetPrevWish(id);
        mChanged = true;
    }
}

void PalmHotSyncWishRecord::SetParentID(WishID id) {
    if (id != GetParentID()) {
        WishRecord::SetParentID(id);
        mChanged = true;
    }
}

void PalmHotSyncWishRecord::SetNextSectionID(WishID id) {
    if (id != GetNextSectionID()) {
        WishRecord::SetNextSectionID(id);
        mChanged = true;
    }
}

void PalmHotSyncWishRecord::Destroy() {
    const RecordExistence existence = GetRecordExistence();
    // Such a record is left to the base class alone, with no withdrawal and no deletion request
    // from here.
    if (existence == kRecordAnnotation || existence == kRecordDestroyed) {
        WishRecord::Destroy();
        return;
    }
    // The whole section leaves the outline: every record of it leaves the
    // To Do database, and every one the handheld holds is deleted there, so
    // that no orphaned child comes back on the next load. The walk is
    // bounded by the number of records, whatever the links say.
    const WishID end = GetNextSectionID();
    // With a task, its two children and then a next section, the walk visits three records and
    // stops at the fourth. If no record has the end ID, it stops at the end of the list or when
    // the steps run out.
    std::uint32_t steps = mDatabase.Count();
    for (Wish wish(this); wish && wish->GetWishID() != end && steps > 0;
         wish = wish->Next(), --steps) {
        GetToDoDB().WithdrawWish(wish);
        auto* record = dynamic_cast<PalmHotSyncWishRecord*>(wish.Get());
        if (record != nullptr && record->mRecordID != 0) {
            mDatabase.RecordWishToDestroy(record->mRecordID);
            // Keeps the same handheld record from being asked for twice if a child is later
            // destroyed by itself.
            record->mRecordID = 0;
        }
    }
    // Comes after the walk, which relies on the section's links.
    WishRecord::Destroy();
}
