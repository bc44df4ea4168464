// What changing a section's existence or place in the outline does to the
// tasks around it as a side effect: credits moved to or from the parent at
// the present moment, a parent's bullet collapsed or expanded. Actions save
// it before and after Do and put back the matching state on undo and redo.
// A section coming back also recomputes its scheduled times, and a section
// that leaves the top level keeps the colour it had there: the state keeps
// both as well. A created section lying deleted while earlier actions are
// undone and redone may lose its place to a place's deletion: the state keeps
// each task's place too.
#pragma once

#include "Engine/Credits.h"
#include "Engine/RecordTypes.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"

#include <cstdint>
#include <vector>

// The credits, bullets, places and modification stamps of a task and its
// ancestors.
class AncestorState {
public:
    // Forgets what was saved and saves the task and its ancestors.
    void Save(const Wish& wish);
    // Saves the task and its ancestors too.
    void Add(const Wish& wish);
    // Saves the one task too.
    void AddTask(const Wish& wish) { AddOne(wish); }
    // Saves every task of the section too.
    void AddSection(const Wish& section);
    // Saves the same tasks again.
    void Resave();
    void Restore() const;

private:
    void AddOne(const Wish& wish);

    struct Entry {
        Wish mWish;
        Credits mCredits;
        Credits mPrevCredits;
        BulletType mBullet = kBulletNoChildren;
        Time mScheduledTime;
        std::uint16_t mHue = 0;
        PlaceID mPlace = 0;
        std::uint32_t mStamp = 0;
    };
    std::vector<Entry> mEntries;
};
