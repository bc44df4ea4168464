/*
 * Keeps a document's calendars, projects and sync records in several maps that share the same
 * refcounted objects, and loads and stores them as slots. Keys start with a context, and the
 * lookups and ranges search under the current one, while reading and writing cover all contexts.
 * The insert and remove functions keep the maps in step, and as keys repeat fields of the objects,
 * an entry has to leave its map before such a field changes. During a sync, calendars can be
 * marked erased, unmarked by the records that arrive, and then removed if still marked. A
 * checkpoint can put the whole state back.
 */
#include "storage/ICalCalendarDB.h"

#include "Engine/Checkpoint.h"
#include "Engine/ContextIDText.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/OutlineWalk.h"
#include "Engine/SlotReading.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/Dictionary.h"
#include "STL/AppointmentRecord.h"
#include "storage/MWUserPrefs.h"
#include "storage/MerrowDataDocument.h"

#include <limits>
#include <vector>

namespace Vantrell::Merrow {

namespace {

// These tags are stored in the file and matched in ReadSlot. With a changed tag, slots already
// written under the old one would fall through to the base class.
constexpr std::uint32_t kSettingsSlot = 'ICda';
constexpr std::uint32_t kAttachNumbersSlot = 'ICmw';
constexpr std::uint32_t kPlacedZoneSlot = 'ICtz';
constexpr std::uint32_t kCalendarSlot = 'ICCA';
constexpr std::uint32_t kProjectSlot = 'ICPR';
constexpr std::uint32_t kRecordSlot = 'ICRE';

// Group 0 holds whatever is in no sync group, and real groups count from 1, so a number above 0
// means grouped.
constexpr std::int32_t kUngrouped = 0;
constexpr std::int32_t kFirstGroup = 1;
// The largest and smallest numbers serve as search bounds around all group numbers or indexes.
constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kFirst = std::numeric_limits<std::int32_t>::min();

// Stays fixed: the sync engine keys a client's anchors and registration by
// the whole identifier.
constexpr const char* kSyncClientPrefix = "com.vantrell.merrow.document:";

// Erases the entry of the multimap under the key that holds the object.
template <typename Map, typename T>
void EraseEntry(Map& map, const typename Map::key_type& key, const T* object) {
    // Several objects can share one key: new calendars, for example, all start in group 0 at index
    // 0. Comparing the object itself picks the right entry among them, and nothing happens when it
    // is not there.
    auto [first, last] = map.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second.Get() == object) {
            map.erase(it);
            return;
        }
    }
}

// Erases the entry under the key when it holds the object.
template <typename Map, typename T>
void EraseIfHolds(Map& map, const typename Map::key_type& key, const T* object) {
    // The entry may by now belong to another object. If records A and B both stand for task 7 and
    // B was inserted last, the entry for 7 holds B, and removing A must leave it alone.
    if (auto it = map.find(key); it != map.end() && it->second.Get() == object) {
        map.erase(it);
    }
}

// Built from the present fields, so it finds an entry only while they are the ones it was inserted
// with.
ICalCalendarDB::GroupKey KeyOf(const ICalCalendar& calendar) {
    return {calendar.GetContextID(), calendar.GetGroupNumber(), calendar.GetIndexInGroup()};
}

ICalCalendarDB::GroupKey KeyOf(const ICalProject& project) {
    return {project.GetContextID(), project.GetGroupNumber(), project.GetIndexInGroup()};
}

} // namespace

const MacFramework::String ICalCalendarDB::kCalendarEntityName =
    MacFramework::String::Constant("com.apple.calendars.Calendar");
const MacFramework::String ICalCalendarDB::kEventEntityName =
    MacFramework::String::Constant("com.apple.calendars.Event");
const MacFramework::String ICalCalendarDB::kTaskEntityName =
    MacFramework::String::Constant("com.apple.calendars.Task");
const MacFramework::String ICalCalendarDB::kRecurrenceEntityName =
    MacFramework::String::Constant("com.apple.calendars.Recurrence");

