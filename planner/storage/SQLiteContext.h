// The data set whose records live in a SQLite document (.mwsql). Every
// record value is written through to its row at once, so the file is always
// current; records are read on demand and cached while something holds
// them, one object per row. When an outermost transaction rolls back, the
// data set reads again what it holds, so held records equal the file.
#pragma once

#include "Engine/Context.h"
#include "Platform/Minutes.h"
#include "storage/SQLite.h"
#include "storage/SQLiteBudget.h"
#include "storage/SQLiteRecordMap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class SQLiteWishRecord;
class SQLitePlaceRecord;
class SQLiteAppointmentRecord;
class SQLiteSyncInfoRecord;
class WishVisibilityMonitor;
template <typename T>
class FocusedChannel;

class SQLiteContext : public Context, private Vantrell::SQLite::Database::RollbackObserver {
public:
    // The rows of the settings table.
    enum Global : int {
        kSchemaVersion = 1,
        kIncludeClosedPlaces = 2,
        kRebalanceWeight = 3,
        kCreditHalfLife = 4,
        kPurgeHorizon = 5,
        kDefaultAppointmentStartTime = 6,
        kDefaultAppointmentDuration = 7,
        kFirstWishID = 8,
        kLastWishID = 9,
        kModificationStamp = 10,
        kToDoListPlaceID = 11,
        kContextID = 12,
        kRepairLevel = 13,
        kToDoListFilterTime = 14,
        kNewTaskName = 15,
        kNewTaskParentID = 16,
        kNewTaskImportance = 17,
        kNewTaskPlaceID = 18,
        kNewTaskNotes = 19,
        kNewTaskEffort = 20,
        kNewTaskScheduleType = 21,
        kNewTaskStartTime = 22,
        kNewTaskLeadTime = 23,
        kNewTaskPeriod = 24,
        kNewTaskRepeatType = 25,
        kNewTaskRepeatFrequency = 26,
        kNewTaskRepeatLastTime = 27,
        kNewTaskRepeatDaysOfWeek = 28,
        kNewTaskRepeatOccurrence = 29,
        kNewTaskRepeatStartOfWeek = 30,
        kNewTaskIsStaged = 31,
        kNewTaskIsSpecificTime = 32,
        kNewTaskDuration = 33,
        kNewTaskPreviousRepeatType = 34,
    };
    static constexpr int kCurrentSchemaVersion = 3;

    using Key = std::pair<std::uint64_t, std::uint64_t>;

    // A private in-memory database.
    SQLiteContext();
    // Opens or creates the document; the flag asks for sample data. A file
    // whose schema is not ours throws StorableObject::DataFormatError and
    // is left untouched.
    SQLiteContext(const char* path, bool createInitialData);
    // Opens a document that came from outside (a private copy of one a
    // person opened, a file received): every statement on it, from the
    // check onwards, draws on a copy of the budget, which GetDatabase()
    // then holds.
    SQLiteContext(const char* path, const Vantrell::SQLite::Budget& budget);
    ~SQLiteContext() override;

    Vantrell::SQLite::Database& GetDatabase() { return mDatabase; }

    // Preferences kept in the file.
    void SetRebalanceWeight(double weight, std::uint32_t stamp) override;
    void SetCreditHalfLife(Minutes halfLife, std::uint32_t stamp) override;
    void SetPurgeHorizon(Minutes horizon) override;
    void SetIncludeClosedPlaces(bool include) override;
    void SetDefaultAppointmentStartTime(Minutes start, std::uint32_t stamp) override;
    void SetDefaultAppointmentDuration(Minutes duration, std::uint32_t stamp) override;
    void SetToDoListPlaceID(PlaceID place) override;
    void SetContextID(ContextID id) override;

