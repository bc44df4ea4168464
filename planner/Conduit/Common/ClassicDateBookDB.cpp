/*
 * Translates between appointments and the raw records of the handheld's built-in date book, in
 * either the older Date Book format or the Calendar format, which adds a location and tagged
 * blobs. The format is fixed when the object is built, from the databases found on the handheld.
 * ConvertDatebookRecord and PackAppointment are the two directions and must keep the same field
 * order, as only the flags tell which fields are present. Each linked appointment carries the
 * handheld record's ID and a CRC of its bytes, which lets WriteAppointmentToHandheld skip records
 * that have not changed.
 */
#include "Conduit/Common/ClassicDateBookDB.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmAppointmentHandheld.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/PalmDateBookRemoteCalls.h"
#include "Conduit/Common/PalmDateTypes.h"
#include "Conduit/Common/PalmHotSyncAppointmentDatabase.h"
#include "Conduit/Common/PalmHotSyncApptRecord.h"
#include "Conduit/Common/PalmHotSyncDateBookPrefs.h"
#include "Conduit/Common/PalmString.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/ByteIOStream.h"
#include "Engine/StorableObject.h"
#include "Engine/WishRecord.h"
#include "Platform/TextEncoding.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"
#include "storage/MerrowDataDocument.h"

#include <VantXML/TextEncoding.h>

#include <boost/crc.hpp>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace VantConduit {

namespace {

constexpr std::uint32_t kCalendarCreator = 'PDat';
constexpr std::uint32_t kCalendarApplicationCreator = 'pdmE';
constexpr std::uint32_t kCalendarApplicationType = 'aexo';
constexpr std::uint32_t kDateBookCreator = 'date';
constexpr std::uint32_t kDateBookType = 'DATA';
constexpr const char* kCalendarName = "CalendarDB-PDat";
constexpr const char* kDateBookName = "DatebookDB";

// Byte counts of the record's fixed pieces. The repeat block, for example, is type, spare, a
// two-byte end date, frequency, repeat-on, start of week and spare, which makes 8; a blob header
// is a four-byte tag and a two-byte length, which makes 6.
constexpr std::uint32_t kFixedSize = 8;
constexpr std::uint32_t kAlarmSize = 2;
constexpr std::uint32_t kRepeatSize = 8;
constexpr std::uint32_t kBlobHeaderSize = 6;
// Monthly by weekday: 7 x week + weekday, week 4 being the last.
constexpr int kLastWeek = 4;
// The first code of the last week, 7 x 4 + 0; the last week's codes run to 34.
constexpr std::uint8_t kFirstLastWeekCode = 28;
// Record IDs are 24 bits wide, so a larger value cannot name a record.
constexpr std::uint32_t kMaxUniqueID = 0xFFFFFF;

// Shared by all ClassicDateBookDB objects and used by MatchEvent to size its answer buffer;
// SetMatchEventResultSize keeps it from falling below the minimum.
std::uint32_t sMatchEventResultSize = MatchEventOutput::kMinimumSize;

Vantrell::HotSync::SyncManagerProtocol& Manager() {
    return Vantrell::HotSync::GetBestSyncManager();
}

// Text up to its NUL, the stream moved past the NUL; text without one is
// the data-format error.
std::string ReadText(ByteInputStream& stream) {
    std::string text;
    for (;;) {
        // Checked before each byte, so a record cut off inside a text ends in the data-format
        // error instead of a read past its end.
        if (stream.RemainingBytes() == 0) {
            throw StorableObject::DataFormatError();
        }
        std::uint8_t byte = 0;
        stream >> byte;
        if (byte == 0) {
            return text;
        }
        text.push_back(static_cast<char>(byte));
    }
}

// Writes the bytes as given and one NUL, the form ReadText expects. An empty text is therefore a
// single zero byte, not an absent field.
void WriteText(ByteOutputStream& stream, const std::string& text) {
    stream.WriteData(reinterpret_cast<const unsigned char*>(text.data()),
                     static_cast<std::uint32_t>(text.size()));
    stream << static_cast<std::uint8_t>(0);
}

AppointmentRecord::RepeatType RepeatTypeOfWire(std::uint8_t type) {
    // A type beyond the yearly one is read as no repeat, so that an unknown byte is never cast to
    // the enumeration.
    return type <= kRepeatYearly ? static_cast<AppointmentRecord::RepeatType>(type) : kRepeatNone;
}

// The weekday a monthly or weekly rule writes: the lowest of the mask, the
// start's when the mask is empty.
int WeekdayOf(const PalmHotSyncApptRecord& appointment) {
    // Bit 7 is dropped, as only seven bits stand for weekdays. A mask of binary 0010100 gives
    // weekday 2, its lowest set bit.
    const std::uint8_t mask = appointment.GetRepeatDaysOfWeek() & 0x7F;
    return mask == 0 ? appointment.GetStartTime().DayOfWeek() : std::countr_zero(mask);
}

std::uint8_t MonthlyCode(const PalmHotSyncApptRecord& appointment) {
    const int occurrence = appointment.GetRepeatOccurrence();
    // An occurrence outside 0 to 3, including the -1 that ConvertDatebookRecord stores for the
    // last week, becomes week 4. Occurrence 2 on weekday 2 gives 7 x 2 + 2 = 16, and occurrence -1
    // on weekday 5 gives 28 + 5 = 33.
    const int week = occurrence >= 0 && occurrence < kLastWeek ? occurrence : kLastWeek;
    return static_cast<std::uint8_t>(7 * week + WeekdayOf(appointment));
}

std::uint8_t WeeklyMask(const PalmHotSyncApptRecord& appointment) {
    // A weekly rule without days falls back to the start's weekday, so that at least one day is
    // written: a start on weekday 3 gives the mask 8.
    const std::uint8_t mask = appointment.GetRepeatDaysOfWeek() & 0x7F;
    return mask != 0 ? mask
                     : static_cast<std::uint8_t>(1u << appointment.GetStartTime().DayOfWeek());
}

std::vector<unsigned char> NewRecordBuffer() {
    return std::vector<unsigned char>(kPalmTransferBufferSize, 0xFF);
}

// A delete-marked event (deleted on the handheld, maybe archived) is no
// longer one of its events.
bool IsLiveEvent(const CRawRecordInfo& raw) {
    // An empty record counts as deleted too, since it has no bytes to convert.
    return raw.m_RecSize != 0 && (raw.m_Attribs & kSyncRecordDeleted) == 0;
}

} // namespace

