#include "Engine/WishVisibility.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/WishRecord.h"

namespace {
constexpr std::uint32_t kCollapsedSlot = 'OLwv';
}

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
    return mCollapsed.count(wish->GetWishID()) ? kBulletCollapsed : kBulletExpanded;
}

bool WishVisibility::CollapseExpand(Wish wish) {
    if (!wish->HasExistingChildren()) {
        return false;
    }
    if (mCollapsed.erase(wish->GetWishID()) != 0) {
        Broadcast(&WishVisibilityMonitor::ExpandedWishes);
    } else {
        mCollapsed.insert(wish->GetWishID());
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
    // after it, skipping sections that do not exist, is deeper).
    Wish next;
    for (Wish w = mContext.FindFirstWish(); w; w = next) {
        next = w->Next();
        Wish child = next;
        while (child && child->GetRecordExistence() != kRecordExists) {
            child = child->NextSection();
        }
        if (child && child->GetLevel() > w->GetLevel()) {
            mCollapsed.insert(w->GetWishID());
        }
    }
    Broadcast(&WishVisibilityMonitor::CollapsedWishes);
}

void WishVisibility::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag != kCollapsedSlot) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    mCollapsed.clear();
    for (std::uint32_t i = 0; i < length / 8; ++i) {
        WishID id = 0;
        stream >> id;
        mCollapsed.insert(id);
    }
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
