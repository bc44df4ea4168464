// The abstract data set behind every document and sync partner. It owns what
// all data sets share (the per-document preferences, the selection and its
// channel, the undo queue, the identity generators, the sync-in-progress
// flag and the top-level colour limit) and declares the storage operations
// that each implementation provides. Everything above storage is written
// once against this interface.
#pragma once

#include "Engine/ContextMonitor.h"
#include "Engine/MerrowPrefs.h"
#include "Engine/Place.h"
#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"
#include "Engine/Selection.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Engine/WithAppointmentChanges.h"
#include "Platform/UIChannel.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

class Action;
class InsertExchangeFileErrorHandler;
namespace VantXML {
class XMLReader;
class XMLWriter;
} // namespace VantXML
class ActionQueue;
class CompletionRecord;
class CompletionsByModStampEnumerator;
class PlaceEnumerator;
class PlaceMonitor;
class ProgressMonitor;
class PlaceRecord;
class AppointmentEnumerator;
class AppointmentMonitor;
class AppointmentRecord;
class SanityChecker;
class SyncInfoEnumerator;
class SyncInfoRecord;
class WishEnumerator;
class WishIDIndex;
class WishCursor;
class WishMonitor;
template <typename T>
class DualChannel;

namespace Vantrell::Merrow {
class Checkpoint;
class Transaction;
class WithDelayedAppointmentChanges;
} // namespace Vantrell::Merrow

class Context : public MerrowPrefs, public UIChannel<ContextMonitor> {
public:
    // Sets the data set's sync-in-progress flag while it lives. Its end
    // clears the flag whatever it was before.
    class WithSyncInProgress {
    public:
        explicit WithSyncInProgress(Context& context);
        ~WithSyncInProgress();
        WithSyncInProgress(const WithSyncInProgress&) = delete;
        WithSyncInProgress& operator=(const WithSyncInProgress&) = delete;

    private:
        Context& mContext;
    };

    Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() override;

    // The data set's number within this process: given when it is made,
    // never 0, never given to another data set, even after this one has
    // gone. Unlike the ContextID it is never saved or synced, so it names the
    // very object, and a drag can carry it instead of an address.
    std::uint64_t GetSerial() const { return mSerial; }
    // The live data set with that serial; null when none has it (any more).
    // Safe from any thread; the data set found belongs to the thread that
    // uses it.
    static Context* FindBySerial(std::uint64_t serial);

    // Identity.
    ContextID GetContextID() const { return mContextID; }
    virtual void SetContextID(ContextID id);
    // Draws a new identity, neither 0 nor the current one.
    void GenerateNewContextID();
    // A random, non-zero ID that no task of the data set has.
    WishID NewWishID();

