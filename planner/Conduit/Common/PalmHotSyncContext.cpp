/*
 * Runs the handheld's side of a sync on in-memory copies of its databases. LoadDBs fills the
 * copies, PrepareToSync checks and repairs them, synchronizers then work through the context's
 * record interface, and WriteDBs sends the result back. The preferences are shared state: they
 * decide whether To Do items are loaded and written, and monitor callbacks keep their references
 * to sections and places current. The stamp taken during loading later tells the databases which
 * records count as changed. Most of the remaining methods forward requests between the databases,
 * which reach each other only through the context.
 */
#include "Conduit/Common/PalmHotSyncContext.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/ConduitSanityChecker.h"
#include "Conduit/Common/PalmHotSyncAppointmentDatabase.h"
#include "Conduit/Common/PalmHotSyncMerrowPrefs.h"
#include "Conduit/Common/PalmHotSyncPlaceDatabase.h"
#include "Conduit/Common/PalmHotSyncPlaceRecord.h"
#include "Conduit/Common/PalmHotSyncSyncDatabase.h"
#include "Conduit/Common/PalmHotSyncToDoDatabase.h"
#include "Conduit/Common/PalmHotSyncWishDatabase.h"
#include "Conduit/Common/PalmHotSyncWishRecord.h"
#include "Conduit/Common/PalmString.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/ByteIOStream.h"
#include "Engine/CompletionRecord.h"
#include "Engine/CompletionsByModStampEnumerator.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ReminderDatabase.h"
#include "Engine/SanityChecker.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/Transaction.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorContext.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"
#include "storage/DesktopCheckpoint.h"
#include "storage/DesktopContext.h"
#include "storage/RecordDatabases.h"

#include <vector>

namespace {

constexpr std::uint32_t kContextIDSlot = RecordDatabases::kContextIDSlot;
constexpr std::uint32_t kSelectionSlot = RecordDatabases::kSelectionSlot;
// The largest journal entry's text, in bytes.
constexpr unsigned long kMaxJournalBytes = 4096;

Vantrell::HotSync::SyncManagerProtocol& Manager() {
    return Vantrell::HotSync::GetBestSyncManager();
}

// The handheld keeps no completions: an enumerator over none.
class FakeCompletionEnumerator : public CompletionsByModStampEnumerator {
public:
    // False from the start, so a loop that tests validity first never reaches the null completion.
    bool IsValid() const override { return false; }
    void Next() override {}
    CompletionRecord* GetCompletion() const override { return nullptr; }
};

} // namespace

// The engine's snapshot of the records and indexes, and the handheld's own
// state besides: the To Do items, the preferences (whose import rules follow
// section removals and place merges), and for the outline, place and
// appointment databases the records to delete on writing and every record's
// handheld record ID (a destroyed record gives its ID up).
class PalmHotSyncContext::Checkpoint : public Vantrell::Merrow::Checkpoint {
public:
    // Everything is captured here, so the checkpoint must be made before the first change it is
    // meant to undo. The context is held by reference and must outlive it.
    explicit Checkpoint(PalmHotSyncContext& context)
        : mContext(context)
        , mRecords(context, context.GetRecordDatabases())
        , mToDoItems(context.GetToDoDB().SaveItems())
        , mPreferences(context.GetPreferences())
        , mWishState(context.GetWishDB().SaveHandheldState())
        , mPlaceState(context.GetPlaceDB().SaveHandheldState())
        , mAppointmentState(context.GetAppointmentDB().SaveHandheldState()) {}

    // Only the engine's snapshot needs a commit; the other saved copies are simply dropped with
    // the checkpoint.
    void Commit() override { mRecords.Commit(); }
    // The saved states are moved out, so a checkpoint can be rolled back only once. The engine's
    // records go back first, then the handheld state that refers to them. Being noexcept, an
    // exception escaping a restore would end the program.
    void Rollback() noexcept override {
        mRecords.Rollback();
        mContext.GetToDoDB().RestoreItems(std::move(mToDoItems));
        mContext.GetPreferences() = mPreferences;
        mContext.GetWishDB().RestoreHandheldState(std::move(mWishState));
        mContext.GetPlaceDB().RestoreHandheldState(std::move(mPlaceState));
        mContext.GetAppointmentDB().RestoreHandheldState(std::move(mAppointmentState));
    }

private:
    PalmHotSyncContext& mContext;
    DesktopCheckpoint mRecords;
    PalmHotSyncToDoDatabase::Items mToDoItems;
    PalmHotSyncMerrowPrefs mPreferences;
    PalmHotSyncWishDatabase::HandheldState mWishState;
    PalmHotSyncPlaceDatabase::HandheldState mPlaceState;
    PalmHotSyncAppointmentDatabase::HandheldState mAppointmentState;
};