// The checkpoint keeps handles on every indexed object with a copy of its
// fields, and copies of the indexes and settings. A rollback puts the fields
// back into the same objects and the indexes as they were, so that objects
// made meanwhile drop out and removed ones return.
class ICalCalendarDB::DBCheckpoint : public Checkpoint {
public:
    explicit DBCheckpoint(ICalCalendarDB& database)
        : mDatabase(database)
        , mSettings(database.mSettings)
        , mIndexes(database.mIndexes) {
        // Going through the maps keyed by identifier or task reaches each inserted object once;
        // the grouped, wish and appointment maps refer to the same objects. The handles keep
        // removed objects alive for a rollback.
        mCalendars.reserve(mIndexes.mCalendars.size());
        for (const auto& [key, calendar] : mIndexes.mCalendars) {
            mCalendars.emplace_back(calendar, calendar->mData);
        }
        mProjects.reserve(mIndexes.mProjects.size());
        for (const auto& [key, project] : mIndexes.mProjects) {
            mProjects.emplace_back(project, project->mData);
        }
        mRecords.reserve(mIndexes.mRecords.size());
        for (const auto& [key, record] : mIndexes.mRecords) {
            mRecords.emplace_back(record, record->mData);
        }
    }

    void Commit() override { mCommitted = true; }

    void Rollback() noexcept override {
        if (mCommitted) {
            return;
        }
        // The fields are swapped directly, not set through setters such as SetGroupNumber, which
        // would rekey the live indexes. These are replaced as a whole below and already match the
        // old fields.
        for (auto& [calendar, data] : mCalendars) {
            std::swap(calendar->mData, data);
        }
        for (auto& [project, data] : mProjects) {
            std::swap(project->mData, data);
        }
        for (auto& [record, data] : mRecords) {
            std::swap(record->mData, data);
        }
        mDatabase.mSettings = mSettings;
        // After the swap the checkpoint holds the discarded indexes, so objects made since it was
        // taken live on until it is destroyed.
        std::swap(mDatabase.mIndexes, mIndexes);
        // Makes a second Rollback do nothing; it would otherwise swap the discarded state back in.
        mCommitted = true;
    }

private:
    ICalCalendarDB& mDatabase;
    Settings mSettings;
    Indexes mIndexes;
    std::vector<std::pair<ICalCalendarReference, ICalCalendar::Data>> mCalendars;
    std::vector<std::pair<ICalProjectReference, ICalProject::Data>> mProjects;
    std::vector<std::pair<ICalRecordReference, ICalRecord::Data>> mRecords;
    bool mCommitted = false;
};

ICalCalendarDB::ICalCalendarDB(MerrowDataDocument& document)
    : mDocument(document) {
    // This serial is not among the slots written, so a database read from a file also starts from
    // the document's serial at construction.
    mSettings.mSerialAtLastSync = document.GetActionQueue().GetCurrentSerialNumber();
}

ICalCalendarDB::~ICalCalendarDB() = default;

ContextID ICalCalendarDB::GetCurrentContextID() const {
    // Read from the user's preferences at first use: most opens never sync
    // with the calendar, and the preferences file need not be read for them.
    std::call_once(mCurrentContextRead,
                   [this] { mCurrentContext = MWUserPrefs::Get().GetICalContextID(); });
    return mCurrentContext;
}

MacFramework::String ICalCalendarDB::GetICalSyncClientID() const {
    return MacFramework::String::UTF8(kSyncClientPrefix +
                                      ContextIDAsString(mDocument.GetContextID()).to_utf8());
}

// Records.

ICalRecord* ICalCalendarDB::FindRecord(CFStringRef recordID) const {
    if (recordID == nullptr) {
        return nullptr;
    }
    const auto it =
        mIndexes.mRecords.find({GetCurrentContextID(), MacFramework::String::Retain(recordID)});
    return it == mIndexes.mRecords.end() ? nullptr : it->second.Get();
}

ICalRecord* ICalCalendarDB::FindRecord(WishID wish) const {
    const auto it = mIndexes.mRecordsByWish.find({GetCurrentContextID(), wish});
    return it == mIndexes.mRecordsByWish.end() ? nullptr : it->second.Get();
}

// The type is part of the key, so one appointment can have a record of each type side by side.
ICalRecord* ICalCalendarDB::FindRecord(AppointmentID appointment, ICalRecordType type) const {
    const auto it = mIndexes.mRecordsByAppointment.find({GetCurrentContextID(), appointment, type});
    return it == mIndexes.mRecordsByAppointment.end() ? nullptr : it->second.Get();
}

ICalRecord* ICalCalendarDB::NewRecord(CFStringRef recordID, ICalRecordType type) {
    // An existing record is returned as it is, even when its type differs from the one asked for.
    if (ICalRecord* record = FindRecord(recordID)) {
        return record;
    }
    const ICalRecordReference record(
        new ICalRecord(*this, GetCurrentContextID(), MacFramework::String::Retain(recordID), type));
    InsertRecord(record);
    return record.Get();
}

