/*
 * Loads the To Do items that carry a task number, lets the sync edit them in memory and writes
 * back those that differ. On load, ConvertAppInfo fills mCategories and compares it with the
 * handheld's copy, while ConvertRawRecord parses a record and files it in mItems under its task
 * number. The UpdateWish methods look an item up with Find and call its setters, which raise
 * mChanged or mWithdrawn. WriteToPalm selects by these two flags, so it has to run after the
 * updates, and WriteRecord lowers them once the write has succeeded.
 */
#include "Conduit/Common/PalmHotSyncToDoDatabase.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmString.h"
#include "Conduit/Common/Scratch.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "Platform/TextEncoding.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kDatabaseName = "ToDoDB";
constexpr std::size_t kCategoryNameSize = 16;
// The block opens with the two-byte rename mask and then holds 16 names of 16 bytes, so the IDs
// start at 2 + 16 * 16 = 258.
constexpr std::size_t kCategoryNamesOffset = 2;
constexpr std::size_t kCategoryIDsOffset = 258;
constexpr std::uint16_t kCategoryCount = 16;
constexpr std::uint16_t kFirstYear = 1904;
constexpr std::uint16_t kLastYear = 1904 + 127;

std::string CategoryName(const PalmToDoHandheld::CategoryBlock& block, std::uint16_t index) {
    const auto* name = reinterpret_cast<const char*>(block.data() + kCategoryNamesOffset +
                                                     index * kCategoryNameSize);
    // A name may fill its 16 bytes without a NUL, so the length is bounded by the slot. Slot 3
    // covers bytes 50 to 65.
    return {name, strnlen(name, kCategoryNameSize)};
}

unsigned char CategoryID(const PalmToDoHandheld::CategoryBlock& block, std::uint16_t index) {
    return block[kCategoryIDsOffset + index];
}

bool IsRenamed(const PalmToDoHandheld::CategoryBlock& block, std::uint16_t index) {
    // The mask is big-endian: slot 0 is the lowest bit of the second byte, and slot 9 is bit 1 of
    // the first.
    const auto mask = static_cast<std::uint16_t>((block[0] << 8) | block[1]);
    return (mask & (1u << index)) != 0;
}

// Whether the packed due date names a day: 0xFFFF (none) or a month of 1
// to 12 and a day from 1 that the month has.
bool IsValidDueDate(std::uint16_t date) {
    if (date == PalmHotSyncToDoDatabase::ToDoRecord::kNoDueDate) {
        return true;
    }
    // For example 0xF06F gives year 1904 + 120 = 2024, month 3 and day 15. The none value has to
    // be tested before this, since its month bits read as 15 and would be rejected.
    const int year = kFirstYear + (date >> 9);
    const int month = (date >> 5) & 0x0F;
    const int day = date & 0x1F;
    return month >= 1 && month <= 12 && day >= 1 && day <= Date::DaysInMonth(year, month);
}

std::string ReadText(ByteInputStream& stream) {
    std::string text;
    stream >> text;
    return text;
}

} // namespace

// ---- ToDoRecord

PalmHotSyncToDoDatabase::ToDoRecord::ToDoRecord(const CRawRecordInfo& record)
    : mRecordID(record.m_RecId)
    , mSecret((record.m_Attribs & kSyncRecordSecret) != 0) {
    // This comes before the deleted test, so a bad category is refused for deleted items too.
    // Later code can then use mCategory as a slot index from 0 to 15.
    if (record.m_CatId < 0 || record.m_CatId >= kCategoryCount) {
        throw StorableObject::DataFormatError();
    }
    mCategory = static_cast<std::uint16_t>(record.m_CatId);
    if ((record.m_Attribs & kSyncRecordDeleted) != 0) {
        mState = kDeleted;
        return;
    }
    if ((record.m_Attribs & kSyncRecordArchived) != 0) {
        mState = kArchived;
    }
    // The smaller of the two sizes bounds the read. An archived item is still parsed, so that its
    // task number can be found in the note.
    ByteInputStream stream(record.m_pBytes, std::min(record.m_RecSize, record.m_TotalBytes));
    stream >> mDueDate >> mPriority;
    if (!IsValidDueDate(mDueDate)) {
        throw StorableObject::DataFormatError();
    }
    mDescription = ReadText(stream);
    mNote = ReadText(stream);
}

WishID PalmHotSyncToDoDatabase::ToDoRecord::EmbeddedWishID() const {
    return ::ScanMWNumber(mNote);
}