// The value is compared with the one kept on the appointment from an earlier sync, so a change to
// the algorithm would make stored events look altered.
std::uint32_t DateBookCRC(const unsigned char* bytes, std::size_t size) {
    boost::crc_32_type crc;
    crc.process_bytes(bytes, size);
    return crc.checksum();
}

bool PalmDateBookDB::IsMissingOrEmpty() {
    const PalmDatabaseInfo info(ClassicDateBookDB::GetDatabaseCreator(),
                                ClassicDateBookDB::GetDatabaseType());
    // The record count is asked for only when the database was found.
    return !info.IsFound() || info.RecordCount() == 0;
}

bool ClassicDateBookDB::HasPalmOneCalendar() {
    // Both the application and its database must be present; with only one of them the older Date
    // Book is used.
    return PalmDatabaseInfo(kCalendarApplicationCreator, kCalendarApplicationType).IsFound() &&
           PalmDatabaseInfo(kCalendarCreator, kDateBookType).IsFound();
}

std::uint32_t ClassicDateBookDB::GetDatabaseCreator() {
    // Looks the databases up again at each call, unlike an object of this class, which keeps the
    // format it chose when it was built.
    return HasPalmOneCalendar() ? kCalendarCreator : kDateBookCreator;
}

std::uint32_t ClassicDateBookDB::GetDatabaseType() {
    return kDateBookType;
}

