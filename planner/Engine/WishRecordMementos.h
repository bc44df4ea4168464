// Undo mementos of a task's bookkeeping: each holds the task and one saved
// value that its Restore puts back.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Engine/WishRecord.h"
#include "Platform/Action.h"

#include <cstdint>

// Kept apart from the structural stamp's memento, so that a change touching one of the two stamps
// can be undone without writing the other.
class WRBModificationStampMemento : public Action::Memento {
public:
    explicit WRBModificationStampMemento(const Wish& wish);
    ~WRBModificationStampMemento() override;
    void Restore() override;

private:
    // A handle of its own, not the constructor's reference: it keeps the record alive for Restore
    // even after the database's index has dropped it.
    Wish mWish;
    std::uint32_t mStamp;
};

class WRBStructuralModificationStampMemento : public Action::Memento {
public:
    explicit WRBStructuralModificationStampMemento(const Wish& wish);
    ~WRBStructuralModificationStampMemento() override;
    void Restore() override;

private:
    Wish mWish;
    std::uint32_t mStamp;
};

class WRBScheduledTimeMemento : public Action::Memento {
public:
    explicit WRBScheduledTimeMemento(const Wish& wish);
    ~WRBScheduledTimeMemento() override;
    void Restore() override;

private:
    Wish mWish;
    Time mScheduledTime;
};

// Nested in WishRecord, so it can reach that class's private members without being declared a
// friend.
class WishRecord::PlaceMemento : public Action::Memento {
public:
    explicit PlaceMemento(const Wish& wish);
    ~PlaceMemento() override;
    void Restore() override;

private:
    Wish mWish;
    PlaceID mPlace;
};
