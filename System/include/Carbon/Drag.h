// The Drag Manager: a drag holds items (numbered from 1, each named by a
// reference the sender picks), each item offering data in flavours; an
// image follows the mouse. TrackDrag runs the drag modally inside the
// program: it reads the queued mouse input, tells the views under the mouse
// that have drag tracking ('cntl' 18 enter, 19 within, also while the mouse
// rests, 20 leave, 21 receive) and lets timers fire, so views can scroll
// while a drag waits over them. Files dropped from the desktop arrive as a
// drag of 'hfs ' items.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <CoreServices/Files.h>
#include <CoreServices/MacMemory.h>
#include <MacTypes.h>

#include <functional>
#include <string>
#include <vector>

typedef struct OpaqueDragRef* DragRef;
typedef struct OpaqueRgnHandle* RgnHandle;
typedef struct CGImage* CGImageRef;

using DragItemRef = UInt32;
using FlavorType = OSType;
using FlavorFlags = UInt32;
using DragImageFlags = UInt32;
using StandardDropLocation = OSType;

enum : FlavorType { kDragFlavorTypeHFS = 'hfs ' };
enum : FlavorFlags {
    flavorSenderOnly = 1 << 0,
    flavorSenderTranslated = 1 << 1,
    flavorNotSaved = 1 << 2,
    flavorSystemTranslated = 1 << 8,
};
enum : DragImageFlags {
    kDragStandardTranslucency = 0,
    kDragDarkTranslucency = 1,
    kDragOpaqueTranslucency = 3,
};
enum : StandardDropLocation {
    kDragStandardDropLocationTrash = 'trsh',
    kDragStandardDropLocationUnknown = 'unkn',
};
enum : OSErr {
    badDragRefErr = -1850,
    badDragItemErr = -1851,
    badDragFlavorErr = -1852,
    duplicateFlavorErr = -1853,
    cantGetFlavorErr = -1854,
    dragNotAcceptedErr = -1857,
};

// A file in a drag: its type, creator and Finder flags (0 here: files have
// no type codes) and its specification.
struct HFSFlavor {
    OSType fileType;
    OSType fileCreator;
    UInt16 fdFlags;
    FSSpec fileSpec;
};

// The classic event record that starts a drag: 'what' 1 (mouse down),
// 'when' in ticks, 'where' global.
using EventKind = UInt16;
using EventModifiers = UInt16;
enum : EventKind { mouseDown = 1 };
struct EventRecord {
    EventKind what;
    UInt32 message;
    UInt32 when;
    Point where;
    EventModifiers modifiers;
};

OSErr NewDrag(DragRef* outDrag);
OSErr DisposeDrag(DragRef drag);
// Adds the flavour to the item, creating the item on its first flavour;
// duplicateFlavorErr when the item has it already. The data is copied.
OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data,
                        Size size, FlavorFlags flags);
OSErr CountDragItems(DragRef drag, UInt16* outCount);
// index counts from 1; badDragItemErr outside.
OSErr GetDragItemReferenceNumber(DragRef drag, UInt16 index, DragItemRef* outItem);
OSErr CountDragItemFlavors(DragRef drag, DragItemRef item, UInt16* outCount);
OSErr GetFlavorType(DragRef drag, DragItemRef item, UInt16 index, FlavorType* outType);
// badDragFlavorErr when the item has not the flavour.
OSErr GetFlavorFlags(DragRef drag, DragItemRef item, FlavorType type, FlavorFlags* outFlags);
OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, Size* outSize);
// Copies up to *ioSize bytes from the offset; *ioSize becomes the count.
OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* outData, Size* ioSize,
                    UInt32 offset);

// The image under the mouse: its top-left at the offset from the mouse.
OSStatus SetDragImageWithCGImage(DragRef drag, CGImageRef image, const HIPoint* imageOffset,
                                 DragImageFlags flags);
