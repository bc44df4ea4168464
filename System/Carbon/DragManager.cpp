// The Drag Manager: drags with items and flavours, the drag image, and the
// modal tracking that carries a drag across the program's views; files
// dropped from the desktop arrive as a drag of 'hfs ' items.
#include <Carbon/CarbonEvents.h>
#include <Carbon/Drag.h>
#include <Carbon/EventClock.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGImage.h>

#include "EventInternal.h"
#include "HIObjectInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ScopedEvent;

// Keeps drags as lists of items with typed data and carries them over the program's views. A
// caller makes a drag, fills it and passes it to TrackDrag, which follows the mouse until the
// button goes up or the desktop handler reports an end. Each position goes through TrackingViewAt
// to an Over, which turns it into enter, within, leave and receive events for the views. A drag
// from another program takes the same path through gOutside, in the order begin, move, then drop
// or end. The drag holds the mouse, modifiers, image and drop location, so a view's handler can
// read them during an event.
struct OpaqueDragRef {
    struct Flavor {
        FlavorType type;
        FlavorFlags flags;
        // The drag's own copy of the bytes; it may be empty.
        std::vector<unsigned char> data;
    };
    struct Item {
        // Chosen by the caller and used to name the item in most calls. It is separate from the
        // item's position in the list, which the index calls count from 1.
        DragItemRef reference;
        std::vector<Flavor> flavors;
        // As set, and the pinned mouse then: they move with it.
        Rect bounds{0, 0, 0, 0};
        Point pinnedWhenSet{0, 0};
    };

    OpaqueDragRef() = default;
    // Not copied, as two drags would then each release the same image.
    OpaqueDragRef(const OpaqueDragRef&) = delete;
    OpaqueDragRef& operator=(const OpaqueDragRef&) = delete;
    ~OpaqueDragRef() {
        if (image) {
            CGImageRelease(image);
        }
    }

    // The pointer leads into the vector and is no longer valid once another item is added.
    Item* FindItem(DragItemRef reference) {
        for (Item& item : items) {
            if (item.reference == reference) {
                return &item;
            }
        }
        return nullptr;
    }
    // Null means either no such item or no such flavour; callers that must tell them apart ask
    // FindItem as well.
    Flavor* FindFlavor(DragItemRef reference, FlavorType type) {
        Item* item = FindItem(reference);
        if (!item) {
            return nullptr;
        }
        for (Flavor& flavor : item->flavors) {
            if (flavor.type == type) {
                return &flavor;
            }
        }
        return nullptr;
    }

    std::vector<Item> items;
    CGImageRef image = nullptr;
    HIPoint imageOffset{0, 0};
    DragImageFlags imageFlags = kDragStandardTranslucency;
    // The true position of the mouse. The pinned point below starts equal to it but can be moved
    // apart with SetDragMouse.
    Point mouse{0, 0};
    // Where the image and the items' bounds follow.
    Point pinned{0, 0};
    // The keys now, at the start of the drag and at its end.
    SInt16 modifiers = 0, downModifiers = 0, upModifiers = 0;
    // Set from outside through SetStandardDropLocation; TrackDrag clears it at the start.
    StandardDropLocation dropLocation = kDragStandardDropLocationUnknown;
};