    // Tasks.
    Wish CreateBlankWish(WishID id) override;
    Wish CreateBlankWishAtEnd(WishID id, int level) override;
    Wish CreateBlankWishOutside(WishID id) override;
    std::uint32_t CountWishes() const override;
    [[nodiscard]] std::unique_ptr<WishEnumerator> AllWishes() override;
    [[nodiscard]] std::unique_ptr<WishEnumerator> AllWishAnnotations() override;
    Wish AddAnnotation(WishRecord* wish, ContextID partner) override;
    bool HasAnnotations(WishID id) override;
    bool HasAnyWishAnnotations() override;
    [[nodiscard]] std::unique_ptr<WishEnumerator> FindAnnotations(WishID id) override;
    Wish FindAnnotation(WishID id, ContextID partner) override;
    void RemoveAllAnnotationsFor(WishRecord* wish) override;
    void RemoveAnnotation(WishRecord* wish, ContextID partner) override;
    Wish FindWish(WishID id) override;
    DualChannel<::WishMonitor>& GetWishDualChannel() override;
    void RemoveReferencesTo(WishRecord* wish) override;
    // While a copy creates its tasks, they and the outline's ends are kept
    // in memory; at the end each task is written with one INSERT.
    void BeginCopyingWishes() override;
    void EndCopyingWishes(bool completed) override;

    // Places.
    std::uint16_t CountExistingPlaces() const override;
    std::uint16_t AlphabeticIndexOf(PlaceID id) override;
    Place CreatePlace(const MacFramework::String& name, PlaceID id) override;
    Place FindPlace(PlaceID id) override;
    Place FindPlace(const MacFramework::String& name) override;
    Place FindPlaceByAlphabeticIndex(std::uint16_t index) override;
    Place FindPlaceAnnotation(PlaceID id, ContextID partner) override;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> AllPlaces() override;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> FindPlaceAnnotations(PlaceID id) override;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> AllPlaceAnnotations() override;
    DualChannel<PlaceMonitor>& GetPlaceDualChannel() override;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> AllExistingPlacesByName() override;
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
    [[nodiscard]] std::unique_ptr<CompletionsByModStampEnumerator>
    NewCompletionsAfterEnumerator(std::uint32_t stamp) override;

    // Sync partners and the modification stamp.
    void IncrementCurrentModificationStamp() override;
    std::uint32_t GetCurrentModificationStamp() const override { return mModificationStamp; }
    RefcountedReference<SyncInfoRecord> LookupSyncInfo(ContextID partner) override;
    [[nodiscard]] std::unique_ptr<SyncInfoEnumerator> AllSyncInfo() override;

    // Bookkeeping.
    Time GetCreationTime(int platform) override;
    void SetCreationTime(int platform, Time time) override;
    WishID GetFirstWishID() override { return mFirstWishID; }
    WishID GetLastWishID() override { return mLastWishID; }
    void SetFirstWishID(WishID id) override;
    void SetLastWishID(WishID id) override;
    [[nodiscard]] std::unique_ptr<Vantrell::Merrow::Transaction> NewTransaction() override;
    // The file's outermost transaction; a rollback reloads held records.
    [[nodiscard]] std::unique_ptr<Vantrell::Merrow::Checkpoint> NewCheckpoint() override;
    // Each action is one transaction of the file.
    void Perform(std::unique_ptr<Action> action) override;
    void Perform(MacFramework::String name, std::unique_ptr<Action> action) override;
    // One transaction: a purge that fails or is cancelled leaves the file
    // and the records held as they were. Completions older than the purge
    // horizon go with the tasks.
    void PurgeCompletedTasks(ProgressMonitor& progress, RecordExistence mode) override;
    // Deletes the partner's rows; its records held in memory are marked
    // destroyed and leave the caches.
    void DestroyAnnotationsForContext(ContextID partner) override;

