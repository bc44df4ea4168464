// The accomplishments list's cursor: the existing tasks that are done, in
// outline order, of one top-level section or of the whole outline.
#pragma once

#include "Engine/WishCursor.h"

class Context;

class AccomplishmentsCursor : public WishCursor {
public:
    enum State : std::int32_t {
        kBeforeFirstInSection = 0,
        kOnRowInSection = 1,
        kAfterLastInSection = 2,
        kBeforeFirst = 3,
        kOnRow = 4,
        kAfterLast = 5,
    };

    // Section 0 means the whole outline.
    AccomplishmentsCursor(Context& context, WishID section);
    AccomplishmentsCursor(const AccomplishmentsCursor& other) = default;
    ~AccomplishmentsCursor() override;

    bool IsCursorValid() const override;
    [[nodiscard]] std::unique_ptr<WishCursor> Clone() const override;
    void Next() override;
    void Prev() override;
    void Goto(WishID id) override;
    void GotoFirst() override;
    bool Contains(Wish wish) const override;

    void SetSectionID(WishID section);
    WishID GetSectionID() const { return mSection; }
    State GetState() const { return mState; }

    void ChangedWishDone(Wish wish) override;
    void MovedWishSection(Wish wish) override;
    void ChangingWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void ChangedWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;

private:
    static bool Passes(const Wish& wish);
    void InternalFirst();
    void InternalNext();
    void InternalPrev();
    // One step; true when the walk stops there (an end state).
    bool StepForward();
    bool StepBack();
    bool IsInCursorSection(const Wish& wish) const;

    Context& mContext;
    WishID mSection;
    State mState = kBeforeFirst;
};
