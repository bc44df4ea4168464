/*
 * Keeps completions in two multimaps that share the same records, one keyed by stamp and one by
 * task. Creating and reading both end in AttachCompletion, and removal goes through
 * DetachCompletion, which keeps the two maps in step. Only the stamp index is written out; reading
 * the records back rebuilds both. Methods that remove several completions gather handles first,
 * then detach them one by one.
 */
#include "Engine/CompletionDatabase.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"

#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kCompletionTag = 'CDCR';

// Erases the first entry under the key that holds this very record.
template <typename Index>
void EraseRecord(Index& index, typename Index::key_type key, const CompletionRecord* record) {
    // Several records can share a key, so the address decides which one goes. The return follows
    // at once because erasing invalidates the iterator.
    auto range = index.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.Get() == record) {
            index.erase(it);
            return;
        }
    }
}

} // namespace

CompletionDatabase::CompletionDatabase(Context& context)
    : mContext(context) {}

CompletionDatabase::~CompletionDatabase() = default;

CompletionDatabase::Completion CompletionDatabase::CreateCompletion(std::uint32_t stamp,
                                                                    WishID wish) {
    // The factory is virtual, so a derived database can supply its own kind of record.
    Completion completion = NewCompletionRecord(stamp, wish, Time::Now());
    AttachCompletion(completion);
    return completion;
}

void CompletionDatabase::AttachCompletion(Completion completion) {
    // Completions of one stamp stay in the order of their times and tasks,
    // whatever the order they were attached in: one detached and attached
    // again (undo, redo) comes back to its place, and is written there.
    auto [position, end] = mStampIndex.equal_range(completion->GetStamp());
    // Finds the first entry that sorts after the new one. With times 10 and 30 under the stamp, a
    // completion of time 20 passes 10, stops at 30 and is inserted just before it; the hint makes
    // the multimap keep that place.
    while (position != end &&
           std::pair(position->second->GetTime(), position->second->GetWishID()) <=
               std::pair(completion->GetTime(), completion->GetWishID())) {
        ++position;
    }
    mStampIndex.emplace_hint(position, completion->GetStamp(), completion);
    // No hint here: entries of one task stay in the order they were attached, whatever their
    // times.
    mWishIndex.emplace(completion->GetWishID(), completion);
}

void CompletionDatabase::DetachCompletion(Completion completion) {
    if (!completion) {
        return;
    }
    EraseRecord(mStampIndex, completion->GetStamp(), completion.Get());
    EraseRecord(mWishIndex, completion->GetWishID(), completion.Get());
}

CompletionDatabase::Completion CompletionDatabase::FindMostRecentCompletion(WishID wish) const {
    Completion latest;
    auto range = mWishIndex.equal_range(wish);
    for (auto it = range.first; it != range.second; ++it) {
        // Strictly later, so on equal times the entry met first is kept. The index is not sorted
        // by time within a task, hence the full walk.
        if (!latest || it->second->GetTime() > latest->GetTime()) {
            latest = it->second;
        }
    }
    return latest;
}

// Copies the maps, not the records. That is enough for a rollback because a completion does not
// change once made.
CompletionDatabase::Indexes CompletionDatabase::SaveIndexes() const {
    return Indexes{mStampIndex, mWishIndex};
}

void CompletionDatabase::RestoreIndexes(Indexes&& indexes) noexcept {
    // Moving whole maps replaces the current entries without building new ones, which suits a
    // rollback that must not throw.
    mStampIndex = std::move(indexes.mStampIndex);
    mWishIndex = std::move(indexes.mWishIndex);
}

void CompletionDatabase::DestroyCompletionsOfWish(WishID wish) {
    // Collected first, so that no index changes while it is walked.
    std::vector<Completion> completions;
    auto range = mWishIndex.equal_range(wish);
    for (auto it = range.first; it != range.second; ++it) {
        completions.push_back(it->second);
    }
    // With the task's range gone in one step, DetachCompletion below finds nothing in this index
    // and only clears the stamp index. The handles in the vector keep the records alive until
    // then.
    mWishIndex.erase(range.first, range.second);
    for (const Completion& completion : completions) {
        DetachCompletion(completion);
    }
}

void CompletionDatabase::PurgeCompletions(Time cutoff) {
    std::vector<Completion> completions;
    // The index is ordered by stamp, not by time, so the walk cannot stop at the first completion
    // later than the cutoff.
    for (const auto& [stamp, completion] : mStampIndex) {
        if (completion->GetTime() <= cutoff) {
            completions.push_back(completion);
        }
    }
    for (const Completion& completion : completions) {
        DetachCompletion(completion);
    }
}

// With stamps 3, 5, 5 and 8, asking for those after 5 gives only 8.
std::pair<CompletionDatabase::StampIndex::const_iterator,
          CompletionDatabase::StampIndex::const_iterator>
CompletionDatabase::GetCompletionsAfter(std::uint32_t stamp) const {
    // upper_bound rather than stamp + 1, which would wrap to 0 at the
    // largest stamp and hand out every completion.
    return {mStampIndex.upper_bound(stamp), mStampIndex.end()};
}

std::unique_ptr<CompletionsByModStampEnumerator>
CompletionDatabase::NewCompletionsAfterEnumerator(std::uint32_t stamp) const {
    auto [begin, end] = GetCompletionsAfter(stamp);
    return std::make_unique<Enumerator>(begin, end);
}

CompletionDatabase::Completion CompletionDatabase::NewCompletionRecord(DataInputStream& stream) {
    return Completion(new CompletionRecord(mContext, stream));
}

CompletionDatabase::Completion CompletionDatabase::NewCompletionRecord(std::uint32_t stamp,
                                                                       WishID wish, Time time) {
    return Completion(new CompletionRecord(mContext, stamp, wish, time));
}

void CompletionDatabase::ReadSlot(DataInputStream& stream, std::uint32_t tag,
                                  std::uint32_t length) {
    if (tag == kCompletionTag) {
        // The record is read completely before it is attached, so a read that throws leaves both
        // indexes untouched.
        AttachCompletion(NewCompletionRecord(stream));
    } else {
        StorableObject::ReadSlot(stream, tag, length);
    }
}

void CompletionDatabase::WriteSlots(DataOutputStream& stream) {
    // Written in index order, so the output does not depend on the order in which completions were
    // attached.
    for (const auto& [stamp, completion] : mStampIndex) {
        completion->WriteObject(stream, kCompletionTag);
    }
    StorableObject::WriteSlots(stream);
}
