// MacFramework::UserPane: a pane the program draws itself, by overriding
// Draw (which gets the pane's context from GetDrawContext).
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class UserPane : public Control {
public:
    static constexpr OSType kUserPaneTag = 'UPan';

    UserPane(Control& parent, UInt32 features);
    ~UserPane() override;

    virtual void Draw() {}

protected:
    // The context while Draw runs, else null.
    CGContextRef GetDrawContext() const;

private:
    static ControlRef MakeControl(Control& parent, UInt32 features);
    static void DrawCallback(ControlRef control, ControlPartCode part);
};

} // namespace MacFramework