// Members are initialised in declaration order, which puts the encoding after all the databases.
// Each database receives the context while it is still being built, so a database constructor must
// not ask it for the encoding.
PalmHotSyncContext::PalmHotSyncContext(VantConduit::ConduitInterface& conduit, ContextID partner)
    : mConduit(conduit)
    , mPartner(partner)
    , mPreferences(std::make_unique<PalmHotSyncMerrowPrefs>())
    , mWishDB(std::make_unique<PalmHotSyncWishDatabase>(*this, *this))
    , mPlaceDB(std::make_unique<PalmHotSyncPlaceDatabase>(*this, *this))
    , mAppointmentDB(std::make_unique<PalmHotSyncAppointmentDatabase>(*this, *this))
    , mSyncDB(std::make_unique<PalmHotSyncSyncDatabase>(*this, *this))
    , mToDoDB(std::make_unique<PalmHotSyncToDoDatabase>(*this, *this))
    , mEncoding(Vantrell::TextEncoding::PalmLatin1()) {
    // The base class can reach the databases only from here on, so this must come before the
    // reminder database and InitializeContext.
    UseDatabases(*mWishDB, *mPlaceDB, *mAppointmentDB, *mSyncDB);
    // It follows the task channel, which the data set answers only now.
    mReminderDB = std::make_unique<ReminderDatabase>(*this);
    SetSupportsAnnotations(false);
    InitializeContext();
    // This subscription is what brings DeletingPlace calls here, and with them the replacement of
    // merged places in the preferences.
    PlaceMonitor::MonitorChannel(GetPlaceDataChannel());
    Manager().SyncRegisterConduit(mConduitID);
}

// The base class is prepared for destruction while every database still exists; then the databases
// go in reverse order of construction. The preferences are left to the member destructors and so
// outlast them all, which keeps them available to a monitor callback that arrives during the
// teardown.
PalmHotSyncContext::~PalmHotSyncContext() {
    Manager().SyncUnRegisterConduit(mConduitID);
    PrepareContextForDestruction();
    mReminderDB.reset();
    mToDoDB.reset();
    mSyncDB.reset();
    mAppointmentDB.reset();
    mPlaceDB.reset();
    mWishDB.reset();
}

// The comparison is by encoding value and knows just two encodings; any other, even a single-byte
// one, gets the larger answer.
int PalmHotSyncContext::GetMaximumLeadBytes() const {
    const std::uint32_t value = mEncoding.GetValue();
    return value == Vantrell::TextEncoding::WindowsLatin1().GetValue() ||
                   value == Vantrell::TextEncoding::PalmLatin1().GetValue()
               ? 1
               : 5;
}

// False until the preferences have been read. The answer is not cached: LoadDBs and WriteDBs each
// ask anew, so they agree only while the setting stays the same in between.
bool PalmHotSyncContext::IsToDoListExported() const {
    return mPreferences->PreferencesRead() && mPreferences->GetData().mToDoListExport;
}

void PalmHotSyncContext::Step(const char* progress) {
    mConduit.DisplayProgressMessage(progress);
    VantConduit::ConduitInterface::YieldCycles();
}

// ---- The sync cycle

void PalmHotSyncContext::LoadPreferences() {
    Step("Loading Merrow preferences...");
    mPreferences->Read();
    // Each value goes in twice, first off by one, so that the handheld's
    // stamp is recorded even when the value equals the context's own.
    const auto& synchronized = mPreferences->GetSynchronized();
    // For example, a stored half-life of 600 minutes is set as 601 and then as 600, both with the
    // same stamp. The true value has to come second, as it is the one that stays.
    SetCreditHalfLife(synchronized.mCreditHalfLife + Minutes(1), synchronized.mCreditHalfLifeStamp);
    SetCreditHalfLife(synchronized.mCreditHalfLife, synchronized.mCreditHalfLifeStamp);
    SetRebalanceWeight(synchronized.mRebalanceWeight + 1.0, synchronized.mRebalanceWeightStamp);
    SetRebalanceWeight(synchronized.mRebalanceWeight, synchronized.mRebalanceWeightStamp);
    SetDefaultAppointmentStartTime(synchronized.mDefaultStartTime + Minutes(1),
                                   synchronized.mDefaultStartTimeStamp);
    SetDefaultAppointmentStartTime(synchronized.mDefaultStartTime,
                                   synchronized.mDefaultStartTimeStamp);
}