    // Appointments.
    Appointment CreateAppointment(WishID wish, Time start, bool specificTime,
                                  AppointmentID id) override;
    Appointment CopyAppointment(AppointmentID id, AppointmentRecord* source) override;
    Appointment FindAppointment(AppointmentID id) override;
    UIChannel<AppointmentMonitor>& GetAppointmentUIChannel() override;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator> AppointmentsForWish(WishID wish) override;
    Appointment FindAppointmentAnnotation(AppointmentID id, ContextID partner) override;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator>
    FindAppointmentAnnotations(AppointmentID id) override;
    void RemoveAllAnnotationsForAppointment(AppointmentRecord* appointment) override;
    Appointment AddAnnotation(AppointmentRecord* appointment, ContextID partner) override;
    bool HasAppointmentAnnotations(AppointmentID id) override;
    void RemoveAnnotation(AppointmentRecord* appointment, ContextID partner) override;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator> AllAppointmentAnnotations() override;
    void Destroy(AppointmentRecord* appointment) override;
    void Undestroy(AppointmentRecord* appointment) override;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator>
    AllAppointmentsAfter(AppointmentID id) override;
    std::uint32_t CountAllAppointments() override;
    // An appointment row was added or removed, or changed its task or key:
    // the update's index of the appointments by task no longer holds.
    void AppointmentRowsChanged();
    // Reads again what the data set keeps of the file (its settings, the
    // outline's chain, the records something holds, the list of places)
    // after statements of its owner changed rows under it; a held record
    // whose row went, or whose key changed, is marked gone.
    void ReadAgain();
    // Gives the records of this data set (tasks, places, events) whose
    // identity a record of the other data set has a new identity, which
    // neither has: for two data sets that never met (Context::HasMet), one
    // identity names two different records, which a merge must keep both.
    // A record's partners' copies, and every row that names it (the
    // outline's links, a task's events and completions, places included or
    // substituted, the settings that name one), follow it; each is named in
    // the log. Returns the tasks' identities changed, old to new. In the
    // caller's transaction.
    std::unordered_map<WishID, WishID> KeepApartFrom(Context& other);

    // Settings rows; a getter returns the default when the row is missing.
    int GetGlobal(Global id, int missing);
    Minutes GetGlobal(Global id, Minutes missing);
    Time GetGlobal(Global id, Time missing);
    std::uint64_t GetGlobal(Global id, std::uint64_t missing);
    double GetGlobal(Global id, double missing);
    MacFramework::String GetGlobal(Global id, const MacFramework::String& missing);
    // Change their arguments only when the row exists.
    bool GetGlobalAndModStamp(Global id, double& value, std::uint32_t& stamp);
    bool GetGlobalAndModStamp(Global id, Minutes& value, std::uint32_t& stamp);
    bool GetGlobalIfSet(Global id, Minutes& value);
    void SetGlobal(Global id, int value);
    void SetGlobal(Global id, Minutes value);
    void SetGlobal(Global id, Time value);
    void SetGlobal(Global id, std::uint64_t value);
    void SetGlobal(Global id, double value);
    void SetGlobal(Global id, double value, std::uint32_t stamp);
    void SetGlobal(Global id, const MacFramework::String& value);

    // The new-task settings.
    MacFramework::String GetNewTaskName();
    void SetNewTaskName(const MacFramework::String& name);
    WishID GetNewTaskParentID();
    void SetNewTaskParentID(WishID id);
    double GetNewTaskImportance();
    void SetNewTaskImportance(double importance);
    PlaceID GetNewTaskPlaceID();
    void SetNewTaskPlaceID(PlaceID id);
    MacFramework::String GetNewTaskNotes();
    void SetNewTaskNotes(const MacFramework::String& notes);
    double GetNewTaskEffort();
    void SetNewTaskEffort(double effort);
    ScheduleType GetNewTaskScheduleType();
    void SetNewTaskScheduleType(ScheduleType type);
    Time GetNewTaskStartTime();
    void SetNewTaskStartTime(Time start);
    Minutes GetNewTaskLeadTime();
    void SetNewTaskLeadTime(Minutes lead);
    Minutes GetNewTaskPeriod();
    void SetNewTaskPeriod(Minutes period);
    int GetNewTaskRepeatType();
    void SetNewTaskRepeatType(int type);
    std::uint16_t GetNewTaskRepeatFrequency();
    void SetNewTaskRepeatFrequency(std::uint16_t frequency);
    Time GetNewTaskRepeatLastTime();
    void SetNewTaskRepeatLastTime(Time last);
    std::uint8_t GetNewTaskRepeatDaysOfWeek();
    void SetNewTaskRepeatDaysOfWeek(std::uint8_t days);
    std::int8_t GetNewTaskRepeatOccurrence();
    void SetNewTaskRepeatOccurrence(std::int8_t occurrence);
    std::uint8_t GetNewTaskRepeatStartOfWeek();
    void SetNewTaskRepeatStartOfWeek(std::uint8_t day);
    bool GetNewTaskIsStaged();
    void SetNewTaskIsStaged(bool staged);
    bool GetNewTaskIsSpecificTime();
    void SetNewTaskIsSpecificTime(bool specific);
    Minutes GetNewTaskDuration();
    void SetNewTaskDuration(Minutes duration);
    int GetNewTaskPreviousRepeatType();
    void SetNewTaskPreviousRepeatType(int type);
    Time GetToDoListFilterTime();
    void SetToDoListFilterTime(Time time);
    // Keeps the stored new-task repetition consistent with its start.
    void NormalizeNewTaskRepeatDetails();