namespace {

// Where drag tracking is switched on: a view's and a window's property.
constexpr OSType kTrackingCreator = 'drgM';
constexpr OSType kTrackingTag = 'trak';
// How often the view under a resting mouse hears that the drag is within.
constexpr EventTimeout kWithinInterval = 0.1;

Carbon::DesktopDragHandler gDesktopDragHandler = nullptr;

// Starts from false, so a view that cannot be asked counts as not tracking.
bool ViewTracks(ControlRef view) {
    Boolean enabled = false;
    IsControlDragTrackingEnabled(view, &enabled);
    return enabled;
}

bool WindowTracks(WindowRef window) {
    Boolean enabled = false;
    IsAutomaticControlDragTrackingEnabledForWindow(window, &enabled);
    return enabled;
}

// Rounds to whole pixels and holds each coordinate within 16 bits, where a plain cast could wrap.
// A point of x 40000.6 and y 12.4 gives h 32767 and v 12.
Point QDPoint(HIPoint p) {
    auto clamp = [](CGFloat v) {
        return static_cast<short>(std::clamp<CGFloat>(std::round(v), -32768, 32767));
    };
    return Point{clamp(p.y), clamp(p.x)};
}

// The view with drag tracking under the global point: the deepest view
// there, or its nearest superview that tracks.
ControlRef TrackingViewAt(HIPoint global) {
    WindowRef window = nullptr;
    // Tracking has to be on for the window as well as for the view, and the point must be in the
    // window's content, not its title bar or frame.
    if (FindWindow(QDPoint(global), &window) != inContent || !window || !WindowTracks(window)) {
        return nullptr;
    }
    ControlRef root = HIViewGetRoot(window);
    HIPoint p = global;
    // The hit test below wants the point in the root view's coordinates, so it is converted in
    // place first.
    if (!Carbon::Internal::GlobalToView(root, p)) {
        return nullptr;
    }
    ControlRef hit = nullptr;
    HIViewGetSubviewHit(root, &p, true, &hit);
    // A disabled view is passed over like one that does not track, so an enabled superview can
    // still take the drag.
    for (; hit; hit = hit->parent) {
        if (ViewTracks(hit) && IsControlEnabled(hit)) {
            return hit;
        }
    }
    return nullptr;
}

// Whether a window of the program (not the desktop, nor another
// program's) lies under the global point.
bool ProgramWindowAt(HIPoint global) {
    WindowRef window = nullptr;
    const WindowPartCode part = FindWindow(QDPoint(global), &window);
    // The menu bar has no window to report but still belongs to the program, so a drag over it is
    // not handed to the desktop.
    return window != nullptr || part == inMenuBar;
}

// Sends a drag event to the view; for enter, whether it would take the drop.
OSStatus SendDragEvent(ControlRef view, UInt32 kind, DragRef drag, bool* accepts = nullptr) {
    ScopedEvent event(kEventClassControl, kind);
    PutParam(event, kEventParamDirectObject, typeControlRef, view);
    PutParam(event, kEventParamDragRef, typeDragRef, drag);
    OSStatus status = SendEventToEventTarget(event, view->target);
    if (accepts) {
        Boolean would = false;
        // Both are needed: the handler must return noErr and set the parameter to true. A handler
        // that takes the event but says nothing about the drop counts as refusing it.
        GetParam(event, kEventParamControlWouldAcceptDrop, typeBoolean, would);
        *accepts = status == noErr && would;
    }
    return status;
}

// The view the drag is over, held while it is.
class Over {
public:
    Over() = default;
    Over(const Over&) = delete;
    Over& operator=(const Over&) = delete;
    // Lets go of the view without a leave event. Code that wants the view to hear of the end calls
    // MoveTo with null first.
    ~Over() { Set(nullptr, nullptr); }

    // Moves over the view (null: over nothing): leave the old, enter the new,
    // or within when it stays. A view that would not take the drop hears no
    // more than the enter.
    void MoveTo(ControlRef view, DragRef drag) {
        // Staying on the same view is the only case that sends within, so repeated calls with an
        // unmoved mouse give the view its regular signal.
        if (view == mView) {
            if (mView && mAccepts) {
                SendDragEvent(mView, kEventControlDragWithin, drag);
            }
            return;
        }
        if (mView && mAccepts) {
            SendDragEvent(mView, kEventControlDragLeave, drag);
        }
        Set(view, drag);
    }
    // The drop on the view the drag is over.
    OSErr Drop(DragRef drag) {
        // No willing view under the drag reads as a cancelled drag, and no receive event is sent.
        if (!mView || !mAccepts) {
            return userCanceledErr;
        }
        OSStatus status = SendDragEvent(mView, kEventControlDragReceive, drag);
        // The view agreed on enter but has no handler for the drop itself, which is reported as a
        // refusal. Other results pass through unchanged in meaning.
        if (status == eventNotHandledErr) {
            status = dragNotAcceptedErr;
        }
        return static_cast<OSErr>(status);
    }

