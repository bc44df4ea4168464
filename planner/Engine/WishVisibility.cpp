#include "Engine/WishVisibility.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kCollapsedSlot = 'OLwv';

// Sorts ids and leaves each once.
void SortUnique(std::vector<WishID>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}
} // namespace

WishVisibility::WishVisibility(Context& context)
    : mContext(context) {
    WishMonitor::MonitorChannel(context.GetWishDataChannel());
}

WishVisibility::~WishVisibility() = default;

WishVisibility& WishVisibility::operator=(const WishVisibility& other) {
    mCollapsed = other.mCollapsed;
    Broadcast(&WishVisibilityMonitor::CollapsedWishes);
    return *this;
}

BulletType WishVisibility::GetWishBulletType(Wish wish) const {
    if (!wish->HasExistingChildren()) {
        return kBulletNoChildren;
    }
    return IsCollapsed(wish->GetWishID()) ? kBulletCollapsed : kBulletExpanded;
}

bool WishVisibility::IsCollapsed(WishID id) const {
    return std::binary_search(mCollapsed.begin(), mCollapsed.end(), id);
}

bool WishVisibility::CollapseExpand(Wish wish) {
    if (!wish->HasExistingChildren()) {
        return false;
    }
    const WishID id = wish->GetWishID();
    const auto at = std::lower_bound(mCollapsed.begin(), mCollapsed.end(), id);
    if (at != mCollapsed.end() && *at == id) {
        mCollapsed.erase(at);
        Broadcast(&WishVisibilityMonitor::ExpandedWishes);
    } else {
        mCollapsed.insert(at, id);
        Broadcast(&WishVisibilityMonitor::CollapsedWishes);
    }
    return true;
}

void WishVisibility::ExpandAll() {
    mCollapsed.clear();
    Broadcast(&WishVisibilityMonitor::ExpandedWishes);
}

void WishVisibility::ExpandAllSavingTo(WishVisibility& saved) {
    saved.mCollapsed.clear();
    saved.mCollapsed.swap(mCollapsed);
    saved.Broadcast(&WishVisibilityMonitor::CollapsedWishes);
    Broadcast(&WishVisibilityMonitor::ExpandedWishes);
}

void WishVisibility::CollapseAll() {
    // One walk: each task's next record serves both to step on and to see
    // whether the task has existing children (the first existing record
    // after it, skipping sections that do not exist, is deeper). The walk
    // goes in outline order; the IDs are sorted once at the end.
    for (OutlineWalk w(mContext.FindFirstWish()); w; w.MoveTo(w->Next())) {
        OutlineWalk child(w->Next());
        while (child && child->GetRecordExistence() != kRecordExists) {
            child.MoveTo(child->NextSection());
        }
        if (child && child->GetLevel() > w->GetLevel()) {
            mCollapsed.push_back(w->GetWishID());
        }
    }
    SortUnique(mCollapsed);
    Broadcast(&WishVisibilityMonitor::CollapsedWishes);
}

void WishVisibility::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag != kCollapsedSlot) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    mCollapsed.clear();
    // A file from elsewhere may list IDs out of order or twice; a slot cut
    // short keeps the IDs read before the cut, as a set.
    try {
        for (std::uint32_t i = 0; i < length / 8; ++i) {
            WishID id = 0;
            stream >> id;
            mCollapsed.push_back(id);
        }
    } catch (...) {
        SortUnique(mCollapsed);
        throw;
    }
    SortUnique(mCollapsed);
}

void WishVisibility::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kCollapsedSlot);
        for (WishID id : mCollapsed) {
            if (mContext.FindWish(id)) {
                stream << id;
            }
        }
    }
    StorableObject::WriteSlots(stream);
}
