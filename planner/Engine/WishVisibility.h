// Which tasks of one outline view are collapsed: the bullet each task gets,
// collapsing and expanding, and the collapsed set stored as one slot.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/StorableObject.h"
#include "Engine/Wish.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishVisibilityMonitor.h"
#include "Platform/FocusedChannel.h"

#include <vector>

class Context;

class WishVisibility : public FocusedChannel<WishVisibilityMonitor>,
                       public WishMonitor,
                       public StorableObject {
public:
    // Everything expanded; follows the data set's wish data channel.
    explicit WishVisibility(Context& context);
    WishVisibility(const WishVisibility&) = delete;
    ~WishVisibility() override;

    // Copies the collapsed set and tells the monitors, as after a collapse.
    WishVisibility& operator=(const WishVisibility& other);

    // No bullet for a task without existing children, else collapsed or
    // expanded.
    BulletType GetWishBulletType(Wish wish) const;
    // Toggles a task with existing children and returns true; leaves any
    // other task alone and returns false.
    bool CollapseExpand(Wish wish);
    void ExpandAll();
    // Expands every task as ExpandAll does, and leaves the collapsed set in
    // saved, as an assignment from this visibility beforehand would have:
    // an undoable step keeps the set without copying it task by task.
    void ExpandAllSavingTo(WishVisibility& saved);
    void CollapseAll();

    // The collapsed tasks' IDs, ascending, each once.
    const std::vector<WishID>& GetCollapsed() const { return mCollapsed; }
    bool IsCollapsed(WishID id) const;

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    // The collapsed tasks that are still in the data set.
    void WriteSlots(DataOutputStream& stream) override;

private:
    Context& mContext;
    // Sorted: a flat array instead of a tree node per task, so collapsing
    // every section of a large outline fills one block.
    std::vector<WishID> mCollapsed;
};
