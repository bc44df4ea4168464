// The in-memory data set behind every desktop document (.mwd): it owns the
// record databases, answers the data set's storage operations from them,
// and writes and reads the whole data set as slots of the binary format.
#pragma once

#include "Engine/Context.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class CompletionDatabase;
class DesktopAppointmentDatabase;
class DesktopPlaceDatabase;
class DesktopSyncDatabase;
class DesktopWishDatabase;
class ReminderDatabase;
class ReminderRecord;

namespace VantPlatform {
class OpenFileHandle;
}

class DesktopContext : public Context {
public:
    // A new, empty data set with a fresh identity; with the flag, filled
    // with the sample outline.
    explicit DesktopContext(bool createInitialData);
    ~DesktopContext() override;

    // Tasks.
    Wish CreateBlankWish(WishID id) override;
    std::uint32_t CountWishes() const override;
    std::unique_ptr<WishEnumerator> AllWishes() override;
    std::unique_ptr<WishEnumerator> AllWishAnnotations() override;
    Wish AddAnnotation(WishRecord* wish, ContextID partner) override;
    bool HasAnnotations(WishID id) override;
    bool HasAnyWishAnnotations() override;
    std::unique_ptr<WishEnumerator> FindAnnotations(WishID id) override;
    Wish FindAnnotation(WishID id, ContextID partner) override;
    void RemoveAllAnnotationsFor(WishRecord* wish) override;
    void RemoveAnnotation(WishRecord* wish, ContextID partner) override;
    Wish FindWish(WishID id) override;
    DualChannel<::WishMonitor>& GetWishDualChannel() override;
    void RemoveReferencesTo(WishRecord* wish) override;

    // Places.
    std::uint16_t CountExistingPlaces() const override;
    std::uint16_t AlphabeticIndexOf(PlaceID id) override;
    Place CreatePlace(const MacFramework::String& name, PlaceID id) override;
    Place FindPlace(PlaceID id) override;
    Place FindPlace(const MacFramework::String& name) override;
    Place FindPlaceByAlphabeticIndex(std::uint16_t index) override;
    Place FindPlaceAnnotation(PlaceID id, ContextID partner) override;
    std::unique_ptr<PlaceEnumerator> AllPlaces() override;
    std::unique_ptr<PlaceEnumerator> FindPlaceAnnotations(PlaceID id) override;
    std::unique_ptr<PlaceEnumerator> AllPlaceAnnotations() override;
    DualChannel<PlaceMonitor>& GetPlaceDualChannel() override;
    std::unique_ptr<PlaceEnumerator> AllExistingPlacesByName() override;
    void RemoveAllAnnotationsForPlace(PlaceRecord* place) override;
    Place AddAnnotation(PlaceRecord* place, ContextID partner) override;
    void RemoveAnnotation(PlaceRecord* place, ContextID partner) override;
    void ReplaceDatabaseReferences(PlaceID from, PlaceID to) override;
    void RemoveFromAnnotationIndex(PlaceRecord* place) override;
    bool HasPlaceAnnotations(PlaceID id) override;

    // Completions.
    Completion CreateCompletion(std::uint32_t stamp, WishID wish) override;
    Completion FindMostRecentCompletion(WishID wish) override;
    void AttachCompletion(Completion completion) override;
    void DetachCompletion(Completion completion) override;
    void DestroyCompletionsOfWish(WishID id) override;
    std::unique_ptr<CompletionsByModStampEnumerator>
    NewCompletionsAfterEnumerator(std::uint32_t stamp) override;

    // Sync partners and the modification stamp.
    void IncrementCurrentModificationStamp() override;
    std::uint32_t GetCurrentModificationStamp() const override;
    RefcountedReference<SyncInfoRecord> LookupSyncInfo(ContextID partner) override;
    std::unique_ptr<SyncInfoEnumerator> AllSyncInfo() override;

    // Bookkeeping.
    Time GetCreationTime(int platform) override;
    void SetCreationTime(int platform, Time time) override;
    WishID GetFirstWishID() override;
    WishID GetLastWishID() override;
    void SetFirstWishID(WishID id) override;
    void SetLastWishID(WishID id) override;
    std::unique_ptr<Vantrell::Merrow::Transaction> NewTransaction() override;
    // A snapshot of every index and record, restored in place on rollback.
    std::unique_ptr<Vantrell::Merrow::Checkpoint> NewCheckpoint() override;
    void DestroyAnnotationsForContext(ContextID partner) override;

    // Reads a desktop document file into this data set. The file is opened
    // for reading only, so read-only documents (installed sample data,
    // read-only media) load. Errors of opening or reading pass as
    // exceptions (ErrorCodeException, StorableObject::DataFormatError);
    // the caller then discards the data set.
    void LoadMWDFile(const std::filesystem::path& path);
    // Writes the whole data set as a desktop document file through a safe
    // save: the old file stays as it was unless the new one was written
    // completely.
    void WriteMWDFile(const std::filesystem::path& path);

