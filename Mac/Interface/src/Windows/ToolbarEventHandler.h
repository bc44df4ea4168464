// MacFramework::ToolbarEventHandler: the handler on a toolbar's target.
#pragma once

#include "Interface/Events/EventHandler.h"

namespace MacFramework {

class ToolbarEventHandler : public EventHandler {
public:
    explicit ToolbarEventHandler(HIObjectRef toolbar);

    HIObjectRef GetToolbarRef() const { return mToolbar; }

private:
    HIObjectRef mToolbar;
};

} // namespace MacFramework
