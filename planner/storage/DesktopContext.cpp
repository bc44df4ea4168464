/*
 * Binds the six in-memory databases into one data set and moves it to and from documents. Loading
 * runs from LoadMWDFile through ReadDocument to ReadSlot, which fills the databases, and
 * ReadSlotsComplete, which repairs and checks the result and then restores the selection. Saving
 * runs through WriteDocumentInto to WriteSlots. The size of the last document read or written is
 * kept as a hint for the next buffer. The constructor and destructor depend on a fixed order among
 * the databases.
 */
#include "storage/DesktopContext.h"

#include "Desktop/FileInputStream.h"
#include "Desktop/FileOutputStream.h"
#include "Engine/CompletionDatabase.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ReminderDatabase.h"
#include "Engine/SampleData.h"
#include "Engine/SanityChecker.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/Transaction.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/OpenFileHandle.h"
#include "Platform/SaveFileSafely.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopAppointmentDatabase.h"
#include "storage/DesktopCheckpoint.h"
#include "storage/DesktopPlaceDatabase.h"
#include "storage/DesktopSyncDatabase.h"
#include "storage/DesktopWishDatabase.h"
#include "storage/RecordDatabases.h"

#include "Platform/DebugBlock.h"

#include <CoreServices/MachineAndUserNames.h>

#include <vector>

namespace {
constexpr std::uint32_t kContextIDSlot = RecordDatabases::kContextIDSlot;
constexpr std::uint32_t kSelectionSlot = RecordDatabases::kSelectionSlot;

// Gathers the databases for slot reading and writing. It dereferences all six, so it can be used
// only once the constructor has made the reminder database.
RecordDatabases RecordDatabasesOf(DesktopContext& context) {
    return RecordDatabases{&context.GetWishDB(),        &context.GetPlaceDB(),
                           &context.GetAppointmentDB(), &context.GetSyncDB(),
                           &context.GetCompletionDB(),  &context.GetReminderDB()};
}

} // namespace

DesktopContext::DesktopContext(bool createInitialData)
    : mWishDB(std::make_unique<DesktopWishDatabase>(*this))
    , mPlaceDB(std::make_unique<DesktopPlaceDatabase>(*this))
    , mAppointmentDB(std::make_unique<DesktopAppointmentDatabase>(*this))
    , mSyncDB(std::make_unique<DesktopSyncDatabase>(*this))
    , mCompletionDB(std::make_unique<CompletionDatabase>(*this)) {
    // The base gets its four databases before the reminder database is built on this context, and
    // InitializeContext runs when all six exist. Sample data comes last because it needs a working
    // context.
    UseDatabases(*mWishDB, *mPlaceDB, *mAppointmentDB, *mSyncDB);
    mReminderDB = std::make_unique<ReminderDatabase>(*this);
    InitializeContext();
    if (createInitialData) {
        CreateInitialData();
    }
}

DesktopContext::~DesktopContext() {
    // Runs while every database still exists. The resets then take them down in the reverse of the
    // order in which the constructor lists them; doing it by hand keeps that order independent of
    // the member declarations and finishes before the base destructor starts.
    PrepareContextForDestruction();
    mReminderDB.reset();
    mCompletionDB.reset();
    mSyncDB.reset();
    mAppointmentDB.reset();
    mPlaceDB.reset();
    mWishDB.reset();
}

void DesktopContext::CreateInitialData() {
    Vantrell::Merrow::CreateSampleData(*this);
}

// Completions.

Context::Completion DesktopContext::CreateCompletion(std::uint32_t stamp, WishID wish) {
    return mCompletionDB->CreateCompletion(stamp, wish);
}

Context::Completion DesktopContext::FindMostRecentCompletion(WishID wish) {
    return mCompletionDB->FindMostRecentCompletion(wish);
}

void DesktopContext::AttachCompletion(Completion completion) {
    mCompletionDB->AttachCompletion(completion);
}

void DesktopContext::DetachCompletion(Completion completion) {
    mCompletionDB->DetachCompletion(completion);
}

