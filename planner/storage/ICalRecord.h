// The bookkeeping of one calendar record (event, task or repeat rule): which
// task or appointment it stands for, and the records it relates to (its
// main record, the occurrences detached from it, its repeat rule, its
// calendar).
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedObject.h"
#include "Engine/RefcountedReference.h"
#include "Engine/StorableObject.h"
#include "Platform/CalendarDate.h"
#include "Platform/String.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrell::Merrow {

class ICalCalendarDB;

// Stored as one byte; other values read from a file are kept as they are.
enum ICalRecordType : std::uint8_t {
    kICalEventRecord = 0,
    kICalTaskRecord = 1,
    kICalRecurrenceRecord = 2,
};

// A date as the calendar holds it: an instant, given with the zone it is
// shown in (zoned) or as a plain instant.
struct ICalDate {
    Vantrell::CalendarDate date;
    bool zoned = false;
};

class ICalRecord : public RefcountedObject, public StorableObject {
public:
    // No task, no appointment, no relations.
    ICalRecord(ICalCalendarDB& database, ContextID context, const MacFramework::String& identifier,
               ICalRecordType type);
    // Reads the record's body.
    ICalRecord(ICalCalendarDB& database, DataInputStream& stream);
    ~ICalRecord() override;

    ICalCalendarDB& GetDatabase() const { return mDatabase; }

    ContextID GetContextID() const { return mData.mContext; }
    const MacFramework::String& GetRecordID() const { return mData.mRecordID; }
    ICalRecordType GetRecordType() const { return mData.mType; }
    // Events: the repeating event this one was detached from; tasks: the
    // main task; repeat rules: the event or task they belong to.
    const MacFramework::String& GetMainRecordID() const { return mData.mMainRecordID; }
    const std::vector<MacFramework::String>& GetDetachedIDs() const { return mData.mDetachedIDs; }
    const MacFramework::String& GetRecurrenceID() const { return mData.mRecurrenceID; }
    const MacFramework::String& GetCalendarID() const { return mData.mCalendarID; }
    WishID GetWishID() const { return mData.mWish; }
    AppointmentID GetAppointmentID() const { return mData.mAppointment; }
    // The date of the occurrence a detached event replaces; the never-date
    // when none.
    const Vantrell::CalendarDate& GetOriginalDate() const { return mData.mOriginalDate; }
    // Events: the name of the time zone the calendar keeps the start in,
    // whose clock its repeat rule runs on; empty for the default zone.
    const MacFramework::String& GetStartZone() const { return mData.mStartZone; }
    // Events: the calendar's own start, end and exception dates, as it holds
    // them. While the appointment's schedule keeps the digest it had when
    // they were read or sent, they go back as they are, so that what the
    // planner did not take (an end before the start, a date outside its
    // range, an excluded time that is no occurrence, a date's zone) stays
    // the calendar's. No start when they are not known.
    const std::optional<ICalDate>& GetCalendarStart() const { return mData.mCalendarStart; }
    const std::optional<ICalDate>& GetCalendarEnd() const { return mData.mCalendarEnd; }
    const std::vector<ICalDate>& GetCalendarExceptions() const { return mData.mCalendarExceptions; }
    // Tasks: the calendar holds the due date (the calendar start above) as
    // a day, without a time.
    bool IsDueDay() const { return mData.mDueDay; }
    // Events and repeat rules: a digest of the appointment's schedule when
    // the record was last read from the calendar or sent to it; 0 unknown.
    std::uint64_t GetScheduleDigest() const { return mData.mScheduleDigest; }
    // Repeat rules: while the planner refuses the calendar's rule, a digest
    // of the rule and event it refused (0 otherwise). The rule stays the
    // calendar's: the planner sends no change of it, and no deletion but
    // with its event's.
    std::uint64_t GetRefusedDigest() const { return mData.mRefusedDigest; }
    bool IsRefused() const { return mData.mRefusedDigest != 0; }
    // Repeat rules: the rule's values as the calendar last gave them (an XML
    // property list), to apply again when its event changes; empty when not
    // known.
    const std::string& GetCalendarRule() const { return mData.mCalendarRule; }

    // Keep the database's task and appointment indexes up to date.
    void SetWishID(WishID wish);
    void SetAppointmentID(AppointmentID appointment);
    void SetMainRecordID(const MacFramework::String& identifier);
    void SetRecurrenceID(const MacFramework::String& identifier);
    void SetCalendarID(const MacFramework::String& identifier);
    void SetOriginalDate(const Vantrell::CalendarDate& date);
    void SetStartZone(const MacFramework::String& zone);
    void SetCalendarDates(std::optional<ICalDate> start, std::optional<ICalDate> end,
                          std::vector<ICalDate> exceptions);
    void SetDueDay(bool day);
    void SetScheduleDigest(std::uint64_t digest);
    void SetRefusedDigest(std::uint64_t digest);
    void SetCalendarRule(std::string rule);

    // Takes the relations from a record of the calendar: "main event", "main
    // task" and "owner" (the last present wins) for the main record,
    // "recurrences", "calendar", the detached events and tasks, and the
    // original date. A relation key that is present but holds no identifier
    // clears the relation; absent keys leave it alone, except that the
    // detached list is always rebuilt.
    void ReadFromDictionary(CFDictionaryRef record);

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    friend class ICalCalendarDB;

    struct Data {
        ContextID mContext = 0;
        MacFramework::String mRecordID;
        ICalRecordType mType = kICalEventRecord;
        MacFramework::String mMainRecordID;
        std::vector<MacFramework::String> mDetachedIDs;
        MacFramework::String mRecurrenceID;
        MacFramework::String mCalendarID;
        WishID mWish = 0;
        AppointmentID mAppointment = 0;
        Vantrell::CalendarDate mOriginalDate;
        MacFramework::String mStartZone;
        std::optional<ICalDate> mCalendarStart;
        std::optional<ICalDate> mCalendarEnd;
        std::vector<ICalDate> mCalendarExceptions;
        bool mDueDay = false;
        std::uint64_t mScheduleDigest = 0;
        std::uint64_t mRefusedDigest = 0;
        std::string mCalendarRule;
    };

    ICalCalendarDB& mDatabase;
    Data mData;
};

using ICalRecordReference = RefcountedReference<ICalRecord>;

} // namespace Vantrell::Merrow
