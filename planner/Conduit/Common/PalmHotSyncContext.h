// PalmHotSyncContext: the handheld edition's data set during one HotSync, a
// data set like any other for the synchronizers. Its record databases are
// the images of the handheld's databases (tasks, places, appointments, sync
// partners); it also owns the handheld's To Do database and the handheld
// application's preferences. It loads them all from the handheld, keeps
// every change in memory until WriteDBs writes them back, with the
// sync-in-progress flag set on the handheld around the writes. It keeps no
// completions, reminders or annotations.
#pragma once

#include "Conduit/Common/PalmAppointmentHandheld.h"
#include "Conduit/Common/PalmPlaceHandheld.h"
#include "Conduit/Common/PalmSyncHandheld.h"
#include "Conduit/Common/PalmToDoHandheld.h"
#include "Conduit/Common/PalmWishHandheld.h"
#include "Engine/PlaceMonitor.h"
#include "Engine/RecordDatabaseContext.h"
#include "Platform/TextEncoding.h"

#include <cstdint>
#include <memory>
#include <optional>

class DesktopContext;
class PalmHotSyncAppointmentDatabase;
class PalmHotSyncMerrowPrefs;
class PalmHotSyncPlaceDatabase;
class PalmHotSyncSyncDatabase;
class PalmHotSyncToDoDatabase;
class PalmHotSyncWishDatabase;
class ReminderDatabase;
class ReminderRecord;
struct RecordDatabases;
namespace VantConduit {
class ConduitInterface;
}
namespace Vantrell::Merrow {
class MerrowDataDocument;
}

