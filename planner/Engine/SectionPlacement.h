// Where a section goes when it is placed after a task at a level. Tasks a
// deletion or an undone creation left in the outline may follow that task one
// level deeper or more; putting the section straight after the task would
// make them its children. The section goes after them instead, and a created
// section comes back to where it sat after the action that created it.
#pragma once

#include "Engine/Wish.h"

// The task after which the wish's section goes to sit after previous at the
// level: previous, or the last of the deeper tasks that directly follow it
// (the wish's own section aside). Null places it at the top.
Wish PlacementAnchor(const Wish& wish, const Wish& previous, int level);

// Places the wish's section after previous at the level, past the deeper
// tasks that follow previous.
void PlaceSectionAfter(const Wish& wish, const Wish& previous, int level);

// Where a created section's head sat in the outline after Do: undoing
// earlier moves may carry tasks past it while it lies deleted, so redo puts
// it back before undeleting it. It is kept as the nearest task before it
// that existed then; deleted tasks between stay between.
class SectionPlacement {
public:
    void Save(const Wish& head);
    // Moves the section back there when it is elsewhere.
    void PutBack(const Wish& head) const;

private:
    Wish mPrevious;
    int mLevel = 0;
};