void DesktopContext::DestroyCompletionsOfWish(WishID id) {
    mCompletionDB->DestroyCompletionsOfWish(id);
}

std::unique_ptr<CompletionsByModStampEnumerator>
DesktopContext::NewCompletionsAfterEnumerator(std::uint32_t stamp) {
    return mCompletionDB->NewCompletionsAfterEnumerator(stamp);
}

// Bookkeeping.

Time DesktopContext::GetCreationTime(int platform) {
    return mWishDB->GetCreationTime(platform);
}

void DesktopContext::SetCreationTime(int platform, Time time) {
    mWishDB->SetCreationTime(platform, time);
}

std::unique_ptr<Vantrell::Merrow::Checkpoint> DesktopContext::NewCheckpoint() {
    return std::make_unique<DesktopCheckpoint>(*this);
}

// The size is noted only after a successful read, so a document that fails to load leaves the old
// hint in place.
void DesktopContext::LoadMWDFile(const std::filesystem::path& path) {
    VantPlatform::OpenFileHandle file(path, fsRdPerm);
    FileInputStream stream(file);
    ReadDocument(stream);
    mDocumentSize = stream.GetMarker();
}

// Rejects a stream that held nothing but the end tag, and one with bytes left over: if reading
// stops at 100 in a stream of 104 bytes, DataFormatError is thrown. The test follows Read, so this
// context may already hold what was read when the error reaches the caller.
void DesktopContext::ReadDocument(DataInputStream& stream) {
    Read(stream);
    // The end tag alone is four bytes.
    if (stream.GetMarker() <= 4 || !stream.EndOfFile()) {
        throw DataFormatError();
    }
}

void DesktopContext::WriteMWDFile(const std::filesystem::path& path) {
    VantPlatform::SaveFileSafely save(VantPlatform::FileSpecification(path.parent_path()),
                                      MacFramework::String::UTF8(path.filename().string()),
                                      VantPlatform::FileType::MerrowDocument());
    {
        // The inner block destroys the file handle before the save is declared successful. If
        // writing throws, SaveWasSuccessful is never reached.
        VantPlatform::OpenFileHandle file(save.GetNewFile(), fsRdWrPerm);
        WriteDocumentInto(file);
    }
    save.SaveWasSuccessful();
}

void DesktopContext::WriteAutoSave(const std::filesystem::path& path) {
    WriteMWDFile(path);
}

// Writes the data set to memory and compares it byte for byte with the file. An ErrorCodeException
// while opening or reading, as for a missing file, counts as not holding the data set; other
// exceptions pass through.
bool DesktopContext::FileHoldsDataSet(const std::filesystem::path& path) {
    VectorOutputStream written;
    // The last size plus a sixteenth: 1600 bytes reserve 1700.
    written.Reserve(std::size_t(mDocumentSize) + mDocumentSize / 16);
    Write(written);
    try {
        VantPlatform::OpenFileHandle file(path, fsRdPerm);
        // Differing lengths settle the answer without reading the file, and equal ones make the
        // exact read below fit.
        if (file.GetEOF() != std::int64_t(written.size())) {
            return false;
        }
        std::vector<unsigned char> held(written.size());
        file.ReadExactly(held.data(), written.size());
        return held == written.GetData();
    } catch (const ErrorCodeException&) {
        return false;
    }
}

void DesktopContext::WriteDocumentInto(VantPlatform::OpenFileHandle& file) {
    FileOutputStream stream(file);
    // Documents change little between saves: room for the last one and a
    // little growth, or for one piece of a document larger than that.
    stream.Reserve(std::size_t(mDocumentSize) + mDocumentSize / 16);
    Write(stream);
    stream.Commit();
    // Set after Commit, so a failed write does not change the hint.
    mDocumentSize = static_cast<std::uint32_t>(stream.size());
}

// Appointments.

