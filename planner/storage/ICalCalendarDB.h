// What a document remembers between calendar syncs, kept in its own file:
// the calendars of the calendar application, the top-level tasks
// ("projects") the user paired with them in numbered sync groups, which
// calendar record stands for which task or appointment, and the calendar
// sync settings. Everything is kept per calendar context (one per user):
// entries made under another user's context stay in the file untouched and
// are invisible to every lookup, range and change here.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"
#include "Engine/StorableObject.h"
#include "Engine/Wish.h"
#include "Platform/String.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalProject.h"
#include "storage/ICalRecord.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

class AppointmentRecord;
class WishRecord;

namespace Vantrell::Merrow {

class Checkpoint;
class MerrowDataDocument;

class ICalCalendarDB : public StorableObject {
public:
    // 1 syncs automatically.
    enum SyncFrequency : std::uint8_t {
        kSyncAutomatically = 1,
        kSyncOnRequest = 2,
    };

    static const MacFramework::String kCalendarEntityName;
    static const MacFramework::String kEventEntityName;
    static const MacFramework::String kTaskEntityName;
    static const MacFramework::String kRecurrenceEntityName;

    // Context, group number, index in group.
    using GroupKey = std::tuple<ContextID, std::int32_t, std::int32_t>;
    using GroupedCalendars = std::multimap<GroupKey, ICalCalendarReference>;
    using GroupedProjects = std::multimap<GroupKey, ICalProjectReference>;
    using CalendarIterator = GroupedCalendars::const_iterator;
    using ProjectIterator = GroupedProjects::const_iterator;

    // Empty, under the user's calendar context; the serial at the last sync
    // is the document's undo serial now.
    explicit ICalCalendarDB(MerrowDataDocument& document);
    ~ICalCalendarDB() override;
    ICalCalendarDB(const ICalCalendarDB&) = delete;
    ICalCalendarDB& operator=(const ICalCalendarDB&) = delete;

    MerrowDataDocument& GetDocument() const { return mDocument; }
    // The user's calendar context, drawn and kept in the preferences the
    // first time it is asked for.
    ContextID GetCurrentContextID() const;
    // The document's sync client: a fixed prefix ending in ":" and the
    // document's ContextID as text.
    MacFramework::String GetICalSyncClientID() const;

    // Settings.
    std::uint32_t GetCalendarAnchor() const { return mSettings.mCalendarAnchor; }
    void SetCalendarAnchor(std::uint32_t anchor) { mSettings.mCalendarAnchor = anchor; }
    // Of the event, task and repeat-rule entities.
    std::uint32_t GetRecordAnchor() const { return mSettings.mRecordAnchor; }
    void SetRecordAnchor(std::uint32_t anchor) { mSettings.mRecordAnchor = anchor; }
    bool GetSyncWithICal() const { return mSettings.mSyncOn; }
    void SetSyncWithICal(bool on) { mSettings.mSyncOn = on; }
    SyncFrequency GetSyncFrequency() const { return mSettings.mFrequency; }
    void SetSyncFrequency(SyncFrequency frequency) { mSettings.mFrequency = frequency; }
    // The document's undo serial when the last sync completed.
    std::uint32_t GetSerialAtLastSync() const { return mSettings.mSerialAtLastSync; }
    void SetSerialAtLastSync(std::uint32_t serial) { mSettings.mSerialAtLastSync = serial; }
    // Whether notes sent to the calendar carry the record-number tag.
    bool GetAttachMWNumbers() const { return mSettings.mAttachNumbers; }
    void SetAttachMWNumbers(bool attach) { mSettings.mAttachNumbers = attach; }
    // The name of the system time zone on whose clock the planner's times
    // of the events the calendar holds were placed; empty when not known
    // (a new document, or one written before it was kept).
    const MacFramework::String& GetPlacedZone() const { return mSettings.mPlacedZone; }
    void SetPlacedZone(const MacFramework::String& zone) { mSettings.mPlacedZone = zone; }

    // Records. Lookups give null for what is not there; a pointer stays
    // valid while its object is indexed.
    ICalRecord* FindRecord(CFStringRef recordID) const;
    ICalRecord* FindRecord(WishID wish) const;
    ICalRecord* FindRecord(AppointmentID appointment, ICalRecordType type) const;
    // The record with the identifier, else a new one with no task and no
    // appointment.
    ICalRecord* NewRecord(CFStringRef recordID, ICalRecordType type);
    // Out of every index.
    void DeleteRecord(ICalRecord* record);
    void DeleteAllRecordsOfType(ICalRecordType type);
    // The records of that type, in identifier order.
    std::vector<ICalRecordReference> RecordsOfType(ICalRecordType type) const;

    // Calendars.
    ICalCalendar* FindCalendar(CFStringRef identifier) const;
    // 0 for an unknown calendar.
    std::int32_t CalendarToGroupNumber(CFStringRef identifier) const;
    // The first calendar with the title (and flag) in grouped order,
    // ungrouped ones first.
    ICalCalendar* FindCalendarByName(CFStringRef title) const;
    ICalCalendar* FindCalendarByName(CFStringRef title, bool readOnly) const;

    // Projects.
    ICalProject* NewProject(WishID wish, std::int32_t group, std::int32_t index);
    ICalProject* FindProject(WishID wish) const;
    // 0 when the task is no project.
    std::int32_t ProjectToGroupNumber(WishID wish) const;

