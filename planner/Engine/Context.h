// The abstract data set behind every document and sync partner. It owns what
// all data sets share (the per-document preferences, the selection and its
// channel, the undo queue, the identity generators, the sync-in-progress
// flag and the top-level colour limit) and declares the storage operations
// that each implementation provides. Everything above storage is written
// once against this interface.
#pragma once

#include "ContextMonitor.h"
#include "MerrowPrefs.h"
#include "RecordTypes.h"
#include "RefcountedReference.h"
#include "Selection.h"
#include "Time.h"
#include "UIChannel.h"
#include "Wish.h"

#include <cstdint>
#include <memory>
#include <vector>

class Action;
class ActionQueue;
class SyncInfoEnumerator;
class SyncInfoRecord;
class WishEnumerator;
class WishMonitor;
template <typename T>
class DualChannel;

namespace Vantrell::Merrow {
class Transaction;
}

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
    virtual std::uint32_t CountWishes() const = 0;
    virtual std::unique_ptr<WishEnumerator> AllWishes() = 0;
    virtual std::unique_ptr<WishEnumerator> AllWishAnnotations() = 0;
    virtual Wish AddAnnotation(WishRecord* wish, ContextID partner) = 0;
    virtual bool HasAnnotations(WishID id) = 0;
    virtual bool HasAnyWishAnnotations() = 0;
    virtual std::unique_ptr<WishEnumerator> FindAnnotations(WishID id) = 0;
    virtual Wish FindAnnotation(WishID id, ContextID partner) = 0;
    virtual void RemoveAllAnnotationsFor(WishRecord* wish) = 0;
    virtual void RemoveAnnotation(WishRecord* wish, ContextID partner) = 0;
    // The task with the ID, whatever its existence; null for 0.
    virtual Wish FindWish(WishID id) = 0;
    // Every task change of the data set: the data part first, then the UI
    // part.
    virtual DualChannel<WishMonitor>& GetWishDualChannel() = 0;
    // Takes the task out of the storage's index by ID.
    virtual void RemoveReferencesTo(WishRecord* wish) = 0;
    // The first task, in outline order skipping sections that do not
    // exist, whose name is exactly the UTF-8 text.
    virtual Wish FindWishByName(const char* name);
    FocusedChannel<WishMonitor>& GetWishDataChannel();
    UIChannel<WishMonitor>& GetWishUIChannel();

    // Completions of a task.
    virtual void DestroyCompletionsOfWish(WishID id) = 0;

    // Sync partners and the modification stamp.
    virtual void IncrementCurrentModificationStamp() = 0;
    virtual std::uint32_t GetCurrentModificationStamp() const = 0;
    // What is remembered about the partner; never empty.
    virtual RefcountedReference<SyncInfoRecord> LookupSyncInfo(ContextID partner) = 0;
    virtual std::unique_ptr<SyncInfoEnumerator> AllSyncInfo() = 0;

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
    virtual std::unique_ptr<Vantrell::Merrow::Transaction> NewTransaction() = 0;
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
    // Called before a synchronisation or copy starts.
    virtual void PrepareToSync() {}

    ActionQueue& GetActionQueue() { return *mActionQueue; }
    bool IsSyncInProgress() const { return mSyncInProgress; }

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
    void Select(Wish wish);
    void Deselect();
    Wish GetLastDeselectedWish() const { return mLastDeselectedWish; }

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

    // Appointments of a task. The appointment storage is not part of the
    // data set yet, so a data set holds no appointment: no task has a next
    // occurrence and there is nothing to delete, archive or destroy.
    Time NextOccurrence(WishID wish, Time after);
    void DeleteAppointmentsForWish(WishID wish);
    void ArchiveAppointmentsForWish(WishID wish);
    void DestroyAppointmentsForWish(WishID wish);
    void DeleteAndDestroyAppointmentsForWish(WishID wish);

protected:
    // The implementation's constructor calls it once its storage exists:
    // attaches the data set's own observers and gives it a non-zero identity
    // unless it has one.
    void InitializeContext();
    // The implementation's destructor calls it before its storage goes:
    // commits every queued action and clears the selection without
    // broadcasting.
    void PrepareContextForDestruction();

private:
    ContextID mContextID = 0;
    Selection mSelection;
    Wish mLastDeselectedWish;
    std::unique_ptr<ActionQueue> mActionQueue;
    bool mSyncInProgress = false;
    std::uint32_t mToplevelColorLimit = 0;
};