void PalmHotSyncToDoDatabase::ToDoRecord::SetComplete(bool complete) {
    // Bit 7 is the done flag and the lower seven bits are the priority, which must survive the
    // change: 3 becomes 0x83 when done and 3 again when not.
    const auto priority =
        static_cast<std::uint8_t>(complete ? (mPriority | 0x80) : (mPriority & 0x7F));
    if (priority != mPriority) {
        mPriority = priority;
        mChanged = true;
    }
}

void PalmHotSyncToDoDatabase::ToDoRecord::SetCategory(std::uint16_t category) {
    if (category != mCategory) {
        mCategory = category;
        mChanged = true;
    }
}

bool PalmHotSyncToDoDatabase::ToDoRecord::PackDueDate(std::int32_t year, std::int32_t month,
                                                      std::int32_t day, std::uint16_t& packed) {
    // The range test keeps the fields from running into each other. The highest value it lets
    // through is 0xFF9F, so a packed day can't equal kNoDueDate. The day is checked against 31 and
    // not against the month's length; SetDueDate passes the parts of a Date.
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    packed = static_cast<std::uint16_t>(((year - kFirstYear) << 9) | (month << 5) | day);
    return true;
}

void PalmHotSyncToDoDatabase::ToDoRecord::SetDueDate(Time time) {
    if (!time.IsSet() || time.IsNever()) {
        ClearDueDate();
        return;
    }
    const Date date(time);
    // PackDueDate leaves its output alone when it fails, so this starting value is what an
    // out-of-range day ends up with.
    std::uint16_t packed = kNoDueDate;
    if (!PackDueDate(date.mYear, date.mMonth, date.mDay, packed)) {
        // The To Do List counts years from 1904 in seven bits: a wrapped
        // year would name another day.
        VantConduit::ConduitInterface::LogMessage(
            kActivityWarning,
            "Due date %04d-%02d-%02d is outside the range of the built-in To Do List; exported "
            "without a due date.",
            static_cast<int>(date.mYear), static_cast<int>(date.mMonth),
            static_cast<int>(date.mDay));
    }
    if (packed != mDueDate) {
        mDueDate = packed;
        mChanged = true;
    }
}

void PalmHotSyncToDoDatabase::ToDoRecord::ClearDueDate() {
    if (mDueDate != kNoDueDate) {
        mDueDate = kNoDueDate;
        mChanged = true;
    }
}

void PalmHotSyncToDoDatabase::ToDoRecord::SetDescription(std::string description) {
    if (description != mDescription) {
        mDescription = std::move(description);
        mChanged = true;
    }
}

void PalmHotSyncToDoDatabase::ToDoRecord::SetNote(std::string note) {
    if (note != mNote) {
        mNote = std::move(note);
        mChanged = true;
    }
}

void PalmHotSyncToDoDatabase::ToDoRecord::Withdraw() {
    // An archived item is withdrawn already, whether by the handheld or by
    // an earlier write.
    if (mState != kArchived) {
        // The state stays archived after WriteRecord has cleared mWithdrawn, so withdrawing the
        // item again doesn't cause another write.
        mState = kArchived;
        mWithdrawn = true;
    }
}

std::uint32_t PalmHotSyncToDoDatabase::ToDoRecord::WriteContents(unsigned char* buffer,
                                                                 std::uint32_t capacity) const {
    ByteOutputStream stream(buffer, capacity);
    stream << mDueDate << mPriority;
    // The size + 1 takes in the terminating NUL, which the constructor needs to find the end of
    // the text. The description "Milk" with an empty note takes 2 + 1 + 5 + 1 = 9 bytes.
    stream.WriteData(reinterpret_cast<const unsigned char*>(mDescription.c_str()),
                     static_cast<std::uint32_t>(mDescription.size() + 1));
    stream.WriteData(reinterpret_cast<const unsigned char*>(mNote.c_str()),
                     static_cast<std::uint32_t>(mNote.size() + 1));
    return stream.GetHighWaterMark();
}