    // What reading found wrong in a file that another program changed, kept
    // for the consistency check: tasks the chain of links does not reach
    // (read as if linked after it, so none is lost) and texts that were not
    // UTF-8. The check reports them and, when allowed, stores the repair.
    void SanityCheck(SanityChecker& checker) override;
    // The links a task's row is read with: its stored ones, or those that
    // keep every task reachable while the stored chain is broken.
    void AdjustReadLinks(WishID id, WishID& next, WishID& prev) const;
    // Whether the tasks are read with such links, the stored chain being
    // broken and not yet repaired.
    bool ReadsMendedChain() const { return mChainProblem != nullptr; }
    void NoteUnreadableText(WishID id);

    // The repair a file from elsewhere needs once.
    bool IsRepairNecessary();
    void PerformRepair();

    // The stored To Do list.
    void UpdateToDoList();
    void ClearToDoList();
    void RetrieveToDoList(std::vector<WishID>& out);

    // Expands or collapses a task with existing children.
    bool CollapseExpand(Wish wish);
    FocusedChannel<WishVisibilityMonitor>& GetWishVisibilityChannel();

    // Record caches, kept by the record classes.
    SQLiteWishRecord* FindInCache(WishID id, ContextID partner, const SQLiteWishRecord*) const;
    SQLitePlaceRecord* FindInCache(PlaceID id, ContextID partner, const SQLitePlaceRecord*) const;
    SQLiteAppointmentRecord* FindInCache(AppointmentID id, ContextID partner,
                                         const SQLiteAppointmentRecord*) const;
    SQLiteSyncInfoRecord* FindInCache(ContextID partner) const;
    void AddToCache(SQLiteWishRecord* record);
    void AddToCache(SQLitePlaceRecord* record);
    void AddToCache(SQLiteAppointmentRecord* record);
    void AddToCache(SQLiteSyncInfoRecord* record);
    // Only an entry that names this record goes.
    void RemoveFromCache(SQLiteWishRecord* record);
    void RemoveFromCache(SQLitePlaceRecord* record);
    void RemoveFromCache(SQLiteAppointmentRecord* record);
    void RemoveFromCache(SQLiteSyncInfoRecord* record);

    // The alphabetic list of the live, existing places.
    void AddToAlphabeticPlaces(SQLitePlaceRecord* place);
    void RemoveFromAlphabeticPlaces(SQLitePlaceRecord* place);
    // Called before the place's new name is stored.
    void Rename(PlaceRecord* place, const MacFramework::String& name);
    void LoadAlphabeticPlaces();

private:
    struct Channels;
    // Opens the file without sample data. The public path constructor
    // delegates to it, so a failing sample still ends the data set through
    // its destructor.
    struct OpenOnly {};
    SQLiteContext(const char* path, OpenOnly, const Vantrell::SQLite::Budget* budget = nullptr);

    template <typename Record>
    struct Cache {
        SQLiteRecordMap<Record> mRecords;
        // Records a running transaction took out of the cache, with the key
        // they had: a rollback may bring their rows back.
        std::vector<std::pair<RefcountedReference<Record>, Key>> mSetAside;
    };