    // Tasks (storage).
    // A new task with the ID (a fresh one for 0) and the default importance.
    virtual Wish CreateBlankWish(WishID id) = 0;
    // The same task put at the end of the outline at the level, as moving it
    // there after the last task would put it (WishRecord::SpliceIn): only
    // the sections that it ends change, where a task made at the top level
    // ends the section of every ancestor of the last task. The base makes it
    // at the top level and moves it.
    virtual Wish CreateBlankWishAtEnd(WishID id, int level);
    // The same task outside the outline, as a section cut out by
    // WishRecord::SpliceOut, for SpliceIn to put in; the outline's ends stay
    // as they are. The base makes it at the end and cuts it out.
    virtual Wish CreateBlankWishOutside(WishID id);
    virtual std::uint32_t CountWishes() const = 0;
    [[nodiscard]] virtual std::unique_ptr<WishEnumerator> AllWishes() = 0;
    [[nodiscard]] virtual std::unique_ptr<WishEnumerator> AllWishAnnotations() = 0;
    virtual Wish AddAnnotation(WishRecord* wish, ContextID partner) = 0;
    virtual bool HasAnnotations(WishID id) = 0;
    virtual bool HasAnyWishAnnotations() = 0;
    [[nodiscard]] virtual std::unique_ptr<WishEnumerator> FindAnnotations(WishID id) = 0;
    virtual Wish FindAnnotation(WishID id, ContextID partner) = 0;
    virtual void RemoveAllAnnotationsFor(WishRecord* wish) = 0;
    virtual void RemoveAnnotation(WishRecord* wish, ContextID partner) = 0;
    // The task with the ID, whatever its existence; null for 0.
    virtual Wish FindWish(WishID id) = 0;
    // The index FindWish answers from, when the storage keeps every task in
    // one that holds its records; null otherwise. The check at open looks
    // tasks up in it rather than building an index of its own.
    virtual const WishIDIndex* GetWishIDIndex() const { return nullptr; }
    // Every task change of the data set: the data part first, then the UI
    // part.
    virtual DualChannel<WishMonitor>& GetWishDualChannel() = 0;
    // Takes the task out of the storage's index by ID.
    virtual void RemoveReferencesTo(WishRecord* wish) = 0;
    // The first task, in outline order skipping sections that do not
    // exist, whose name is exactly the UTF-8 text.
    virtual Wish FindWishByName(const char* name);
    // Task records keep the records their outline links lead to (see
    // WishRecord::Next), so that walks need no lookup per step, and trust
    // them only while this number is the one they were found under. 0 keeps
    // them from doing so: every link is then found through FindWish. A
    // storage turns it on only when FindWish answers from one index that
    // keeps alive every record it names, and moves it on through
    // OutlineLinksChanged whenever that index changes.
    std::uint64_t GetOutlineLinkGeneration() const { return mOutlineLinkGeneration; }
    // Makes every record look its links up again: called whenever a record
    // leaves the index or replaces another under its ID, or a record's ID
    // changes. A record entering under a new ID need not call it, as records
    // keep no link that found nothing.
    void OutlineLinksChanged() {
        if (mOutlineLinkGeneration != 0) {
            ++mOutlineLinkGeneration;
        }
    }
    FocusedChannel<WishMonitor>& GetWishDataChannel();
    UIChannel<WishMonitor>& GetWishUIChannel();

    // Places (storage). PlaceID is the same type as the other IDs, so the
    // place forms of the annotation lookups carry the kind in their names.
    virtual std::uint16_t CountExistingPlaces() const = 0;
    // Position among the existing places sorted by name; throws for a place
    // that is not an existing one.
    virtual std::uint16_t AlphabeticIndexOf(PlaceID id) = 0;
    // An ID below 2 asks for a fresh one.
    virtual Place CreatePlace(const MacFramework::String& name, PlaceID id) = 0;
    // Deleted and archived places too; empty for 0 and 1.
    virtual Place FindPlace(PlaceID id) = 0;
    // The existing place of that name, letter case aside.
    virtual Place FindPlace(const MacFramework::String& name) = 0;
    virtual Place FindPlaceByAlphabeticIndex(std::uint16_t index) = 0;
    virtual Place FindPlaceAnnotation(PlaceID id, ContextID partner) = 0;
    // In PlaceID order.
    [[nodiscard]] virtual std::unique_ptr<PlaceEnumerator> AllPlaces() = 0;
    [[nodiscard]] virtual std::unique_ptr<PlaceEnumerator> FindPlaceAnnotations(PlaceID id) = 0;
    [[nodiscard]] virtual std::unique_ptr<PlaceEnumerator> AllPlaceAnnotations() = 0;
    virtual DualChannel<PlaceMonitor>& GetPlaceDualChannel() = 0;
    [[nodiscard]] virtual std::unique_ptr<PlaceEnumerator> AllExistingPlacesByName() = 0;
    virtual void RemoveAllAnnotationsForPlace(PlaceRecord* place) = 0;
    virtual Place AddAnnotation(PlaceRecord* place, ContextID partner) = 0;
    virtual void RemoveAnnotation(PlaceRecord* place, ContextID partner) = 0;
    // The storage's own references to the place, outside the tasks.
    virtual void ReplaceDatabaseReferences(PlaceID from, PlaceID to) = 0;
    virtual void RemoveFromAnnotationIndex(PlaceRecord* place) = 0;
    virtual bool HasPlaceAnnotations(PlaceID id) = 0;
    FocusedChannel<PlaceMonitor>& GetPlaceDataChannel();
    UIChannel<PlaceMonitor>& GetPlaceUIChannel();
    // A random ID, neither 0 (anywhere) nor 1 (any open place), that no
    // place of the data set has.
    PlaceID NewPlaceID();
    // Moves every task at the old place, and the storage's references, to
    // the substitute: the old place is being deleted or archived.
    void ReplaceReferences(PlaceID oldPlace, PlaceID substitute);