void PalmHotSyncToDoDatabase::ToDoRecord::WriteRecord(PalmDBHandle& database) {
    std::vector<unsigned char> buffer(kPalmTransferBufferSize, 0xFF);
    CRawRecordInfo record{};
    record.m_FileHandle = database.GetHandle();
    record.m_RecId = mRecordID;
    record.m_CatId = static_cast<std::int16_t>(mCategory);
    // The attributes are built afresh from the item's state. An item that was withdrawn but not
    // otherwise edited goes out archived without the dirty bit.
    std::uint8_t attributes = 0;
    if (mChanged) {
        attributes |= kSyncRecordDirty;
    }
    if (mState == kArchived) {
        attributes |= kSyncRecordArchived;
    }
    if (mSecret) {
        attributes |= kSyncRecordSecret;
    }
    record.m_Attribs = attributes;
    record.m_pBytes = buffer.data();
    record.m_RecSize = WriteContents(buffer.data(), kPalmTransferBufferSize);
    record.m_TotalBytes = record.m_RecSize;
    // A failure throws before the flags are cleared, so the item still counts as needing a write.
    ThrowIfSyncError(Vantrell::HotSync::GetBestSyncManager().SyncWriteRec(record));
    mChanged = false;
    mWithdrawn = false;
}

// ---- The database

PalmHotSyncToDoDatabase::PalmHotSyncToDoDatabase(Context& context, PalmToDoHandheld& handheld)
    : PalmHotSyncDatabase(kDatabaseName, kCreator, kType, 0)
    , mContext(context)
    , mHandheld(handheld) {}

PalmHotSyncToDoDatabase::~PalmHotSyncToDoDatabase() = default;

// The pointer leads into the map, so it must not be kept across RestoreItems, which replaces the
// items.
PalmHotSyncToDoDatabase::ToDoRecord* PalmHotSyncToDoDatabase::Find(WishID wish) {
    const auto found = mItems.find(wish);
    return found != mItems.end() ? &found->second : nullptr;
}

void PalmHotSyncToDoDatabase::ConvertAppInfo(CDbGenInfo& info) {
    const std::uint32_t size = std::min(info.m_BytesRead, info.m_TotalBytes);
    // Clearing first makes a missing block read as 16 empty names. UpdateToDoCategories then
    // treats the categories named in the last copy as gone and drops their references.
    mCategories.fill(0);
    if (size != 0) {
        if (size < mCategories.size()) {
            throw StorableObject::DataFormatError();
        }
        std::memcpy(mCategories.data(), info.m_pBytes, mCategories.size());
    }
    UpdateToDoCategories();
}

void PalmHotSyncToDoDatabase::ConvertRawRecord(CRawRecordInfo& record) {
    // Items that are deleted or carry no task number are dropped here, and since WriteToPalm goes
    // through mItems alone, it leaves their handheld records untouched.
    ToDoRecord item(record);
    if (item.GetState() == ToDoRecord::kDeleted) {
        return;
    }
    const WishID wish = item.EmbeddedWishID();
    if (wish != 0) {
        // Of two items for one task the first is followed.
        mItems.emplace(wish, std::move(item));
    }
}

void PalmHotSyncToDoDatabase::WriteRecords(PalmDBHandle&) {
    ThrowSyncErrorCodeException(kSyncErrUnknown);
}

void PalmHotSyncToDoDatabase::UpdateWishName(WishID wish, const MacFramework::String& name) {
    ToDoRecord* item = Find(wish);
    if (item == nullptr) {
        return;
    }
    bool truncated = false;
    item->SetDescription(DesktopToPalmString(
        name, Vantrell::TextEncoding::Macintosh(mHandheld.GetHandheldEncoding()),
        kMaxDescriptionBytes, truncated));
    if (truncated) {
        VantConduit::ConduitInterface::LogMessage(
            kActivityWarning, "Description field truncated when exporting to built-in To Do List.");
    }
}

void PalmHotSyncToDoDatabase::UpdateWishNote(WishID wish, const MacFramework::String& notes) {
    ToDoRecord* item = Find(wish);
    if (item == nullptr) {
        return;
    }
    const auto encoding = Vantrell::TextEncoding::Macintosh(mHandheld.GetHandheldEncoding());
    bool truncated = false;
    const std::string converted =
        DesktopToPalmString(notes, encoding, kMaxNotesTextBytes, truncated);
    // Both sides are compared in handheld encoding and without the number, so an unchanged text
    // keeps the existing note as it is. Notes cut to the same text as last time also return here,
    // which keeps the truncation warning from repeating.
    if (converted == RemoveMWNumber(item->GetNote())) {
        return;
    }
    // The number has to go back into the note, because EmbeddedWishID reads it from there on the
    // next load. The text limit leaves 4000 - 3976 = 24 bytes for it.
    item->SetNote(AttachMWNumber(converted, wish, kMaxNoteBytes, encoding));
    if (truncated) {
        VantConduit::ConduitInterface::LogMessage(
            kActivityWarning, "Note field truncated when exporting to built-in To Do List.");
    }
}