    bool Accepts() const { return mView && mAccepts; }
    ControlRef View() const { return mView; }
    // Lets go of the view without telling it anything.
    void Forget() { Set(nullptr, nullptr); }

private:
    // The one place where the view changes, so each retain is matched by one release. Callers pass
    // a view other than the current one, or null, for which the drag is not needed.
    void Set(ControlRef view, DragRef drag) {
        if (mView) {
            Carbon::ReleaseView(mView);
        }
        mView = view;
        // Cleared before the enter event, so the answer of the previous view cannot stand for the
        // new one.
        mAccepts = false;
        if (mView) {
            // Retained before the event is sent, as the handler might remove the view from its
            // window.
            Carbon::RetainView(mView);
            SendDragEvent(mView, kEventControlDragEnter, drag, &mAccepts);
        }
    }

    ControlRef mView = nullptr;
    bool mAccepts = false;
};

// Adds in int and then holds the result within 16 bits: 32760 shifted by 20 gives 32767 rather
// than wrapping to a negative number.
short Shifted(short value, int by) {
    return static_cast<short>(std::clamp(value + by, -32768, 32767));
}

// Each new position also pulls the pinned point back to the mouse, so a point set with
// SetDragMouse lasts only until the next one.
void NoteMouse(DragRef drag, HIPoint global, UInt32 modifiers) {
    drag->mouse = QDPoint(global);
    drag->pinned = drag->mouse;
    drag->modifiers = static_cast<SInt16>(modifiers & 0xFFFF);
}

// The item of the drag that a call names, after the checks every item call
// makes in the same order: the drag, the item, then the output. Null with
// the error in *outError otherwise.
OpaqueDragRef::Item* CheckedItem(DragRef drag, DragItemRef item, const void* output,
                                 OSErr* outError) {
    // A null drag is not searched; the tests below then pick the first error that applies.
    OpaqueDragRef::Item* found = drag ? drag->FindItem(item) : nullptr;
    if (!drag) {
        *outError = badDragRefErr;
    } else if (!found) {
        *outError = badDragItemErr;
    } else if (!output) {
        *outError = paramErr;
    } else {
        *outError = noErr;
        return found;
    }
    return nullptr;
}

} // namespace

// The caller owns the drag and ends it with DisposeDrag; TrackDrag does not dispose of it.
OSErr NewDrag(DragRef* outDrag) {
    if (!outDrag) {
        return paramErr;
    }
    *outDrag = new OpaqueDragRef;
    return noErr;
}

OSErr DisposeDrag(DragRef drag) {
    if (!drag) {
        return badDragRefErr;
    }
    delete drag;
    return noErr;
}