    // Completions of tasks.
    using Completion = RefcountedReference<CompletionRecord>;
    virtual Completion CreateCompletion(std::uint32_t stamp, WishID wish) = 0;
    virtual Completion FindMostRecentCompletion(WishID wish) = 0;
    virtual void AttachCompletion(Completion completion) = 0;
    virtual void DetachCompletion(Completion completion) = 0;
    virtual void DestroyCompletionsOfWish(WishID id) = 0;
    // The completions whose stamp is greater than the stamp.
    [[nodiscard]] virtual std::unique_ptr<CompletionsByModStampEnumerator>
    NewCompletionsAfterEnumerator(std::uint32_t stamp) = 0;

    // Sync partners and the modification stamp.
    virtual void IncrementCurrentModificationStamp() = 0;
    virtual std::uint32_t GetCurrentModificationStamp() const = 0;
    // What is remembered about the partner; never empty.
    virtual RefcountedReference<SyncInfoRecord> LookupSyncInfo(ContextID partner) = 0;
    [[nodiscard]] virtual std::unique_ptr<SyncInfoEnumerator> AllSyncInfo() = 0;
    // Forgets what is remembered about the partner; an unknown partner is
    // ignored. The base keeps no partners of its own and throws unimpErr.
    virtual void DestroySyncInfo(ContextID partner);
    // Forgets the partners for good: what is remembered about each, their
    // copies of conflicting records, and the deleted records that only they
    // still needed. It cannot be undone: the undo history ends before and
    // after.
    void ForgetPartners(const std::vector<ContextID>& partners);