void PalmHotSyncContext::LoadDBs() {
    // The preferences must come first: the To Do step at the end depends on them.
    LoadPreferences();
    Step("Loading Sync DB...");
    mSyncDB->LoadFromPalm();
    // Taken once the sync database is loaded and before any other database is, so that a repair or
    // change made to the records later can be told from older ones. Without a load it stays empty,
    // and WriteDBs then sets no threshold.
    mLoadedStamp = GetCurrentModificationStamp();
    Step("Loading Wish DB...");
    mWishDB->LoadFromPalm();
    Step("Loading Place DB...");
    mPlaceDB->LoadFromPalm();
    Step("Loading Appointment DB...");
    mAppointmentDB->LoadFromPalm();
    Step("Loading To Do DB...");
    if (IsToDoListExported()) {
        mToDoDB->LoadFromPalm();
    }
    Step("Loaded all DBs...");
}

bool PalmHotSyncContext::WriteDBs(Vantrell::Merrow::MerrowDataDocument& document) {
    Step("Writing Merrow preferences...");
    // The context holds the current settings after the sync, so they are copied into the
    // preferences, each with its own stamp, before these are written.
    mPreferences->SetRebalanceWeight(GetRebalanceWeight(), GetRebalanceWeightStamp());
    mPreferences->SetCreditHalfLife(GetCreditHalfLife(), GetCreditHalfLifeStamp());
    mPreferences->SetDefaultAppointmentStartTime(GetDefaultAppointmentStartTime(),
                                                 GetDefaultAppointmentStartTimeStamp());
    mPreferences->Write();

    // A record changed since the load is written back, also when the
    // consistency check repaired it before the sync stamped anything.
    if (mLoadedStamp) {
        mWishDB->SetWriteSince(*mLoadedStamp);
        mPlaceDB->SetWriteSince(*mLoadedStamp);
        mAppointmentDB->SetWriteSince(*mLoadedStamp);
    }
    Step("Writing Sync DB...");
    // The flag has to reach the handheld before the first task, place or appointment is written.
    // Each early return below skips the step that clears it, so an interrupted write remains
    // recognisable on the handheld.
    mSyncDB->SetSyncInProgress(true);
    if (mSyncDB->WriteToPalm() != 0) {
        return false;
    }
    Step("Writing Wish DB...");
    if (mWishDB->WriteToPalm() != 0) {
        return false;
    }
    Step("Writing Place DB...");
    if (mPlaceDB->WriteToPalm() != 0) {
        return false;
    }
    Step("Writing Appointment DB...");
    if (mAppointmentDB->WriteAppointmentsToPalm(document) != 0) {
        return false;
    }
    Step("Writing Sync DB...");
    // Reached only when all three record databases were written. The sync records went out above,
    // so just the application info block is written again, now with the flag cleared.
    mSyncDB->SetSyncInProgress(false);
    mSyncDB->OpenAndWriteAppInfo();
    Step("Writing To Do DB...");
    // This comes after the flag is cleared, so trouble with the To Do List does not mark the
    // planner's own databases as half written.
    if (IsToDoListExported()) {
        mToDoDB->WriteToPalm();
    }
    Step("Wrote all DBs...");
    return true;
}

// The To Do database and the preferences are left alone.
void PalmHotSyncContext::PurgeDBs() {
    mSyncDB->Purge();
    mWishDB->Purge();
    mPlaceDB->Purge();
    mAppointmentDB->Purge();
}

void PalmHotSyncContext::PrepareToSync() {
    // Stays in scope for the whole method, so it also covers the exception thrown at the end.
    const ErrorContext context(MacFramework::String::Localized(
        "Your Palm contains data that is not self-consistent.Merrow was not able to repair the "
        "problems!"));
    bool found = false;
    {
        // The check repairs as it goes, so a count above zero means that problems were found, not
        // that they remain. The braces end this checker's life before the outcome is logged.
        ConduitSanityChecker checker(mConduit, "Palm");
        SanityCheck(checker);
        found = checker.GetProblemCount() != 0;
    }
    if (!found) {
        return;
    }
    VantConduit::ConduitInterface::LogMessage(
        kActivityWarning, "Your data has been repaired prior to synchronizing with the desktop.");
    // The second pass shows whether the repairs held. If the first finds three problems and the
    // second none, the sync goes on with a warning; if the second still finds one, the sync ends
    // here.
    SanityChecker again;
    SanityCheck(again);
    if (again.GetProblemCount() != 0) {
        VantConduit::ConduitInterface::LogMessage(kActivityWarning,
                                                  "Still corrupted after repair.");
        ThrowSyncErrorCodeException(kSyncErrUnknown);
    }
}

