// What the calendar synchronizer asks about deletions during one special
// sync, answered from the user's choices: which deletions made in the
// calendar the planner ignores, and which of its own it sends.
#pragma once

#include "Engine/Wish.h"

namespace Vantrell::Merrow {

class ICalDeletionChoices {
public:
    virtual ~ICalDeletionChoices() = default;
    virtual bool ShouldIgnoreDeleteFromICal(Wish task) = 0;
    virtual bool ShouldPushDeleteToICal(Wish task) = 0;
};

} // namespace Vantrell::Merrow
