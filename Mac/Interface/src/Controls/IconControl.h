// MacFramework::IconControl: an icon control showing an Icon, asking for a
// fixed size (128 by 128 unless told otherwise) with 8 points around it.
#pragma once

#include "Interface/Controls/Control.h"
#include "Interface/Drawing/Icon.h"

struct FSRef;

namespace MacFramework {

class IconControl : public Control {
public:
    IconControl(Control& parent, const FSRef& file);
    IconControl(Control& parent, CFStringRef name);
    IconControl(Control& parent, UInt32 creator, UInt32 type);
    // A colour icon resource by ID; the Icon stays empty.
    IconControl(Control& parent, short resourceID);

    void SetSize(short size);
    void SetSize(short width, short height);
    void ComputeGeometry() override;

    const Icon& GetIcon() const { return mIcon; }

private:
    static ControlRef MakeControl(Control& parent);
    void ShowIcon();

    Icon mIcon;
    short mWidth = 128;
    short mHeight = 128;
};

} // namespace MacFramework