void ICalCalendarDB::DeleteRecord(ICalRecord* record) {
    // Erasing the entries can drop the last references. This one keeps the record alive while the
    // later steps still read its fields to build their keys.
    const ICalRecordReference keep(record);
    RemoveFromWishIndex(record);
    RemoveFromAppointmentIndex(record);
    EraseIfHolds(mIndexes.mRecords, {record->GetContextID(), record->GetRecordID()}, record);
}

std::vector<ICalRecordReference> ICalCalendarDB::RecordsOfType(ICalRecordType type) const {
    std::vector<ICalRecordReference> records;
    // Keys sort by context first, so the scan can stop at the first key of another context.
    for (auto it = mIndexes.mRecords.lower_bound({GetCurrentContextID(), MacFramework::String()});
         it != mIndexes.mRecords.end() && it->first.mContext == GetCurrentContextID(); ++it) {
        if (it->second->GetRecordType() == type) {
            records.push_back(it->second);
        }
    }
    return records;
}

void ICalCalendarDB::DeleteAllRecordsOfType(ICalRecordType type) {
    // Loops over a list of its own, because DeleteRecord erases from the map that RecordsOfType
    // scans.
    for (const ICalRecordReference& record : RecordsOfType(type)) {
        DeleteRecord(record.Get());
    }
}

// Calendars.

ICalCalendar* ICalCalendarDB::FindCalendar(CFStringRef identifier) const {
    if (identifier == nullptr) {
        return nullptr;
    }
    const auto it =
        mIndexes.mCalendars.find({GetCurrentContextID(), MacFramework::String::Retain(identifier)});
    return it == mIndexes.mCalendars.end() ? nullptr : it->second.Get();
}

// Gives 0 for an ungrouped calendar as well as for an unknown one, so callers cannot tell the two
// apart by the result.
std::int32_t ICalCalendarDB::CalendarToGroupNumber(CFStringRef identifier) const {
    const ICalCalendar* calendar = FindCalendar(identifier);
    return calendar ? calendar->GetGroupNumber() : 0;
}

ICalCalendar* ICalCalendarDB::FindCalendarByName(CFStringRef title) const {
    // The null pointer selects the private overload, where it means that the flag does not matter;
    // nullptr does not convert implicitly to bool.
    return FindCalendarByName(title, nullptr);
}

ICalCalendar* ICalCalendarDB::FindCalendarByName(CFStringRef title, bool readOnly) const {
    return FindCalendarByName(title, &readOnly);
}

// Searches the grouped index rather than the one by identifier, so the order of groups decides
// between equal titles. With one "Work" in group 0 and another in group 2, the ungrouped one is
// returned. Entries with equal keys come in the order they were inserted.
ICalCalendar* ICalCalendarDB::FindCalendarByName(CFStringRef title, const bool* readOnly) const {
    if (title == nullptr) {
        return nullptr;
    }
    const auto first =
        mIndexes.mGroupedCalendars.lower_bound({GetCurrentContextID(), kFirst, kFirst});
    const auto last = mIndexes.mGroupedCalendars.upper_bound({GetCurrentContextID(), kLast, kLast});
    for (auto it = first; it != last; ++it) {
        ICalCalendar* calendar = it->second.Get();
        if (calendar->GetName() == title && (!readOnly || calendar->IsReadOnly() == *readOnly)) {
            return calendar;
        }
    }
    return nullptr;
}

// Projects.

ICalProject* ICalCalendarDB::NewProject(WishID wish, std::int32_t group, std::int32_t index) {
    // The project is built under the current context, and InsertProject drops any earlier project
    // of the same task, so a task has at most one project per context.
    const ICalProjectReference project(
        new ICalProject(*this, wish, GetCurrentContextID(), group, index));
    InsertProject(project);
    return project.Get();
}

ICalProject* ICalCalendarDB::FindProject(WishID wish) const {
    const auto it = mIndexes.mProjects.find({GetCurrentContextID(), wish});
    return it == mIndexes.mProjects.end() ? nullptr : it->second.Get();
}

std::int32_t ICalCalendarDB::ProjectToGroupNumber(WishID wish) const {
    const ICalProject* project = FindProject(wish);
    return project ? project->GetGroupNumber() : 0;
}

// Ranges.

