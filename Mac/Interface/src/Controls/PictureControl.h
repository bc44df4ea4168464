// MacFramework::PictureControl: an image view of a Quartz image at the
// image's own size, with an optional help tag; and
// MacFramework::DraggablePictureControl, whose picture the user drags out
// (a subclass supplies the drag's contents through the drag protocol).
#pragma once

#include "Interface/Controls/Control.h"
#include "Interface/Controls/DynamicHelpContent.h"
#include "Platform/String.h"

typedef struct CGImage* CGImageRef;

namespace MacFramework {

class PictureControl : public Control, public DynamicHelpContent {
public:
    // The image is retained while the control lives. The flag has no effect.
    PictureControl(Control& parent, CGImageRef image, bool flag = false);
    ~PictureControl() override;

    // A text shows as the help tag; an empty one turns the tag off.
    void SetHelpText(const String& text);
    HMContentProvidedType SupplyContent(CGPoint where, HMHelpContentRec* content) override;
    void ComputeGeometry() override;

    CGImageRef GetImage() const { return mImage; }

private:
    static ControlRef MakeControl(CGImageRef image);

    String mHelpText;
    bool mHelpEnabled = false;
    CGImageRef mImage;
};

class DraggablePictureControl : public PictureControl {
public:
    DraggablePictureControl(Control& parent, CGImageRef image);

    // A click that leaves the picture with the button down starts a drag;
    // one released inside is left to the other handlers.
    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    void MouseEntered(const CGPoint& where, UInt32 modifiers) override;

private:
    void GiveBackRelease(Point where);

    EventTypes mEventTypes;
};

} // namespace MacFramework
