/*
 * Keeps the planner's document and the calendars of the system's sync service in step, in both
 * directions. A sync runs on a worker thread, where a session calls back into this object; each
 * callback hands its work to the main thread through OnMainThread, which waits for it. Records to
 * send are only queued there, and the worker sends them once the hand-off is over. Started opens a
 * checkpoint on the document, Finished commits it and Canceled rolls it back, so a failed pull
 * leaves no trace. Anchors and stamps move only after the session has run without an error.
 */
#include "Mac/Sources/ICalCalendarSynchronizer.h"

#include "Engine/OutlineWalk.h"
#include "Mac/Sources/ICalDeletionChoices.h"
#include "Mac/Sources/ICalSyncClient.h"
#include "Mac/Sources/ICalSyncManager.h"
#include "Vantrell/SyncServices/ICalCalendarFilter.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Checkpoint.h"
#include "Engine/Selection.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/CFDate.h"
#include "Platform/CalendarDate.h"
#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"
#include "STL/AppointmentRecord.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SyncedDocument.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFString.h>

#include <uuid.h>

#include <chrono>
#include <string>

namespace Vantrell::Merrow {

namespace {

constexpr std::uint32_t kCategory = 'iCal';

// Compares the text, since equal CFStrings need not be the same object. Neither argument may be
// null.
bool SameString(CFStringRef a, CFStringRef b) {
    return CFStringCompare(a, b, 0) == kCFCompareEqualTo;
}

// A new record identifier: a random UUID in its 36-character text form.
MacFramework::String GenerateUniqueRecordID() {
    uuid_t bytes;
    uuid_generate_random(bytes);
    // 36 characters of text and the terminating null.
    char text[37];
    uuid_unparse_upper(bytes, text);
    return MacFramework::String::UTF8(text);
}

// Takes a snapshot, so callers can work on the appointments without holding an enumerator open.
// Nothing is filtered here: deleted appointments can be among them, and callers that care test
// GetExistence.
std::vector<Context::Appointment> AllAppointments(Context& context, WishID task) {
    std::vector<Context::Appointment> appointments;
    for (auto each = context.AppointmentsForWish(task); each->IsValid(); each->Next()) {
        appointments.emplace_back(each->GetAppointment());
    }
    return appointments;
}

} // namespace

// Starts the timer that looks for unsent edits. The alert handler and the calendar filter are not
// set up here; ContextIDChanged does that.
ICalCalendarSynchronizer::ICalCalendarSynchronizer(ICalCalendarDB& database,
                                                   SyncedDocument& document)
    : ICalRecordMapping(database.GetDocument())
    , mDatabase(database)
    , mDocument(document)
    , mModificationTimer(fastdelegate::FastDelegate0<void>(
          this, &ICalCalendarSynchronizer::SyncWithICalIfModified)) {
    mModificationTimer.StartTimer(kModificationInterval, kModificationInterval);
}

ICalCalendarSynchronizer::~ICalCalendarSynchronizer() {
    // The timer's delegate holds a bare pointer to this object, so the timer must stop before the
    // object goes.
    mModificationTimer.StopTimer();
    RemoveAlertHandler();
}

// Settings and starting syncs (main thread).

bool ICalCalendarSynchronizer::ShouldSyncWithICal() const {
    // All three must hold: the document's own setting, at least a valid set of groups, and a sync
    // service that is switched on. Automatic syncs add the frequency setting to these.
    return mDatabase.GetSyncWithICal() && mDatabase.HasValidGroups() &&
           Vantrell::SyncServices::SyncClient::IsEnabled();
}

bool ICalCalendarSynchronizer::ShouldSyncWithICalAutomatically() const {
    return mDatabase.GetSyncFrequency() == ICalCalendarDB::kSyncAutomatically &&
           ShouldSyncWithICal();
}

void ICalCalendarSynchronizer::InstallAlertHandlerIfNecessary() {
    if (ShouldSyncWithICalAutomatically()) {
        const ICalSyncClient client(mDatabase.GetICalSyncClientID().Get());
        InstallAlertHandler(client.GetClient());
    }
}

void ICalCalendarSynchronizer::ContextIDChanged() {
    // The old handler goes first and unconditionally, so that none stays behind when the settings
    // no longer ask for automatic syncs. The filter serves manual syncs as well, hence the wider
    // test for it below.
    RemoveAlertHandler();
    InstallAlertHandlerIfNecessary();
    if (ShouldSyncWithICal()) {
        InstallCalendarFilter();
    }
}

// Builds the filter anew from the calendars that sit in a valid group; ungrouped calendars are
// left out. It is a snapshot of the groups, so a later change of them shows only after another
// call.
void ICalCalendarSynchronizer::InstallCalendarFilter() {
    auto filter = std::make_shared<ICalCalendarFilter>();
    for (auto it = mDatabase.GroupedCalendarsBegin(); it != mDatabase.GroupedCalendarsEnd(); ++it) {
        if (mDatabase.IsInValidSyncGroup(it->second.Get())) {
            filter->addCalendarID(it->second->GetIdentifier().Get());
        }
    }
    ICalSyncClient client(mDatabase.GetICalSyncClientID().Get());
    client.SetFilter(filter);
}

// Clears the anchors on both sides together, the client's as empty strings and the document's as
// 0, because the two are meant to describe the same last sync. Events, tasks and recurrences share
// one anchor in the document; calendars have their own and keep it unless calendarsToo is set.
void ICalCalendarSynchronizer::ResetSyncAnchors(bool calendarsToo) {
    ICalSyncClient client(mDatabase.GetICalSyncClientID().Get());
    const MacFramework::String empty;
    for (const CFStringRef entity :
         {static_cast<CFStringRef>(ICalCalendarDB::kEventEntityName),
          static_cast<CFStringRef>(ICalCalendarDB::kTaskEntityName),
          static_cast<CFStringRef>(ICalCalendarDB::kRecurrenceEntityName)}) {
        client.SetValue(entity, empty.Get());
    }
    mDatabase.SetRecordAnchor(0);
    if (calendarsToo) {
        client.SetValue(ICalCalendarDB::kCalendarEntityName.Get(), empty.Get());
        mDatabase.SetCalendarAnchor(0);
    }
}

// Runs from the timer. The action queue's serial number is compared with the one stored at the end
// of the last sync: stored 40 and current 40 does nothing, current 41 starts a full sync.
void ICalCalendarSynchronizer::SyncWithICalIfModified() {
    if (ShouldSyncWithICalAutomatically() &&
        GetDocument().GetActionQueue().GetCurrentSerialNumber() > mDatabase.GetSerialAtLastSync()) {
        ICalSyncManager::SyncDocument(mDocument, ICalSyncManager::kFullSync,
                                      ICalSyncManager::kBlock);
    }
}

// Called when the sync service announces a sync of some entities, which this document then joins.
// Calendars alone do not start one. The call does not block, unlike the timer's.
void ICalCalendarSynchronizer::ClientWillSyncEntityNames(ISyncClient* /*client*/,
                                                         CFArrayRef entityNames) {
    if (!ShouldSyncWithICalAutomatically() || entityNames == nullptr) {
        return;
    }
    const CFIndex count = CFArrayGetCount(entityNames);
    for (CFIndex i = 0; i < count; ++i) {
        const auto name = static_cast<CFStringRef>(CFArrayGetValueAtIndex(entityNames, i));
        if (SameString(name, ICalCalendarDB::kEventEntityName.Get()) ||
            SameString(name, ICalCalendarDB::kRecurrenceEntityName.Get()) ||
            SameString(name, ICalCalendarDB::kTaskEntityName.Get())) {
            DebugBlock block(kCategory, "Starting SyncDocument");
            ICalSyncManager::SyncDocument(mDocument, ICalSyncManager::kFullSync,
                                          ICalSyncManager::kDontBlock);
            // A full sync covers all the entities, so the first match is enough; going on would
            // start one sync for each matching name.
            return;
        }
    }
}

// The syncs (worker thread).

void ICalCalendarSynchronizer::OnMainThread(const std::function<void()>& work) {
    // The work must be complete when Run returns, because callers capture their locals by
    // reference and read the results right after. The time spent is added up on both the normal
    // and the failing path.
    const auto start = std::chrono::steady_clock::now();
    try {
        mHandOff.Run(work);
    } catch (...) {
        mHandOffNanoseconds += (std::chrono::steady_clock::now() - start).count();
        // What the failed work had queued must not go out with the next hand-off.
        mOutgoing.clear();
        throw;
    }
    mHandOffNanoseconds += (std::chrono::steady_clock::now() - start).count();
    SendOutgoing();
}

void ICalCalendarSynchronizer::SendOutgoing() {
    std::vector<Outgoing> outgoing;
    // The queue is emptied before the first push, so a push that throws leaves nothing to be sent
    // twice. Records go out in the order in which they were queued.
    outgoing.swap(mOutgoing);
    for (const Outgoing& each : outgoing) {
        if (each.mDelete) {
            PushDeleteRecord(each.mRecordID.Get());
        } else {
            PushChanges(each.mRecordID.Get(), each.mRecord);
        }
    }
}

// Only queues the record. It belongs inside work run by OnMainThread, whose end sends the queue
// from the worker thread.
void ICalCalendarSynchronizer::Push(const MacFramework::String& recordID,
                                    const MacFramework::Dictionary& record) {
    mOutgoing.push_back(Outgoing{recordID, record, false});
}

void ICalCalendarSynchronizer::PushDeletion(const MacFramework::String& recordID) {
    mOutgoing.push_back(Outgoing{recordID, MacFramework::Dictionary(), true});
}

// Turns a session that did not begin into an exception, which takes both callers through their
// catch block and past the lines that move the anchors.
void ICalCalendarSynchronizer::Perform(Vantrell::SyncServices::SyncSession& session,
                                       std::uint32_t anchor) {
    session.PerformSync(anchor);
    // A session that never began (the engine stayed busy, or has no store)
    // synced nothing: the anchors and stamps must not move.
    if (session.GetState() != 2) {
        ThrowErrorCodeException("The calendar sync could not begin a session.");
    }
}

// Reports its own standard exceptions to the debug log and swallows them, so that the caller can
// rethrow the error that stopped the sync. It may run before Started has: with no checkpoint open,
// Canceled just clears the lists.
void ICalCalendarSynchronizer::RollbackIfStarted() {
    try {
        OnMainThread([this] { Canceled(); });
    } catch (const std::exception& error) {
        DebugBlock block(kCategory, "RollbackIfStarted");
        DebugBlock::Print(error.what());
    }
}

// The full sync. Everything read from the document is fetched on the main thread into locals
// first, and the document is touched again only through further hand-offs.
void ICalCalendarSynchronizer::SyncWithICal() {
    DebugBlock block(kCategory, "SyncWithICal");
    bool should = false;
    MacFramework::String clientID;
    std::uint32_t calendarAnchor = 0;
    std::uint32_t recordAnchor = 0;
    OnMainThread([&] {
        should = ShouldSyncWithICal();
        clientID = mDatabase.GetICalSyncClientID();
        calendarAnchor = mDatabase.GetCalendarAnchor();
        recordAnchor = mDatabase.GetRecordAnchor();
    });
    if (!should) {
        // The deletion choices hold for one sync and are dropped even when there is nothing to do.
        // After a failure they stay, so a retry can use them again.
        OnMainThread([this] { mChoices = nullptr; });
        return;
    }
    ICalSyncClient client(clientID.Get());
    std::uint32_t stamp = 0;
    try {
        Vantrell::SyncServices::SyncSession session(client, *this);
        session.SyncEntityName(ICalCalendarDB::kCalendarEntityName.Get(), calendarAnchor);
        session.SyncEntityName(ICalCalendarDB::kEventEntityName.Get(), recordAnchor);
        session.SyncEntityName(ICalCalendarDB::kTaskEntityName.Get(), recordAnchor);
        session.SyncEntityName(ICalCalendarDB::kRecurrenceEntityName.Get(), recordAnchor);
        // The stamp is raised before it is read, so that this sync has a number of its own. From 7
        // it becomes 8; 8 is given to the session and, on success, stored as the new anchor.
        OnMainThread([&] {
            Started();
            GetDocument().IncrementCurrentModificationStamp();
            stamp = GetDocument().GetCurrentModificationStamp();
        });
        Perform(session, stamp);
        // Reached only when Perform did not throw. After a failure the old anchors stand, and the
        // next sync starts again from the same point.
        OnMainThread([&] {
            mDatabase.SetCalendarAnchor(stamp);
            mDatabase.SetRecordAnchor(stamp);
        });
    } catch (...) {
        RollbackIfStarted();
        throw;
    }
    OnMainThread([&] {
        MerrowDataDocument& data = GetDocument();
        // The local stamp stored here is the limit for the next push of changes, which sends what
        // is stamped later. Raising the current stamp once more, from 8 to 9 in the example, sets
        // later edits apart from those of this sync.
        data.LookupSyncInfo(mDatabase.GetCurrentContextID())->UpdateStamps(stamp, 0);
        data.IncrementCurrentModificationStamp();
        // Read last, after the changes the sync itself made; otherwise the timer would take them
        // for new edits and start another sync.
        mDatabase.SetSerialAtLastSync(data.GetActionQueue().GetCurrentSerialNumber());
        mChoices = nullptr;
    });
}

// Syncs the calendar list alone, and does so whatever ShouldSyncWithICal says. The record anchor,
// the local stamp, the stored serial number and the deletion choices stay as they are, so edits of
// tasks and events still wait for a full sync.
void ICalCalendarSynchronizer::SyncWithICalCalendars() {
    DebugBlock block(kCategory, "SyncWithICalCalendars");
    MacFramework::String clientID;
    std::uint32_t calendarAnchor = 0;
    OnMainThread([&] {
        clientID = mDatabase.GetICalSyncClientID();
        calendarAnchor = mDatabase.GetCalendarAnchor();
    });
    ICalSyncClient client(clientID.Get());
    try {
        Vantrell::SyncServices::SyncSession session(client, *this);
        session.SyncEntityName(ICalCalendarDB::kCalendarEntityName.Get(), calendarAnchor);
        std::uint32_t stamp = 0;
        OnMainThread([&] {
            Started();
            GetDocument().IncrementCurrentModificationStamp();
            stamp = GetDocument().GetCurrentModificationStamp();
        });
        Perform(session, stamp);
        OnMainThread([&] { mDatabase.SetCalendarAnchor(stamp); });
    } catch (...) {
        RollbackIfStarted();
        throw;
    }
}

// The session's callbacks (worker thread, their work on the main thread).

void ICalCalendarSynchronizer::RemoveAllRecordsForEntity(CFStringRef entity) {
    OnMainThread([&] {
        if (SameString(entity, ICalCalendarDB::kCalendarEntityName.Get())) {
            // Finished completes this with DeleteErasedCalendars.
            mDatabase.EraseAllCalendars();
        } else if (SameString(entity, ICalCalendarDB::kEventEntityName.Get())) {
            // The tasks go when the sync has finished: a pull that fails
            // after this point must find them where they were.
            for (OutlineWalk section(GetDocument().FindFirstWish()); section;
                 section.MoveTo(section->NextSection())) {
                // The walk steps from section to section, and CollectTasksWithAppointments goes
                // down into each. It starts with false because no project has been met yet that
                // would put the tasks in a valid group.
                if (section->GetRecordExistence() == kRecordExists) {
                    CollectTasksWithAppointments((*section).Get(), false);
                }
            }
            mDatabase.DeleteAllRecordsOfType(kICalEventRecord);
        } else if (SameString(entity, ICalCalendarDB::kTaskEntityName.Get())) {
            // For tasks and recurrences only the records that tie them to the calendar go; the
            // planner's own tasks and repeats are left alone.
            mDatabase.DeleteAllRecordsOfType(kICalTaskRecord);
        } else if (SameString(entity, ICalCalendarDB::kRecurrenceEntityName.Get())) {
            mDatabase.DeleteAllRecordsOfType(kICalRecurrenceRecord);
        }
    });
}

void ICalCalendarSynchronizer::PushAllRecordsForEntity(CFStringRef entity) {
    OnMainThread([&] { PushRecords(entity, true); });
}

void ICalCalendarSynchronizer::PushChangedRecordsForEntity(CFStringRef entity) {
    OnMainThread([&] { PushRecords(entity, false); });
}

void ICalCalendarSynchronizer::AddRecord(CFStringRef recordID, CFDictionaryRef record) {
    OnMainThread([&] { AddOrModify(recordID, record, true); });
}

void ICalCalendarSynchronizer::ModifyRecord(CFStringRef recordID, CFDictionaryRef record) {
    OnMainThread([&] { AddOrModify(recordID, record, false); });
}

void ICalCalendarSynchronizer::DeleteRecord(CFStringRef recordID) {
    OnMainThread([&] { Delete(recordID); });
}

void ICalCalendarSynchronizer::SyncStarted() {
    OnMainThread([this] { Started(); });
}

void ICalCalendarSynchronizer::SyncFinished() {
    OnMainThread([this] { Finished(); });
}

void ICalCalendarSynchronizer::SyncCanceled() {
    OnMainThread([this] { Canceled(); });
}

void ICalCalendarSynchronizer::FormatRecordProperty(const char* key,
                                                    const MacFramework::String& value) {
    // The base is named explicitly here and in the overloads below: an unqualified call would find
    // this class's own override and recurse without end.
    Callbacks::FormatRecordProperty(key, value);
}

void ICalCalendarSynchronizer::FormatRecordProperty(const char* key, CFDateRef value) {
    // The date is borrowed from the caller, so the wrapper takes a reference of its own.
    Callbacks::FormatRecordProperty(key, Vantrell::CFDate::Retain(value));
}

void ICalCalendarSynchronizer::FormatRecordProperty(const char* key, bool value) {
    Callbacks::FormatRecordProperty(key, value);
}

void ICalCalendarSynchronizer::FormatRecordProperty(const char* key,
                                                    const Vantrell::CalendarDate& value) {
    Callbacks::FormatRecordProperty(key, value);
}

void ICalCalendarSynchronizer::RefuseRecord() {
    Callbacks::RefuseRecord();
}

// The ends of a session (main thread).

void ICalCalendarSynchronizer::Started() {
    // Can run twice in one sync, called directly by the sync methods and again through
    // SyncStarted, so it begins by clearing whatever an earlier call or attempt has noted.
    ClearAddedWishes();
    ClearMovedEvents();
    mDeferredDeletions.clear();
    // A checkpoint still open here belongs to a start that was neither finished nor canceled. It
    // is undone before a new one is made.
    if (mCheckpoint) {
        mCheckpoint->Rollback();
    }
    mCheckpoint = GetDocument().NewCheckpoint();
    // What is pulled now is placed on the system's clock, and so must be
    // what was placed before, for the sync to push and compare instants.
    PlaceEventsInSystemZone();
}

void ICalCalendarSynchronizer::Finished() {
    // The checkpoint is committed at the very end, so an exception in any step before that still
    // leaves Canceled something to roll back.
    mDatabase.DeleteErasedCalendars();
    for (const MacFramework::String& identifier : GetMovedEvents()) {
        const ICalRecord* record = mDatabase.FindRecord(identifier.Get());
        // The event may have been deleted later in the same sync, or may have no appointment; then
        // there is no series to correct.
        if (record == nullptr || record->GetAppointmentID() == 0) {
            continue;
        }
        const Context::Appointment appointment =
            GetDocument().FindAppointment(record->GetAppointmentID());
        if (appointment && appointment->GetExistence() == kRecordExists) {
            AddExceptionsForMovedEvents(appointment.Get());
        }
    }
    ClearMovedEvents();
    std::vector<Wish> deletions;
    deletions.swap(mDeferredDeletions);
    for (const Wish& task : deletions) {
        // Tested again because the pull went on after the task was noted: it may be gone by now,
        // or have gained children that deleting its section would take along.
        if (task->GetRecordExistence() == kRecordExists && !task->HasExistingChildren()) {
            DeleteWish(task.Get());
        }
    }
    for (const Wish& task : GetAddedWishes()) {
        task->CatchUp();
    }
    ClearAddedWishes();
    if (mCheckpoint) {
        mCheckpoint->Commit();
        mCheckpoint.reset();
    }
}

void ICalCalendarSynchronizer::Canceled() {
    // Everything the failed sync did goes back; so does what it noted for
    // its end, which the retry will note again.
    if (mCheckpoint) {
        mCheckpoint->Rollback();
        mCheckpoint.reset();
    }
    ClearAddedWishes();
    ClearMovedEvents();
    mDeferredDeletions.clear();
}

// Pushing (main thread).

void ICalCalendarSynchronizer::PushRecords(CFStringRef entity, bool all) {
    // With all set, since stays 0 and acts as no limit. Otherwise it is the local stamp of the
    // last sync: with 8 stored, a task stamped 8 stays and one stamped 9 is sent. Calendars are
    // sent only in a full push, and an unknown entity is ignored.
    ICalRecordType type = kICalEventRecord;
    if (SameString(entity, ICalCalendarDB::kCalendarEntityName.Get())) {
        if (all) {
            PushCalendars();
        }
        return;
    }
    if (SameString(entity, ICalCalendarDB::kTaskEntityName.Get())) {
        type = kICalTaskRecord;
    } else if (SameString(entity, ICalCalendarDB::kRecurrenceEntityName.Get())) {
        type = kICalRecurrenceRecord;
    } else if (!SameString(entity, ICalCalendarDB::kEventEntityName.Get())) {
        return;
    }
    std::uint32_t since = 0;
    if (!all) {
        since = GetDocument().LookupSyncInfo(mDatabase.GetCurrentContextID())->GetLocalStamp();
    }
    for (OutlineWalk section(GetDocument().FindFirstWish()); section;
         section.MoveTo(section->NextSection())) {
        // Group 0 means that no synced project has been met on the way down; the recursion fills
        // it in.
        PushRecordsChangedSince(type, (*section).Get(), since, 0, false);
    }
}

void ICalCalendarSynchronizer::PushCalendars() {
    auto push = [this](ICalCalendarDB::CalendarIterator begin,
                       ICalCalendarDB::CalendarIterator end) {
        for (auto it = begin; it != end; ++it) {
            Push(it->second->GetIdentifier(), FormatCalendarRecord(*it->second));
        }
    };
    push(mDatabase.UngroupedCalendarsBegin(), mDatabase.UngroupedCalendarsEnd());
    push(mDatabase.GroupedCalendarsBegin(), mDatabase.GroupedCalendarsEnd());
}

// Decides what a task should be in the calendar (events, a calendar task or nothing) and then does
// the same for its children. It runs once for each record type, and the helpers return at once
// when the type is not theirs, so each pass takes the same branch but sends one kind of record.
void ICalCalendarSynchronizer::PushRecordsChangedSince(ICalRecordType type, WishRecord* task,
                                                       std::uint32_t since, std::int32_t group,
                                                       bool deleted) {
    if (task->GetRecordExistence() != kRecordExists) {
        // Passed down by value: the children of a deleted task count as deleted, its siblings do
        // not.
        deleted = true;
    }
    const std::int32_t project = mDatabase.ProjectToGroupNumber(task->GetWishID());
    // A project's own group replaces the inherited one, and 0 stands for "not synced". Under a
    // project of valid group 3 the tasks get 3; if that group is not valid they get 0 and their
    // records are withdrawn.
    if (project > 0) {
        group = mDatabase.IsInValidSyncGroup(task->GetWishID()) ? project : 0;
    }
    if (group == 0 || deleted) {
        // The condition that follows fills the vector inside itself with the comma operator. Since
        // && stops early, appointments are looked up only for tasks scheduled by calendar.
        PushDeletionForWishAndAppointments(type, task);
    } else if (std::vector<Context::Appointment> existing;
               task->GetScheduleType() == kScheduleByCalendar &&
               (GetDocument().ExistingAppointmentsForWish(task->GetWishID(), existing),
                !existing.empty())) {
        // A calendar task is shown by its events only.
        for (const Context::Appointment& appointment :
             AllAppointments(GetDocument(), task->GetWishID())) {
            // The loop takes in deleted appointments as well, because their records still have to
            // be withdrawn from the calendar.
            if (appointment->GetExistence() == kRecordExists) {
                PushEventAndRecurrence(type, task, appointment.Get(), group, since);
            } else {
                PushDeletion(type, appointment.Get(), kICalEventRecord);
                PushDeletion(type, appointment.Get(), kICalRecurrenceRecord);
            }
        }
        // The task may have been sent as a calendar task before it got its appointments; left
        // there, it would show twice.
        PushDeletion(type, task);
    } else if (!task->HasExistingChildren() && project == 0) {
        // Project is exactly 0 here. A positive or negative number goes to the last branch.
        PushTask(type, task, group, since);
        PushDeletionForAppointments(type, task);
    } else {
        // Parents and projects are no calendar tasks.
        PushDeletionForWishAndAppointments(type, task);
    }
    // Next also stops at deleted tasks, whose records must be withdrawn. NextSection skips the
    // subtree that the recursion has just handled, and the loop ends at the first task that is not
    // deeper: for a task at level 2, at the next one of level 2 or less.
    const int level = task->GetLevel();
    for (OutlineWalk child(task->Next()); child && child->GetLevel() > level;
         child.MoveTo(child->NextSection())) {
        PushRecordsChangedSince(type, (*child).Get(), since, group, deleted);
    }
}

void ICalCalendarSynchronizer::PushTask(ICalRecordType type, WishRecord* task, std::int32_t group,
                                        std::uint32_t since) {
    if (type != kICalTaskRecord) {
        return;
    }
    // A task without a record has never been sent or has lost its record, so it goes out whatever
    // its stamp, under a new identifier.
    ICalRecord* record = mDatabase.FindRecord(task->GetWishID());
    if (record == nullptr) {
        const MacFramework::String identifier = GenerateUniqueRecordID();
        const MacFramework::String calendar = GetCalendarID(group, nullptr);
        record = mDatabase.NewRecord(identifier.Get(), kICalTaskRecord);
        record->SetWishID(task->GetWishID());
        record->SetCalendarID(calendar);
        const MacFramework::Dictionary sent = FormatTaskRecord(task, calendar.Get());
        NoteSentTask(record, *task, sent);
        Push(identifier, sent);
        return;
    }
    const MacFramework::String calendar = GetCalendarID(group, record);
    // A task can land in another group because a project above it changed, which need not touch
    // its own stamp. The calendar is therefore compared as well.
    const bool moved = !(calendar == record->GetCalendarID());
    if (task->GetModificationStamp() > since || moved) {
        record->SetCalendarID(calendar);
        const MacFramework::Dictionary sent = FormatTaskRecord(task, calendar.Get());
        NoteSentTask(record, *task, sent);
        Push(record->GetRecordID(), sent);
    }
}

void ICalCalendarSynchronizer::PushEventAndRecurrence(ICalRecordType type, WishRecord* task,
                                                      AppointmentRecord* appointment,
                                                      std::int32_t group, std::uint32_t since) {
    // Works like PushTask, with one record for the event and another for its recurrence rule, each
    // created in the pass for its own type.
    const AppointmentID id = appointment->GetAppointmentID();
    if (type == kICalEventRecord) {
        ICalRecord* record = mDatabase.FindRecord(id, kICalEventRecord);
        if (record == nullptr) {
            const MacFramework::String identifier = GenerateUniqueRecordID();
            const MacFramework::String calendar = GetCalendarID(group, nullptr);
            record = mDatabase.NewRecord(identifier.Get(), kICalEventRecord);
            record->SetAppointmentID(id);
            record->SetCalendarID(calendar);
            const MacFramework::Dictionary event = FormatEventRecord(appointment, calendar.Get());
            NoteSentEvent(record, appointment, event);
            Push(identifier, event);
            return;
        }
        const MacFramework::String calendar = GetCalendarID(group, record);
        const bool moved = !(calendar == record->GetCalendarID());
        // A change of the task alone is enough: with since at 8, a task stamped 9 sends its event
        // again even if the appointment is still at 5.
        if (since < task->GetModificationStamp() || since < appointment->GetModificationStamp() ||
            moved) {
            record->SetCalendarID(calendar);
            const MacFramework::Dictionary event = FormatEventRecord(appointment, calendar.Get());
            NoteSentEvent(record, appointment, event);
            Push(record->GetRecordID(), event);
        }
    } else if (type == kICalRecurrenceRecord) {
        ICalRecord* record = mDatabase.FindRecord(id, kICalRecurrenceRecord);
        if (appointment->GetRepeatType() == kRepeatNone) {
            // A rule the planner refused is the calendar's: the appointment
            // that stands for its event once does not end it.
            if (record == nullptr || !record->IsRefused()) {
                // Does nothing when there is no record, which is the usual case for an appointment
                // that does not repeat.
                PushDeletion(kICalRecurrenceRecord, appointment, kICalRecurrenceRecord);
            }
            return;
        }
        if (record != nullptr) {
            // Sent when the planner's series changed from what the calendar
            // holds, or when a rule of the planner's own replaces a refused
            // one; a change of the appointment alone sends nothing over it.
            if (record->IsRefused() || (appointment->GetModificationStamp() > since &&
                                        RuleChangedSinceSynced(*record, *appointment))) {
                NoteSentRule(record, *appointment);
                Push(record->GetRecordID(), FormatRecurrenceRecord(appointment));
            }
            return;
        }
        const MacFramework::String identifier = GenerateUniqueRecordID();
        record = mDatabase.NewRecord(identifier.Get(), kICalRecurrenceRecord);
        record->SetAppointmentID(id);
        // Ties the rule to its event. If the event has no record at this point, the rule is still
        // sent, but its record gets no main identifier.
        if (const ICalRecord* event = mDatabase.FindRecord(id, kICalEventRecord)) {
            record->SetMainRecordID(event->GetRecordID());
        }
        NoteSentRule(record, *appointment);
        Push(identifier, FormatRecurrenceRecord(appointment));
    }
}

MacFramework::String ICalCalendarSynchronizer::GetCalendarID(std::int32_t group,
                                                             const ICalRecord* record) const {
    // The calendar a record is already in wins as long as it exists and belongs to the group. With
    // calendars A and B in group 3, an event in B stays in B; once B leaves the group, the event
    // goes to the first calendar, A. A group without calendars gives an empty string.
    if (record != nullptr && !record->GetCalendarID().empty() &&
        mDatabase.FindCalendar(record->GetCalendarID().Get()) != nullptr &&
        mDatabase.CalendarToGroupNumber(record->GetCalendarID().Get()) == group) {
        return record->GetCalendarID();
    }
    if (const ICalCalendar* first = mDatabase.FirstCalendarInGroup(group)) {
        return first->GetIdentifier();
    }
    return {};
}

void ICalCalendarSynchronizer::PushDeletion(ICalRecordType type, WishRecord* task) {
    if (type != kICalTaskRecord) {
        return;
    }
    ICalRecord* record = mDatabase.FindRecord(task->GetWishID());
    // If the choices say no, the record stays too, so the task remains tied to its calendar entry
    // and the matter comes up again at the next push.
    if (record != nullptr && ShouldPushDeleteToICal(task)) {
        // Queued before the record is deleted, since the identifier is read from it. The queue
        // keeps its own string.
        PushDeletion(record->GetRecordID());
        mDatabase.DeleteRecord(record);
    }
}

void ICalCalendarSynchronizer::PushDeletion(ICalRecordType type, AppointmentRecord* appointment,
                                            ICalRecordType recordType) {
    // Callers ask for both kinds in every pass; only the kind being pushed now gets through.
    if (type != recordType) {
        return;
    }
    ICalRecord* record = mDatabase.FindRecord(appointment->GetAppointmentID(), recordType);
    if (record != nullptr && ShouldPushDeleteToICal(appointment)) {
        PushDeletion(record->GetRecordID());
        mDatabase.DeleteRecord(record);
    }
}

void ICalCalendarSynchronizer::PushDeletionForAppointments(ICalRecordType type, WishRecord* task) {
    for (const Context::Appointment& appointment :
         AllAppointments(GetDocument(), task->GetWishID())) {
        PushDeletion(type, appointment.Get(), kICalRecurrenceRecord);
        PushDeletion(type, appointment.Get(), kICalEventRecord);
    }
}

void ICalCalendarSynchronizer::PushDeletionForWishAndAppointments(ICalRecordType type,
                                                                  WishRecord* task) {
    PushDeletion(type, task);
    PushDeletionForAppointments(type, task);
}

bool ICalCalendarSynchronizer::ShouldPushDeleteToICal(WishRecord* task) const {
    // Without choices every deletion is passed on. The same holds in the other direction in
    // ObeyDeleteFromICal.
    return mChoices == nullptr || mChoices->ShouldPushDeleteToICal(Wish(task));
}

bool ICalCalendarSynchronizer::ShouldPushDeleteToICal(AppointmentRecord* appointment) const {
    if (appointment == nullptr) {
        return false;
    }
    // An appointment has no choice of its own; the answer for its task decides.
    const Wish task = appointment->GetWish();
    return mChoices == nullptr || mChoices->ShouldPushDeleteToICal(task);
}

// Note the reversed sense: the choices say what to ignore, this says what to carry out.
bool ICalCalendarSynchronizer::ObeyDeleteFromICal(WishRecord* task) const {
    return mChoices == nullptr || !mChoices->ShouldIgnoreDeleteFromICal(Wish(task));
}

bool ICalCalendarSynchronizer::ObeyDeleteFromICal(AppointmentRecord* appointment) const {
    if (appointment == nullptr) {
        return false;
    }
    const Wish task = appointment->GetWish();
    return mChoices == nullptr || !mChoices->ShouldIgnoreDeleteFromICal(task);
}

// Pulling (main thread).

void ICalCalendarSynchronizer::AddOrModify(CFStringRef recordID, CFDictionaryRef record, bool add) {
    const MacFramework::Dictionary dictionary = MacFramework::Dictionary::Retain(record);
    MacFramework::String entity;
    dictionary.Get(kRecordEntityNameKey, entity);
    if (entity == ICalCalendarDB::kCalendarEntityName) {
        // A modification of an unknown calendar is dropped, while an addition always goes through.
        // If the database answers with an identifier, the session is told to use that one for the
        // record.
        if (add || mDatabase.FindCalendar(recordID) != nullptr) {
            const MacFramework::String kept = mDatabase.UpdateCalendarRecord(recordID, record);
            if (!kept.empty()) {
                SetRecordIdentifier(kept);
            }
        }
        return;
    }
    if (add) {
        ICalRecordType type = kICalEventRecord;
        if (entity == ICalCalendarDB::kTaskEntityName) {
            type = kICalTaskRecord;
        } else if (entity == ICalCalendarDB::kRecurrenceEntityName) {
            type = kICalRecurrenceRecord;
        } else if (!(entity == ICalCalendarDB::kEventEntityName)) {
            // Returns before NewRecord, so an entity the planner does not handle leaves no record
            // behind.
            return;
        }
        ICalRecord* added = mDatabase.NewRecord(recordID, type);
        // The record takes its own fields from the dictionary first, since the Add methods below
        // are given both.
        added->ReadFromDictionary(record);
        switch (type) {
        case kICalEventRecord:
            AddEventRecord(added, dictionary);
            break;
        case kICalTaskRecord:
            AddTaskRecord(added, dictionary);
            break;
        case kICalRecurrenceRecord:
            AddRecurrenceRecord(added, dictionary);
            break;
        }
        return;
    }
    ICalRecord* known = mDatabase.FindRecord(recordID);
    // A change to a record the planner does not know is dropped, not turned into an addition.
    if (known == nullptr) {
        return;
    }
    known->ReadFromDictionary(record);
    // A modification goes by the type stored with the known record, not by the entity name in the
    // dictionary.
    switch (known->GetRecordType()) {
    case kICalTaskRecord:
        ModifyTask(known, dictionary);
        break;
    case kICalRecurrenceRecord:
        // A changed rule is applied the same way as a new one.
        AddRecurrenceRecord(known, dictionary);
        break;
    case kICalEventRecord:
        ModifyEvent(known, dictionary);
        break;
    }
}

void ICalCalendarSynchronizer::Delete(CFStringRef recordID) {
    // The identifier alone does not tell what it names, so calendars are tried first and records
    // after them.
    if (ICalCalendar* calendar = mDatabase.FindCalendar(recordID)) {
        mDatabase.EraseCalendar(calendar);
        return;
    }
    ICalRecord* record = mDatabase.FindRecord(recordID);
    if (record == nullptr) {
        return;
    }
    // Holds the record while the task or appointment it stands for is deleted, because it is still
    // used at the end.
    const ICalRecordReference keep(record);
    MerrowDataDocument& data = GetDocument();
    switch (record->GetRecordType()) {
    case kICalTaskRecord:
        // A task record without a wish identifier is tied to an appointment instead. A task with
        // children stays, since deleting it would remove its whole section.
        if (record->GetWishID() != 0) {
            const Wish task = data.FindWish(record->GetWishID());
            if (task && task->GetRecordExistence() == kRecordExists &&
                ObeyDeleteFromICal(task.Get()) && !task->HasExistingChildren()) {
                DeleteWish(task.Get());
            }
        } else {
            DeleteAppointmentAndMaybeWish(record->GetAppointmentID());
        }
        break;
    case kICalRecurrenceRecord:
        if (record->GetAppointmentID() != 0) {
            const Context::Appointment appointment =
                data.FindAppointment(record->GetAppointmentID());
            if (appointment && appointment->GetExistence() == kRecordExists &&
                ObeyDeleteFromICal(appointment.Get())) {
                // Losing the rule does not delete the appointment; it just stops repeating.
                EndRepeat(appointment.Get());
            }
        }
        break;
    case kICalEventRecord:
        // An event with a main record belongs to a series. The series is noted here, and Finished
        // adds the exceptions once everything has been pulled.
        if (!record->GetMainRecordID().empty()) {
            NoteMovedEvent(record->GetMainRecordID());
        }
        DeleteAppointmentAndMaybeWish(record->GetAppointmentID());
        break;
    }
    // The record goes even when the choices kept the planner's item. With no record left, the next
    // push treats that item as never sent and gives it a new identifier.
    mDatabase.DeleteRecord(record);
}

// Deletes one appointment and, if it was the last, its task too. Of two appointments the first
// deletion leaves one and the task stays; the second leaves none and the task goes, unless it has
// children.
void ICalCalendarSynchronizer::DeleteAppointmentAndMaybeWish(AppointmentID id) {
    if (id == 0) {
        return;
    }
    MerrowDataDocument& data = GetDocument();
    const Context::Appointment appointment = data.FindAppointment(id);
    if (!appointment || appointment->GetExistence() != kRecordExists ||
        !ObeyDeleteFromICal(appointment.Get())) {
        return;
    }
    // The selection is cleared first, so that it does not keep pointing at a deleted appointment.
    if (data.GetSelection().GetAppointment() == appointment) {
        data.Deselect();
    }
    appointment->Delete();
    // Deleting marks the appointment; the reference held above still leads to its task.
    const Wish task = appointment->GetWish();
    if (!task || task->GetRecordExistence() != kRecordExists || task->HasExistingChildren()) {
        return;
    }
    std::vector<Context::Appointment> left;
    data.ExistingAppointmentsForWish(task->GetWishID(), left);
    if (left.empty()) {
        DeleteWish(task.Get());
    }
}

// Removes the whole section, children included, so each caller first makes sure there are no
// existing children.
void ICalCalendarSynchronizer::DeleteWish(WishRecord* task) {
    MerrowDataDocument& data = GetDocument();
    if (data.GetSelectedWish().Get() == task) {
        data.Deselect();
    }
    task->DeleteSection(true);
}

// Notes, without deleting anything, the childless tasks that are scheduled by calendar and lie
// under a project in a valid group. Finished deletes them later. The flag is passed down by value,
// so a nested project overrides it for its own subtree only.
void ICalCalendarSynchronizer::CollectTasksWithAppointments(WishRecord* wish, bool inValidGroup) {
    if (!wish->HasExistingChildren()) {
        if (inValidGroup && wish->GetScheduleType() == kScheduleByCalendar) {
            mDeferredDeletions.emplace_back(wish);
        }
        return;
    }
    // A task that is no project leaves the inherited answer as it is.
    if (mDatabase.ProjectToGroupNumber(wish->GetWishID()) > 0) {
        inValidGroup = mDatabase.IsInValidSyncGroup(wish->GetWishID());
    }
    const int level = wish->GetLevel();
    for (OutlineWalk child(wish->NextExisting()); child && child->GetLevel() > level;
         child.MoveTo(child->NextExistingSection())) {
        CollectTasksWithAppointments((*child).Get(), inValidGroup);
    }
}

} // namespace Vantrell::Merrow
