#include "Engine/WishDatabase.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/RangeEnumerator.h"
#include "Engine/TimeStreaming.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"

#include <algorithm>
#include <array>
#include <iterator>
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
} // namespace

WishDatabase::WishDatabase(Context& context)
    : MWDatabase(context)
    , mCreationTimes{Time(), Time(), Time(), Time(), Time::Now()} {}

WishDatabase::~WishDatabase() = default;

Wish WishDatabase::Create(WishID id) {
    if (id == 0) {
        id = GetContext().NewWishID();
    }
    Wish wish = NewWishRecord(id);
    mRecords[id] = wish;
    mRecordsByID.Set(id, wish.Get());
    GetContext().OutlineLinksChanged();
    wish->SetWishImportance(GetContext().GetDefaultImportance());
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
    WishRecord::SetNextSectionBefore(1, previous, id);
    Broadcast(&WishMonitor::ChangedWishSectionExistence, wish, kRecordDestroyed, kRecordExists);
    return wish;
}

Wish WishDatabase::Find(WishID id) const {
    if (id == 0) {
        return Wish();
    }
    // Every outline link is followed through here: the hash index keeps
    // walks of large outlines linear, and mostly reads one slot.
    WishRecord* const* found = mRecordsByID.Find(id);
    return Wish(found == nullptr ? nullptr : *found);
}

Wish WishDatabase::FindByIndex(std::uint32_t index) const {
    if (index >= mRecords.size()) {
        return Wish();
    }
    return std::next(mRecords.begin(), index)->second;
}

std::uint32_t WishDatabase::CountExisting() const {
    std::uint32_t count = 0;
    for (Wish w = FindFirstWish(); w; w = w->Next()) {
        if (w->Exists()) {
            ++count;
        }
    }
    return count;
}

std::unique_ptr<WishEnumerator> WishDatabase::AllWishes() const {
    return std::make_unique<RangeEnumerator<WishEnumerator, RecordMap::const_iterator>>(
        mRecords.begin(), mRecords.end());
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
    return Indexes{mRecords, mRecordsByID, mAnnotations, mFirstWish, mLastWish, mCreationTimes};
}

void WishDatabase::RestoreIndexes(Indexes&& indexes) noexcept {
    mRecords = std::move(indexes.mRecords);
    mAnnotations = std::move(indexes.mAnnotations);
    mFirstWish = indexes.mFirstWish;
    mLastWish = indexes.mLastWish;
    mCreationTimes = std::move(indexes.mCreationTimes);
    mRecordsByID = std::move(indexes.mRecordsByID);
    GetContext().OutlineLinksChanged();
}

void WishDatabase::RemoveReferencesTo(Wish wish) {
    mRecords.erase(wish->GetWishID());
    mRecordsByID.Erase(wish->GetWishID());
    GetContext().OutlineLinksChanged();
}

void WishDatabase::EnterRecord(const Wish& wish) {
    const WishID id = wish->GetWishID();
    // No link can name a record without an ID: such a record could never be
    // placed in the outline.
    if (id == 0) {
        throw DataFormatError();
    }
    // Records are stored in the order of their IDs, so each one read
    // normally goes at the end.
    if (mRecords.empty() || std::prev(mRecords.end())->first < id) {
        mRecords.emplace_hint(mRecords.end(), id, wish);
    } else {
        mRecords[id] = wish;
    }
    mRecordsByID.Set(id, wish.Get());
    GetContext().OutlineLinksChanged();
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
        EnterRecord(NewWishRecord(stream));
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
    for (auto& [id, wish] : mRecords) {
        wish->WriteObject(stream, kRecordSlot);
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
    constexpr std::uint32_t kNoRecord = UINT32_MAX;
    const std::size_t count = mRecords.size();
    IDHashMap<std::uint32_t> indexOf;
    indexOf.Reserve(count);
    std::vector<const WishRecord*> records;
    records.reserve(count);
    for (auto& [id, wish] : mRecords) {
        if (id == 0) {
            throw DataFormatError();
        }
        indexOf.Set(id, static_cast<std::uint32_t>(records.size()));
        records.push_back(wish.Get());
    }
    // A missing record ends a walk just as 0 does.
    auto resolve = [&indexOf](WishID id) {
        if (id == 0) {
            return kNoRecord;
        }
        const std::uint32_t* found = indexOf.Find(id);
        return found == nullptr ? kNoRecord : *found;
    };
    // Per record: next, next section, previous, parent.
    std::vector<std::array<std::uint32_t, 4>> links(count);
    for (std::size_t i = 0; i < count; ++i) {
        const WishRecord& record = *records[i];
        links[i] = {resolve(record.GetNextWishID()), resolve(record.GetNextSectionID()),
                    resolve(record.GetPrevWishID()), resolve(record.GetParentID())};
    }

    // Forward walks follow next and next-section links, backward walks
    // previous and parent links: each of the two graphs must be free of
    // cycles. A depth-first search colours each record while it is on the
    // search path; meeting such a record again closes a cycle.
    enum Colour : unsigned char { kUnseen = 0, kOnPath = 1, kDone = 2 };
    std::vector<unsigned char> colour(count);
    std::vector<std::pair<std::uint32_t, int>> path;
    auto checkAcyclic = [&](std::size_t firstLink) {
        std::fill(colour.begin(), colour.end(), kUnseen);
        for (std::uint32_t root = 0; root < count; ++root) {
            if (colour[root] != kUnseen) {
                continue;
            }
            colour[root] = kOnPath;
            path.emplace_back(root, 0);
            while (!path.empty()) {
                auto& [index, edge] = path.back();
                if (edge == 2) {
                    colour[index] = kDone;
                    path.pop_back();
                    continue;
                }
                const std::uint32_t target = links[index][firstLink + edge];
                ++edge;
                if (target == kNoRecord) {
                    continue;
                }
                unsigned char& state = colour[target];
                if (state == kOnPath) {
                    throw DataFormatError();
                }
                if (state == kUnseen) {
                    state = kOnPath;
                    path.emplace_back(target, 0);
                }
            }
        }
    };
    checkAcyclic(0);
    checkAcyclic(2);
}