// The try block surrounds the whole loop: the first exception ends the export, entries already
// sent stay sent, and the remaining completions are not tried.
void PalmHotSyncContext::ExportToDayNotez(DesktopContext& desktop, std::uint32_t stamp) {
    try {
        for (auto completions = desktop.NewCompletionsAfterEnumerator(stamp);
             completions->IsValid(); completions->Next()) {
            const CompletionRecord* completion = completions->GetCompletion();
            const Wish wish = desktop.FindWish(completion->GetWishID());
            // A completion can outlast its task; without the task there is no name or note to
            // send, so it is skipped.
            if (!wish) {
                continue;
            }
            // The name, two line breaks when there are notes too, the notes.
            std::basic_string<UniChar> units(wish->GetName());
            const std::basic_string<UniChar> notes(wish->GetNotes());
            // With only a name or only notes, the text is that part alone, without breaks.
            if (!units.empty() && !notes.empty()) {
                units.append(2, UniChar{13});
            }
            units += notes;
            const MacFramework::String text(units);
            bool truncated = false;
            const std::string bytes =
                DesktopToPalmString(text, mEncoding, kMaxJournalBytes, truncated);
            std::vector<unsigned char> block;
            const std::int32_t time = completion->GetTime().GetValue();
            // The time goes first, as four bytes with the highest first: 0x01020304 becomes 01 02
            // 03 04. The cast to unsigned keeps the shift from dragging in the sign of a negative
            // time.
            for (int shift = 24; shift >= 0; shift -= 8) {
                block.push_back(
                    static_cast<unsigned char>(static_cast<std::uint32_t>(time) >> shift));
            }
            block.insert(block.end(), bytes.begin(), bytes.end());
            // The terminating zero counts towards the parameter size: a text of 5 bytes makes a
            // block of 4 + 5 + 1 = 10.
            block.push_back(0);
            // The braces zero every field that is not set below. The call only points into the
            // block, which therefore has to live until the call returns.
            CCallModuleParams call{};
            call.m_dwCreatorID = 'Dara';
            call.m_dwTypeID = 'appl';
            call.m_wActionCode = 0x8005;
            call.m_dwParamSize = static_cast<std::uint32_t>(block.size());
            call.m_pParam = block.data();
            Manager().SyncCallRemoteModule(&call);
        }
    } catch (...) {
        VantConduit::ConduitInterface::LogMessage(
            kActivityWarning, "Unable to export completed tasks to Natara DayNotez.");
    }
}

// ---- Completions: none kept

Context::Completion PalmHotSyncContext::CreateCompletion(std::uint32_t, WishID) {
    // An empty completion, so callers must be ready to get none back even from a create.
    return {};
}

Context::Completion PalmHotSyncContext::FindMostRecentCompletion(WishID) {
    return {};
}

void PalmHotSyncContext::AttachCompletion(Completion) {}

void PalmHotSyncContext::DetachCompletion(Completion) {}

void PalmHotSyncContext::DestroyCompletionsOfWish(WishID) {}

std::unique_ptr<CompletionsByModStampEnumerator>
PalmHotSyncContext::NewCompletionsAfterEnumerator(std::uint32_t) {
    return std::make_unique<FakeCompletionEnumerator>();
}

// ---- Bookkeeping

Time PalmHotSyncContext::GetCreationTime(int platform) {
    // The handheld's creation times are kept with the task database, so they are loaded and
    // written along with it.
    return mWishDB->GetCreationTime(platform);
}

void PalmHotSyncContext::SetCreationTime(int platform, Time time) {
    mWishDB->SetCreationTime(platform, time);
}

std::unique_ptr<Vantrell::Merrow::Checkpoint> PalmHotSyncContext::NewCheckpoint() {
    return std::make_unique<Checkpoint>(*this);
}

// ---- Appointments

