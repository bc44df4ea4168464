// The tasks a merge gives one data set. The merge of the tasks' content
// makes each outside the outline (Context::CreateBlankWishOutside); the
// merge of where tasks sit then puts each in where it belongs, and any it
// decided nothing for at the end of the outline.
#pragma once

#include "Engine/RecordTypes.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace Vantrell::Merrow {

class NewWishes {
public:
    void Add(WishID id);
    // Made by the merge and not put in yet.
    bool IsOutside(WishID id) const;
    // The task is in the outline now.
    void PutIn(WishID id);
    // Of the tasks, those still outside, in the order they were made.
    std::vector<WishID> OutsideInOrder(const std::vector<WishID>& ids) const;
    // Every task still outside, in the order they were made.
    std::vector<WishID> AllOutside() const;

private:
    std::vector<WishID> mMade;
    // Where each task still outside stands in mMade.
    std::unordered_map<WishID, std::size_t> mOutside;
};

} // namespace Vantrell::Merrow
