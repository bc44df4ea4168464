/*
 * Tasks are numbered as they are made, and a map from ID to number holds just those still outside,
 * so order and membership are both cheap to find.
 */
#include "Engine/NewWishes.h"

#include <algorithm>

namespace Vantrell::Merrow {

void NewWishes::Add(WishID id) {
    // The size before the push is the new task's position: 0 for the first.
    mOutside.emplace(id, mMade.size());
    mMade.push_back(id);
}

bool NewWishes::IsOutside(WishID id) const {
    return mOutside.contains(id);
}

void NewWishes::PutIn(WishID id) {
    mOutside.erase(id);
}

std::vector<WishID> NewWishes::OutsideInOrder(const std::vector<WishID>& ids) const {
    std::vector<std::pair<std::size_t, WishID>> outside;
    for (const WishID id : ids) {
        if (const auto found = mOutside.find(id); found != mOutside.end()) {
            outside.emplace_back(found->second, id);
        }
    }
    std::sort(outside.begin(), outside.end());
    // Sorting puts repeats side by side. If 5 was made before 7, the request 7, 5, 7 gives 5, 7.
    outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
    std::vector<WishID> result;
    for (const auto& [made, id] : outside) {
        result.push_back(id);
    }
    return result;
}

std::vector<WishID> NewWishes::AllOutside() const {
    std::vector<WishID> ids;
    for (const WishID id : mMade) {
        if (IsOutside(id)) {
            ids.push_back(id);
        }
    }
    return ids;
}

} // namespace Vantrell::Merrow
