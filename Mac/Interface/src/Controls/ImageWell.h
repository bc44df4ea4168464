// MacFramework::ImageWell: the toolbox's image well showing a picture read
// from a file, scaled down to fit; a picture file dropped on it takes the
// place of the picture shown.
#pragma once

#include "Interface/Controls/Control.h"

#include <Carbon/Drag.h>

#include <memory>

namespace Vantrell {
class Image;
}

namespace MacFramework {

class ImageWell : public Control {
public:
    // The drag events the well hears: enter, within, leave and receive.
    static const EventTypeSpec kEventTypes[4];

    // An empty well, a drag destination. A failure throws
    // ErrorCodeException.
    explicit ImageWell(Control& parent);
    ~ImageWell() override;

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    void ComputeGeometry() override;

    // Shows the picture of the file, scaled to fit 100 points. Any failure
    // leaves the well empty, without an error.
    void SetImage(CFURLRef url);
    // The picture shown; null when the well is empty.
    const Vantrell::Image* GetImage() const { return mImage.get(); }

    // Whether the drag holds exactly one item, a file a picture can be read
    // from.
    static bool DragIsGraphicFile(DragRef drag);
    virtual bool DragIsAcceptable(DragRef drag);
    virtual void DragEnter(DragRef drag);
    virtual void DragWithin(DragRef drag);
    virtual void DragLeave(DragRef drag);
    // Shows the first item's file; noErr whatever came of it.
    virtual OSStatus DragReceive(DragRef drag);

private:
    static ControlRef MakeControl(Control& parent);
    void ShowContent();

    EventTypes mEventTypes;
    std::unique_ptr<Vantrell::Image> mImage;
};

} // namespace MacFramework