void PalmHotSyncToDoDatabase::UpdateWishIsDone(WishID wish, bool done) {
    if (ToDoRecord* item = Find(wish)) {
        item->SetComplete(done);
    }
}

void PalmHotSyncToDoDatabase::UpdateWishSchedule(WishID wish, ScheduleType type, Time time) {
    ToDoRecord* item = Find(wish);
    if (item == nullptr) {
        return;
    }
    if (type != kScheduleNone && time.IsSet()) {
        item->SetDueDate(time);
    } else {
        item->ClearDueDate();
    }
}

void PalmHotSyncToDoDatabase::UpdateWishPlace(WishID wish, PlaceID place) {
    ToDoRecord* item = Find(wish);
    if (item == nullptr) {
        return;
    }
    bool exported = false;
    std::uint16_t category = 0;
    // A place with its own setting decides alone, even when that setting is not to export. The
    // no-place setting is asked only when the lookup fails, and needs the preferences to be there.
    if (!mHandheld.FindPlaceToDoExport(place, exported, category)) {
        exported = mHandheld.HasToDoPreferences() && mHandheld.GetNoPlaceToDoExport(category);
    }
    if (!exported || category >= kCategoryCount) {
        WithdrawWish(wish);
        return;
    }
    item->SetCategory(category);
}

void PalmHotSyncToDoDatabase::WithdrawWish(WishID wish) {
    if (ToDoRecord* item = Find(wish)) {
        item->Withdraw();
    }
}

void PalmHotSyncToDoDatabase::UpdateToDoCategories() {
    // The old block is held by value, so the comparison doesn't depend on what the calls in the
    // loop change in the handheld.
    const CategoryBlock copy = mHandheld.GetSyncedToDoCategories();
    const bool watchNames = mHandheld.HasToDoPreferences() && mHandheld.GetToDoImportMode() == 1;
    bool renamed = false;
    for (std::uint16_t index = 0; index < kCategoryCount; ++index) {
        const std::string before = CategoryName(copy, index);
        // A slot that was empty at the last sync has no earlier category to compare with.
        if (before.empty()) {
            continue;
        }
        const std::string now = CategoryName(mCategories, index);
        // The ID tells a replacement from a rename: slot 4 going from ID 20 to 21 is a new
        // category, even under the same name. With the ID unchanged, a new name counts only while
        // the slot's rename bit is clear.
        if (now.empty() || CategoryID(mCategories, index) != CategoryID(copy, index)) {
            RemoveReferencesToCategory(index);
        } else if (now != before && !IsRenamed(mCategories, index) && watchNames) {
            renamed = true;
        }
    }
    if (renamed && mHandheld.HasToDoPreferences() && mHandheld.IsToDoImportOn()) {
        VantConduit::ConduitInterface::LogMessage(
            kActivityWarning,
            "Some of the categories in the Palm handheld's built-in To Do List were renamed from "
            "the desktop.  As a precaution, the To Do List import feature of Merrow for Palm OS "
            "has been disabled so that you can review your import settings.");
        mHandheld.TurnToDoImportOff();
    }
    // This must come last, since it overwrites the block that the loop compares against.
    mHandheld.SetSyncedToDoCategories(mCategories);
}

void PalmHotSyncToDoDatabase::RemoveReferencesToCategory(std::uint16_t category) {
    mHandheld.ClearToDoImportMapping(category);
    mHandheld.RemovePlacesFromToDoCategory(category);
}

std::int32_t PalmHotSyncToDoDatabase::WriteToPalm() {
    for (auto& [id, item] : mItems) {
        const Wish wish = mContext.FindWish(id);
        // A number for which the context finds no task leaves its item alone. The item is
        // withdrawn when the task is found but its governing existence is no longer kRecordExists.
        if (wish && wish->GetGoverningExistence() != kRecordExists) {
            item.Withdraw();
        }
    }
    PalmDBHandle database(GetName(), GetCreator(), GetType(), GetVersion());
    for (auto& [id, item] : mItems) {
        // The flags are read after the pass above, so items it has just withdrawn are written in
        // the same run.
        if (item.IsChanged() || item.IsWithdrawn()) {
            item.WriteRecord(database);
            VantConduit::ConduitInterface::YieldCycles();
        }
    }
    database.CloseAfterChanges();
    return 0;
}