    // Appointments.
    Appointment CreateAppointment(WishID wish, Time start, bool specificTime,
                                  AppointmentID id) override;
    Appointment CopyAppointment(AppointmentID id, AppointmentRecord* source) override;
    Appointment FindAppointment(AppointmentID id) override;
    UIChannel<AppointmentMonitor>& GetAppointmentUIChannel() override;
    std::unique_ptr<AppointmentEnumerator> AppointmentsForWish(WishID wish) override;
    Appointment FindAppointmentAnnotation(AppointmentID id, ContextID partner) override;
    std::unique_ptr<AppointmentEnumerator> FindAppointmentAnnotations(AppointmentID id) override;
    void RemoveAllAnnotationsForAppointment(AppointmentRecord* appointment) override;
    Appointment AddAnnotation(AppointmentRecord* appointment, ContextID partner) override;
    bool HasAppointmentAnnotations(AppointmentID id) override;
    void RemoveAnnotation(AppointmentRecord* appointment, ContextID partner) override;
    std::unique_ptr<AppointmentEnumerator> AllAppointmentAnnotations() override;
    void Destroy(AppointmentRecord* appointment) override;
    void Undestroy(AppointmentRecord* appointment) override;
    // The place and task databases' checks, then the data set's own.
    void SanityCheck(SanityChecker& checker) override;
    // The appointment database's check, then the data set's one.
    void SanityCheckAppointments(SanityChecker& checker) override;
    // The data set's purge, then the completions older than the horizon.
    void PurgeCompletedTasks(ProgressMonitor& progress, RecordExistence mode) override;
    std::unique_ptr<AppointmentEnumerator> AllAppointmentsAfter(AppointmentID id) override;
    std::uint32_t CountAllAppointments() override;

    virtual DesktopWishDatabase& GetWishDB();
    virtual DesktopPlaceDatabase& GetPlaceDB();
    virtual DesktopAppointmentDatabase& GetAppointmentDB();
    virtual DesktopSyncDatabase& GetSyncDB();
    CompletionDatabase& GetCompletionDB();
    ReminderDatabase& GetReminderDB();

    // The document's pending reminders in due-date order: the n-th, or null.
    ReminderRecord* FindReminderByIndex(std::uint32_t index);
    std::uint32_t CountReminders();

    // "Macintosh: <computer>, user: <full name>, file <file name>": which
    // copy of a document a data set belongs to.
    static MacFramework::String GetDocumentDescription(const MacFramework::String& fileName);

protected:
    // Fills a new data set with the sample outline.
    void CreateInitialData();
    // Writes the whole data set into the open file, which then holds
    // exactly it; nothing reaches the file unless all was written.
    void WriteDocumentInto(VantPlatform::OpenFileHandle& file);

    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;
    // Checks and repairs what was read (SanityCheckReadData) before
    // anything walks the outline, refuses an outline that the checker left
    // impossible to walk, then restores the selection that the document
    // named.
    void ReadSlotsComplete() override;
    // The consistency check of a data set just read, with a checker that
    // repairs every problem silently. A document whose user is asked after
    // opening replaces it with RepairOutlineIfUnwalkable; whatever is left
    // unrepaired is refused only when the outline cannot be walked.
    virtual void SanityCheckReadData();
    // For a reader that has a data set checked after reading (asking before
    // it repairs): repairs, silently, nothing but an outline whose links
    // form a cycle, which nothing could walk. Only the links and levels are
    // rebuilt; every other problem stays for that check to find.
    void RepairOutlineIfUnwalkable();

private:
    void WriteSelection(DataOutputStream& stream);
    void RestoreSelection();

    std::unique_ptr<DesktopWishDatabase> mWishDB;
    std::unique_ptr<DesktopPlaceDatabase> mPlaceDB;
    std::unique_ptr<DesktopAppointmentDatabase> mAppointmentDB;
    std::unique_ptr<DesktopSyncDatabase> mSyncDB;
    std::unique_ptr<CompletionDatabase> mCompletionDB;
    // Follows the task channel, so it goes before the task database.
    std::unique_ptr<ReminderDatabase> mReminderDB;

    // The selection slot's IDs, restored once the whole document is read.
    bool mSelectionRead = false;
    WishID mReadSelectedWish = 0;
    PlaceID mReadSelectedPlace = 0;
    AppointmentID mReadSelectedAppointment = 0;

    // The size of the document file last read or written, so that the next
    // save sets its buffer aside at once rather than growing it step by step.
    std::uint32_t mDocumentSize = 0;
};
