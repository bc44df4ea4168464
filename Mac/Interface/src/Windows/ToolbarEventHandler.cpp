/*
 * Binds the handler to the toolbar's event target, adding no reference of its own.
 */
#include "Interface/Windows/ToolbarEventHandler.h"

namespace MacFramework {

ToolbarEventHandler::ToolbarEventHandler(HIObjectRef toolbar)
    : EventHandler(HIObjectGetEventTarget(toolbar))
    , mToolbar(toolbar) {}

} // namespace MacFramework