Context::Appointment DesktopContext::CopyAppointment(AppointmentID id, AppointmentRecord* source) {
    // 0 names no appointment: it asks for a fresh ID, as in CreateAppointment.
    if (id == 0) {
        id = NewAppointmentID();
    }
    // The source must not be null. The copy can be found by others only once it is in the indexes,
    // so both steps belong together.
    const Appointment copy = mAppointmentDB->NewAppointmentRecord(id, *source);
    mAppointmentDB->AddToAllIndexes(copy);
    return copy;
}

// Annotations are indexed apart from other appointments and removed by their owning context as
// well. The existence value picks the index, so it must still be the one the record was filed
// under.
void DesktopContext::Destroy(AppointmentRecord* appointment) {
    if (appointment->GetExistence() == kRecordAnnotation) {
        mAppointmentDB->RemoveAnnotation(appointment, appointment->GetContextID());
    } else {
        mAppointmentDB->RemoveFromAllIndexes(appointment);
    }
}

void DesktopContext::SanityCheck(SanityChecker& checker) {
    DebugBlock block('Sani', "SanityCheck");
    mPlaceDB->SanityCheck(checker);
    mWishDB->SanityCheck(checker);
    Context::SanityCheck(checker);
}

void DesktopContext::SanityCheckAppointments(SanityChecker& checker) {
    DebugBlock block('Sani', "SanityCheckAppointments");
    mAppointmentDB->SanityCheck(checker);
    Context::SanityCheckAppointments(checker);
}

DesktopWishDatabase& DesktopContext::GetWishDB() {
    return *mWishDB;
}

DesktopAppointmentDatabase& DesktopContext::GetAppointmentDB() {
    return *mAppointmentDB;
}

DesktopSyncDatabase& DesktopContext::GetSyncDB() {
    return *mSyncDB;
}

DesktopPlaceDatabase& DesktopContext::GetPlaceDB() {
    return *mPlaceDB;
}

CompletionDatabase& DesktopContext::GetCompletionDB() {
    return *mCompletionDB;
}

ReminderDatabase& DesktopContext::GetReminderDB() {
    return *mReminderDB;
}

ReminderRecord* DesktopContext::FindReminderByIndex(std::uint32_t index) {
    return mReminderDB->FindByIndex(index);
}

std::uint32_t DesktopContext::CountReminders() {
    return static_cast<std::uint32_t>(mReminderDB->Count());
}

MacFramework::String DesktopContext::GetDocumentDescription(const MacFramework::String& fileName) {
    // Core Services functions with Copy in their names return a reference the caller owns;
    // AlreadyRetained takes it over without retaining again, which would leak it. Passing false
    // asks for the full user name, not the short one.
    const MacFramework::String machine = MacFramework::String::AlreadyRetained(CSCopyMachineName());
    const MacFramework::String user = MacFramework::String::AlreadyRetained(CSCopyUserName(false));
    return MacFramework::String::Format(
        MacFramework::String::Localized("Macintosh: %@, user: %@, file %@"), machine, user,
        fileName);
}

// Slots.

void DesktopContext::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    // The databases get the first look at each slot. Only a tag they do not take is tried against
    // this class's own two, and the rest goes to the base.
    if (RecordDatabasesOf(*this).ReadSlot(stream, tag, length)) {
        return;
    }
    switch (tag) {
    case kContextIDSlot: {
        ContextID id = 0;
        stream >> id;
        SetContextID(id);
        break;
    }
    case kSelectionSlot:
        // Only the IDs are kept for now, since the records they name may not have been read yet;
        // RestoreSelection looks them up at the end.
        stream >> mReadSelectedWish >> mReadSelectedPlace >> mReadSelectedAppointment;
        mSelectionRead = true;
        break;
    default:
        Context::ReadSlot(stream, tag, length);
        break;
    }
}