// Adds one kind of data to an item, making the item the first time its reference is used. The
// bytes are copied, so the caller's buffer is free again on return.
OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data,
                        Size size, FlavorFlags flags) {
    if (!drag) {
        return badDragRefErr;
    }
    // Null data is accepted with size 0, which adds a flavour that has a type and flags but no
    // bytes.
    if (size < 0 || (size > 0 && !data)) {
        return paramErr;
    }
    // Tested before the item is made, so a refused call leaves the drag as it was.
    if (drag->FindFlavor(item, type)) {
        return duplicateFlavorErr;
    }
    OpaqueDragRef::Item* found = drag->FindItem(item);
    if (!found) {
        drag->items.push_back({item, {}});
        // Taken again after the push, as the new item has its address only now.
        found = &drag->items.back();
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    found->flavors.push_back({type, flags, std::vector<unsigned char>(bytes, bytes + size)});
    return noErr;
}

// The count stops at 65535, the most a UInt16 can hold and the highest index
// GetDragItemReferenceNumber can be given.
OSErr CountDragItems(DragRef drag, UInt16* outCount) {
    if (!drag) {
        return badDragRefErr;
    }
    if (!outCount) {
        return paramErr;
    }
    *outCount = static_cast<UInt16>(std::min<std::size_t>(drag->items.size(), 0xFFFF));
    return noErr;
}

OSErr GetDragItemReferenceNumber(DragRef drag, UInt16 index, DragItemRef* outItem) {
    if (!drag) {
        return badDragRefErr;
    }
    if (!outItem) {
        return paramErr;
    }
    // Indexes count from 1, so 0 is out of range and index 1 is the first item added.
    if (index < 1 || index > drag->items.size()) {
        return badDragItemErr;
    }
    *outItem = drag->items[index - 1].reference;
    return noErr;
}

OSErr CountDragItemFlavors(DragRef drag, DragItemRef item, UInt16* outCount) {
    OSErr error = noErr;
    OpaqueDragRef::Item* found = CheckedItem(drag, item, outCount, &error);
    if (!found) {
        return error;
    }
    *outCount = static_cast<UInt16>(found->flavors.size());
    return noErr;
}

OSErr GetFlavorType(DragRef drag, DragItemRef item, UInt16 index, FlavorType* outType) {
    OSErr error = noErr;
    OpaqueDragRef::Item* found = CheckedItem(drag, item, outType, &error);
    if (!found) {
        return error;
    }
    // Counted from 1 like the items, in the order the flavours were added.
    if (index < 1 || index > found->flavors.size()) {
        return badDragFlavorErr;
    }
    *outType = found->flavors[index - 1].type;
    return noErr;
}

OSErr GetFlavorFlags(DragRef drag, DragItemRef item, FlavorType type, FlavorFlags* outFlags) {
    if (!drag) {
        return badDragRefErr;
    }
    if (!drag->FindItem(item)) {
        return badDragItemErr;
    }
    OpaqueDragRef::Flavor* flavor = drag->FindFlavor(item, type);
    if (!flavor) {
        return badDragFlavorErr;
    }
    // The output may be null: the call then only tells, by its result, whether the item has the
    // flavour.
    if (outFlags) {
        *outFlags = flavor->flags;
    }
    return noErr;
}

OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, Size* outSize) {
    if (!drag) {
        return badDragRefErr;
    }
    OpaqueDragRef::Flavor* flavor = drag->FindFlavor(item, type);
    if (!flavor) {
        // The search gives null for both failures, so a second look at the item picks the error.
        return drag->FindItem(item) ? badDragFlavorErr : badDragItemErr;
    }
    if (!outSize) {
        return paramErr;
    }
    *outSize = static_cast<Size>(flavor->data.size());
    return noErr;
}

// Copies part of a flavour, as much as fits, and puts the number of bytes copied in *ioSize. With
// 10 bytes of data, an offset of 6 and room for 8, it copies 4 and sets *ioSize to 4.
OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* outData, Size* ioSize,
                    UInt32 offset) {
    if (!drag) {
        return badDragRefErr;
    }
    OpaqueDragRef::Flavor* flavor = drag->FindFlavor(item, type);
    if (!flavor) {
        return drag->FindItem(item) ? badDragFlavorErr : badDragItemErr;
    }
    if (!ioSize || *ioSize < 0 || (*ioSize > 0 && !outData)) {
        return paramErr;
    }
    // Compared before subtracting, as the sizes are unsigned and an offset past the end would wrap
    // to a huge number. Such an offset gives 0 bytes and noErr.
    std::size_t available = offset < flavor->data.size() ? flavor->data.size() - offset : 0;
    std::size_t count = std::min<std::size_t>(available, static_cast<std::size_t>(*ioSize));
    // With nothing to copy, outData may be null and must not reach memcpy.
    if (count > 0) {
        std::memcpy(outData, flavor->data.data() + offset, count);
    }
    *ioSize = static_cast<Size>(count);
    return noErr;
}

OSStatus SetDragImageWithCGImage(DragRef drag, CGImageRef image, const HIPoint* imageOffset,
                                 DragImageFlags flags) {
    if (!drag) {
        return badDragRefErr;
    }
    if (!imageOffset) {
        return paramErr;
    }
    // The new image is retained before the old one is released, so setting the same image again
    // cannot free it in between. A null image takes the current one away.
    if (image) {
        CGImageRetain(image);
    }
    if (drag->image) {
        CGImageRelease(drag->image);
    }
    drag->image = image;
    drag->imageOffset = *imageOffset;
    drag->imageFlags = flags;
    return noErr;
}