    void Open();
    // A new task at the end of the outline at the level, or outside it.
    Wish MakeBlankWish(WishID id, int level, bool outside);
    // Fills a data set without tasks with the sample outline, places and
    // events, in one transaction: a failure leaves none of it in the file.
    void CreateInitialData();
    void InitializeDatabase();
    void LoadGlobals();
    // Reads every task at the opening, holds them for the To Do update and
    // follows their chain.
    void LoadTasks();
    // Walks the stored chain of tasks; where it misses rows or goes round,
    // works out the links that reach them all once.
    void ReadWishChain();
    struct ChainLink {
        WishID id;
        WishID next;
        WishID prev;
    };
    void FollowWishChain(std::vector<ChainLink> rows);
    // Holds the tasks as the rows stand now, read at the file's data
    // version: while neither this connection nor another changes a row,
    // they are every task of the file.
    void HoldTasks(std::vector<Wish> tasks, std::int64_t version);
    // Changes whenever another connection committed a change to the file.
    std::int64_t ReadDataVersion();
    // Stores the links ReadWishChain worked out.
    void StoreChainRepair();
    // Finds a row by the statement's one parameter; false without a row.
    bool ReadGlobal(Global id, std::int64_t* integer, double* real, std::uint32_t* stamp);
    template <typename Record>
    void SetAside(Cache<Record>& cache, Record* record, const Key& key);
    template <typename Record>
    void Enter(Cache<Record>& cache, Record* record);
    template <typename Record>
    void PurgeAnnotations(Cache<Record>& cache, std::uint64_t id);
    template <typename Record>
    void DropPartner(Cache<Record>& cache, ContextID partner);
    // Reads the held records again, each marked gone whose row went; with
    // restoreSetAside, first puts back the records the transaction took out.
    template <typename Record>
    void ReloadCache(Cache<Record>& cache, bool restoreSetAside);
    void ReadAgain(bool restoreSetAside);
    // While a To Do update runs, every appointment of the data set, read
    // with one statement, held and indexed by task: the computation asks for
    // each task's appointments, which would otherwise cost a query per task
    // and one per appointment.
    struct AppointmentsByWish {
        std::unordered_map<WishID, std::vector<Appointment>> mByWish;
    };
    void IndexAppointmentsByWish();

    void RolledBack() override;
    void TransactionEnded() override;
    std::uint32_t CountRows(const char* sql, std::int64_t parameter, bool bind);

    // Declared before the database, which draws on it to its end.
    std::unique_ptr<Vantrell::SQLite::Budget> mBudget;
    Vantrell::SQLite::Database mDatabase;
    std::unique_ptr<Channels> mChannels;
    std::unique_ptr<FocusedChannel<WishVisibilityMonitor>> mVisibilityChannel;
    Cache<SQLiteWishRecord> mWishes;
    // The tasks a running copy created and has not written yet, in
    // creation order; empty and false outside a copy.
    bool mCopyingWishes = false;
    std::vector<Wish> mCopiedWishes;
    WishID mFirstWishID = 0;
    WishID mLastWishID = 0;
    // Links read in place of a broken stored chain: by task, the stored
    // links they stand for and the ones read instead.
    struct LinkRepair {
        WishID storedNext = 0;
        WishID storedPrev = 0;
        WishID next = 0;
        WishID prev = 0;
    };
    std::map<WishID, LinkRepair> mLinkRepairs;
    // What is wrong with the stored chain (the check's words), or null.
    const char* mChainProblem = nullptr;
    std::set<WishID> mUnreadableTexts;
    std::uint32_t mModificationStamp = 1;
    Cache<SQLitePlaceRecord> mPlaces;
    std::vector<Place> mAlphabeticPlaces;
    Cache<SQLiteAppointmentRecord> mAppointments;
    Cache<SQLiteSyncInfoRecord> mSyncInfo;
    // Null outside a To Do update, and once an appointment row changed.
    std::unique_ptr<AppointmentsByWish> mAppointmentsByWish;
    // The tasks the opening or the last To Do update read, held for the
    // next update; the file's data version then, which another connection's
    // commit changes, and the count of rows this connection had changed.
    std::vector<Wish> mHeldTasks;
    std::int64_t mHeldTasksVersion = -1;
    std::int64_t mHeldTasksChanges = -1;
    // The annotations the opening found on the To Do list, cleared by the
    // next update.
    std::vector<std::pair<WishID, ContextID>> mListedAnnotations;
};
