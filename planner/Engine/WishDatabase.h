// The task records of one data set: every record by its WishID, the
// annotations (the shadow copies kept for each sync partner), the ends of
// the outline and the data set's per-platform creation times. It owns the
// data set's wish channel and stores itself in the binary slot format; each
// storage supplies the record class through the two factories.
#pragma once

#include "Engine/MWDatabase.h"
#include "Engine/RecordTypes.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Engine/WishIDIndex.h"
#include "Engine/WishMonitor.h"
#include "Platform/DualChannel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class SanityChecker;
class WishEnumerator;

class WishDatabase : public MWDatabase, public StorableObject, public DualChannel<WishMonitor> {
public:
    explicit WishDatabase(Context& context);
    ~WishDatabase() override;

    // A new top-level task at the end of the outline, with the data set's
    // default importance; ID 0 asks for a fresh one.
    Wish Create(WishID id);
    // The same at the end of the outline at the level, as
    // Context::CreateBlankWishAtEnd.
    Wish Create(WishID id, int level);
    // The same outside the outline, as Context::CreateBlankWishOutside.
    Wish CreateOutsideOutline(WishID id);
    // Null for 0 and for an unknown ID.
    Wish Find(WishID id) const;
    Wish FindFirstWish() const { return Find(mFirstWish); }
    // The record at the position in ascending WishID order; i < Count().
    // Sorts the records on each call: a walk over every record takes
    // AllWishes.
    Wish FindByIndex(std::uint32_t index) const;
    // Every record by ID: the one index the checks at open look records up
    // in.
    const WishIDIndex& GetIDIndex() const { return mRecordsByID; }
    // Records of every existence.
    std::uint32_t Count() const { return static_cast<std::uint32_t>(mRecordsByID.Size()); }
    std::uint32_t CountRecords() const { return Count(); }
    // Records in the outline whose governing existence is 0.
    std::uint32_t CountExisting() const;
    // Every record in ascending WishID order. The enumerator holds its
    // records, so the database may change while it is in use.
    [[nodiscard]] std::unique_ptr<WishEnumerator> AllWishes() const;
    [[nodiscard]] std::unique_ptr<WishEnumerator> AllAnnotations() const;
    [[nodiscard]] std::unique_ptr<WishEnumerator> FindAnnotations(WishID id) const;
    bool HasAnyAnnotations() const { return !mAnnotations.empty(); }

    WishID GetFirstWishID() const { return mFirstWish; }
    WishID GetLastWishID() const { return mLastWish; }
    void SetFirstWishID(WishID id) { mFirstWish = id; }
    void SetLastWishID(WishID id) { mLastWish = id; }
    // 0 beyond the stored times.
    Time GetCreationTime(int platform) const;
    // Grows the table with zeros as needed.
    void SetCreationTime(int platform, Time time);

    // A new annotation of the task for the partner, holding its data and
    // placement. Nothing is broadcast.
    virtual Wish AddAnnotation(Wish wish, ContextID partner);
    virtual Wish FindAnnotation(WishID id, ContextID partner) const;
    bool HasAnnotations(WishID id) const;
    virtual void RemoveAllAnnotationsFor(Wish wish);
    // The first annotation of the task owned by the partner, if any.
    virtual void RemoveAnnotation(Wish wish, ContextID partner);
    // Every annotation of the task.
    virtual void RemoveFromAnnotationIndex(Wish wish);
    void DestroyAnnotationsForContext(ContextID partner);

    // Drops the record from the index by ID; the outline links are the
    // caller's business.
    void RemoveReferencesTo(Wish wish);
    // Nothing to check: the data set checks the outline itself.
    void SanityCheck(SanityChecker&) {}

    // The indexes as they stand, for a checkpoint to put back; the records
    // themselves are the checkpoint's business.
    struct Indexes {
        WishIDIndex mRecordsByID;
        std::multimap<WishID, Wish> mAnnotations;
        WishID mFirstWish = 0;
        WishID mLastWish = 0;
        std::vector<Time> mCreationTimes;
    };
    Indexes SaveIndexes() const;
    void RestoreIndexes(Indexes&& indexes) noexcept;

    // Reads the database's stored body, which spans length bytes from the
    // stream's marker. The ID index is sized for the records the body holds
    // before the first is entered, so that reading a large document does
    // not rebuild the index each time it doubles.
    void ReadBody(DataInputStream& stream, std::uint32_t length);

    // Refuses, with the data-format error, records whose outline links form
    // a cycle, so that no outline walk can loop. A link to a missing record
    // ends a walk like 0 does; the consistency check repairs both kinds
    // before this runs, so only a document whose repairs were declined can
    // be refused.
    void CheckOutlineLinks() const;

    // The identity given, as it was read, to the first task of the file
    // stored without one (the events that name no task belong to it, as
    // the first of tasks sharing an identity keeps what names it); 0 when
    // there was none.
    WishID GetIdentityGivenToTaskWithout() const { return mGivenToTaskWithout; }

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

    virtual Wish NewWishRecord(WishID id) = 0;
    virtual Wish NewWishRecord(DataInputStream& stream) = 0;
    // Makes room for this many records in all before a read enters them.
    virtual void ReserveRecords(std::size_t count);

    // Enters a record read from storage into the index by its WishID; a
    // record that repeats an ID replaces the earlier one. An ID of 0 is the
    // data-format error: no link could name such a record.
    void EnterRecord(const Wish& wish);

private:
    using AnnotationMap = std::multimap<WishID, Wish>;

    WishID mGivenToTaskWithout = 0;

    // A new record in the index, with the default importance, linked to
    // nothing; ID 0 asks for a fresh one.
    Wish Enter(WishID id);

    // Every record by ID; the index holds the data set's references to its
    // records. Ordered walks (saving, AllWishes) sort a copy.
    WishIDIndex mRecordsByID;
    AnnotationMap mAnnotations;
    WishID mFirstWish = 0;
    WishID mLastWish = 0;
    std::vector<Time> mCreationTimes;
    // Where a save sorts the records into ID order, kept from one save to
    // the next.
    WishIDIndex::OrderScratch mSaveOrder;
};