const char* ClassicDateBookDB::GetDatabaseName() {
    return HasPalmOneCalendar() ? kCalendarName : kDateBookName;
}

void ClassicDateBookDB::SetMatchEventResultSize(std::uint32_t size) {
    sMatchEventResultSize = std::max(size, MatchEventOutput::kMinimumSize);
}

// The initializer of mDatabase reads mFormat, so mFormat must stay declared before it in the
// class: members are initialized in declaration order, whatever the order written here.
ClassicDateBookDB::ClassicDateBookDB(PalmAppointmentHandheld& handheld)
    : mFormat(HasPalmOneCalendar() ? kCalendarFormat : kDateBookFormat)
    , mDatabase(mFormat == kCalendarFormat ? kCalendarName : kDateBookName)
    , mHandheld(handheld) {
    const std::uint32_t creator = handheld.GetDateBookCreator();
    // When the handheld reports no date book creator, the preferences are looked up under the
    // older Date Book's. They supply the alarm that PackAppointment gives to new events.
    const PalmHotSyncDateBookPrefs prefs(creator != 0 ? creator : kDateBookCreator);
    mDefaultAlarmAdvance = prefs.GetAlarmAdvance();
    mDefaultAlarmUnit = prefs.GetAlarmUnitType();
}

ClassicDateBookDB::~ClassicDateBookDB() = default;

