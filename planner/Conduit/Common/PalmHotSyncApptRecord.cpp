/*
 * Holds one appointment in the form the handheld stores, and converts its parts between engine and
 * handheld forms. AppointmentSlots reads the fixed fields, a constructor turns them into a record,
 * and WriteRecordBytes writes them back in the same order. The start time is not among those
 * fields, so a freshly read record has none until its Date Book event is loaded. Changes to the
 * existence or the event link set a changed mark, which the database's write loop consults
 * alongside the stamps.
 */
#include "Conduit/Common/PalmHotSyncApptRecord.h"

#include "Conduit/Common/CategoryManager.h"
#include "Conduit/Common/PalmAppointmentHandheld.h"
#include "Conduit/Common/PalmHotSyncAppointmentDatabase.h"
#include "Conduit/Common/PalmRecordOutputStream.h"
#include "Conduit/Common/PalmString.h"
#include "Engine/ByteIOStream.h"
#include "Engine/Date.h"
#include "Platform/TextEncoding.h"
#include "storage/ICalCalendarDB.h"
#include "storage/MerrowDataDocument.h"

#include <algorithm>

namespace {

constexpr int kExistenceRotation = 3;
// Templates of the handheld application start on this day.
const Time kTemplateDate = Date(2020, 1, 1, 0, 0);

// The stored word keeps the existence in its top three bits: existence 2 is written as 0x4000 by
// rotating left 13, and rotating that left 3 gives 2 again.
std::uint16_t Rotate(std::uint16_t word, int left) {
    return static_cast<std::uint16_t>((word << left) | (word >> (16 - left)));
}

std::uint16_t PalmTimeOfDay(Time time) {
    // The hour takes the high byte and the minute the low one, so 9:05 becomes 0x0905.
    return static_cast<std::uint16_t>((time.Hour() << 8) | time.Minute());
}

Vantrell::TextEncoding HandheldEncoding(const PalmHotSyncAppointmentDatabase& database) {
    return Vantrell::TextEncoding::Macintosh(database.GetHandheld().GetHandheldEncoding());
}

} // namespace

void AppointmentSlots::Read(ByteInputStream& stream) {
    // The length is checked up front, so no slot is filled from a record that is too short.
    stream.RequireRemaining(kSize);
    std::uint16_t word = 0;
    std::int32_t duration = 0;
    // This order must match WriteRecordBytes, with the existence word second and the duration
    // last.
    stream >> mID >> word >> mCreationStamp >> mModificationStamp >> mDeletionStamp >> mWishID >>
        mDateBookUniqueID >> mDateBookCRC >> duration;
    mAttributes = Rotate(word, kExistenceRotation);
    mDuration = duration;
    // Existence values beyond the last known kind are refused here, before a record is built from
    // them.
    if (GetExistence() > kRecordAnnotation) {
        throw StorableObject::DataFormatError();
    }
}

PalmHotSyncApptRecord::PalmHotSyncApptRecord(PalmHotSyncAppointmentDatabase& database,
                                             AppointmentID id, WishID wish, Time start,
                                             bool specificTime)
    : AppointmentRecord(id, database.GetContext(), wish, start, specificTime)
    , mDatabase(database) {}

PalmHotSyncApptRecord::PalmHotSyncApptRecord(PalmHotSyncAppointmentDatabase& database,
                                             AppointmentID id, const AppointmentRecord& source)
    : AppointmentRecord(database.GetContext(), id, source, 0)
    , mDatabase(database) {}

PalmHotSyncApptRecord::PalmHotSyncApptRecord(PalmHotSyncAppointmentDatabase& database,
                                             DataInputStream& stream)
    : AppointmentRecord(database.GetContext(), stream)
    , mDatabase(database) {}

PalmHotSyncApptRecord::PalmHotSyncApptRecord(PalmHotSyncAppointmentDatabase& database,
                                             const AppointmentSlots& slots, std::uint32_t recordID)
    : AppointmentRecord(slots.mID, database.GetContext(), slots.mWishID, Time(), false)
    , mDatabase(database)
    , mDateBookUniqueID(slots.mDateBookUniqueID)
    , mDateBookCRC(slots.mDateBookCRC)
    , mRecordID(recordID) {
    SetRecordExistence(slots.GetExistence());
    StoreDuration(slots.mDuration);
    // The stamps are stored after the existence and duration, so the record ends up with the ones
    // read from the handheld.
    StoreCreationStamp(slots.mCreationStamp);
    StoreModificationStamp(slots.mModificationStamp);
    StoreDeletionStamp(slots.mDeletionStamp);
}

PalmHotSyncApptRecord::~PalmHotSyncApptRecord() = default;

void PalmHotSyncApptRecord::Destroy() {
    if (mRecordID != 0) {
        mDatabase.RecordAppointmentToDestroy(mRecordID);
        // Clearing the ID keeps a second Destroy from queuing the same handheld record again.
        mRecordID = 0;
    }
    AppointmentRecord::Destroy();
}

bool PalmHotSyncApptRecord::IsTemplate() const {
    // Only the day is compared; the time of day plays no part.
    return GetStartTime().DateOnly() == kTemplateDate;
}

void PalmHotSyncApptRecord::SetRecordExistence(RecordExistence existence) {
    // Setting the same existence again leaves the changed mark alone and so causes no extra write.
    if (existence != GetExistence()) {
        mChanged = true;
        StoreExistence(existence);
    }
}

void PalmHotSyncApptRecord::WriteRawRecord(VantConduit::PalmRecordOutputStream& stream) const {
    // The ID travels beside the record's bytes, not in them; 0 stands for an appointment with no
    // handheld record yet.
    stream.mRecordID = mRecordID;
    WriteRecordBytes(stream);
}