    // Bookkeeping.
    // When the data set was created on the platform with that index; 0 when
    // not recorded.
    virtual Time GetCreationTime(int platform) = 0;
    virtual void SetCreationTime(int platform, Time time) = 0;
    virtual WishID GetFirstWishID() = 0;
    virtual WishID GetLastWishID() = 0;
    virtual void SetFirstWishID(WishID id) = 0;
    virtual void SetLastWishID(WishID id) = 0;
    // Never null; the caller owns it.
    [[nodiscard]] virtual std::unique_ptr<Vantrell::Merrow::Transaction> NewTransaction() = 0;
    // Performs the action through the undo queue, which keeps it for undo.
    virtual void Perform(std::unique_ptr<Action> action);
    virtual void Perform(MacFramework::String name, std::unique_ptr<Action> action);
    // Destroys every annotation of the partner.
    virtual void DestroyAnnotationsForContext(ContextID partner) = 0;
    // The data set's reactions to its own task changes; its wish monitor
    // forwards to them.
    void ChangingWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void ChangedWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void PurgedWishes() override;
    void ImportedWishes() override;
    void MovedWishSection(Wish wish) override;
    // A task due by date whose file left its form unsaid reads as a day
    // while its time is the usual start: each such task states its form
    // first, so that it means after the change what it meant before.
    void SetDefaultAppointmentStartTime(Minutes start, std::uint32_t stamp) override;
    void SettleDueForms();
    // Synchronising and copying. Both operations take a checkpoint of each
    // data set first: on an exception (from the storage, a record operation
    // or the progress monitor) both data sets are put back as they were and
    // the exception passes on. A data set cannot meet itself or a copy of
    // itself (the same ContextID): that is refused with paramErr before any
    // change.
    // Merges this (local) data set and the remote one in both directions.
    // A task the merge would place deeper than the outline's deepest level
    // (a received chain under a task this data set keeps deeper) moves up to
    // it on both sides, as MoveUpTasksBelowDeepestLevel moves it; the IDs of
    // the tasks moved are added to `movedUp` when it is given.
    void SyncWith(Context& remote);
    void SyncWith(Context& remote, ProgressMonitor& progress,
                  std::unordered_set<WishID>* movedUp = nullptr);
    // Replaces this data set's content by a copy of the source's; afterwards
    // the two have just met.
    void CopyFrom(Context& source);
    void CopyFrom(Context& source, ProgressMonitor& progress);
    // Gives every task that the source also has the source's predecessor
    // and level; tasks only this data set has keep their neighbours. A step
    // of the progress for each task of the source.
    void CopyOutlineStructureFrom(Context& source, ProgressMonitor* progress = nullptr);
    // Copies each data set's description of itself into the other's partner
    // record for it.
    void ExchangeSyncInfoDescriptions(Context& other);
    // Whether this data set and the other met before, in a sync or a copy:
    // either remembers the other, under its identity now or (a data set
    // saved as a copy) under a former one. Two that never met may hold
    // different records under one identity. Looks up, and so makes, each
    // side's partner record of the other, as a sync does.
    bool HasMet(Context& other);
    // A checkpoint of the whole data set; the storage decides how it is
    // kept. The base has none and throws unimpErr.
    [[nodiscard]] virtual std::unique_ptr<Vantrell::Merrow::Checkpoint> NewCheckpoint();
    // One debug line per task and place changed after the stamp.
    void DescribeChangesSince(std::uint32_t stamp);
    // Called before a synchronisation or copy starts.
    virtual void PrepareToSync() {}
    // Around the creation of a copy's tasks and the marking of its deleted
    // and archived sections. A data set that writes every change through
    // may hold the new tasks in memory meanwhile and write each once, whole,
    // when the copy ends (completed true); after a failure (completed false)
    // it drops what it held and must not throw.
    virtual void BeginCopyingWishes() {}
    virtual void EndCopyingWishes(bool /*completed*/) {}

    // The consistency check: the preferences, the outline and the task
    // fields, then the appointments. Each problem is reported to the checker
    // with a fixed text and repaired when it answers true; a checker may end
    // the check by throwing, keeping the repairs made so far. It never loops,
    // whatever the data set holds.
    virtual void SanityCheck(SanityChecker& checker);
    // The outline's part: links, parents, levels, the next chain, the
    // rebuilt outline order, next sections, destroyed sections and the
    // tasks' own fields. The phases that rely on earlier repairs are skipped
    // once the checker reports unrepaired task problems.
    void SanityCheckWishes(SanityChecker& checker);
    // Throws StorableObject::DataFormatError when a walk along the outline's
    // links could go round for ever: neither the next and next-section links
    // nor the previous and parent links may form a cycle. Linear in the
    // tasks.
    virtual void CheckOutlineLinks();
    // For a data set read from elsewhere, before anything walks its outline:
    // when the links form a cycle (damage, or a repair declined), rebuilds
    // the links and levels as the consistency check does, silently, and
    // leaves every other problem as it is. True when it repaired anything.
    // Throws DataFormatError when the links still go round.
    bool MakeOutlineWalkable();
    // For a data set read from elsewhere, once its outline can be walked:
    // tasks deeper than the outline's deepest level, which no view shows,
    // move up to it as an import places them, in their order, each the last
    // child of its ancestor one level above it; a task that a section below
    // that level kept deleted or archived keeps that existence. The number
    // of tasks moved; their IDs are added to `moved` when it is given. A
    // step of the progress, when given, for each task on each walk.
    std::uint32_t MoveUpTasksBelowDeepestLevel(std::unordered_set<WishID>* moved = nullptr,
                                               ProgressMonitor* progress = nullptr);