// Reads the record front to back: times and date, flags, then alarm, repeat, exceptions,
// description, note, location and blobs. An optional piece has no marker besides its flag, so
// skipping or swapping a read would misplace everything after it. A record too short for a flagged
// piece raises an error, and by then the earlier fields have already been stored.
void ClassicDateBookDB::ConvertDatebookRecord(CRawRecordInfo& raw,
                                              PalmHotSyncApptRecord* appointment, Format format) {
    // The record may be larger than the buffer it was read into, so the stream covers only the
    // bytes that were really delivered.
    ByteInputStream stream(raw.m_pBytes, std::min(raw.m_RecSize, raw.m_TotalBytes));
    appointment->SetDateBookCategory(static_cast<std::uint16_t>(raw.m_CatId));
    appointment->SetPrivate((raw.m_Attribs & kSyncRecordSecret) != 0);

    stream.RequireRemaining(kFixedSize);
    ApptDateTimeType when;
    stream >> when;
    const Time date = when.mDate.ToTime();
    // An event without a start time is kept at the start of its date with a duration of 0.
    Time start = date;
    Minutes duration = 0;
    const bool timed = !when.mStartTime.IsNone();
    if (timed) {
        // A timed event without an end has no duration to give.
        if (when.mEndTime.IsNone()) {
            throw StorableObject::DataFormatError();
        }
        start = date + Minutes(60 * when.mStartTime.mHours + when.mStartTime.mMinutes);
        const Time end = date + Minutes(60 * when.mEndTime.mHours + when.mEndTime.mMinutes);
        duration = end - start;
        if (duration < 0) {
            // An end before the start means the event runs past midnight. From 23:30 to 00:30 is
            // 30 - 1410 = -1380 minutes, and adding a day's 1440 gives 60.
            duration = duration + 1440;
        }
    }
    // A duration the appointment already has is kept; only the start time and the timed flag are
    // always taken from the record.
    if (appointment->GetDuration() == 0) {
        appointment->StoreDuration(duration);
    }
    appointment->StoreStartTime(start);
    appointment->StoreSpecificTime(timed);

    ApptDBRecordFlags flags;
    std::uint8_t reserved = 0;
    stream >> flags >> reserved;

    if (flags.mAlarm) {
        stream.RequireRemaining(kAlarmSize);
        std::int8_t advance = 0;
        std::uint8_t unit = 0;
        stream >> advance >> unit;
        appointment->SetAlarm(advance, unit);
    }

    if (flags.mRepeat) {
        stream.RequireRemaining(kRepeatSize);
        std::uint8_t type = 0;
        std::uint8_t spare = 0;
        std::uint16_t endDate = 0;
        std::uint8_t frequency = 0;
        std::uint8_t repeatOn = 0;
        std::uint8_t startOfWeek = 0;
        stream >> type >> spare >> endDate >> frequency >> repeatOn >> startOfWeek >> spare;
        const AppointmentRecord::RepeatType repeatType = RepeatTypeOfWire(type);
        appointment->StoreRepeatType(repeatType);
        // The no-date word becomes an unset time, meaning a repeat without end. PackAppointment
        // turns an unset time back into that word.
        appointment->StoreRepeatLastTime(
            endDate == DateType::kNoDate ? Time() : DateType::FromWord(endDate).ToTime());
        appointment->StoreRepeatFrequency(frequency);
        if (repeatType == kRepeatWeekly) {
            appointment->StoreRepeatDaysOfWeek(repeatOn);
            appointment->StoreRepeatStartOfWeek(startOfWeek);
        } else if (repeatType == kRepeatMonthlyByWeek) {
            // Codes from 28 up (beyond 34 too) name the last week.
            appointment->StoreRepeatDaysOfWeek(static_cast<std::uint8_t>(1u << (repeatOn % 7)));
            // Code 16 gives weekday 16 % 7 = 2 and occurrence 16 / 7 = 2, counted from 0. Code 30
            // also gives weekday 2, but occurrence -1 for the last week.
            const std::int8_t occurrence = repeatOn < kFirstLastWeekCode
                                               ? static_cast<std::int8_t>(repeatOn / 7)
                                               : std::int8_t{-1};
            appointment->StoreRepeatOccurrence(occurrence);
        }
    }

    if (flags.mExceptions) {
        std::uint16_t count = 0;
        stream.RequireRemaining(2);
        stream >> count;
        // The whole list must be there before memory is reserved or a date is read: a count of 500
        // needs 1000 more bytes.
        stream.RequireRemaining(2ull * count);
        std::vector<Time> exceptions;
        exceptions.reserve(count);
        for (std::uint16_t i = 0; i < count; ++i) {
            DateType exception;
            stream >> exception;
            exceptions.push_back(exception.ToTime());
            ConduitInterface::YieldCycles();
        }
        // std::unique removes only neighbouring duplicates, so the dates have to be sorted first.
        std::sort(exceptions.begin(), exceptions.end());
        exceptions.erase(std::unique(exceptions.begin(), exceptions.end()), exceptions.end());
        appointment->StoreExceptions(exceptions);
    }

    // The handheld's own records hold a description only when flagged.
    appointment->SetDateBookDescription(flags.mDescription ? ReadText(stream) : std::string());

    if (flags.mNote) {
        const std::string note = ReadText(stream);
        const auto leadBytes =
            static_cast<std::size_t>(appointment->GetDatabase().GetHandheld().GetMaxLeadBytes());
        // A note within the lead-byte margin of the limit already counts as full. With a margin of
        // 1, a note one byte shorter than kMaxNoteBytes is enough.
        appointment->SetNoteIsMaximumLength(note.size() + leadBytes >=
                                            PalmHotSyncApptRecord::kMaxNoteBytes);
        const unsigned long long number = ExternalRecord::ScanMWNumber(note.c_str());
        // An appointment that already has an ID keeps it; the number from the note only fills in a
        // missing one. A result of 0 means that the note has no tag.
        if (appointment->GetAppointmentID() == 0) {
            appointment->StoreAppointmentID(number);
        }
        // A note without the tag (the user removed it on the handheld) is
        // the note as it stands, not lost.
        if (number != 0) {
            appointment->RemoveMWNumber(note.c_str(), &PalmHotSyncApptRecord::SetExternalNote);
        } else {
            PalmHotSyncApptRecord::SetExternalNote(appointment, note.c_str());
        }
    }

    if (format == kCalendarFormat) {
        if (flags.mLocation) {
            appointment->SetLocation(ReadText(stream));
        }
        // Drops blobs left from an earlier load, so that those removed on the handheld do not come
        // back.
        appointment->ClearBlobs();
        while (stream.RemainingBytes() >= kBlobHeaderSize) {
            std::uint32_t tag = 0;
            std::uint16_t length = 0;
            stream >> tag >> length;
            // A blob that claims more bytes than remain ends the loop without an error, and the
            // blobs before it are kept. Fewer than six trailing bytes are ignored in the same way.
            if (stream.RemainingBytes() < length) {
                break;
            }
            std::string bytes(length, '\0');
            stream.ReadData(reinterpret_cast<unsigned char*>(bytes.data()), length);
            appointment->SetBlobValue(tag, bytes);
        }
    }
}