ICalCalendarDB::CalendarIterator ICalCalendarDB::UngroupedCalendarsBegin() const {
    return CalendarsInGroupBegin(kUngrouped);
}

ICalCalendarDB::CalendarIterator ICalCalendarDB::UngroupedCalendarsEnd() const {
    return CalendarsInGroupEnd(kUngrouped);
}

ICalCalendarDB::CalendarIterator ICalCalendarDB::GroupedCalendarsBegin() const {
    // Starting at group 1 leaves the ungrouped calendars out.
    return mIndexes.mGroupedCalendars.lower_bound({GetCurrentContextID(), kFirstGroup, 0});
}

ICalCalendarDB::CalendarIterator ICalCalendarDB::GroupedCalendarsEnd() const {
    return mIndexes.mGroupedCalendars.upper_bound({GetCurrentContextID(), kLast, kLast});
}

// Together with CalendarsInGroupEnd this gives a half-open range. For group 2 it runs from key (2,
// 0) to just past (2, kLast), so entries at (2, 0) and (2, 5) are inside and one at (3, 0) is not.
// For an empty group both ends are equal. Inserting or removing other entries leaves the iterators
// valid, but erasing an entry invalidates those that point to it.
ICalCalendarDB::CalendarIterator ICalCalendarDB::CalendarsInGroupBegin(std::int32_t group) const {
    return mIndexes.mGroupedCalendars.lower_bound({GetCurrentContextID(), group, 0});
}

ICalCalendarDB::CalendarIterator ICalCalendarDB::CalendarsInGroupEnd(std::int32_t group) const {
    return mIndexes.mGroupedCalendars.upper_bound({GetCurrentContextID(), group, kLast});
}

ICalCalendarDB::ProjectIterator ICalCalendarDB::GroupedProjectsBegin() const {
    return mIndexes.mGroupedProjects.lower_bound({GetCurrentContextID(), kFirstGroup, 0});
}

ICalCalendarDB::ProjectIterator ICalCalendarDB::GroupedProjectsEnd() const {
    return mIndexes.mGroupedProjects.upper_bound({GetCurrentContextID(), kLast, kLast});
}

ICalCalendarDB::ProjectIterator ICalCalendarDB::ProjectsInGroupBegin(std::int32_t group) const {
    return mIndexes.mGroupedProjects.lower_bound({GetCurrentContextID(), group, 0});
}

ICalCalendarDB::ProjectIterator ICalCalendarDB::ProjectsInGroupEnd(std::int32_t group) const {
    return mIndexes.mGroupedProjects.upper_bound({GetCurrentContextID(), group, kLast});
}

// The lowest index in the group wins, and null means the group has no calendars. The checks for
// valid groups rely on that null.
ICalCalendar* ICalCalendarDB::FirstCalendarInGroup(std::int32_t group) const {
    const CalendarIterator first = CalendarsInGroupBegin(group);
    return first == CalendarsInGroupEnd(group) ? nullptr : first->second.Get();
}

ICalProject* ICalCalendarDB::FirstProjectInGroup(std::int32_t group) const {
    const ProjectIterator first = ProjectsInGroupBegin(group);
    return first == ProjectsInGroupEnd(group) ? nullptr : first->second.Get();
}

// Groups.

bool ICalCalendarDB::IsInValidSyncGroup(const ICalCalendar* calendar) const {
    // A group is valid with at least one calendar and one project. The calendar itself supplies
    // one side, so only a project has to be found. The group is tested first, since group 0 is no
    // sync group.
    return calendar != nullptr && calendar->GetGroupNumber() > 0 &&
           FirstProjectInGroup(calendar->GetGroupNumber()) != nullptr;
}

// Asks about the task as a project in its own right. A task that merely lies below a project gives
// false here; ContainingGroupNumber looks upwards for it.
bool ICalCalendarDB::IsInValidSyncGroup(WishID wish) const {
    const std::int32_t group = ProjectToGroupNumber(wish);
    return group > 0 && FirstCalendarInGroup(group) != nullptr;
}

bool ICalCalendarDB::HasValidGroups() const {
    // Walks the projects and looks for a calendar in each one's group; one match is enough.
    for (ProjectIterator it = GroupedProjectsBegin(); it != GroupedProjectsEnd(); ++it) {
        if (FirstCalendarInGroup(it->second->GetGroupNumber()) != nullptr) {
            return true;
        }
    }
    return false;
}