    ActionQueue& GetActionQueue() { return *mActionQueue; }
    bool IsSyncInProgress() const { return mSyncInProgress; }
    // Whether the data set keeps annotations (a sync partner's copies of
    // records that conflict). True unless the storage cannot hold them.
    bool SupportsAnnotations() const { return mSupportsAnnotations; }
    void SetSupportsAnnotations(bool supports) { mSupportsAnnotations = supports; }

    // One entry of the purge walk's stack: a task on the path from the top
    // level to the task being visited.
    struct PurgeInfo {
        PurgeInfo() = default;
        explicit PurgeInfo(Wish wish)
            : mWish(std::move(wish)) {}

        Wish mWish;
        // The task will come up again, so it is never purged.
        bool mRecurring = false;
        // A subtask of it stays, so it stays too.
        bool mHasKeptDescendant = false;
    };

    // Deletes (mode kRecordDeleted) or archives (kRecordArchived) the done
    // tasks whose last completion lies at or before now less the purge
    // horizon and that will not come up again, with none of their subtasks
    // kept. PurgedWishes is broadcast once when anything was purged, even
    // when the monitor or the storage throws half-way.
    virtual void PurgeCompletedTasks(ProgressMonitor& progress, RecordExistence mode);
    Wish FirstWishToPurge(RecordExistence mode);
    Wish NextWishToPurge(const Wish& wish, RecordExistence mode);
    // Decides the entries above the depth, children before their parent.
    void PopPurgeInfo(std::vector<PurgeInfo>& stack, size_t depth, Time horizon, bool& purged,
                      RecordExistence mode);
    // Destroys for good the deleted (and, when forced, archived) places,
    // appointments and tasks that no sync partner still needs.
    void DestroyUnnecessaryRecords(bool force);

    // Whether a record of that existence, created and deleted at those
    // stamps, may now be destroyed for good: no sync partner that received
    // it may still hold it.
    bool CanBeDestroyed(RecordExistence existence, std::uint32_t creationStamp,
                        std::uint32_t deletionStamp, bool force);
    // Whether two texts differ when either may be a cut-off prefix of the
    // full text (its flag is then true).
    static bool StringsDifferForSync(const MacFramework::String& a, bool aMayBeCut,
                                     const MacFramework::String& b, bool bMayBeCut);

    // The selection; its changes are broadcast on the selection channel in
    // the order Deselecting, cleared, Deselected, Selected.
    UIChannel<ContextMonitor>& GetSelectionChannel() { return *this; }
    const Selection& GetSelection() const { return mSelection; }
    Wish GetSelectedWish() const { return mSelection.GetWish(); }
    Place GetSelectedPlace() const;
    void Select(Wish wish);
    void Select(Place place);
    // The occurrence of the appointment at the time. With keep set the old
    // occurrence is replaced without Deselecting and Deselected callbacks.
    void Select(RefcountedReference<AppointmentRecord> appointment, Time time, bool keep);
    void Select(const Selection& selection);
    void Deselect();
    Wish GetLastDeselectedWish() const { return mLastDeselectedWish; }
    Place GetLastDeselectedPlace() const;
    // The selected occurrence's time; an all-day occurrence starts at the
    // document's default start time.
    Time GetEffectiveSelectedAppointmentTime() const;

    // The list cursors the views show (the outline, the To Do list, the
    // done tasks) register here while they are in use, so that a
    // synchronisation from outside the user can hold back their notices
    // (ContextAggregator) without asking any window for them. The
    // registration ends with its handle, which must not outlive the data
    // set.
    class ListCursorRegistration {
    public:
        ListCursorRegistration() = default;
        ListCursorRegistration(ListCursorRegistration&& other) noexcept;
        ListCursorRegistration& operator=(ListCursorRegistration&& other) noexcept;
        ~ListCursorRegistration();
        // Ends the registration now; nothing when there is none.
        void Reset() noexcept;