// Runs the drag from the mouse-down until the release: noErr when a view
// took the drop, userCanceledErr (-128) when nobody would, else the
// receiving view's error. Views take part once drag tracking is enabled
// for them and for their window.
OSErr TrackDrag(DragRef drag, const EventRecord* event, RgnHandle outline);
// Where the drop went, as the view that took it told (SetStandardDropLocation
// while receiving it: a view standing for the Trash says 'trsh'); 'unkn'
// when nobody told (also for a drop another program took).
OSErr GetStandardDropLocation(DragRef drag, StandardDropLocation* outLocation);
OSErr SetStandardDropLocation(DragRef drag, StandardDropLocation location);
// The mouse and the modifiers during the drag (global), for the views. The
// pinned mouse is where the image is drawn from: the mouse itself, unless a
// view pinned it elsewhere (SetDragMouse) since the mouse last moved.
OSErr GetDragMouse(DragRef drag, Point* outMouse, Point* outGlobalPinnedMouse);
// Pins the drag to the global point until the mouse next moves: the image
// (and the items' bounds) go where they would be with the mouse there.
OSErr SetDragMouse(DragRef drag, Point globalPinnedMouse);
// An item's bounds in global coordinates, as the sender set them before the
// drag (empty until set); while the drag is tracked they move with the
// pinned mouse, so a view reads where the item is drawn. badDragItemErr
// for an item the drag has not.
OSErr SetDragItemBounds(DragRef drag, DragItemRef item, const Rect* itemBounds);
OSErr GetDragItemBounds(DragRef drag, DragItemRef item, Rect* itemBounds);
OSErr GetDragModifiers(DragRef drag, SInt16* outModifiers, SInt16* outMouseDownModifiers,
                       SInt16* outMouseUpModifiers);

OSStatus SetControlDragTrackingEnabled(ControlRef control, Boolean enabled);
OSStatus IsControlDragTrackingEnabled(ControlRef control, Boolean* outEnabled);
OSStatus SetAutomaticControlDragTrackingEnabledForWindow(WindowRef window, Boolean enabled);
OSStatus IsAutomaticControlDragTrackingEnabledForWindow(WindowRef window, Boolean* outEnabled);

namespace Carbon {

// The drag image and its offset, as last set (null image when none).
struct DragImageInfo {
    CGImageRef image;
    HIPoint offset;
    DragImageFlags flags;
};
OSStatus GetDragImageInfo(DragRef drag, DragImageInfo* outInfo);
// Where the image is now, in global coordinates: its offset from the pinned
// mouse, its size in pixels (empty without an image).
OSStatus GetDragImageBounds(DragRef drag, CGRect* outBounds);

// Files dropped on the window from outside the program (the presenter's
// part): a drag of one 'hfs ' item per file, numbered from 1, delivered to
// the view with drag tracking under the global point as enter, within and
// receive. The answer is TrackDrag's.
OSErr DropFiles(WindowRef window, HIPoint global, const std::vector<std::string>& paths);
// Text dropped on the window from outside the program: a drag of one item
// with the text as 'utxt' (UTF-16), delivered as DropFiles delivers files.
OSErr DropText(WindowRef window, HIPoint global, const std::u16string& text);

// A drag of another program's over the program's windows, as the presenter
// follows it: it begins with the files (one 'hfs ' item each) or else the
// text (one 'utxt' item) it carries, false when it carries neither; as it
// moves, the views with drag tracking under it hear enter, within and
// leave as for any drag, and the answer says whether the one under it
// would take it; it ends with a drop (the receiving view's answer) or
// without one (the view under it hears it leave).
bool BeginOutsideDrag(const std::vector<std::string>& paths, const std::u16string* text);
bool MoveOutsideDrag(HIPoint global);
OSErr DropOutsideDrag(HIPoint global);
void EndOutsideDrag();
// The view that such a drag is over and that would take it; null when none.
ControlRef GetOutsideDragView();

// How a drag handed to the windowing system ended.
struct DesktopDragEnd {
    enum class Kind {
        kCancelled,   // dropped where nobody took it, or Escape
        kTaken,       // another program took the drop
        kDroppedHere, // it came back and was dropped on one of our windows
    };
    Kind kind = Kind::kCancelled;
    // For kDroppedHere: where, in global coordinates.
    HIPoint global{0, 0};
};
// The presenter's part: carries on a drag whose pointer left the program's
// windows as a drag of the windowing system, so that other programs can
// take it (its 'utxt' as text), until it is dropped. While it is over one
// of the program's windows again, moved(global) lets the views there
// follow it. Returns when the drag ended.
using DesktopDragHandler = DesktopDragEnd (*)(DragRef drag,
                                              const std::function<void(HIPoint)>& moved);
// Installed, TrackDrag hands a drag over when the pointer leaves the
// program's windows; without one drags stay inside the program.
void SetDesktopDragHandler(DesktopDragHandler handler);
// Each flavour of the drag's item, for the handler: type, flags and data.
struct DragFlavorData {
    FlavorType type;
    FlavorFlags flags;
    std::vector<unsigned char> data;
};
std::vector<DragFlavorData> GetDragItemFlavors(DragRef drag, UInt16 index);

} // namespace Carbon