// The image is lent, not retained for the caller; it lasts as long as the drag holds it.
OSStatus Carbon::GetDragImageInfo(DragRef drag, DragImageInfo* outInfo) {
    if (!drag) {
        return badDragRefErr;
    }
    if (!outInfo) {
        return paramErr;
    }
    *outInfo = DragImageInfo{drag->image, drag->imageOffset, drag->imageFlags};
    return noErr;
}

// The image hangs from the pinned point by its offset. With the pinned point at h 100 and v 50, an
// offset of (-8, -4) and an image of 32 by 16, the bounds start at (92, 46) with that size.
// Without an image the size is 0 by 0.
OSStatus Carbon::GetDragImageBounds(DragRef drag, CGRect* outBounds) {
    if (!drag) {
        return badDragRefErr;
    }
    if (!outBounds) {
        return paramErr;
    }
    CGFloat width = drag->image ? static_cast<CGFloat>(CGImageGetWidth(drag->image)) : 0;
    CGFloat height = drag->image ? static_cast<CGFloat>(CGImageGetHeight(drag->image)) : 0;
    *outBounds = CGRectMake(drag->pinned.h + drag->imageOffset.x,
                            drag->pinned.v + drag->imageOffset.y, width, height);
    return noErr;
}

// Runs the whole drag and returns at its end: noErr when it was taken, userCanceledErr when no
// view would have it or it was called off, otherwise the error of the view it was dropped on. The
// region argument is not used.
OSErr TrackDrag(DragRef drag, const EventRecord* event, RgnHandle) {
    if (!drag) {
        return badDragRefErr;
    }
    if (!event) {
        return paramErr;
    }
    // Bounds set before the drag are where the items are as it starts.
    for (OpaqueDragRef::Item& item : drag->items) {
        // Shifts the reference point by as much as the pinned point is about to jump, so that the
        // jump does not move the items. If bounds were set at pinned (0, 0) and the drag starts at
        // h 200, v 100, the reference becomes (200, 100) and GetDragItemBounds still gives them as
        // set. This has to come before the pinned point is changed below.
        item.pinnedWhenSet.v = Shifted(item.pinnedWhenSet.v, event->where.v - drag->pinned.v);
        item.pinnedWhenSet.h = Shifted(item.pinnedWhenSet.h, event->where.h - drag->pinned.h);
    }
    drag->mouse = event->where;
    drag->pinned = event->where;
    drag->downModifiers = static_cast<SInt16>(event->modifiers);
    drag->dropLocation = kDragStandardDropLocationUnknown;
    // Under a clock that only a test moves, an empty queue means the button
    // went up; queued clock advances still fire the timers on the way.
    bool manualClock =
        !Carbon::GetEventClock().RealSecondsUntil(GetCurrentEventTime() + 1).has_value();
    // With a running clock the wait ends every tenth of a second even if the mouse rests, and that
    // turn of the loop sends the within event.
    EventTimeout wait = manualClock ? kEventDurationForever : kWithinInterval;
    Over over;
    // The view under the starting point hears its enter before the mouse has moved at all.
    over.MoveTo(TrackingViewAt(CGPointMake(event->where.h, event->where.v)), drag);
    for (;;) {
        HIPoint global{0, 0};
        UInt32 modifiers = 0;
        MouseTrackingResult result = Carbon::Internal::TrackMouse(wait, global, modifiers);
        NoteMouse(drag, global, modifiers);
        if (result == kMouseTrackingMouseUp) {
            // Noted before the events below, so the receiving view can already read the keys held
            // at the release.
            drag->upModifiers = drag->modifiers;
            // The release may be at a point no earlier event reported, so the view there is
            // entered first and has the chance to accept.
            over.MoveTo(TrackingViewAt(global), drag);
            return over.Drop(drag);
        }
        // Only a real movement hands the drag over; a timeout with the mouse at rest outside the
        // windows does not.
        if (result == kMouseTrackingMouseDragged && gDesktopDragHandler &&
            !ProgramWindowAt(global)) {
            // Out of the program's windows: the windowing system carries the
            // drag on, to other programs or back here.
            // The views show the drag gone before the windowing system's
            // loop takes over, and show it again as it comes back.
            over.MoveTo(nullptr, drag);
            Carbon::Internal::RunIdleHooks();
            const Carbon::DesktopDragEnd end = gDesktopDragHandler(drag, [&](HIPoint at) {
                // The handler reports only a position, so the last known keys are kept.
                NoteMouse(drag, at, drag->modifiers);
                over.MoveTo(TrackingViewAt(at), drag);
                Carbon::Internal::RunIdleHooks();
            });
            // Each of these three ends returns, so the loop above does not resume once the desktop
            // handler has reported one.
            switch (end.kind) {
            case Carbon::DesktopDragEnd::Kind::kDroppedHere:
                NoteMouse(drag, end.global, drag->modifiers);
                drag->upModifiers = drag->modifiers;
                over.MoveTo(TrackingViewAt(end.global), drag);
                return over.Drop(drag);
            case Carbon::DesktopDragEnd::Kind::kTaken:
                // The drag may have come back over a view before it ended elsewhere; that view
                // hears the leave. If it is over nothing, this does nothing.
                over.MoveTo(nullptr, drag);
                // Clears a location that a view of this program may have set on the way, as the
                // drop was not made on it.
                drag->dropLocation = kDragStandardDropLocationUnknown;
                return noErr;
            case Carbon::DesktopDragEnd::Kind::kCancelled:
                over.MoveTo(nullptr, drag);
                return userCanceledErr;
            }
        }
        // Reached after a movement and after a timeout alike: a new view gives leave and enter,
        // the same one gives within.
        over.MoveTo(TrackingViewAt(global), drag);
    }
}