Context::Appointment PalmHotSyncContext::CopyAppointment(AppointmentID id,
                                                         AppointmentRecord* source) {
    // An ID of 0 asks for a fresh one; any other is used as given, and the caller must make sure
    // it is free. The source must not be null.
    if (id == 0) {
        id = NewAppointmentID();
    }
    return mAppointmentDB->NewAppointmentRecord(id, *source);
}

// Takes the record out of the indexes only; nothing here frees it. An annotation is removed from
// the annotation index alone, any other existence from the full set.
void PalmHotSyncContext::Destroy(AppointmentRecord* appointment) {
    if (appointment->GetExistence() == kRecordAnnotation) {
        mAppointmentDB->RemoveFromAnnotationIndex(appointment);
    } else {
        mAppointmentDB->RemoveFromAllIndexes(appointment);
    }
}

// The handheld database's own check runs before the engine's general one, which thus sees the data
// after any repairs made here.
void PalmHotSyncContext::SanityCheckAppointments(SanityChecker& checker) {
    mAppointmentDB->SanityCheck(checker);
    Context::SanityCheckAppointments(checker);
}

void PalmHotSyncContext::SanityCheck(SanityChecker& checker) {
    mPlaceDB->SanityCheck(checker);
    mWishDB->SanityCheck(checker);
    Context::SanityCheck(checker);
}

// ---- Reminders: none

std::uint32_t PalmHotSyncContext::CountReminders() {
    return static_cast<std::uint32_t>(mReminderDB->Count());
}

ReminderRecord* PalmHotSyncContext::FindReminderByIndex(std::uint32_t index) {
    return mReminderDB->FindByIndex(index);
}

// ---- Monitor callbacks

void PalmHotSyncContext::ChangingWishSectionExistence(Wish wish, RecordExistence from,
                                                      RecordExistence to) {
    Context::ChangingWishSectionExistence(wish, from, to);
    // Only the step out of existence counts. A section going from one non-existing state to
    // another, or coming back, leaves the import rules unchanged.
    if (from == kRecordExists && to != kRecordExists) {
        mPreferences->RemoveReferencesToWishSection(wish);
    }
}

void PalmHotSyncContext::DeletingPlace(PlaceID oldPlace, PlaceID substitute) {
    PlaceMonitor::DeletingPlace(oldPlace, substitute);
    // Rules that named the old place are pointed at the substitute rather than dropped.
    mPreferences->ReplaceReferences(oldPlace, substitute);
}

// ---- What the handheld databases ask of the context

void PalmHotSyncContext::UpdateWishName(const Wish& wish, const MacFramework::String& name) {
    mToDoDB->UpdateWishName(wish->GetWishID(), name);
}

void PalmHotSyncContext::UpdateWishNote(const Wish& wish, const MacFramework::String& notes) {
    mToDoDB->UpdateWishNote(wish->GetWishID(), notes);
}

void PalmHotSyncContext::UpdateWishIsDone(const Wish& wish, bool done) {
    mToDoDB->UpdateWishIsDone(wish->GetWishID(), done);
}

// Type and time are passed on as given, whereas UpdateWishPlace reads the place from the task
// itself and so must be called after the task has its new place.
void PalmHotSyncContext::UpdateWishSchedule(const Wish& wish, ScheduleType type, Time time) {
    mToDoDB->UpdateWishSchedule(wish->GetWishID(), type, time);
}

void PalmHotSyncContext::UpdateWishPlace(const Wish& wish) {
    mToDoDB->UpdateWishPlace(wish->GetWishID(), wish->GetPlaceID());
}

void PalmHotSyncContext::WithdrawWish(const Wish& wish) {
    mToDoDB->WithdrawWish(wish->GetWishID());
}

std::uint32_t PalmHotSyncContext::GetDateBookCreator() const {
    // 0 stands for "not known" until the preferences have been read.
    return mPreferences->PreferencesRead() ? mPreferences->GetData().mDateBookCreator : 0;
}

bool PalmHotSyncContext::FindPlaceToDoExport(PlaceID place, bool& exported,
                                             std::uint16_t& category) {
    const Place found = mPlaceDB->Find(place);
    auto* record = dynamic_cast<PalmHotSyncPlaceRecord*>(found.Get());
    // Covers both a place that was not found and a record of another class. Both outputs then keep
    // the caller's values.
    if (record == nullptr) {
        return false;
    }
    exported = record->GetAttributes().mExport;
    category = record->GetAttributes().mToDoCategory;
    return true;
}