// The order matters: rules are split and stray events given a task before the check, so it sees
// the data in its final shape, and the selection comes last, when the records it names are
// settled.
void DesktopContext::ReadSlotsComplete() {
    Context::ReadSlotsComplete();
    mOutlineRepairedOnRead = false;
    mAppointmentDB->SplitRulesOfSeveralWeekdays();
    // A task ID of 0 means that no task was given an identity, so no events have to follow one.
    if (const WishID task = mWishDB->GetIdentityGivenToTaskWithout(); task != 0) {
        mAppointmentDB->GiveEventsOfNoTaskTo(task);
    }
    mOutlineLinksChecked = false;
    SanityCheckReadData();
    // The check of what was read has usually seen the links free of cycles
    // already; a second pass over them is needed only when it could not.
    if (!mOutlineLinksChecked) {
        mWishDB->CheckOutlineLinks();
    }
    // The flag speaks only for the links as just read, so it is cleared before later edits could
    // make it stale.
    mOutlineLinksChecked = false;
    if (mSelectionRead) {
        RestoreSelection();
    }
}

// The checker lives only for this call; what is kept from it is whether it found the outline links
// free of cycles.
void DesktopContext::SanityCheckReadData() {
    SanityChecker checker;
    SanityCheck(checker);
    mOutlineLinksChecked = checker.OutlineLinksAcyclic();
}

// Also true when a task, place or appointment merely received an identity on reading: one such
// place is enough, even if the outline itself was left alone.
bool DesktopContext::OutlineRepairedOnRead() const {
    return mOutlineRepairedOnRead || mWishDB->CountIdentitiesGivenOnRead() > 0 ||
           mPlaceDB->CountIdentitiesGivenOnRead() > 0 ||
           mAppointmentDB->CountIdentitiesGivenOnRead() > 0;
}

void DesktopContext::RepairOutlineIfUnwalkable() {
    mOutlineRepairedOnRead = MakeOutlineWalkable();
    mOutlineLinksChecked = true;
}

// Tries task, place and appointment in that order. With task 5 and appointment 9 in the slot, the
// appointment ends up selected; if 9 has been deleted, task 5 stays. An ID of 0 is skipped.
void DesktopContext::RestoreSelection() {
    // Records that are missing, deleted or archived are not selected; when
    // the slot names several records, the last one selected stays.
    if (mReadSelectedWish != 0) {
        Wish wish = FindWish(mReadSelectedWish);
        // Tasks are tested by their governing existence, places and appointments by their own.
        if (wish && wish->GetGoverningExistence() == kRecordExists) {
            Select(wish);
        }
    }
    // 0 and 1 stand for anywhere and any open place: no records.
    if (mReadSelectedPlace > kPlaceAnyOpen) {
        Place place = FindPlace(mReadSelectedPlace);
        if (place && place->GetRecordExistence() == kRecordExists) {
            Select(place);
        }
    }
    if (mReadSelectedAppointment != 0) {
        Appointment appointment = FindAppointment(mReadSelectedAppointment);
        if (appointment && appointment->GetExistence() == kRecordExists) {
            Select(appointment, appointment->GetEffectiveStartTime(), false);
        }
    }
}

// The block around the first writer ends that slot's writer before the next slot is begun.
void DesktopContext::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kContextIDSlot);
        stream << GetContextID();
    }
    Context::WriteSlots(stream);
    RecordDatabasesOf(*this).WriteSlots(stream);
    WriteSelection(stream);
    mCompletionDB->WriteObject(stream, RecordDatabases::kCompletionDatabaseSlot);
}

// The order of task, place and appointment must match the one in ReadSlot. With no appointment
// selected a 0 is written, typed as an AppointmentID so that the field is the same in both cases,
// and RestoreSelection passes over it.
void DesktopContext::WriteSelection(DataOutputStream& stream) {
    const Appointment& appointment = GetSelection().GetAppointment();
    SlotWriter slot(stream, kSelectionSlot);
    stream << GetSelectedWish().GetWishID() << GetSelectedPlace().GetPlaceID()
           << (appointment ? appointment->GetAppointmentID() : AppointmentID(0));
}

// Tasks are purged first, then old completions. With a horizon of 30 days, the completions are
// purged against the moment 30 days before now; the mode applies to the tasks only.
void DesktopContext::PurgeCompletedTasks(ProgressMonitor& progress, RecordExistence mode) {
    Context::PurgeCompletedTasks(progress, mode);
    GetCompletionDB().PurgeCompletions(Time::Now() - GetPurgeHorizon());
}