OSErr GetStandardDropLocation(DragRef drag, StandardDropLocation* outLocation) {
    if (!drag) {
        return badDragRefErr;
    }
    if (!outLocation) {
        return paramErr;
    }
    *outLocation = drag->dropLocation;
    return noErr;
}

// Either output may be null when the caller wants only the other point.
OSErr GetDragMouse(DragRef drag, Point* outMouse, Point* outGlobalPinnedMouse) {
    if (!drag) {
        return badDragRefErr;
    }
    if (outMouse) {
        *outMouse = drag->mouse;
    }
    if (outGlobalPinnedMouse) {
        *outGlobalPinnedMouse = drag->pinned;
    }
    return noErr;
}

// Moves what follows the pinned point, the image and the items' bounds, while the mouse itself
// stays as reported.
OSErr SetDragMouse(DragRef drag, Point globalPinnedMouse) {
    if (!drag) {
        return badDragRefErr;
    }
    drag->pinned = globalPinnedMouse;
    return noErr;
}

OSErr SetStandardDropLocation(DragRef drag, StandardDropLocation location) {
    if (!drag) {
        return badDragRefErr;
    }
    drag->dropLocation = location;
    return noErr;
}

OSErr SetDragItemBounds(DragRef drag, DragItemRef item, const Rect* itemBounds) {
    OSErr error = noErr;
    OpaqueDragRef::Item* found = CheckedItem(drag, item, itemBounds, &error);
    if (!found) {
        return error;
    }
    found->bounds = *itemBounds;
    // Kept with the bounds so that later movement can be measured from it.
    found->pinnedWhenSet = drag->pinned;
    return noErr;
}

// Gives the bounds moved by as far as the pinned point has gone since they were set. Bounds of top
// 10, left 10, bottom 30, right 50, set at v 100 and h 100, read 15, 30, 35, 70 once the point is
// at v 105 and h 120.
OSErr GetDragItemBounds(DragRef drag, DragItemRef item, Rect* itemBounds) {
    OSErr error = noErr;
    OpaqueDragRef::Item* found = CheckedItem(drag, item, itemBounds, &error);
    if (!found) {
        return error;
    }
    const Rect& b = found->bounds;
    int dv = drag->pinned.v - found->pinnedWhenSet.v;
    int dh = drag->pinned.h - found->pinnedWhenSet.h;
    *itemBounds =
        Rect{Shifted(b.top, dv), Shifted(b.left, dh), Shifted(b.bottom, dv), Shifted(b.right, dh)};
    return noErr;
}