// Writes the record in the order ConvertDatebookRecord reads it. It returns false only for a date
// out of range, and does so before the first byte goes into the stream. It also changes the
// appointment, whose internal note is set to the tagged text.
bool ClassicDateBookDB::PackAppointment(PalmHotSyncApptRecord& appointment,
                                        Vantrell::Merrow::MerrowDataDocument& document,
                                        ByteOutputStream& stream) {
    // Every date first: the Date Book holds 1904 to 2031 and a date outside
    // must not wrap onto another.
    const std::optional<DateType> date = DateType::FromTime(appointment.GetStartTime());
    const bool repeats = appointment.GetRepeatType() != kRepeatNone;
    std::optional<DateType> endDate;
    std::vector<DateType> exceptions;
    bool inRange = date.has_value();
    // The end date and the exceptions are looked at only for repeating events, so a leftover date
    // on a single event cannot keep it from being exported.
    if (repeats && appointment.GetRepeatLastTime().IsSet()) {
        endDate = DateType::FromTime(appointment.GetRepeatLastTime());
        inRange = inRange && endDate.has_value();
    }
    if (repeats) {
        for (const Time exception : appointment.GetExceptions()) {
            const std::optional<DateType> day = DateType::FromTime(exception);
            // One exception outside the range is enough to refuse the whole event. Leaving out
            // just that date would bring back an occurrence that had been removed.
            inRange = inRange && day.has_value();
            if (day) {
                exceptions.push_back(*day);
            }
        }
    }
    if (!inRange) {
        ConduitInterface::LogMessage(kActivityWarning,
                                     "An event dated before 1904 or after 2031 was not exported "
                                     "to the built-in Date Book.");
        return false;
    }

    // No record ID yet means that the event has never been linked to a handheld record.
    const bool isNew = appointment.GetDateBookUniqueID() == 0;
    ApptDBRecordFlags flags;
    // The description and the note are flagged even when empty, because both texts are written
    // unconditionally below. A flag that disagreed with the bytes would shift every later field
    // for the reader.
    flags.mDescription = true;
    // A new event takes the date book's default alarm, never its own; an
    // advance of -1 is no alarm.
    flags.mAlarm = isNew ? mDefaultAlarmAdvance != -1 : appointment.GetAlarmAdvance() != -1;
    flags.mRepeat = repeats;
    // Exceptions make sense only beside a repeat rule, and an empty list is left out entirely
    // instead of being written with a count of 0.
    flags.mExceptions = repeats && !exceptions.empty();
    flags.mLocation = mFormat == kCalendarFormat && !appointment.GetLocation().empty();
    flags.mNote = true;

    stream << appointment.GetPalmStartTime() << appointment.GetPalmEndTime() << *date;
    stream << flags << static_cast<std::uint8_t>(0);

    if (flags.mAlarm) {
        // Has to make the same choice between default and own alarm as the flag above, or an
        // advance of -1 could be written as if it were an alarm.
        const std::int8_t advance = isNew ? mDefaultAlarmAdvance : appointment.GetAlarmAdvance();
        const std::uint32_t unit = isNew ? mDefaultAlarmUnit : appointment.GetAlarmUnit();
        stream << advance << static_cast<std::uint8_t>(unit);
    }

    if (flags.mRepeat) {
        const AppointmentRecord::RepeatType type = appointment.GetRepeatType();
        // A type the handheld format does not know is written as 0. The rest of the repeat block
        // still follows, so it keeps its eight bytes.
        const std::uint8_t wireType = type <= kRepeatYearly ? static_cast<std::uint8_t>(type) : 0;
        stream << wireType << static_cast<std::uint8_t>(0);
        stream << (endDate ? endDate->ToWord() : DateType::kNoDate);
        stream << static_cast<std::uint8_t>(appointment.GetRepeatFrequency() & 0xFF);
        if (type == kRepeatWeekly) {
            stream << WeeklyMask(appointment) << appointment.GetRepeatStartOfWeek();
        } else if (type == kRepeatMonthlyByWeek) {
            stream << MonthlyCode(appointment) << static_cast<std::uint8_t>(0);
        } else {
            // Daily, yearly and other remaining types have no weekday data, but both bytes are
            // still written to hold their place.
            stream << static_cast<std::uint8_t>(0) << static_cast<std::uint8_t>(0);
        }
        stream << static_cast<std::uint8_t>(0);
    }

    if (flags.mExceptions) {
        // The reader relies on this count to find where the description starts, so it must equal
        // the number of dates written after it.
        stream << static_cast<std::uint16_t>(exceptions.size());
        for (const DateType& exception : exceptions) {
            stream << exception;
        }
    }

    const Vantrell::TextEncoding encoding =
        Vantrell::TextEncoding::Macintosh(mHandheld.GetHandheldEncoding());
    // Without a description from the handheld, the wish's name is converted to the handheld's
    // encoding and cut to fit; if the wish is not found, the text is empty.
    if (appointment.GetDateBookDescription().empty()) {
        std::string name;
        bool truncated = false;
        if (const Wish wish = document.FindWish(appointment.GetWishID())) {
            name = DesktopToPalmString(wish->GetName(), encoding,
                                       PalmHotSyncApptRecord::kMaxDescriptionBytes, truncated);
        }
        if (truncated) {
            ConduitInterface::LogMessage(
                kActivityWarning,
                "Description field truncated when exporting to built-in Date Book");
        }
        WriteText(stream, name);
    } else {
        // This text came from the handheld's own record and is written back without conversion.
        WriteText(stream, appointment.GetDateBookDescription());
    }

    bool truncated = false;
    const std::string note = DesktopToPalmString(appointment.GetNotes(), encoding,
                                                 PalmHotSyncApptRecord::kMaxNoteBytes, truncated);
    // The note is cut and the user warned before the tag is added; the tagged text has its own
    // limit, kMaxTaggedNoteBytes.
    if (truncated) {
        ConduitInterface::LogMessage(kActivityWarning,
                                     "Note field truncated when exporting to built-in Date Book");
    }
    // Puts the appointment's ID into the note, where ConvertDatebookRecord later finds it with
    // ScanMWNumber. The result arrives through SetInternalNote, so GetInternalNote must be read
    // after this call.
    appointment.AttachMWNumber(note.c_str(), appointment.GetAppointmentID(),
                               &PalmHotSyncApptRecord::SetInternalNote,
                               PalmHotSyncApptRecord::kMaxTaggedNoteBytes,
                               VantXML::TextEncoding::Macintosh(encoding.GetValue()));
    WriteText(stream, appointment.GetInternalNote());

    if (flags.mLocation) {
        WriteText(stream, appointment.GetLocation());
    }
    if (mFormat == kCalendarFormat) {
        // Blobs come last because they have neither a flag nor a count: the reader takes them
        // until the record's bytes run out.
        for (const auto& [tag, bytes] : appointment.GetBlobs()) {
            stream << tag << static_cast<std::uint16_t>(bytes.size());
            stream.WriteData(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<std::uint32_t>(bytes.size()));
        }
    }
    return true;
}