std::int32_t ICalCalendarDB::ContainingGroupNumber(WishRecord* wish) const {
    for (OutlineWalk task{Wish(wish)}; task; task.MoveTo(task->Parent())) {
        // A project in group 0 looks the same as no project here, so the walk goes on to the
        // parent. A task under an ungrouped project inside a project of group 3 therefore gets 3.
        if (const std::int32_t group = ProjectToGroupNumber(task->GetWishID()); group != 0) {
            return group;
        }
    }
    return 0;
}

// Editing the settings.

void ICalCalendarDB::EraseAllProjectsForCurrentICalContext() {
    // Collected first, because RemoveProject erases from the very map this range runs over and
    // would invalidate the iterator. The list's references also keep the projects alive until the
    // loop is done.
    std::vector<ICalProjectReference> doomed;
    for (ProjectIterator it = GroupedProjectsBegin(); it != GroupedProjectsEnd(); ++it) {
        doomed.push_back(it->second);
    }
    for (const ICalProjectReference& project : doomed) {
        RemoveProject(project.Get());
    }
}

void ICalCalendarDB::EraseAllCalendarsForCurrentICalContext() {
    std::vector<ICalCalendarReference> calendars;
    for (auto it = mIndexes.mCalendars.lower_bound({GetCurrentContextID(), MacFramework::String()});
         it != mIndexes.mCalendars.end() && it->first.mContext == GetCurrentContextID(); ++it) {
        calendars.push_back(it->second);
    }
    for (const ICalCalendarReference& calendar : calendars) {
        // Group and index change together between one removal and one insertion. Going through the
        // two setters would rekey the calendar twice.
        RemoveFromGroupedCalendars(calendar.Get());
        calendar->mData.mGroupNumber = kUngrouped;
        calendar->mData.mIndexInGroup = 0;
        InsertIntoGroupedCalendars(calendar.Get());
    }
}

void ICalCalendarDB::EraseAllSyncSettingsForCurrentICalContext() {
    EraseAllProjectsForCurrentICalContext();
    EraseAllCalendarsForCurrentICalContext();
}

// Used by the calendar sync.

MacFramework::String ICalCalendarDB::UpdateCalendarRecord(CFStringRef identifier,
                                                          CFDictionaryRef record) {
    const MacFramework::Dictionary dictionary = MacFramework::Dictionary::Retain(record);
    MacFramework::String title;
    dictionary.Get("title", title);
    bool readOnly = false;
    dictionary.Get("read only", readOnly);

    MacFramework::String result;
    // The identifier is tried before the title, so a calendar renamed in the calendar application
    // keeps its entry and with it its group.
    ICalCalendar* calendar = FindCalendar(identifier);
    if (calendar != nullptr) {
        calendar->SetName(title);
    } else {
        // Say calendar A is known as "Work" and not read only. A record with the new identifier B
        // and the same title and flag gives back A, and B gets no entry. If the flag differs, B
        // becomes a calendar of its own.
        calendar = FindCalendarByName(title.Get(), readOnly);
        if (calendar != nullptr) {
            result = calendar->GetIdentifier();
        } else {
            const ICalCalendarReference created(new ICalCalendar(
                *this, title, MacFramework::String::Retain(identifier), GetCurrentContextID()));
            InsertCalendar(created);
            // The pointer outlives the local reference because the indexes now hold the calendar.
            calendar = created.Get();
        }
    }
    // Whatever the calendar application still sends survives the end of a
    // sync that marked every calendar erased.
    calendar->SetErased(false);
    calendar->SetIsReadOnly(readOnly);
    return result;
}

void ICalCalendarDB::EraseCalendar(ICalCalendar* calendar) {
    // Marked before the removal, which may release the last reference to the calendar.
    calendar->SetErased(true);
    RemoveCalendar(calendar);
}

void ICalCalendarDB::EraseAllCalendars() {
    for (auto it = mIndexes.mCalendars.lower_bound({GetCurrentContextID(), MacFramework::String()});
         it != mIndexes.mCalendars.end() && it->first.mContext == GetCurrentContextID(); ++it) {
        it->second->SetErased(true);
    }
}