OSErr GetDragModifiers(DragRef drag, SInt16* outModifiers, SInt16* outMouseDownModifiers,
                       SInt16* outMouseUpModifiers) {
    if (!drag) {
        return badDragRefErr;
    }
    if (outModifiers) {
        *outModifiers = drag->modifiers;
    }
    if (outMouseDownModifiers) {
        *outMouseDownModifiers = drag->downModifiers;
    }
    // Keeps its value from before until the button goes up, so it tells nothing new while the drag
    // is still moving.
    if (outMouseUpModifiers) {
        *outMouseUpModifiers = drag->upModifiers;
    }
    return noErr;
}

OSStatus SetControlDragTrackingEnabled(ControlRef control, Boolean enabled) {
    if (!control) {
        return paramErr;
    }
    // Kept as a property on the view itself, so there is no table here to clean up when the view
    // goes.
    return SetControlProperty(control, kTrackingCreator, kTrackingTag, sizeof(enabled), &enabled);
}

OSStatus IsControlDragTrackingEnabled(ControlRef control, Boolean* outEnabled) {
    if (!control || !outEnabled) {
        return paramErr;
    }
    *outEnabled = false;
    // The result is ignored on purpose of the default: a view without the property keeps the false
    // set above, and that is no error.
    GetControlProperty(control, kTrackingCreator, kTrackingTag, sizeof(Boolean), nullptr,
                       outEnabled);
    return noErr;
}

// The window's switch comes on top of the views' own: TrackingViewAt finds no view in a window
// where this is off.
OSStatus SetAutomaticControlDragTrackingEnabledForWindow(WindowRef window, Boolean enabled) {
    if (!window) {
        return paramErr;
    }
    return SetWindowProperty(window, kTrackingCreator, kTrackingTag, sizeof(enabled), &enabled);
}

OSStatus IsAutomaticControlDragTrackingEnabledForWindow(WindowRef window, Boolean* outEnabled) {
    if (!window || !outEnabled) {
        return paramErr;
    }
    *outEnabled = false;
    // As with a view, a window that never had the property set reads as off.
    GetWindowProperty(window, kTrackingCreator, kTrackingTag, sizeof(Boolean), nullptr, outEnabled);
    return noErr;
}

namespace {

// The drag from another program being followed over the windows.
struct OutsideDrag {
    // Owned here. The drag and its Over are set together and cleared together, so testing one is
    // enough.
    DragRef drag = nullptr;
    std::unique_ptr<Over> over;
};
// There is one such drag at a time; BeginOutsideDrag ends the one before.
OutsideDrag gOutside;

// A drag of one 'hfs ' item per file that still exists, else of the text.
DragRef NewOutsideDrag(const std::vector<std::string>& paths, const std::u16string* text) {
    DragRef drag = nullptr;
    NewDrag(&drag);
    // Goes up only for files that are added. Of three paths with the second one gone, the items
    // are numbered 1 and 2.
    DragItemRef reference = 1;
    for (const std::string& path : paths) {
        FSRef ref{};
        HFSFlavor file{};
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr ||
            FSGetCatalogInfo(&ref, 0, nullptr, nullptr, &file.fileSpec, nullptr) != noErr) {
            continue; // gone before it arrived
        }
        AddDragItemFlavor(drag, reference++, kDragFlavorTypeHFS, &file, sizeof(file), 0);
    }
    // The text counts only when no file made it into the drag. If there is no text either, the
    // drag comes back without items and BeginOutsideDrag rejects it.
    if (drag->items.empty() && text) {
        // The size is in bytes, two for each UTF-16 unit: 5 units give 10 bytes.
        AddDragItemFlavor(drag, 1, 'utxt', text->data(), static_cast<Size>(text->size() * 2), 0);
    }
    return drag;
}