    private:
        friend class Context;
        ListCursorRegistration(Context& context, WishCursor& cursor);

        Context* mContext = nullptr;
        WishCursor* mCursor = nullptr;
    };
    [[nodiscard]] ListCursorRegistration RegisterListCursor(WishCursor& cursor);
    // The registered cursors, in the order they registered.
    const std::vector<WishCursor*>& GetListCursors() const { return mListCursors; }

    // The outline.
    Wish FindFirstWish();
    Wish FindLastWish();
    // The first top-level section that exists.
    Wish FindFirstExistingWish();
    // The last task that exists together with all its ancestors.
    Wish FindLastExistingWish();
    std::uint32_t CountExistingWishes();
    Wish FindExistingToplevelWishByIndex(int index);
    // A new task with the name, placed as the last task of the section
    // that holds after, at after's level plus the offset (1 to 8).
    Wish CreateWish(MacFramework::String name, Wish after, int levelOffset);
    // Keeps a list of IDs in outline order while an outline is rebuilt.
    void InsertWishIntoOutline(std::vector<WishID>& outline, WishID after, WishID id, int level);
    // Makes the desired credits of the existing top-level sections average
    // 1.0.
    void NormalizeDesiredCredits();
    // Spreads automatic hues over the top-level sections whose hue the user
    // did not choose.
    void RemapToplevelColors();
    // At most that many top-level sections take part in the colours; 0 for
    // no limit.
    void SetToplevelColorLimit(std::uint32_t limit) { mToplevelColorLimit = limit; }

    // Holds back recolouring the top-level sections while it lives, so that
    // an import or action that adds or removes many of them recolours once
    // instead of once per section (each recolouring walks every section).
    // Finish recolours when anything asked for it and this is the outermost
    // batch; a batch that ends without Finish (a failure) leaves the request
    // to the next change.
    class ToplevelColorBatch {
    public:
        explicit ToplevelColorBatch(Context& context);
        ~ToplevelColorBatch();
        ToplevelColorBatch(const ToplevelColorBatch&) = delete;
        ToplevelColorBatch& operator=(const ToplevelColorBatch&) = delete;
        void Finish();

    private:
        Context& mContext;
        bool mOpen = true;
    };

