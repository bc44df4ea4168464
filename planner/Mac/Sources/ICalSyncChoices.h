// The user's answers for one special calendar sync: which deletions made in
// the calendar the planner ignores, and which of its own it sends.
#pragma once

#include "Engine/Wish.h"

namespace Vantrell::Merrow {

class ICalSyncChoices {
public:
    virtual ~ICalSyncChoices() = default;
    virtual bool ShouldIgnoreDeleteFromICal(Wish task) = 0;
    virtual bool ShouldPushDeleteToICal(Wish task) = 0;
};

} // namespace Vantrell::Merrow