void PalmHotSyncContext::RemovePlacesFromToDoCategory(std::uint16_t category) {
    mPlaceDB->RemoveReferencesToToDoCategory(category);
}

// The import and no-place getters below take the preference data without this test, so a caller
// should ask here first.
bool PalmHotSyncContext::HasToDoPreferences() const {
    return mPreferences->PreferencesRead();
}

bool PalmHotSyncContext::GetNoPlaceToDoExport(std::uint16_t& category) const {
    // The category is filled in even when the answer is false, unlike in FindPlaceToDoExport.
    category = mPreferences->GetData().mNoPlaceCategory;
    return mPreferences->GetData().mNoPlaceExport;
}

std::uint8_t PalmHotSyncContext::GetToDoImportMode() const {
    return static_cast<std::uint8_t>(mPreferences->GetData().mImportMode);
}

bool PalmHotSyncContext::IsToDoImportOn() const {
    return mPreferences->GetData().mToDoListImport;
}

void PalmHotSyncContext::TurnToDoImportOff() {
    // Changes the copy in memory; the handheld learns of it when WriteDBs next writes the
    // preferences.
    mPreferences->GetData().mToDoListImport = false;
}

void PalmHotSyncContext::ClearToDoImportMapping(std::uint16_t category) {
    mPreferences->GetData().mMappings[category] = PalmSafe::ToDoImportMappings::Mapping();
}

PalmToDoHandheld::CategoryBlock PalmHotSyncContext::GetSyncedToDoCategories() const {
    return mWishDB->GetInfo().mCategories;
}

void PalmHotSyncContext::SetSyncedToDoCategories(const CategoryBlock& block) {
    mWishDB->SetToDoCategories(block);
}

// ---- Slots

RecordDatabases PalmHotSyncContext::GetRecordDatabases() {
    // The handheld keeps no completions.
    return RecordDatabases{mWishDB.get(), mPlaceDB.get(), mAppointmentDB.get(),
                           mSyncDB.get(), nullptr,        mReminderDB.get()};
}

void PalmHotSyncContext::ReadSlot(DataInputStream& stream, std::uint32_t tag,
                                  std::uint32_t length) {
    // The databases get the first try at every slot; only tags they do not claim reach the switch,
    // and what that does not know goes to the base class.
    if (GetRecordDatabases().ReadSlot(stream, tag, length)) {
        return;
    }
    switch (tag) {
    case kContextIDSlot: {
        ContextID id = 0;
        stream >> id;
        SetContextID(id);
        break;
    }
    case kSelectionSlot: {
        WishID wishID = 0;
        PlaceID placeID = 0;
        AppointmentID appointmentID = 0;
        // All three IDs are read before any is looked up, so the stream ends up past the slot even
        // when nothing can be selected.
        stream >> wishID >> placeID >> appointmentID;
        const Wish wish = FindWish(wishID);
        if (wish && wish->GetGoverningExistence() == kRecordExists) {
            Select(wish);
        }
        // IDs up to kPlaceAnyOpen are not looked up, so they never change the selected place.
        if (placeID > kPlaceAnyOpen) {
            const Place place = FindPlace(placeID);
            if (place && place->GetRecordExistence() == kRecordExists) {
                Select(place);
            }
        }
        const Appointment appointment = FindAppointment(appointmentID);
        if (appointment && appointment->GetExistence() == kRecordExists) {
            Select(appointment, appointment->GetEffectiveStartTime(), false);
        }
        break;
    }
    default:
        Context::ReadSlot(stream, tag, length);
        break;
    }
}

void PalmHotSyncContext::WriteSlots(DataOutputStream& stream) {
    {
        // The braces end the writer, and with it this slot, before the base class starts its own.
        SlotWriter slot(stream, kContextIDSlot);
        stream << GetContextID();
    }
    Context::WriteSlots(stream);
    GetRecordDatabases().WriteSlots(stream);
    const Appointment& appointment = GetSelection().GetAppointment();
    // Written last because ReadSlot looks the selected records up at once, which works only when
    // the databases have been read before it. No selected appointment is stored as ID 0.
    SlotWriter slot(stream, kSelectionSlot);
    stream << GetSelectedWish().GetWishID() << GetSelectedPlace().GetPlaceID()
           << (appointment ? appointment->GetAppointmentID() : AppointmentID(0));
}