// Returns true only when an existing record was rewritten. False covers an event out of range, an
// unchanged one, and a new one that MatchEvent linked or added. Failures of the write are thrown,
// not returned.
bool ClassicDateBookDB::WriteAppointmentToHandheld(PalmHotSyncApptRecord* appointment,
                                                   Vantrell::Merrow::MerrowDataDocument& document) {
    std::vector<unsigned char> buffer = NewRecordBuffer();
    const std::uint16_t category = appointment->GetNewPalmCategory(document, mDatabase);
    ByteOutputStream stream(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    if (!PackAppointment(*appointment, document, stream)) {
        return false;
    }
    CRawRecordInfo raw{};
    raw.m_FileHandle = mDatabase.GetHandle();
    raw.m_RecId = appointment->GetDateBookUniqueID();
    raw.m_Attribs = static_cast<std::uint8_t>(kSyncRecordDirty |
                                              (appointment->IsPrivate() ? kSyncRecordSecret : 0));
    raw.m_CatId = static_cast<std::int16_t>(category);
    raw.m_pBytes = buffer.data();
    // The high-water mark is the number of bytes packed, so the filler in the rest of the buffer
    // is neither sent nor counted in the CRC.
    raw.m_RecSize = stream.GetHighWaterMark();
    raw.m_TotalBytes = stream.GetHighWaterMark();
    std::uint32_t crc = DateBookCRC(buffer.data(), raw.m_RecSize);

    if (raw.m_RecId == 0) {
        // Both arguments are changed by the call: the record ID becomes that of the matched or
        // newly written record, and the CRC may be replaced by the handheld's. They are stored on
        // the appointment only afterwards.
        MatchEvent(raw, crc);
        appointment->SetDateBookUniqueID(raw.m_RecId);
        appointment->SetDateBookCRC(crc);
        return false;
    }
    // A new category changes the record's attributes only, not its bytes.
    if (crc == appointment->GetDateBookCRC() && category == appointment->GetDateBookCategory()) {
        return false;
    }
    // Throws on failure, so the ID, CRC and category below are updated only once the handheld has
    // the record. After a failed write the old CRC still differs, and the next sync tries again.
    WriteRecord(raw);
    appointment->SetDateBookUniqueID(raw.m_RecId);
    appointment->SetDateBookCRC(crc);
    appointment->SetDateBookCategory(category);
    return true;
}

// Hands the packed event to a program on the handheld, which may answer with the ID of a record to
// link to. Without a usable answer the event is written as a new record, so on a normal return the
// caller can take the ID from raw in either case.
void ClassicDateBookDB::MatchEvent(CRawRecordInfo& raw, std::uint32_t& crc) {
    const std::vector<unsigned char> parameter(raw.m_pBytes, raw.m_pBytes + raw.m_RecSize);
    std::vector<unsigned char> result(sMatchEventResultSize);
    std::int32_t status = 0;
    {
        // The database is closed only while the handheld program runs; the inner scope ends before
        // the handle is needed again.
        const PalmDBHandle::WithDatabaseTemporarilyClosed closed(mDatabase);
        status = CallHandheldApplication(kMatchEventAction, parameter, result);
    }
    // The handle is fetched again because the database was closed and reopened, and the one set by
    // the caller may no longer be valid.
    raw.m_FileHandle = mDatabase.GetHandle();
    if (status == 0) {
        ByteInputStream answer(result.data(), static_cast<std::uint32_t>(result.size()));
        MatchEventOutput output;
        output.Read(answer);
        // An answer without a record would leave the event unlinked.
        if (output.mRecordID != 0 && output.mRecordID <= kMaxUniqueID) {
            raw.m_RecId = output.mRecordID;
            // The handheld's CRC describes the record that it holds, so later comparisons must
            // start from it and not from the bytes packed here.
            crc = output.mCRC;
            return;
        }
    }
    // An ID of 0 asks the Sync Manager to add a record; it puts the ID it assigned into raw, where
    // the caller picks it up.
    raw.m_RecId = 0;
    WriteRecord(raw);
}

// Adds the failure to the HotSync log and then throws the bare std::int32_t code. A handler for
// std::exception does not catch it, so callers need one for the integer or a catch-all.
void ClassicDateBookDB::WriteRecord(CRawRecordInfo& raw) {
    const std::int32_t result = Manager().SyncWriteRec(raw);
    if (result != 0) {
        Manager().LogAddEntry("Error writing DateBook record.", kActivityWarning, 0);
        throw result;
    }
}

// Builds an appointment from the record at a position in the database. An empty reference means
// that there is no such record, or that it is deleted or empty, so a caller walking the indexes
// must test each result. Other read failures are thrown.
RefcountedReference<PalmHotSyncApptRecord>
ClassicDateBookDB::CreateTemporaryAppointment(PalmHotSyncAppointmentDatabase* database,
                                              std::uint32_t index) {
    std::vector<unsigned char> buffer = NewRecordBuffer();
    CRawRecordInfo raw{};
    raw.m_FileHandle = mDatabase.GetHandle();
    raw.m_RecIndex = static_cast<std::uint16_t>(index);
    raw.m_pBytes = buffer.data();
    raw.m_TotalBytes = static_cast<std::uint32_t>(buffer.size());
    const std::int32_t result = Manager().SyncReadRecordByIndex(raw);
    if (result == kSyncErrNotFound) {
        return {};
    }
    ThrowIfSyncError(result);
    if (!IsLiveEvent(raw)) {
        return {};
    }
    RefcountedReference<PalmHotSyncApptRecord> appointment(
        new PalmHotSyncApptRecord(*database, 0, 0, Time(), false));
    appointment->SetDateBookUniqueID(raw.m_RecId);
    // Taken over the raw bytes as delivered, with the same size limit that ConvertDatebookRecord
    // uses for its stream.
    appointment->SetDateBookCRC(
        DateBookCRC(buffer.data(), std::min(raw.m_RecSize, raw.m_TotalBytes)));
    ConvertDatebookRecord(raw, appointment.Get(), mFormat);
    return appointment;
}

// Refreshes a linked appointment from its handheld record. Appointments already deleted, and those
// without a valid record ID, are left untouched. The stored CRC is not updated here.
void ClassicDateBookDB::LoadDataIntoAppointment(PalmHotSyncApptRecord* appointment) {
    if (appointment->GetExistence() == kRecordDeleted) {
        return;
    }
    const std::uint32_t id = appointment->GetDateBookUniqueID();
    if (id == 0 || id > kMaxUniqueID) {
        return;
    }
    std::vector<unsigned char> buffer = NewRecordBuffer();
    CRawRecordInfo raw{};
    raw.m_FileHandle = mDatabase.GetHandle();
    raw.m_RecId = id;
    raw.m_pBytes = buffer.data();
    raw.m_TotalBytes = static_cast<std::uint32_t>(buffer.size());
    const std::int32_t result = Manager().SyncReadRecordById(raw);
    // A missing record is an expected answer and is handled below; any other error is thrown, so
    // that a broken connection is not mistaken for a deletion.
    if (result != 0 && result != kSyncErrNotFound) {
        ThrowSyncErrorCodeException(result);
    }
    // A record that is still present but marked deleted, or empty, is treated like a missing one.
    if (result == kSyncErrNotFound || !IsLiveEvent(raw)) {
        // The event was deleted on the handheld.
        appointment->Delete();
        return;
    }
    ConvertDatebookRecord(raw, appointment, mFormat);
}

// Only the handle and the record ID are needed to delete. The appointment itself is not changed
// and still carries its old ID and CRC afterwards.
void ClassicDateBookDB::DeleteRecord(PalmHotSyncApptRecord* appointment) {
    CRawRecordInfo raw{};
    raw.m_FileHandle = mDatabase.GetHandle();
    raw.m_RecId = appointment->GetDateBookUniqueID();
    ThrowIfSyncError(Manager().SyncDeleteRec(raw));
}

std::uint16_t ClassicDateBookDB::CountRecords() {
    return mDatabase.CountRecords();
}

} // namespace VantConduit