    // Appointments (storage). Enumerators walk an index that must not
    // change while they are in use. WishID and AppointmentID are the same
    // type, so the appointment forms of the annotation lookups carry the
    // kind in their names.
    using Appointment = RefcountedReference<AppointmentRecord>;
    // A zero ID asks for a fresh one.
    virtual Appointment CreateAppointment(WishID wish, Time start, bool specificTime,
                                          AppointmentID id) = 0;
    // A copy of the source under the ID (a fresh one for 0), in every index.
    virtual Appointment CopyAppointment(AppointmentID id, AppointmentRecord* source) = 0;
    virtual Appointment FindAppointment(AppointmentID id) = 0;
    virtual UIChannel<AppointmentMonitor>& GetAppointmentUIChannel() = 0;
    // Every appointment of the task, whatever its existence.
    [[nodiscard]] virtual std::unique_ptr<AppointmentEnumerator>
    AppointmentsForWish(WishID wish) = 0;
    virtual Appointment FindAppointmentAnnotation(AppointmentID id, ContextID partner) = 0;
    [[nodiscard]] virtual std::unique_ptr<AppointmentEnumerator>
    FindAppointmentAnnotations(AppointmentID id) = 0;
    virtual void RemoveAllAnnotationsForAppointment(AppointmentRecord* appointment) = 0;
    virtual Appointment AddAnnotation(AppointmentRecord* appointment, ContextID partner) = 0;
    virtual bool HasAppointmentAnnotations(AppointmentID id) = 0;
    virtual void RemoveAnnotation(AppointmentRecord* appointment, ContextID partner) = 0;
    [[nodiscard]] virtual std::unique_ptr<AppointmentEnumerator> AllAppointmentAnnotations() = 0;
    // Out of every index (an annotation out of the annotation index), and
    // back.
    virtual void Destroy(AppointmentRecord* appointment) = 0;
    virtual void Undestroy(AppointmentRecord* appointment) = 0;
    // The appointments' part of the consistency check: every appointment
    // against its task; a storage adds the checks of its own records first.
    virtual void SanityCheckAppointments(SanityChecker& checker);
    // In ID order after the ID; 0 gives all.
    [[nodiscard]] virtual std::unique_ptr<AppointmentEnumerator>
    AllAppointmentsAfter(AppointmentID id) = 0;
    virtual std::uint32_t CountAllAppointments() = 0;
    virtual std::uint32_t CountExistingAppointments();
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator> AllAppointmentsByID();
    // Whether any place of the data set has an annotation.
    bool HasAnyPlaceAnnotations();
    // A random, non-zero ID that no appointment of the data set has.
    AppointmentID NewAppointmentID();
    // The task recomputes its scheduled time and tells its monitors; a
    // missing task is ignored. Inside a WishScheduleBatch both wait for the
    // batch to finish.
    void BroadcastChangedWishSchedule(Appointment appointment);

    // Holds back the schedule updates of tasks whose appointments change
    // while it lives, so that an import that gives one task many
    // appointments brings the task up to date once instead of once per
    // appointment (each update walks all of the task's appointments).
    // Finish updates each task once, in the order they first changed, when
    // this is the outermost batch; a batch that ends without Finish (a
    // failed import, whose tasks go again) drops the updates.
    class WishScheduleBatch {
    public:
        explicit WishScheduleBatch(Context& context);
        ~WishScheduleBatch();
        WishScheduleBatch(const WishScheduleBatch&) = delete;
        WishScheduleBatch& operator=(const WishScheduleBatch&) = delete;
        void Finish();

    private:
        Context& mContext;
        bool mOpen = true;
    };

    // Appointment change scopes: the innermost delayed scope of the
    // appointment, or the immediate guard.
    Vantrell::Merrow::WithAppointmentChanges& GetAppointmentChanges(AppointmentRecord* appointment);
    // A scope for an appointment that already has one stays off the stack.
    void PushAppointmentChanges(Vantrell::Merrow::WithDelayedAppointmentChanges* scope);
    // Only the top scope leaves the stack.
    void PopAppointmentChanges(Vantrell::Merrow::WithDelayedAppointmentChanges* scope);

    // Ends the series before the split time and continues it in a copy
    // under the ID from there; the copy keeps the series' end and notes.
    Appointment CreateSplitAppointment(AppointmentID id, Appointment appointment, Time splitTime);
    // Cuts the occurrence out of the series into a single appointment under
    // the ID that keeps the series' notes.
    Appointment CreateExceptionAppointment(AppointmentID id, Appointment appointment,
                                           Time occurrence);

    // Occurrences of a task over its existing appointments; 0 when none.
    // The appointment that gives it goes to the out-reference; on equal
    // times the first in enumeration order.
    Time NextOccurrence(WishID wish, Time after, Appointment& appointment);
    Time NextOccurrence(WishID wish, Time after);
    // NextOccurrence over appointments a caller gathered itself (those of
    // one task that do not exist or are templates count for nothing), for a
    // caller that looks up many tasks' appointments at once.
    static Time NextOccurrence(std::span<const Appointment> appointments, Time after);
    Time PrevOccurrence(WishID wish, Time before, Appointment& appointment);
    bool CanHappenAgain(WishID wish, Time after);
    // Appends the task's existing appointments.
    void ExistingAppointmentsForWish(WishID wish, std::vector<Appointment>& appointments);
    void DeleteAppointmentsForWish(WishID wish);
    void ArchiveAppointmentsForWish(WishID wish);
    void UndeleteAppointmentsForWish(WishID wish);
    void DestroyAppointmentsForWish(WishID wish);
    void DeleteAndDestroyAppointmentsForWish(WishID wish);

