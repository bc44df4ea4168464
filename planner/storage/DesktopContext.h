// The in-memory data set behind every desktop document (.mwd): it owns the
// record databases, answers the data set's storage operations from them,
// and writes and reads the whole data set as slots of the binary format.
#pragma once

#include "Engine/RecordDatabaseContext.h"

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

class DesktopContext : public RecordDatabaseContext {
public:
    // A new, empty data set with a fresh identity; with the flag, filled
    // with the sample outline.
    explicit DesktopContext(bool createInitialData);
    ~DesktopContext() override;

    // Completions.
    Completion CreateCompletion(std::uint32_t stamp, WishID wish) override;
    Completion FindMostRecentCompletion(WishID wish) override;
    void AttachCompletion(Completion completion) override;
    void DetachCompletion(Completion completion) override;
    void DestroyCompletionsOfWish(WishID id) override;
    [[nodiscard]] std::unique_ptr<CompletionsByModStampEnumerator>
    NewCompletionsAfterEnumerator(std::uint32_t stamp) override;

    // Bookkeeping.
    Time GetCreationTime(int platform) override;
    void SetCreationTime(int platform, Time time) override;
    // A snapshot of every index and record, restored in place on rollback.
    [[nodiscard]] std::unique_ptr<Vantrell::Merrow::Checkpoint> NewCheckpoint() override;

    // Reads a desktop document file into this data set. The file is opened
    // for reading only, so read-only documents (installed sample data,
    // read-only media) load. Errors of opening or reading pass as
    // exceptions (ErrorCodeException, StorableObject::DataFormatError);
    // the caller then discards the data set.
    void LoadMWDFile(const std::filesystem::path& path);
    // Reads a whole desktop document from the stream: refuses, with
    // StorableObject::DataFormatError, one that holds no slot at all (a
    // document always records its identity) or whose end tag is followed by
    // more bytes, such as a file of zeros, so that such a file is never
    // taken for an empty document and saved over.
    void ReadDocument(DataInputStream& stream);
    // Writes the whole data set as a desktop document file through a safe
    // save: the old file stays as it was unless the new one was written
    // completely.
    void WriteMWDFile(const std::filesystem::path& path);
    // Writes the whole data set into the auto-save file at the path through
    // the same safe save as WriteMWDFile: a crash on the way leaves no
    // part-file under the auto-save's name. The document's own file is not
    // touched.
    void WriteAutoSave(const std::filesystem::path& path);
    // Whether the file holds exactly what WriteMWDFile would write now; a
    // file that cannot be read holds nothing. Nothing is written.
    bool FileHoldsDataSet(const std::filesystem::path& path);

    // Appointments.
    Appointment CopyAppointment(AppointmentID id, AppointmentRecord* source) override;
    void Destroy(AppointmentRecord* appointment) override;
    // The place and task databases' checks, then the data set's own.
    void SanityCheck(SanityChecker& checker) override;
    // The appointment database's check, then the data set's one.
    void SanityCheckAppointments(SanityChecker& checker) override;
    // The data set's purge, then the completions older than the horizon.
    void PurgeCompletedTasks(ProgressMonitor& progress, RecordExistence mode) override;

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

    // Whether reading the data set last had to rebuild its outline's links
    // (RepairOutlineIfUnwalkable), or give a record read under an identity it
    // cannot have a new one: it then no longer holds what its file does.
    bool OutlineRepairedOnRead() const;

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
    // Whether the check of what was read has seen the outline links free
    // of cycles, so that the open needs no pass of its own over them.
    bool mOutlineLinksChecked = false;
    bool mOutlineRepairedOnRead = false;

    // The size of the document file last read or written, so that the next
    // save sets its buffer aside at once rather than growing it step by step.
    std::uint32_t mDocumentSize = 0;
};
