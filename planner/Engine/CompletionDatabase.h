// Every completion of one data set, indexed by stamp (for synchronisation)
// and by task (for unticking and purging). A completion is in both indexes
// or in neither.
#pragma once

#include "Engine/CompletionRecord.h"
#include "Engine/CompletionsByModStampEnumerator.h"
#include "Engine/RangeEnumerator.h"
#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

class Context;

class CompletionDatabase : public StorableObject {
public:
    using Completion = RefcountedReference<CompletionRecord>;
    using StampIndex = std::multimap<std::uint32_t, Completion>;

    using Enumerator = RangeEnumerator<CompletionsByModStampEnumerator, StampIndex::const_iterator>;

    explicit CompletionDatabase(Context& context);
    ~CompletionDatabase() override;

    // A completion of the wish made now, carrying the stamp, and attached.
    Completion CreateCompletion(std::uint32_t stamp, WishID wish);
    // No check for duplicates: a record attached twice is in each index twice.
    void AttachCompletion(Completion completion);
    // Removes one entry of this very record from each index.
    void DetachCompletion(Completion completion);
    // The latest by time; among equal times the first in index order.
    Completion FindMostRecentCompletion(WishID wish) const;
    void DestroyCompletionsOfWish(WishID wish);
    // Removes every completion made at or before the cutoff.
    void PurgeCompletions(Time cutoff);
    // The completions whose stamp is greater than the stamp.
    std::pair<StampIndex::const_iterator, StampIndex::const_iterator>
    GetCompletionsAfter(std::uint32_t stamp) const;
    [[nodiscard]] std::unique_ptr<CompletionsByModStampEnumerator>
    NewCompletionsAfterEnumerator(std::uint32_t stamp) const;

    // The indexes as they stand, for a checkpoint to put back.
    struct Indexes {
        StampIndex mStampIndex;
        std::multimap<WishID, Completion> mWishIndex;
    };
    Indexes SaveIndexes() const;
    void RestoreIndexes(Indexes&& indexes) noexcept;

    Context& GetContext() const { return mContext; }
    std::size_t Count() const { return mStampIndex.size(); }

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

    virtual Completion NewCompletionRecord(DataInputStream& stream);
    virtual Completion NewCompletionRecord(std::uint32_t stamp, WishID wish, Time time);

private:
    Context& mContext;
    StampIndex mStampIndex;
    std::multimap<WishID, Completion> mWishIndex;
};
