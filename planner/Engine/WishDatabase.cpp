#include "Engine/WishDatabase.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/TimeStreaming.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"

#include <unordered_map>
#include <utility>

namespace {
constexpr std::uint32_t kEndsSlot = 'WDda';
constexpr std::uint32_t kCreationTimesSlot = 'WDcr';
constexpr std::uint32_t kRecordSlot = 'WDWI';
constexpr std::uint32_t kAnnotationSlot = 'WDan';
// The platform index whose creation time is the moment the database was
// made (or first read without one).
constexpr int kThisPlatform = 4;
} // namespace

template <typename Iterator>
class WishDatabase::RangeEnumerator : public WishEnumerator {
public:
    RangeEnumerator(Iterator current, Iterator end)
        : mCurrent(current)
        , mEnd(end) {}

    bool IsValid() const override { return mCurrent != mEnd; }
    void Next() override { ++mCurrent; }
    Wish GetWish() const override { return mCurrent->second; }

private:
    Iterator mCurrent;
    Iterator mEnd;
};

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
    mRecordsByID[id] = wish.Get();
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
    // walks of large outlines linear.
    auto found = mRecordsByID.find(id);
    return found == mRecordsByID.end() ? Wish() : Wish(found->second);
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
    return std::make_unique<RangeEnumerator<RecordMap::const_iterator>>(mRecords.begin(),
                                                                        mRecords.end());
}

std::unique_ptr<WishEnumerator> WishDatabase::AllAnnotations() const {
    return std::make_unique<RangeEnumerator<AnnotationMap::const_iterator>>(mAnnotations.begin(),
                                                                            mAnnotations.end());
}

std::unique_ptr<WishEnumerator> WishDatabase::FindAnnotations(WishID id) const {
    auto [begin, end] = mAnnotations.equal_range(id);
    return std::make_unique<RangeEnumerator<AnnotationMap::const_iterator>>(begin, end);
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

void WishDatabase::RemoveReferencesTo(Wish wish) {
    mRecords.erase(wish->GetWishID());
    mRecordsByID.erase(wish->GetWishID());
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
        Wish wish = NewWishRecord(stream);
        mRecords[wish->GetWishID()] = wish;
        mRecordsByID[wish->GetWishID()] = wish.Get();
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
    auto known = [this](WishID id) { return id == 0 || mRecords.count(id) != 0; };
    if (!known(mFirstWish) || !known(mLastWish)) {
        throw DataFormatError();
    }
    for (auto& [id, wish] : mRecords) {
        if (id == 0 || !known(wish->GetNextWishID()) || !known(wish->GetPrevWishID()) ||
            !known(wish->GetParentID()) || !known(wish->GetNextSectionID())) {
            throw DataFormatError();
        }
    }

    // Forward walks follow next and next-section links, backward walks
    // previous and parent links: each of the two graphs must be free of
    // cycles. A depth-first search colours each record while it is on the
    // search path; meeting such a record again closes a cycle.
    auto checkAcyclic = [this](auto firstLink, auto secondLink) {
        enum Colour : unsigned char { kOnPath = 1, kDone = 2 };
        std::unordered_map<WishID, unsigned char> colour;
        colour.reserve(mRecords.size());
        std::vector<std::pair<WishID, int>> path;
        for (auto& [root, rootWish] : mRecords) {
            if (colour[root] == kDone) {
                continue;
            }
            colour[root] = kOnPath;
            path.emplace_back(root, 0);
            while (!path.empty()) {
                auto& [id, edge] = path.back();
                if (edge == 2) {
                    colour[id] = kDone;
                    path.pop_back();
                    continue;
                }
                const WishRecord& record = *mRecords.at(id);
                const WishID target = edge == 0 ? firstLink(record) : secondLink(record);
                ++edge;
                if (target == 0) {
                    continue;
                }
                unsigned char& state = colour[target];
                if (state == kOnPath) {
                    throw DataFormatError();
                }
                if (state == 0) {
                    state = kOnPath;
                    path.emplace_back(target, 0);
                }
            }
        }
    };
    checkAcyclic([](const WishRecord& r) { return r.GetNextWishID(); },
                 [](const WishRecord& r) { return r.GetNextSectionID(); });
    checkAcyclic([](const WishRecord& r) { return r.GetPrevWishID(); },
                 [](const WishRecord& r) { return r.GetParentID(); });
}
