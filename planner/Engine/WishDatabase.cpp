#include "Engine/WishDatabase.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/OutlineRings.h"
#include "Engine/OutlineWalk.h"
#include "Engine/RangeEnumerator.h"
#include "Engine/TimeStreaming.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
constexpr std::uint32_t kEndsSlot = 'WDda';
constexpr std::uint32_t kCreationTimesSlot = 'WDcr';
constexpr std::uint32_t kRecordSlot = 'WDWI';
constexpr std::uint32_t kAnnotationSlot = 'WDan';
// The platform index whose creation time is the moment the database was
// made (or first read without one).
constexpr int kThisPlatform = 4;

// Walks a sorted copy of the index, holding each record.
class SortedWishEnumerator final : public WishEnumerator {
public:
    explicit SortedWishEnumerator(std::vector<Wish> records)
        : mRecords(std::move(records)) {}

    bool IsValid() const override { return mAt < mRecords.size(); }
    void Next() override { ++mAt; }
    Wish GetWish() const override { return mRecords[mAt]; }

private:
    std::vector<Wish> mRecords;
    std::size_t mAt = 0;
};
} // namespace

WishDatabase::WishDatabase(Context& context)
    : MWDatabase(context)
    , mCreationTimes{Time(), Time(), Time(), Time(), Time::Now()} {}

WishDatabase::~WishDatabase() = default;

Wish WishDatabase::Create(WishID id) {
    return Create(id, 1);
}

Wish WishDatabase::Create(WishID id, int level) {
    Wish wish = Enter(id);
    id = wish->GetWishID();
    wish->SetPrevWish(mLastWish);
    Wish previous;
    if (mLastWish != 0) {
        previous = Find(mLastWish);
        if (previous) {
            previous->SetNextWish(id);
        }
    }
    if (mFirstWish == 0) {
        mFirstWish = id;
    }
    mLastWish = id;
    WishRecord::JoinOutlineEnd(wish, previous, level);
    Broadcast(&WishMonitor::ChangedWishSectionExistence, wish, kRecordDestroyed, kRecordExists);
    return wish;
}

Wish WishDatabase::CreateOutsideOutline(WishID id) {
    Wish wish = Enter(id);
    // The head of a section cut out of the outline names the section's
    // last record as its previous one.
    wish->SetPrevWish(wish->GetWishID());
    Broadcast(&WishMonitor::ChangedWishSectionExistence, wish, kRecordDestroyed, kRecordExists);
    return wish;
}

Wish WishDatabase::Enter(WishID id) {
    // A record under an ID the index lacks changes no link a record keeps
    // (see WishRecord::LinkedRecord): only one replacing another moves the
    // links' generation on, so creating many records in a row keeps the
    // walks between them free of lookups.
    const bool replaces = id != 0 && mRecordsByID.Find(id) != nullptr;
    if (id == 0) {
        id = GetContext().NewWishID();
    }
    Wish wish = NewWishRecord(id);
    mRecordsByID.Enter(id, wish.Get());
    if (replaces) {
        GetContext().OutlineLinksChanged();
    }
    wish->SetWishImportance(GetContext().GetDefaultImportance());
    return wish;
}

Wish WishDatabase::Find(WishID id) const {
    if (id == 0) {
        return Wish();
    }
    // Every outline link is followed through here: the hash index keeps
    // walks of large outlines linear, and mostly reads one slot.
    return Wish(mRecordsByID.Find(id));
}

Wish WishDatabase::FindByIndex(std::uint32_t index) const {
    if (index >= mRecordsByID.Size()) {
        return Wish();
    }
    return mRecordsByID.SortedByID()[index];
}

std::uint32_t WishDatabase::CountExisting() const {
    std::uint32_t count = 0;
    for (OutlineWalk w(FindFirstWish()); w; w.MoveTo(w->Next())) {
        if (w->Exists()) {
            ++count;
        }
    }
    return count;
}

std::unique_ptr<WishEnumerator> WishDatabase::AllWishes() const {
    return std::make_unique<SortedWishEnumerator>(mRecordsByID.SortedByID());
}

std::unique_ptr<WishEnumerator> WishDatabase::AllAnnotations() const {
    return std::make_unique<RangeEnumerator<WishEnumerator, AnnotationMap::const_iterator>>(
        mAnnotations.begin(), mAnnotations.end());
}

