// Syncs one document with the calendar through the sync engine: which
// entities take part, which records are pushed, how deletions travel both
// ways and which pulled changes are taken. The records' formats are the
// mapping's; the document owns one synchronizer for its life.
//
// A sync runs on a worker thread (ICalSyncManager) that talks only to the
// engine: every callback, and every read or change of the data set and the
// bookkeeping, is handed to the main thread, which the worker waits for.
// The data set and the bookkeeping are checkpointed when a session begins:
// a finished session keeps the changes, a failed one puts both back, so
// that the retry (the anchors stay as they were) starts from a clean state.
#pragma once

#include "Mac/Sources/ICalRecordMapping.h"
#include "Vantrell/SyncServices/SyncAlertHandler.h"
#include "Vantrell/SyncServices/SyncSession.h"

#include "Engine/RecordTypes.h"
#include "Interface/Application/MainThreadHandOff.h"
#include "Interface/Events/Timer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Vantrell::Merrow {

enum ICalRecordType : std::uint8_t;
class Checkpoint;
class ICalCalendarDB;
class ICalDeletionChoices;
class SyncedDocument;

class ICalCalendarSynchronizer : public Vantrell::SyncServices::SyncSession::Callbacks,
                                 public Vantrell::SyncServices::SyncAlertHandler,
                                 public ICalRecordMapping {
public:
    // Seconds between the checks of the modification timer.
    static constexpr double kModificationInterval = 120.0;

    // Main thread. The timer runs from now on.
    ICalCalendarSynchronizer(ICalCalendarDB& database, SyncedDocument& document);
    ~ICalCalendarSynchronizer() override;

    // The open document the database belongs to.
    SyncedDocument& GetSyncedDocument() const { return mDocument; }

    bool ShouldSyncWithICal() const;
    bool ShouldSyncWithICalAutomatically() const;
    void InstallAlertHandlerIfNecessary();
    void ContextIDChanged();
    void InstallCalendarFilter();
    void UpdateSyncServicesCalendarFilter() { InstallCalendarFilter(); }
    // The next sync finds the anchors of the events, tasks and repeat rules
    // (and, with the flag, of the calendars) changed and syncs them slowly.
    void ResetSyncAnchors(bool calendarsToo);
    // The timer's check: a blocking full sync of an automatically synced
    // document changed since its last sync.
    void SyncWithICalIfModified();

    // The answers for the next sync; the caller keeps them alive until it
    // returns. Reset when a full sync returns.
    void SetChoices(ICalDeletionChoices* choices) { mChoices = choices; }

    // Worker thread. Failures throw, with the anchors, the partner record,
    // the data set and the bookkeeping as they were.
    void SyncWithICal();
    void SyncWithICalCalendars();

    // Alerts: another client synced entities (main thread).
    void ClientWillSyncEntityNames(ISyncClient* client, CFArrayRef entityNames) override;

    // The session's callbacks; each runs its work on the main thread.
    void RemoveAllRecordsForEntity(CFStringRef entity) override;
    void PushAllRecordsForEntity(CFStringRef entity) override;
    void PushChangedRecordsForEntity(CFStringRef entity) override;
    void AddRecord(CFStringRef recordID, CFDictionaryRef record) override;
    void ModifyRecord(CFStringRef recordID, CFDictionaryRef record) override;
    void DeleteRecord(CFStringRef recordID) override;
    void SyncStarted() override;
    void SyncFinished() override;
    void SyncCanceled() override;

    // The real time the worker spent waiting for the main thread, summed
    // over every sync (for measurements).
    double GetHandOffSeconds() const { return mHandOffNanoseconds.load() / 1e9; }

protected:
    void FormatRecordProperty(const char* key, const MacFramework::String& value) override;
    void FormatRecordProperty(const char* key, CFDateRef value) override;
    void FormatRecordProperty(const char* key, bool value) override;
    void FormatRecordProperty(const char* key, const Vantrell::CalendarDate& value) override;
    void RefuseRecord() override;

private:
    // A push or a deletion prepared on the main thread, sent by the worker.
    struct Outgoing {
        MacFramework::String mRecordID;
        MacFramework::Dictionary mRecord; // empty for a deletion
        bool mDelete = false;
    };

    // Runs the work on the main thread, then sends what it prepared.
    void OnMainThread(const std::function<void()>& work);
    void SendOutgoing();
    void Push(const MacFramework::String& recordID, const MacFramework::Dictionary& record);
    void PushDeletion(const MacFramework::String& recordID);

    // Main thread.
    void Started();
    void Finished();
    void Canceled();
    void PushRecords(CFStringRef entity, bool all);
    void PushCalendars();
    void PushRecordsChangedSince(ICalRecordType type, WishRecord* task, std::uint32_t since,
                                 std::int32_t group, bool deleted);
    void PushTask(ICalRecordType type, WishRecord* task, std::int32_t group, std::uint32_t since);
    void PushEventAndRecurrence(ICalRecordType type, WishRecord* task,
                                AppointmentRecord* appointment, std::int32_t group,
                                std::uint32_t since);
    void PushDeletion(ICalRecordType type, WishRecord* task);
    void PushDeletion(ICalRecordType type, AppointmentRecord* appointment,
                      ICalRecordType recordType);
    void PushDeletionForAppointments(ICalRecordType type, WishRecord* task);
    void PushDeletionForWishAndAppointments(ICalRecordType type, WishRecord* task);
    MacFramework::String GetCalendarID(std::int32_t group, const ICalRecord* record) const;
    bool ShouldPushDeleteToICal(WishRecord* task) const;
    bool ShouldPushDeleteToICal(AppointmentRecord* appointment) const;
    bool ObeyDeleteFromICal(WishRecord* task) const;
    bool ObeyDeleteFromICal(AppointmentRecord* appointment) const;
    void AddOrModify(CFStringRef recordID, CFDictionaryRef record, bool add);
    void Delete(CFStringRef recordID);
    void DeleteAppointmentAndMaybeWish(AppointmentID appointment);
    void DeleteWish(WishRecord* task);
    // The tasks a replacement of every event would delete, kept for the end.
    void CollectTasksWithAppointments(WishRecord* wish, bool inValidGroup);
    // What ends a failed sync when its session could not end it.
    void RollbackIfStarted();
    // The session that did not begin, or stopped, failed the sync.
    void Perform(Vantrell::SyncServices::SyncSession& session, std::uint32_t anchor);

    ICalCalendarDB& mDatabase;
    SyncedDocument& mDocument;
    MacFramework::Timer mModificationTimer;
    ICalDeletionChoices* mChoices = nullptr;
    std::unique_ptr<Checkpoint> mCheckpoint;
    std::vector<Wish> mDeferredDeletions;
    std::vector<Outgoing> mOutgoing;
    MacFramework::MainThreadHandOff mHandOff;
    std::atomic<std::int64_t> mHandOffNanoseconds{0};
};

} // namespace Vantrell::Merrow