    // Ranges of the grouped indexes, in (group, index) order.
    CalendarIterator UngroupedCalendarsBegin() const;
    CalendarIterator UngroupedCalendarsEnd() const;
    CalendarIterator GroupedCalendarsBegin() const;
    CalendarIterator GroupedCalendarsEnd() const;
    CalendarIterator CalendarsInGroupBegin(std::int32_t group) const;
    CalendarIterator CalendarsInGroupEnd(std::int32_t group) const;
    ProjectIterator GroupedProjectsBegin() const;
    ProjectIterator GroupedProjectsEnd() const;
    ProjectIterator ProjectsInGroupBegin(std::int32_t group) const;
    ProjectIterator ProjectsInGroupEnd(std::int32_t group) const;
    ICalCalendar* FirstCalendarInGroup(std::int32_t group) const;
    ICalProject* FirstProjectInGroup(std::int32_t group) const;

    // Groups.
    // Grouped, and the group has a project.
    bool IsInValidSyncGroup(const ICalCalendar* calendar) const;
    // A grouped project whose group has a calendar.
    bool IsInValidSyncGroup(WishID wish) const;
    bool HasValidGroups() const;
    // The group of the task's nearest project, the task itself included; 0
    // when none or for null.
    std::int32_t ContainingGroupNumber(WishRecord* wish) const;

    // Editing the settings.
    void EraseAllProjectsForCurrentICalContext();
    // The calendars stay known, ungrouped.
    void EraseAllCalendarsForCurrentICalContext();
    void EraseAllSyncSettingsForCurrentICalContext();

    // Used by the calendar sync.
    // Takes a calendar record ("title", "read only"). A new identifier whose
    // title and flag match a known calendar joins that calendar: its
    // identifier is returned, for the sync to use instead. Empty otherwise.
    MacFramework::String UpdateCalendarRecord(CFStringRef identifier, CFDictionaryRef record);
    // Marks the calendar erased and takes it out of the indexes.
    void EraseCalendar(ICalCalendar* calendar);
    // Only marks every calendar erased; those the calendar application sends
    // again lose the mark.
    void EraseAllCalendars();
    void DeleteErasedCalendars();
    // The first existing project of the group of the record's calendar.
    Wish FindProjectWish(CFDictionaryRef record) const;
    // Moves the task under the first project of the group of the record's
    // calendar, when that group is not the task's own.
    void MoveWishOnCalendarChange(WishRecord* wish, CFDictionaryRef record);
    // The task of the appointment of the record's main record, else of the
    // first detached record that has one.
    Wish FindRelatedWish(ICalRecord* record) const;
    // The record's appointment, else its main record's; links a record that
    // has an appointment but no main record to that appointment's event.
    RefcountedReference<AppointmentRecord> FindRelatedAppointment(ICalRecord* record);
    // Deletes the calendar-scheduled leaf tasks of the section that lie in
    // valid sync groups; the flag says whether the section itself does.
    void DeleteTasksWithAppointments(WishRecord* wish, bool inValidGroup);

    // A checkpoint of every entry, field and setting, restored in place:
    // pointers held across a rollback see their old content.
    [[nodiscard]] std::unique_ptr<Checkpoint> NewCheckpoint();

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;
    void ReadSlotsComplete() override;

private:
    friend class ICalCalendar;
    friend class ICalRecord;
    class DBCheckpoint;

    struct Settings {
        std::uint32_t mCalendarAnchor = 0;
        std::uint32_t mRecordAnchor = 0;
        bool mSyncOn = false;
        bool mSwitchRead = false;
        SyncFrequency mFrequency = kSyncOnRequest;
        std::uint32_t mSerialAtLastSync = 0;
        bool mAttachNumbers = false;
        MacFramework::String mPlacedZone;
    };

    // Context first, then identifier. (A pair would compare the strings'
    // CFStringRef pointers: String converts to one, and pairs prefer a
    // three-way comparison.)
    struct IdentifierKey {
        ContextID mContext;
        MacFramework::String mIdentifier;

        friend bool operator<(const IdentifierKey& a, const IdentifierKey& b) {
            if (a.mContext != b.mContext) {
                return a.mContext < b.mContext;
            }
            return a.mIdentifier < b.mIdentifier;
        }
    };

    struct Indexes {
        GroupedCalendars mGroupedCalendars;
        std::map<IdentifierKey, ICalCalendarReference> mCalendars;
        GroupedProjects mGroupedProjects;
        std::map<std::pair<ContextID, WishID>, ICalProjectReference> mProjects;
        std::map<IdentifierKey, ICalRecordReference> mRecords;
        std::map<std::pair<ContextID, WishID>, ICalRecordReference> mRecordsByWish;
        std::map<std::tuple<ContextID, AppointmentID, ICalRecordType>, ICalRecordReference>
            mRecordsByAppointment;
    };

    // Each replaces an entry of the same identifier (or task, for projects)
    // in every index.
    void InsertCalendar(const ICalCalendarReference& calendar);
    void InsertProject(const ICalProjectReference& project);
    void InsertRecord(const ICalRecordReference& record);
    void RemoveCalendar(ICalCalendar* calendar);
    void RemoveProject(ICalProject* project);
    void RemoveFromGroupedCalendars(ICalCalendar* calendar);
    void InsertIntoGroupedCalendars(ICalCalendar* calendar);
    void RemoveFromWishIndex(ICalRecord* record);
    void InsertIntoWishIndex(ICalRecord* record);
    void RemoveFromAppointmentIndex(ICalRecord* record);
    void InsertIntoAppointmentIndex(ICalRecord* record);
    ICalCalendar* FindCalendarByName(CFStringRef title, const bool* readOnly) const;
    // The calendar of the record's "calendar" relation, or null.
    ICalCalendar* FindRecordCalendar(CFDictionaryRef record) const;

    MerrowDataDocument& mDocument;
    mutable std::once_flag mCurrentContextRead;
    mutable ContextID mCurrentContext = 0;
    Settings mSettings;
    Indexes mIndexes;
};

} // namespace Vantrell::Merrow