std::unique_ptr<WishEnumerator> WishDatabase::FindAnnotations(WishID id) const {
    auto [begin, end] = mAnnotations.equal_range(id);
    return std::make_unique<RangeEnumerator<WishEnumerator, AnnotationMap::const_iterator>>(begin,
                                                                                            end);
}

Time WishDatabase::GetCreationTime(int platform) const {
    if (platform < 0 || static_cast<std::size_t>(platform) >= mCreationTimes.size()) {
        return Time();
    }
    return mCreationTimes[static_cast<std::size_t>(platform)];
}

void WishDatabase::SetCreationTime(int platform, Time time) {
    if (platform < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(platform);
    if (mCreationTimes.size() < index + 1) {
        mCreationTimes.resize(index + 1);
    }
    mCreationTimes[index] = time;
}

Wish WishDatabase::AddAnnotation(Wish wish, ContextID partner) {
    Wish annotation = NewWishRecord(wish->GetWishID());
    // The copy's setters would announce a shadow copy under the task's own
    // ID as if the task had changed.
    DualChannel<WishMonitor>::SuppressBroadcasts suppress(*this);
    annotation->CopyDataFrom(wish);
    annotation->CopyRawPlacementFrom(wish);
    annotation->MakeAnnotation(partner);
    mAnnotations.emplace(wish->GetWishID(), annotation);
    return annotation;
}

Wish WishDatabase::FindAnnotation(WishID id, ContextID partner) const {
    auto [begin, end] = mAnnotations.equal_range(id);
    for (auto it = begin; it != end; ++it) {
        if (it->second->GetContextID() == partner) {
            return it->second;
        }
    }
    return Wish();
}

bool WishDatabase::HasAnnotations(WishID id) const {
    return mAnnotations.find(id) != mAnnotations.end();
}

void WishDatabase::RemoveAllAnnotationsFor(Wish wish) {
    RemoveFromAnnotationIndex(wish);
}

void WishDatabase::RemoveAnnotation(Wish wish, ContextID partner) {
    auto [begin, end] = mAnnotations.equal_range(wish->GetWishID());
    for (auto it = begin; it != end; ++it) {
        if (it->second->GetContextID() == partner) {
            mAnnotations.erase(it);
            return;
        }
    }
}

void WishDatabase::RemoveFromAnnotationIndex(Wish wish) {
    mAnnotations.erase(wish->GetWishID());
}

void WishDatabase::DestroyAnnotationsForContext(ContextID partner) {
    AnnotationMap kept;
    for (auto& [id, annotation] : mAnnotations) {
        if (annotation->GetContextID() != partner) {
            kept.emplace(id, annotation);
        }
    }
    mAnnotations.swap(kept);
}

WishDatabase::Indexes WishDatabase::SaveIndexes() const {
    return Indexes{mRecordsByID, mAnnotations, mFirstWish, mLastWish, mCreationTimes};
}

void WishDatabase::RestoreIndexes(Indexes&& indexes) noexcept {
    mAnnotations = std::move(indexes.mAnnotations);
    mFirstWish = indexes.mFirstWish;
    mLastWish = indexes.mLastWish;
    mCreationTimes = std::move(indexes.mCreationTimes);
    mRecordsByID = std::move(indexes.mRecordsByID);
    GetContext().OutlineLinksChanged();
}

void WishDatabase::RemoveReferencesTo(Wish wish) {
    mRecordsByID.Remove(wish->GetWishID());
    GetContext().OutlineLinksChanged();
}

void WishDatabase::EnterRecord(const Wish& wish) {
    const WishID id = wish->GetWishID();
    // No link can name a record without an ID: such a record could never be
    // placed in the outline.
    if (id == 0) {
        throw DataFormatError();
    }
    mRecordsByID.Enter(id, wish.Get());
    GetContext().OutlineLinksChanged();
}

void WishDatabase::ReadBody(DataInputStream& stream, std::uint32_t length) {
    ReserveRecords(mRecordsByID.Size() + CountSlots(stream, length, kRecordSlot));
    Read(stream);
}

void WishDatabase::ReserveRecords(std::size_t count) {
    mRecordsByID.Reserve(count);
}

void WishDatabase::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    switch (tag) {
    case kEndsSlot:
        stream >> mFirstWish >> mLastWish;
        break;
    case kCreationTimesSlot: {
        const Time now = Time::Now();
        mCreationTimes.clear();
        for (std::uint32_t i = 0; i < length / 4; ++i) {
            Time time;
            stream >> time;
            mCreationTimes.push_back(time > now ? now : time);
        }
        if (GetCreationTime(kThisPlatform) == Time()) {
            SetCreationTime(kThisPlatform, now);
        }
        break;
    }
    case kRecordSlot: {
        const Wish wish = NewWishRecord(stream);
        // Without an identity no link could name it; under the identity of
        // an earlier task it would take that one's place. Either way it
        // takes a new one, and the check places it in the outline.
        const WishID id = wish->GetWishID();
        if (id == 0 || mRecordsByID.Find(id) != nullptr) {
            wish->StoreWishID(GetContext().NewWishID());
            IdentityGivenOnRead("task", wish->GetName().to_utf8(), id);
            if (id == 0 && mGivenToTaskWithout == 0) {
                mGivenToTaskWithout = wish->GetWishID();
            }
        }
        EnterRecord(wish);
        break;
    }
    case kAnnotationSlot: {
        Wish wish = NewWishRecord(stream);
        mAnnotations.emplace(wish->GetWishID(), wish);
        break;
    }
    default:
        StorableObject::ReadSlot(stream, tag, length);
        break;
    }
}

