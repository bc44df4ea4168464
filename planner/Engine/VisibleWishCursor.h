// The outline view's cursor: the rows of the outline that are shown at the
// view's display level, with collapsed tasks and tasks at or below the
// maximum level shown without their children.
#pragma once

#include "Engine/WishCursor.h"
#include "Engine/WishVisibilityMonitor.h"

class Context;
class WishVisibility;

class VisibleWishCursor : public WishCursor, private WishVisibilityMonitor {
public:
    // 0 shows archived tasks, 1 hides them, 2 also hides done tasks without
    // unchecked descendants.
    enum DisplayLevel : std::int32_t {
        kShowArchived = 0,
        kHideArchived = 1,
        kHideDone = 2,
    };
    // 0 shown, 1 shown collapsed, 2 not shown.
    enum DisplayStatus : std::int32_t {
        kShown = 0,
        kShownCollapsed = 1,
        kNotShown = 2,
    };

    VisibleWishCursor(Context& context, int maxLevel, WishVisibility& visibility,
                      DisplayLevel displayLevel);
    VisibleWishCursor(const VisibleWishCursor& other);
    ~VisibleWishCursor() override;

    [[nodiscard]] std::unique_ptr<WishCursor> Clone() const override;
    void Next() override;
    void Prev() override;
    void Goto(WishID id) override;
    void GotoFirst() override;
    bool Contains(Wish wish) const override;

    DisplayStatus GetDisplayStatus(const Wish& wish) const;
    void SetMaxLevel(int maxLevel);
    int GetMaxLevel() const { return mMaxLevel; }
    void SetDisplayLevel(DisplayLevel level);
    DisplayLevel GetDisplayLevel() const { return mDisplayLevel; }
    bool HasVisibleChildren(WishRecord* wish) const;
    // Moves to the highest collapsed ancestor, or off a hidden row to the
    // row before it.
    void BackUpToVisibleWish();

    void ImportedWishes() override;
    void ExpandedWishes() override;
    void CollapsedWishes() override;
    void MovedWishSection(Wish wish) override;
    void ChangingWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void ChangedWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;

private:
    bool DisplayCollapsed(const Wish& wish) const;
    void InternalNext();
    void InternalPrev();
    // The row that shows `start`: climbing while the rows are deeper than
    // floorLevel, the highest collapsed ancestor, or for a hidden row the
    // shown row before it.
    Wish ShownRowFor(Wish start, int floorLevel) const;
    Wish InternalExpandedNext(const Wish& wish) const;

    Context& mContext;
    int mMaxLevel;
    WishVisibility& mVisibility;
    DisplayLevel mDisplayLevel;
};