    // Which tasks' events an event enumerator yields.
    class WishFilter {
    public:
        virtual ~WishFilter() = default;
        virtual bool Accepts(WishID wish) = 0;
    };

    // Each existing appointment's first occurrence that overlaps
    // [start, end), an occurrence of zero minutes counting as one minute.
    class EventEnumerator;
    [[nodiscard]] std::unique_ptr<EventEnumerator> EventsInRange(Time start, Time end,
                                                                 bool effectiveStart);
    // Only the task's appointments; all of them for task 0.
    [[nodiscard]] std::unique_ptr<EventEnumerator> EventsInRange(Time start, Time end, WishID wish);

    // The exchange file. The path form writes through a safe save, so a
    // failure leaves an existing file as it was. Without wholeDocument and
    // with a task selected, only the task's section and the places it uses
    // are written.
    void WriteExchangeFile(const std::filesystem::path& path, bool wholeDocument);
    // flags: more of Vantrell::Merrow::XMLOutputFlags for every task.
    void WriteExchangeFile(VantXML::XMLWriter& writer, bool wholeDocument, std::uint32_t flags = 0);
    // Reads a whole exchange file into the data set after the selected
    // task's section, appending the top-level tasks and the places it
    // creates. When reading fails, everything it created is destroyed
    // before the error passes on, so the data set is as it was.
    void InsertExchangeFile(VantXML::XMLReader& reader, std::vector<Place>& places,
                            std::vector<Wish>& wishes, InsertExchangeFileErrorHandler& handler);
    // The same, a task's name cut after `longestName` UTF-16 units (the
    // form above cuts after kLongestImportedName).
    void InsertExchangeFile(VantXML::XMLReader& reader, std::vector<Place>& places,
                            std::vector<Wish>& wishes, InsertExchangeFileErrorHandler& handler,
                            std::size_t longestName);

protected:
    // The implementation's constructor calls it once its storage exists:
    // attaches the data set's own observers and gives it a non-zero identity
    // unless it has one.
    void InitializeContext();
    // The implementation's destructor calls it before its storage goes:
    // commits every queued action and clears the selection without
    // broadcasting.
    void PrepareContextForDestruction();
    // See GetOutlineLinkGeneration.
    void KeepOutlineLinks() {
        if (mOutlineLinkGeneration == 0) {
            mOutlineLinkGeneration = 1;
        }
    }

private:
    // Recolours now, or when the open batches finish.
    void ToplevelSectionsChanged();

    const std::uint64_t mSerial;
    ContextID mContextID = 0;
    Selection mSelection;
    Wish mLastDeselectedWish;
    Place mLastDeselectedPlace;
    std::unique_ptr<ActionQueue> mActionQueue;
    bool mSyncInProgress = false;
    bool mSupportsAnnotations = true;
    std::uint32_t mToplevelColorLimit = 0;
    int mToplevelColorBatches = 0;
    bool mToplevelColorsPending = false;
    int mWishScheduleBatches = 0;
    // The tasks whose schedules the open batches hold back, each once.
    std::vector<WishID> mWishSchedulesPending;
    std::unordered_set<WishID> mWishSchedulesPendingSet;
    std::uint64_t mOutlineLinkGeneration = 0;
    Vantrell::Merrow::WithAppointmentChanges mAppointmentChanges;
    Vantrell::Merrow::WithDelayedAppointmentChanges* mAppointmentChangesTop = nullptr;
    std::vector<WishCursor*> mListCursors;
};