// Ends the round that EraseAllCalendars starts. If A, B and C were marked and UpdateCalendarRecord
// then saw A and C, only B is still marked and is removed. The calendars are gathered first
// because RemoveCalendar erases from the scanned map.
void ICalCalendarDB::DeleteErasedCalendars() {
    std::vector<ICalCalendarReference> doomed;
    for (auto it = mIndexes.mCalendars.lower_bound({GetCurrentContextID(), MacFramework::String()});
         it != mIndexes.mCalendars.end() && it->first.mContext == GetCurrentContextID(); ++it) {
        if (it->second->IsErased()) {
            doomed.push_back(it->second);
        }
    }
    for (const ICalCalendarReference& calendar : doomed) {
        RemoveCalendar(calendar.Get());
    }
}

ICalCalendar* ICalCalendarDB::FindRecordCalendar(CFDictionaryRef record) const {
    MacFramework::String identifier;
    if (!MacFramework::Dictionary::Retain(record).GetRelation("calendar", identifier)) {
        return nullptr;
    }
    return FindCalendar(identifier.Get());
}

Wish ICalCalendarDB::FindProjectWish(CFDictionaryRef record) const {
    const ICalCalendar* calendar = FindRecordCalendar(record);
    if (calendar == nullptr) {
        return {};
    }
    const std::int32_t group = calendar->GetGroupNumber();
    for (ProjectIterator it = ProjectsInGroupBegin(group); it != ProjectsInGroupEnd(group); ++it) {
        Wish wish = mDocument.FindWish(it->second->GetWishID());
        // Projects can outlast their tasks here, so those whose task is not found or does not
        // exist are passed over in favour of the next in index order.
        if (wish && wish->GetGoverningExistence() == kRecordExists) {
            return wish;
        }
    }
    return {};
}

void ICalCalendarDB::MoveWishOnCalendarChange(WishRecord* wish, CFDictionaryRef record) {
    const ICalCalendar* calendar = FindRecordCalendar(record);
    if (wish == nullptr || calendar == nullptr) {
        return;
    }
    const std::int32_t group = calendar->GetGroupNumber();
    // Equal groups mean the task already lies under a project of the right group, perhaps not the
    // first one, and it stays where the user put it. This also covers an ungrouped calendar and a
    // task outside all groups, both 0.
    if (group == ContainingGroupNumber(wish)) {
        return;
    }
    const ICalProject* project = FirstProjectInGroup(group);
    if (project == nullptr) {
        return;
    }
    const Wish section = mDocument.FindWish(project->GetWishID());
    // The task can be in this section although the groups differ, when a nearer project of another
    // group lies between. It is not moved then.
    if (!section || wish->IsInSection(section)) {
        return;
    }
    // Goes in after the section's last task, one level below the project's task whatever the level
    // of that last task: under a project at level 1 it gets level 2.
    wish->PlaceAfter(section->LastWishInSection(), section->GetLevel() + 1);
}

Wish ICalCalendarDB::FindRelatedWish(ICalRecord* record) const {
    // Follows one identifier to its record, then to the appointment and on to the task. A gap at
    // any step gives an empty wish, which lets the search below go on to the next identifier.
    const auto wishOf = [this](const MacFramework::String& identifier) -> Wish {
        const ICalRecord* related = FindRecord(identifier.Get());
        if (related == nullptr || related->GetAppointmentID() == 0) {
            return {};
        }
        const Context::Appointment appointment =
            mDocument.FindAppointment(related->GetAppointmentID());
        return appointment ? mDocument.FindWish(appointment->GetWishID()) : Wish();
    };
    if (Wish wish = wishOf(record->GetMainRecordID())) {
        return wish;
    }
    for (const MacFramework::String& detached : record->GetDetachedIDs()) {
        if (Wish wish = wishOf(detached)) {
            return wish;
        }
    }
    return {};
}

// More than a lookup, as it may set the record's main identifier. A record without an appointment
// borrows its main record's for the result but does not store it. A record with appointment 5 and
// no main identifier is linked to the event record indexed for 5, if there is one. The result is
// empty when no appointment is known.
RefcountedReference<AppointmentRecord> ICalCalendarDB::FindRelatedAppointment(ICalRecord* record) {
    AppointmentID appointment = record->GetAppointmentID();
    if (appointment == 0) {
        if (const ICalRecord* main = FindRecord(record->GetMainRecordID().Get())) {
            appointment = main->GetAppointmentID();
        }
    } else if (record->GetMainRecordID().empty()) {
        if (const ICalRecord* event = FindRecord(appointment, kICalEventRecord)) {
            record->SetMainRecordID(event->GetRecordID());
        }
    }
    return appointment == 0 ? Context::Appointment() : mDocument.FindAppointment(appointment);
}