class PalmHotSyncContext : public RecordDatabaseContext,
                           private PlaceMonitor,
                           public PalmWishHandheld,
                           public PalmPlaceHandheld,
                           public PalmAppointmentHandheld,
                           public PalmSyncHandheld,
                           public PalmToDoHandheld {
public:
    // An empty data set for a HotSync that pairs the handheld with the
    // partner; registers with the sync manager as a conduit.
    PalmHotSyncContext(VantConduit::ConduitInterface& conduit, ContextID partner);
    ~PalmHotSyncContext() override;

    // Reads the preferences, then the sync, task, place and appointment
    // databases, then (when the handheld application exports to it) the To
    // Do database. A failure passes on; what follows is not read.
    void LoadDBs();
    // Reads the preferences and takes their synchronised settings with
    // their stamps.
    void LoadPreferences();
    // Writes the preferences, then the sync info (saying "in progress"),
    // task, place and appointment databases, then clears the flag, then the
    // To Do database. False when a write answered a failure; the flag then
    // stays set on the handheld, as it does when a write throws.
    bool WriteDBs(Vantrell::Merrow::MerrowDataDocument& document);
    // Removes every record of the sync, task, place and appointment
    // databases on the handheld.
    void PurgeDBs();
    // Sends the desktop's tasks completed after the stamp to the handheld's
    // journal application; failures are logged, never thrown.
    void ExportToDayNotez(DesktopContext& desktop, std::uint32_t stamp);
    // 1 for the Latin-1 encodings, else 5.
    int GetMaximumLeadBytes() const;

    Vantrell::TextEncoding GetEncoding() const { return mEncoding; }
    void SetEncoding(Vantrell::TextEncoding encoding) { mEncoding = encoding; }
    VantConduit::ConduitInterface& GetConduit() const { return mConduit; }
    // The desktop data set that the handheld meets in this HotSync, once
    // the document is known.
    void SetPartnerContextID(ContextID partner) { mPartner = partner; }

    PalmHotSyncWishDatabase& GetWishDB() { return *mWishDB; }
    PalmHotSyncPlaceDatabase& GetPlaceDB() { return *mPlaceDB; }
    PalmHotSyncAppointmentDatabase& GetAppointmentDB() { return *mAppointmentDB; }
    PalmHotSyncSyncDatabase& GetSyncDB() { return *mSyncDB; }
    PalmHotSyncToDoDatabase& GetToDoDB() { return *mToDoDB; }
    PalmHotSyncMerrowPrefs& GetPreferences() { return *mPreferences; }
    ReminderDatabase& GetReminderDB() { return *mReminderDB; }
    // All of them, for what handles them alike (the file's slots, checkpoints).
    RecordDatabases GetRecordDatabases();
    // Whether the handheld application exports tasks to its To Do List:
    // the To Do database is loaded and written only then.
    bool IsToDoListExported() const;

    // Completions: none kept.
    Completion CreateCompletion(std::uint32_t stamp, WishID wish) override;
    Completion FindMostRecentCompletion(WishID wish) override;
    void AttachCompletion(Completion completion) override;
    void DetachCompletion(Completion completion) override;
    void DestroyCompletionsOfWish(WishID id) override;
    [[nodiscard]] std::unique_ptr<CompletionsByModStampEnumerator>
    NewCompletionsAfterEnumerator(std::uint32_t stamp) override;

    // Bookkeeping: the task database's.
    Time GetCreationTime(int platform) override;
    void SetCreationTime(int platform, Time time) override;
    // The data stays in memory until WriteDBs: a snapshot of every index
    // and record, and of the handheld's own state (To Do items, the
    // preferences, the records to delete and every record's handheld record
    // ID), restored in place on rollback.
    [[nodiscard]] std::unique_ptr<Vantrell::Merrow::Checkpoint> NewCheckpoint() override;

    // Appointments.
    // A plain copy under the ID, entered into no index.
    Appointment CopyAppointment(AppointmentID id, AppointmentRecord* source) override;
    void Destroy(AppointmentRecord* appointment) override;
    void SanityCheckAppointments(SanityChecker& checker) override;

    // The place and task databases' checks, then the data set's own.
    void SanityCheck(SanityChecker& checker) override;
    // Checks and repairs the data read from the handheld, with the repairs
    // logged; data still inconsistent after a repair ends the sync
    // (SyncErrorCodeException 0x4001).
    void PrepareToSync() override;

    // Reminders: none.
    std::uint32_t CountReminders();
    ReminderRecord* FindReminderByIndex(std::uint32_t index);

    // The data set's monitor: a section leaving the outline and a place
    // being merged also leave the To Do import rules.
    void ChangingWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void DeletingPlace(PlaceID oldPlace, PlaceID substitute) override;

    // PalmWishHandheld, PalmPlaceHandheld, PalmAppointmentHandheld,
    // PalmSyncHandheld.
    CFStringEncoding GetHandheldEncoding() const override { return mEncoding.GetValue(); }
    int GetMaxLeadBytes() const override { return GetMaximumLeadBytes(); }
    void UpdateWishName(const Wish& wish, const MacFramework::String& name) override;
    void UpdateWishNote(const Wish& wish, const MacFramework::String& notes) override;
    void UpdateWishIsDone(const Wish& wish, bool done) override;
    void UpdateWishSchedule(const Wish& wish, ScheduleType type, Time time) override;
    void UpdateWishPlace(const Wish& wish) override;
    void WithdrawWish(const Wish& wish) override;
    std::uint32_t GetDateBookCreator() const override;
    ContextID GetPartnerContextID() const override { return mPartner; }

    // PalmToDoHandheld.
    bool FindPlaceToDoExport(PlaceID place, bool& exported, std::uint16_t& category) override;
    void RemovePlacesFromToDoCategory(std::uint16_t category) override;
    bool HasToDoPreferences() const override;
    bool GetNoPlaceToDoExport(std::uint16_t& category) const override;
    std::uint8_t GetToDoImportMode() const override;
    bool IsToDoImportOn() const override;
    void TurnToDoImportOff() override;
    void ClearToDoImportMapping(std::uint16_t category) override;
    CategoryBlock GetSyncedToDoCategories() const override;
    void SetSyncedToDoCategories(const CategoryBlock& block) override;

protected:
    // The binary slot format: the identity, the preferences and the
    // databases, as a desktop data set has them.
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    class Checkpoint;
    // Shows the step's progress text and lets the host run.
    void Step(const char* progress);

    VantConduit::ConduitInterface& mConduit;
    ContextID mPartner;
    std::unique_ptr<PalmHotSyncMerrowPrefs> mPreferences;
    std::unique_ptr<PalmHotSyncWishDatabase> mWishDB;
    std::unique_ptr<PalmHotSyncPlaceDatabase> mPlaceDB;
    std::unique_ptr<PalmHotSyncAppointmentDatabase> mAppointmentDB;
    std::unique_ptr<PalmHotSyncSyncDatabase> mSyncDB;
    std::unique_ptr<PalmHotSyncToDoDatabase> mToDoDB;
    // Never filled: the handheld has no reminders.
    std::unique_ptr<ReminderDatabase> mReminderDB;
    std::uint32_t mConduitID = 0;
    Vantrell::TextEncoding mEncoding;
    // The sync database's stamp when loaded: the handheld's own changes
    // since the last sync carry it.
    std::optional<std::uint32_t> mLoadedStamp;
};