void PalmHotSyncApptRecord::WriteRecordBytes(DataOutputStream& stream) const {
    const auto existence = static_cast<std::uint16_t>(GetExistence() & 7);
    stream << GetAppointmentID() << Rotate(existence, 16 - kExistenceRotation);
    stream << GetCreationStamp() << GetModificationStamp() << GetDeletionStamp();
    stream << GetWishID() << mDateBookUniqueID << mDateBookCRC << GetStoredDuration();
}

std::int32_t PalmHotSyncApptRecord::GetStoredDuration() const {
    const RecordExistence existence = GetExistence();
    // Only a duration too long for a Date Book event is kept in the record, and only while the
    // appointment exists or is archived. Otherwise 0 is stored.
    if ((existence == kRecordExists || existence == kRecordArchived) &&
        GetDuration() >= kLongDuration) {
        return GetDuration();
    }
    return 0;
}

std::uint16_t PalmHotSyncApptRecord::GetPalmStartTime() const {
    return IsSpecificTime() ? PalmTimeOfDay(GetStartTime()) : 0xFFFF;
}

std::uint16_t PalmHotSyncApptRecord::GetPalmEndTime() const {
    if (!IsSpecificTime()) {
        return 0xFFFF;
    }
    // A negative duration ends the event at its start, and one of kLongDuration or more is cut to
    // a minute below it; GetStoredDuration carries the full length. Only hour and minute survive,
    // so an end after midnight shows as an early time.
    const std::int32_t minutes = std::clamp<std::int32_t>(GetDuration(), 0, kLongDuration - 1);
    return PalmTimeOfDay(GetStartTime() + Minutes(minutes));
}

bool PalmHotSyncApptRecord::PalmCanRepresentDuration() const {
    return GetDuration() < kLongDuration;
}

std::uint16_t
PalmHotSyncApptRecord::GetNewPalmCategory(Vantrell::Merrow::MerrowDataDocument& document,
                                          PalmDBHandle& dateBook) {
    // A negative mNewCategory means not yet worked out. Later calls return the kept answer without
    // consulting the calendars again.
    if (mNewCategory >= 0) {
        return static_cast<std::uint16_t>(mNewCategory);
    }
    std::uint16_t category = mDateBookCategory;
    auto& calendars = document.GetICalCalendarDB();
    // An appointment whose task lies in no sync group keeps its category.
    const Wish wish = document.FindWish(GetWishID());
    // Without valid groups the number is 0, which skips the search below and keeps the present
    // category.
    const std::int32_t group =
        calendars.HasValidGroups() ? calendars.ContainingGroupNumber(wish.Get()) : 0;
    if (group > 0) {
        auto& categories = mDatabase.GetCategories();
        const Vantrell::TextEncoding encoding = HandheldEncoding(mDatabase);
        const MacFramework::String current =
            PalmToDesktopString(categories.CategoryGetName(category & 0x0F), encoding);
        const Vantrell::Merrow::ICalCalendar* named = calendars.FindCalendarByName(current.Get());
        // The present category stays if its name belongs to a calendar in the task's group. If the
        // event is in category 3 and that calendar has group 2, a task in group 2 keeps 3, while a
        // task in group 5 takes the category named after the first calendar of group 5.
        if (named == nullptr || named->GetGroupNumber() != group) {
            if (const Vantrell::Merrow::ICalCalendar* first =
                    calendars.FirstCalendarInGroup(group)) {
                const unsigned short found = categories.CategoryIndexForName(
                    dateBook, DesktopToPalmString(first->GetName(), encoding));
                // When the name has no category, the event keeps its present one.
                if (found != Vantrell::HotSync::CategoryManager::kNoCategory) {
                    category = found;
                }
            }
        }
    }
    mNewCategory = static_cast<std::int16_t>(category);
    return category;
}

void PalmHotSyncApptRecord::SetDateBookUniqueID(std::uint32_t id) {
    // Comparing first keeps an unchanged link from forcing a record write; SetDateBookCRC follows
    // the same rule.
    if (id != mDateBookUniqueID) {
        mDateBookUniqueID = id;
        mChanged = true;
    }
}

void PalmHotSyncApptRecord::SetDateBookCRC(std::uint32_t crc) {
    if (crc != mDateBookCRC) {
        mDateBookCRC = crc;
        mChanged = true;
    }
}

void PalmHotSyncApptRecord::SetBlobValue(std::uint32_t tag, const std::string& bytes) {
    // Later bytes for a tag replace the earlier ones. The changed mark is not set, and
    // WriteRecordBytes does not write blobs.
    mBlobs[tag] = bytes;
}

void PalmHotSyncApptRecord::SetExternalNote(ExternalRecord* record, const char* text) {
    // The cast is unchecked, so record must be a PalmHotSyncApptRecord; SetInternalNote relies on
    // the same.
    auto* appointment = static_cast<PalmHotSyncApptRecord*>(record);
    // A null text clears the note here, whereas in SetInternalNote it leaves the old one standing.
    if (text == nullptr) {
        appointment->StoreNotes(MacFramework::String());
        return;
    }
    appointment->StoreNotes(PalmToDesktopString(text, HandheldEncoding(appointment->mDatabase)));
}

void PalmHotSyncApptRecord::SetInternalNote(ExternalRecord* record, const char* text) {
    if (text != nullptr) {
        // The text is stored as it comes, without the conversion to the desktop encoding that
        // SetExternalNote makes.
        static_cast<PalmHotSyncApptRecord*>(record)->mInternalNote = text;
    }
}