void ICalCalendarDB::DeleteTasksWithAppointments(WishRecord* wish, bool inValidGroup) {
    // Only tasks without existing children are deleted. A parent that loses all its children
    // during the walk stays, since this test was made before they went.
    if (!wish->HasExistingChildren()) {
        if (inValidGroup && wish->GetScheduleType() == kScheduleByCalendar) {
            // The selection is given up before the selected task is deleted.
            if (mDocument.GetSelectedWish() == wish) {
                mDocument.Deselect();
            }
            wish->DeleteSection(true);
        }
        return;
    }
    // A project with a group of its own decides for its section, in either direction; otherwise
    // the flag from the caller carries on down.
    if (ProjectToGroupNumber(wish->GetWishID()) > 0) {
        inValidGroup = IsInValidSyncGroup(wish->GetWishID());
    }
    const int level = wish->GetLevel();
    // The next section is taken before the child's own may be deleted.
    for (OutlineWalk child(wish->NextExisting()); child && child->GetLevel() > level;) {
        const Wish next = child->NextExistingSection();
        DeleteTasksWithAppointments((*child).Get(), inValidGroup);
        child.MoveTo(next);
    }
}

std::unique_ptr<Checkpoint> ICalCalendarDB::NewCheckpoint() {
    return std::make_unique<DBCheckpoint>(*this);
}

// Indexes.

void ICalCalendarDB::InsertCalendar(const ICalCalendarReference& calendar) {
    const IdentifierKey key{calendar->GetContextID(), calendar->GetIdentifier()};
    if (auto it = mIndexes.mCalendars.find(key); it != mIndexes.mCalendars.end()) {
        // The earlier entry leaves through RemoveCalendar, so that it disappears from the grouped
        // index too; emplace alone would keep the old calendar under this key.
        RemoveCalendar(it->second.Get());
    }
    mIndexes.mCalendars.emplace(key, calendar);
    InsertIntoGroupedCalendars(calendar.Get());
}

void ICalCalendarDB::RemoveCalendar(ICalCalendar* calendar) {
    // Keeps the calendar alive between the two removals, since the second still reads its context
    // and identifier.
    const ICalCalendarReference keep(calendar);
    RemoveFromGroupedCalendars(calendar);
    EraseIfHolds(mIndexes.mCalendars, {calendar->GetContextID(), calendar->GetIdentifier()},
                 calendar);
}

void ICalCalendarDB::RemoveFromGroupedCalendars(ICalCalendar* calendar) {
    EraseEntry(mIndexes.mGroupedCalendars, KeyOf(*calendar), calendar);
}

void ICalCalendarDB::InsertIntoGroupedCalendars(ICalCalendar* calendar) {
    mIndexes.mGroupedCalendars.emplace(KeyOf(*calendar), calendar);
}

void ICalCalendarDB::InsertProject(const ICalProjectReference& project) {
    const auto key = std::make_pair(project->GetContextID(), project->GetWishID());
    if (auto it = mIndexes.mProjects.find(key); it != mIndexes.mProjects.end()) {
        RemoveProject(it->second.Get());
    }
    mIndexes.mProjects.emplace(key, project);
    mIndexes.mGroupedProjects.emplace(KeyOf(*project), project);
}

void ICalCalendarDB::RemoveProject(ICalProject* project) {
    // As in RemoveCalendar, the fields are needed after the first entry is gone.
    const ICalProjectReference keep(project);
    EraseEntry(mIndexes.mGroupedProjects, KeyOf(*project), project);
    EraseIfHolds(mIndexes.mProjects, {project->GetContextID(), project->GetWishID()}, project);
}

void ICalCalendarDB::InsertRecord(const ICalRecordReference& record) {
    const IdentifierKey key{record->GetContextID(), record->GetRecordID()};
    if (auto it = mIndexes.mRecords.find(key); it != mIndexes.mRecords.end()) {
        DeleteRecord(it->second.Get());
    }
    mIndexes.mRecords.emplace(key, record);
    InsertIntoWishIndex(record.Get());
    InsertIntoAppointmentIndex(record.Get());
}

void ICalCalendarDB::RemoveFromWishIndex(ICalRecord* record) {
    // Wish 0 means the record has no task. InsertIntoWishIndex leaves such records out, since they
    // would otherwise replace each other under one key.
    if (record->GetWishID() != 0) {
        EraseIfHolds(mIndexes.mRecordsByWish, {record->GetContextID(), record->GetWishID()},
                     record);
    }
}