// One drop from outside, at once, on the window's view under the point.
OSErr DropAtOnce(WindowRef window, HIPoint global, const std::vector<std::string>& paths,
                 const std::u16string* text) {
    if (!window) {
        return paramErr;
    }
    ControlRef view = TrackingViewAt(global);
    if (!Carbon::BeginOutsideDrag(paths, text)) {
        return userCanceledErr;
    }
    // The point may lie on another window in front of the one asked for. The drag is then ended
    // before any view has heard of it.
    if (!view || HIViewGetWindow(view) != window) {
        Carbon::EndOutsideDrag();
        return userCanceledErr;
    }
    // DropOutsideDrag moves to the same point once more, so a willing view hears enter, within and
    // receive, as it would in a drag by hand.
    Carbon::MoveOutsideDrag(global);
    return Carbon::DropOutsideDrag(global);
}

} // namespace

bool Carbon::BeginOutsideDrag(const std::vector<std::string>& paths, const std::u16string* text) {
    // A drag left over from before is ended first, and the view under it hears the leave.
    EndOutsideDrag();
    DragRef drag = NewOutsideDrag(paths, text);
    // Nothing to carry: no file exists any more and no text was given. No drag is under way
    // afterwards.
    if (drag->items.empty()) {
        DisposeDrag(drag);
        return false;
    }
    gOutside.drag = drag;
    gOutside.over = std::make_unique<Over>();
    return true;
}

// Returns whether the view under the point would take the drop. The keys held in the other program
// are not known here, so the modifiers are 0.
bool Carbon::MoveOutsideDrag(HIPoint global) {
    if (!gOutside.drag) {
        return false;
    }
    NoteMouse(gOutside.drag, global, 0);
    gOutside.over->MoveTo(TrackingViewAt(global), gOutside.drag);
    // The view shows at once where the drag would go.
    Carbon::Internal::RunIdleHooks();
    return gOutside.over->Accepts();
}

OSErr Carbon::DropOutsideDrag(HIPoint global) {
    if (!gOutside.drag) {
        return userCanceledErr;
    }
    // The drop point may differ from the last move, so the view there is entered before the drop
    // is tried.
    MoveOutsideDrag(global);
    const OSErr result = gOutside.over->Drop(gOutside.drag);
    // The view took the drop (or refused it): nothing more to leave.
    gOutside.over->Forget();
    EndOutsideDrag();
    return result;
}

// Does nothing when no drag is under way, so it may be called more than once.
void Carbon::EndOutsideDrag() {
    if (!gOutside.drag) {
        return;
    }
    // The order matters: the leave event carries the drag, so the drag is disposed of last, after
    // the Over has let go of its view.
    gOutside.over->MoveTo(nullptr, gOutside.drag);
    gOutside.over.reset();
    DisposeDrag(gOutside.drag);
    gOutside.drag = nullptr;
}

// Null also when a view is under the drag but refused it on enter.
ControlRef Carbon::GetOutsideDragView() {
    return gOutside.over && gOutside.over->Accepts() ? gOutside.over->View() : nullptr;
}

// With null, a drag stays in TrackDrag's own loop even when the mouse is outside the program's
// windows.
void Carbon::SetDesktopDragHandler(DesktopDragHandler handler) {
    gDesktopDragHandler = handler;
}

// The index counts from 1; a null drag or an index out of range gives an empty list. The data is
// copied, so the list outlasts the drag.
std::vector<Carbon::DragFlavorData> Carbon::GetDragItemFlavors(DragRef drag, UInt16 index) {
    std::vector<DragFlavorData> flavors;
    if (drag && index >= 1 && index <= drag->items.size()) {
        for (const OpaqueDragRef::Flavor& flavor : drag->items[index - 1].flavors) {
            flavors.push_back({flavor.type, flavor.flags, flavor.data});
        }
    }
    return flavors;
}

OSErr Carbon::DropText(WindowRef window, HIPoint global, const std::u16string& text) {
    // With no paths, the drag is made of the text alone.
    return DropAtOnce(window, global, {}, &text);
}

OSErr Carbon::DropFiles(WindowRef window, HIPoint global, const std::vector<std::string>& paths) {
    // An empty list is a mistake of the caller and gets its own error; a list whose files are all
    // gone gives userCanceledErr instead.
    if (paths.empty()) {
        return paramErr;
    }
    return DropAtOnce(window, global, paths, nullptr);
}
