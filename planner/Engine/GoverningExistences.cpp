#include "Engine/GoverningExistences.h"

#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"

#include <iterator>
#include <vector>

RecordExistence GoverningExistences::Of(const WishRecord& wish) {
    if (wish.GetRecordExistence() != kRecordExists) {
        return wish.GetRecordExistence();
    }
    if (const auto known = mKnown.find(wish.GetWishID()); known != mKnown.end()) {
        return known->second;
    }
    // The climb GetGoverningExistence takes, to the first answer known. A
    // ring of parents ends it with 0, as it ends that climb: every task on
    // the ring exists, or the climb would have stopped at it.
    std::vector<WishID> passed{wish.GetWishID()};
    RecordExistence answer = kRecordExists;
    for (OutlineWalk parent(wish.Parent()); parent; parent.MoveTo(parent->Parent())) {
        if (parent->GetRecordExistence() != kRecordExists) {
            answer = parent->GetRecordExistence();
            break;
        }
        if (const auto known = mKnown.find(parent->GetWishID()); known != mKnown.end()) {
            answer = known->second;
            break;
        }
        passed.push_back(parent->GetWishID());
    }
    for (const WishID id : passed) {
        mKnown[id] = answer;
    }
    return answer;
}

void GoverningExistences::ForgetAllButExisting() {
    std::erase_if(mKnown, [](const auto& entry) { return entry.second != kRecordExists; });
}