void ICalCalendarDB::InsertIntoWishIndex(ICalRecord* record) {
    if (record->GetWishID() != 0) {
        // The latest record for a task takes over the entry, while the earlier one stays reachable
        // by its identifier.
        mIndexes.mRecordsByWish.insert_or_assign({record->GetContextID(), record->GetWishID()},
                                                 record);
    }
}

void ICalCalendarDB::RemoveFromAppointmentIndex(ICalRecord* record) {
    if (record->GetAppointmentID() != 0) {
        EraseIfHolds(mIndexes.mRecordsByAppointment,
                     {record->GetContextID(), record->GetAppointmentID(), record->GetRecordType()},
                     record);
    }
}

void ICalCalendarDB::InsertIntoAppointmentIndex(ICalRecord* record) {
    if (record->GetAppointmentID() != 0) {
        mIndexes.mRecordsByAppointment.insert_or_assign(
            {record->GetContextID(), record->GetAppointmentID(), record->GetRecordType()}, record);
    }
}

// Slots.

void ICalCalendarDB::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    // The end of the slot tells how many of the optional fields are present.
    const std::uint32_t end = stream.GetMarker() + length;
    switch (tag) {
    case kSettingsSlot: {
        // Older files end the slot after the anchors, or after the switch.
        RequireSlotBytes(stream, end, 8);
        stream >> mSettings.mCalendarAnchor >> mSettings.mRecordAnchor;
        if (SlotBytesLeft(stream, end) > 0) {
            stream >> mSettings.mSyncOn;
            mSettings.mSwitchRead = true;
        }
        if (SlotBytesLeft(stream, end) > 0) {
            std::uint8_t frequency = 0;
            stream >> frequency;
            mSettings.mFrequency = static_cast<SyncFrequency>(frequency);
        }
        break;
    }
    case kAttachNumbersSlot:
        RequireSlotBytes(stream, end, 1);
        stream >> mSettings.mAttachNumbers;
        break;
    case kPlacedZoneSlot:
        stream >> mSettings.mPlacedZone;
        break;
    case kCalendarSlot:
        // The constructor reads the fields, so the context, identifier and group are in place when
        // the keys are built. The stored context is used, not the current one, and a later
        // duplicate replaces an earlier one.
        InsertCalendar(ICalCalendarReference(new ICalCalendar(*this, stream)));
        break;
    case kProjectSlot:
        InsertProject(ICalProjectReference(new ICalProject(*this, stream)));
        break;
    case kRecordSlot:
        InsertRecord(ICalRecordReference(new ICalRecord(*this, stream)));
        break;
    default:
        StorableObject::ReadSlot(stream, tag, length);
        break;
    }
}

// Derives the switch for files that do not hold it: on when some group has both a project and a
// calendar. This cannot be done in the settings slot, which is written first, because no calendars
// or projects are indexed at that point.
void ICalCalendarDB::ReadSlotsComplete() {
    if (!mSettings.mSwitchRead) {
        mSettings.mSyncOn = HasValidGroups();
    }
}

void ICalCalendarDB::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kSettingsSlot);
        stream << mSettings.mCalendarAnchor << mSettings.mRecordAnchor << mSettings.mSyncOn
               << static_cast<std::uint8_t>(mSettings.mFrequency);
    }
    {
        SlotWriter slot(stream, kAttachNumbersSlot);
        stream << mSettings.mAttachNumbers;
    }
    // Only where known; an older reader keeps it as a slot it does not know.
    if (!mSettings.mPlacedZone.empty()) {
        SlotWriter slot(stream, kPlacedZoneSlot);
        stream << mSettings.mPlacedZone;
    }
    // Runs over the whole index instead of the ranges for the current context, so entries of other
    // contexts are written back too. Writing in grouped order also means that calendars with equal
    // keys keep their relative order when read again.
    for (const auto& [key, calendar] : mIndexes.mGroupedCalendars) {
        calendar->WriteObject(stream, kCalendarSlot);
    }
    for (const auto& [key, project] : mIndexes.mGroupedProjects) {
        project->WriteObject(stream, kProjectSlot);
    }
    // The indexes by wish and appointment are not written; InsertRecord rebuilds them from the
    // fields of each record.
    for (const auto& [key, record] : mIndexes.mRecords) {
        record->WriteObject(stream, kRecordSlot);
    }
    StorableObject::WriteSlots(stream);
}

} // namespace Vantrell::Merrow
