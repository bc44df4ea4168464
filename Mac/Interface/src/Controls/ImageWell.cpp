/*
 * Shows one picture in the toolbox's image well and lets a dropped file replace it. HandleEvent
 * sorts the four drag events to virtual methods, so a subclass can change what is accepted or
 * react to the drag. DragIsAcceptable decides on entry, and DragReceive turns the dropped file
 * into a URL for SetImage. SetImage owns the picture through mImage, and ShowContent copies that
 * state into the control, so it must follow each change of mImage.
 */
#include "Interface/Controls/ImageWell.h"

#include "Interface/Drawing/Image.h"
#include "Interface/Drawing/ImageSource.h"
#include "Interface/Events/DragData.h"
#include "Platform/FileSpecification.h"
#include "Platform/ThrowIfError.h"
#include "Platform/URL.h"

#include <Carbon/ImageWellControl.h>

#include <exception>
#include <iterator>

namespace MacFramework {
namespace {

// The largest side of a picture the well shows.
constexpr float kPictureSize = 100.0f;

// Throws when the event carries no drag, so the handlers never work with a null one.
DragRef DragOf(EventRef event) {
    DragRef drag = nullptr;
    ThrowIfError(GetEventParameter(event, kEventParamDragRef, typeDragRef, nullptr, sizeof(drag),
                                   nullptr, &drag));
    return drag;
}

} // namespace

const EventTypeSpec ImageWell::kEventTypes[4] = {
    {kEventClassControl, kEventControlDragEnter},
    {kEventClassControl, kEventControlDragWithin},
    {kEventClassControl, kEventControlDragLeave},
    {kEventClassControl, kEventControlDragReceive},
};

ControlRef ImageWell::MakeControl(Control& parent) {
    Rect bounds{0, 0, 100, 100};
    ControlButtonContentInfo content{};
    content.contentType = kControlContentCGImageRef;
    content.u.imageRef = nullptr;
    ControlRef well = nullptr;
    ThrowIfError(CreateImageWellControl(parent.GetControlWindowRef(), &bounds, &content, &well));
    return well;
}

ImageWell::ImageWell(Control& parent)
    : Control(parent, MakeControl(parent))
    , mEventTypes(*this, static_cast<UInt32>(std::size(kEventTypes)), kEventTypes) {
    // Both settings are needed: tracking makes the toolbox send drag events to this control, and
    // the tag below marks the well as a destination.
    ThrowIfError(SetControlDragTrackingEnabled(GetControlRef(), true));
    Boolean destination = true;
    ThrowIfError(SetControlData(GetControlRef(), kControlNoPart,
                                kControlImageWellIsDragDestinationTag, sizeof(destination),
                                &destination));
}

// Defaulted here because the header only declares Image, and unique_ptr needs the complete type to
// delete it.
ImageWell::~ImageWell() = default;

OSStatus ImageWell::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) != kEventClassControl) {
        return Control::HandleEvent(callRef, event);
    }
    switch (GetEventKind(event)) {
    case kEventControlDragEnter: {
        DragRef drag = DragOf(event);
        Boolean acceptable = DragIsAcceptable(drag);
        // The toolbox reads this answer to decide whether the control takes part in the rest of
        // the drag. A refused drag also skips DragEnter.
        SetEventParameter(event, kEventParamControlWouldAcceptDrop, typeBoolean, sizeof(acceptable),
                          &acceptable);
        if (acceptable) {
            DragEnter(drag);
        }
        return noErr;
    }
    case kEventControlDragWithin:
        DragWithin(DragOf(event));
        return noErr;
    case kEventControlDragLeave:
        DragLeave(DragOf(event));
        return noErr;
    case kEventControlDragReceive:
        DragReceive(DragOf(event));
        return noErr;
    default:
        return Control::HandleEvent(callRef, event);
    }
}

void ImageWell::ComputeGeometry() {
    mGeometry = Geometry(64.0f, 64.0f);
    mGeometry.GrowIdealSizeTo(200.0f, 200.0f);
    mGeometry.IncreaseFullMargins(8.0f, 8.0f, 8.0f, 8.0f);
}

void ImageWell::SetImage(CFURLRef url) {
    // The old picture goes at once, so that a file that cannot be read
    // leaves the well empty rather than showing what it showed before.
    mImage.reset();
    ShowContent();
    // A null URL is thus a way to clear the well.
    if (!url) {
        return;
    }
    try {
        // If the constructor throws, mImage stays null, which matches the empty content already
        // shown.
        mImage = std::make_unique<Vantrell::Image>(url, kPictureSize);
    } catch (const std::exception&) {
        return;
    }
    ShowContent();
}

void ImageWell::ShowContent() {
    ControlButtonContentInfo content{};
    // Type and pointer are chosen by the same test, so the control is never told to expect an
    // image and given null.
    content.contentType = mImage ? kControlContentCGImageRef : kControlContentTextOnly;
    content.u.imageRef = mImage ? mImage->GetCGImage() : nullptr;
    SetControlData(GetControlRef(), kControlNoPart, kControlImageWellContentTag, sizeof(content),
                   &content);
    Invalidate();
}

bool ImageWell::DragIsGraphicFile(DragRef drag) {
    UInt16 count = 0;
    HFSFlavor file{};
    // The order matters: the count proves there is an item 0, and GetFileFlavor fills in the file
    // before CanOpen looks at it. A drag of two pictures is refused.
    return CountDragItems(drag, &count) == noErr && count == 1 &&
           DragData(drag).GetFileFlavor(0, file) && Vantrell::ImageSource::CanOpen(file.fileSpec);
}

bool ImageWell::DragIsAcceptable(DragRef drag) {
    return DragIsGraphicFile(drag);
}

void ImageWell::DragEnter(DragRef) {}

void ImageWell::DragWithin(DragRef) {}

void ImageWell::DragLeave(DragRef) {}

OSStatus ImageWell::DragReceive(DragRef drag) {
    HFSFlavor file{};
    // A drop without a file leaves the present picture alone. So does a failure to build the URL
    // below, as SetImage is then never entered; a URL whose file cannot be read empties the well.
    if (!DragData(drag).GetFileFlavor(0, file)) {
        return noErr;
    }
    try {
        SetImage(URL(VantPlatform::FileSpecification(file.fileSpec)));
    } catch (const std::exception&) {
        // The file went away before it could be named: nothing to show.
    }
    return noErr;
}

} // namespace MacFramework
