// Picks the pending actions that may be removed or replaced (a text
// field's typing action, for instance).
#pragma once

class Action;

class ActionFilter {
public:
    ActionFilter() = default;
    ActionFilter(const ActionFilter&) = default;
    ActionFilter& operator=(const ActionFilter&) = default;
    virtual ~ActionFilter() = default;

    virtual bool operator()(Action* action) const = 0;
};
