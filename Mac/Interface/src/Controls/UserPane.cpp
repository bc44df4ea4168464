/*
 * Lets a subclass draw a toolbox user pane by overriding Draw. The constructor stores the object's
 * address as a control property and installs one shared callback, which reads the property back to
 * reach the object's Draw.
 */
#include "Interface/Controls/UserPane.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/StaticControls.h>

namespace MacFramework {

ControlRef UserPane::MakeControl(Control& parent, UInt32 features) {
    Rect bounds{0, 0, 100, 100};
    ControlRef pane = nullptr;
    ThrowIfError(CreateUserPaneControl(parent.GetControlWindowRef(), &bounds, features, &pane));
    return pane;
}

void UserPane::DrawCallback(ControlRef control, ControlPartCode) {
    // Called from the toolbox while it draws: a pane whose object is gone
    // draws nothing.
    UserPane* pane = nullptr;
    if (GetControlProperty(control, kPropertyCreator, kUserPaneTag, sizeof(pane), nullptr, &pane) ==
            noErr &&
        pane) {
        pane->Draw();
    }
}

UserPane::UserPane(Control& parent, UInt32 features)
    : Control(parent, MakeControl(parent, features)) {
    static const ControlUserPaneDrawUPP sDraw = NewControlUserPaneDrawUPP(DrawCallback);
    // Stored before the draw procedure goes in, so that DrawCallback can find the object from its
    // first call.
    SetProperty<UserPane*>(kPropertyCreator, kUserPaneTag, this);
    ThrowIfError(SetControlData(GetControlRef(), kControlNoPart, kControlUserPaneDrawProcTag,
                                sizeof(sDraw), &sDraw));
}

UserPane::~UserPane() {
    // The control can outlast this object; without the property DrawCallback finds no pane rather
    // than a stale pointer.
    RemoveProperty(kPropertyCreator, kUserPaneTag);
}

CGContextRef UserPane::GetDrawContext() const {
    return GetUserPaneDrawContext(GetControlRef());
}

} // namespace MacFramework