void WishDatabase::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kEndsSlot);
        stream << mFirstWish << mLastWish;
    }
    {
        SlotWriter slot(stream, kCreationTimesSlot);
        for (Time time : mCreationTimes) {
            stream << time;
        }
    }
    // The records go out in ascending ID order, sorted from the flat
    // index; records lie scattered in memory once a data set is large, so
    // each is fetched into the cache a few steps before it is written.
    const std::vector<std::uint32_t>& slots = mRecordsByID.SlotsByID(mSaveOrder);
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i + kAhead < slots.size()) {
            const char* ahead =
                reinterpret_cast<const char*>(mRecordsByID.RecordAt(slots[i + kAhead]));
            for (std::size_t line = 0; line < sizeof(WishRecord); line += 64) {
                __builtin_prefetch(ahead + line);
            }
        }
        mRecordsByID.RecordAt(slots[i])->WriteObject(stream, kRecordSlot);
    }
    for (auto& [id, annotation] : mAnnotations) {
        annotation->WriteObject(stream, kAnnotationSlot);
    }
    StorableObject::WriteSlots(stream);
}

void WishDatabase::CheckOutlineLinks() const {
    // Each record gets a dense index and each of its links is resolved to an
    // index once, through one hash lookup; the cycle search then works on
    // plain arrays, so the whole check is linear in the number of records.
    const std::size_t count = mRecordsByID.Size();
    // Each record's dense index by its position in the ID index, so that a
    // link resolves through the data set's own index.
    std::vector<std::uint32_t> indexOfSlot(mRecordsByID.SlotCount(), OutlineRings::kNoTask);
    std::vector<const WishRecord*> records;
    records.reserve(count);
    // In ID order, which is the order of the file and so of the records in
    // memory after an open: the hash index's own order would visit them at
    // random. The index never holds ID 0.
    for (std::uint32_t slot : mRecordsByID.SlotsByID()) {
        indexOfSlot[slot] = static_cast<std::uint32_t>(records.size());
        records.push_back(mRecordsByID.RecordAt(slot));
    }
    // A missing record ends a walk just as 0 does.
    auto resolve = [&](WishID id) {
        const std::size_t slot = mRecordsByID.SlotOf(id);
        return slot == WishIDIndex::kNoSlot ? OutlineRings::kNoTask : indexOfSlot[slot];
    };
    std::vector<OutlineRings::Links> links(count);
    for (std::size_t i = 0; i < count; ++i) {
        const WishRecord& record = *records[i];
        links[i] = {resolve(record.GetNextWishID()), resolve(record.GetNextSectionID()),
                    resolve(record.GetPrevWishID()), resolve(record.GetParentID())};
    }
    if (OutlineRings::GoRound(links)) {
        throw DataFormatError();
    }
}
