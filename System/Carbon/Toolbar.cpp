// The window toolbar: the toolbar object, its items, and a window's
// toolbar. When the toolbar first shows it asks its handler for the
// default identifiers and an item for each; an identifier the handler makes
// nothing for is one of the standard spacers or is left out. A shown
// toolbar takes a band of the window's frame below the title bar: the
// content keeps its size and moves down, and the items show their icon over
// their label there.
#include <Carbon/HITheme.h>
#include <Carbon/HIToolbar.h>
#include <CoreGraphics/CGImage.h>

#include "HIObjectInternal.h"
#include "StringInternal.h"
#include "ToolbarInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ScopedEvent;

// The standard spacers are told apart by the text of their identifier: Build matches them with
// CFEqual, and Place and DrawItem through Is. Their items carry no other mark.
const CFStringRef kHIToolbarSeparatorIdentifier = CFSTR("com.vantrell.toolbar.separator");
const CFStringRef kHIToolbarSpaceIdentifier = CFSTR("com.vantrell.toolbar.space");
const CFStringRef kHIToolbarFlexibleSpaceIdentifier = CFSTR("com.vantrell.toolbar.flexiblespace");

// An item counts its own references. HIToolbarItemCreate hands it out with one, which belongs to
// the caller, and the release that brings the count to 0 lets go of the image and deletes the
// item.
struct OpaqueHIToolbarItemRef {
    int references = 1;
    std::string identifier;
    std::string label;
    // Retained by the item; null means that only the label is drawn.
    CGImageRef image = nullptr;
    // 0 means no command: PressToolbarItem then reports the press as not handled.
    MenuCommand command = 0;
    OptionBits attributes = 0;
};

namespace {

// The toolbar owns one reference to each entry of items and gives it up in the destructor. The
// list stays empty until the first show runs Build, and its order is the order on screen from left
// to right.
struct Toolbar : OpaqueHIObjectRef {
    Toolbar()
        : OpaqueHIObjectRef(nullptr) {}
    ~Toolbar() override {
        for (HIToolbarItemRef item : items) {
            HIToolbarItemRelease(item);
        }
    }
    std::string identifier;
    OptionBits attributes = 0;
    std::vector<HIToolbarItemRef> items;
    // Set once by Build and not cleared, so hiding and showing again keeps the same items instead
    // of asking the handler anew.
    bool built = false;
};

// Keys of the two window properties that hold a window's toolbar state: the toolbar pointer under
// kToolbarTag and a Boolean under kShownTag.
constexpr OSType kCreator = 'tbar';
constexpr OSType kToolbarTag = 'tbar';
constexpr OSType kShownTag = 'show';

// The cast gives null for a null reference and for an object of another kind, so callers need one
// test for both.
Toolbar* AsToolbar(HIToolbarRef object) {
    return dynamic_cast<Toolbar*>(object);
}

// Reads the toolbar pointer back from the window's properties. No reference is added: the one
// SetWindowToolbar took keeps the toolbar alive while it is attached. The result is null for a
// null window or one with no toolbar.
Toolbar* ToolbarOf(WindowRef window) {
    HIToolbarRef toolbar = nullptr;
    if (!window ||
        Carbon::Internal::ReadProperty(window->properties, kCreator, kToolbarTag, sizeof(toolbar),
                                       nullptr, &toolbar, errWindowPropertyNotFound) != noErr) {
        return nullptr;
    }
    return AsToolbar(toolbar);
}

// The default identifiers, and an item for each.
void Build(Toolbar& toolbar) {
    // Set before any event goes out, so a handler that shows the toolbar again from inside Build
    // does not start a second build.
    toolbar.built = true;
    // With the CFType callbacks the array retains what the handler appends, so the handler may
    // release its own strings, and the release at the end frees them all.
    CFMutableArrayRef identifiers = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    ScopedEvent ask(kEventClassToolbar, kEventToolbarGetDefaultIdentifiers);
    PutParam(ask, kEventParamMutableArray, typeCFMutableArrayRef, identifiers);
    SendEventToEventTarget(ask, toolbar.target);
    // The count is taken once, before the first item is asked for; identifiers appended while
    // items are being made are not visited.
    for (CFIndex i = 0, n = CFArrayGetCount(identifiers); i < n; ++i) {
        auto identifier = static_cast<CFStringRef>(CFArrayGetValueAtIndex(identifiers, i));
        if (!identifier || CFGetTypeID(identifier) != CFStringGetTypeID()) {
            continue;
        }
        ScopedEvent create(kEventClassToolbar, kEventToolbarCreateItemWithIdentifier);
        PutParam(create, kEventParamToolbarItemIdentifier, typeCFStringRef, identifier);
        PutParam(create, kEventParamToolbarItemConfigData, typeCFTypeRef, CFTypeRef{});
        HIToolbarItemRef item = nullptr;
        // Three things must hold: the handler reports success, the event carries an item, and the
        // item is not null. Otherwise the identifier falls through to the standard spacers below.
        if (SendEventToEventTarget(create, toolbar.target) == noErr &&
            GetParam(create, kEventParamToolbarItem, typeHIToolbarItemRef, item) && item) {
            toolbar.items.push_back(item); // the handler's reference passes to the toolbar
            continue;
        }
        for (CFStringRef standard : {kHIToolbarSeparatorIdentifier, kHIToolbarSpaceIdentifier,
                                     kHIToolbarFlexibleSpaceIdentifier}) {
            if (CFEqual(identifier, standard)) {
                // The new item's single reference goes straight to the toolbar, as with the
                // handler's items. An identifier that equals none of the three adds nothing.
                HIToolbarItemCreate(identifier, 0, &item);
                toolbar.items.push_back(item);
            }
        }
    }
    CFRelease(identifiers);
}

// The band: icons of 32 over labels in the small system font.
constexpr short kBandHeight = 56;
// Offsets are from the top of the band: the icon fills 5 to 37 and the label 39 to 53, which
// leaves 3 of the 56 below it. A change to one of these needs the others checked against
// kBandHeight.
constexpr CGFloat kIconSize = 32;
constexpr CGFloat kIconTop = 5;
constexpr CGFloat kLabelTop = 39;
constexpr CGFloat kLabelHeight = 14;
constexpr CGFloat kEdge = 8;
constexpr CGFloat kItemPadding = 12;
constexpr CGFloat kSpaceWidth = 32;
constexpr CGFloat kSeparatorWidth = 12;

bool Is(HIToolbarItemRef item, CFStringRef identifier) {
    return item->identifier == Carbon::Internal::UTF8(identifier);
}

// One item with the rectangle Place gave it, in the band's coordinates. The item is borrowed from
// the toolbar, so the list should not outlive it.
struct PlacedItem {
    HIToolbarItemRef item;
    CGRect rect;
};

// Left to right across the band; flexible spaces share what is left.
std::vector<PlacedItem> Place(const Toolbar& toolbar, CGRect band) {
    // The first pass measures every item, because the width of a flexible space is known only once
    // all the fixed widths are summed. Flexible spaces enter as 0 and are counted.
    std::vector<CGFloat> widths;
    CGFloat fixed = 0;
    int flexible = 0;
    for (HIToolbarItemRef item : toolbar.items) {
        CGFloat width = 0;
        if (Is(item, kHIToolbarFlexibleSpaceIdentifier)) {
            ++flexible;
        } else if (Is(item, kHIToolbarSpaceIdentifier)) {
            width = kSpaceWidth;
        } else if (Is(item, kHIToolbarSeparatorIdentifier)) {
            width = kSeparatorWidth;
        } else {
            // The string is made even for an empty label, so its release below needs no condition;
            // only the measuring is skipped.
            CFStringRef label = Carbon::Internal::NewCFString(item->label);
            CGFloat text =
                item->label.empty()
                    ? 0
                    : std::ceil(Carbon::MeasureThemeText(label, kThemeSmallSystemFont).width);
            CFRelease(label);
            // An item is at least as wide as its icon: a label 50 wide gives 50 + 12 = 62, and a
            // label 20 wide gives 32 + 12 = 44.
            width = std::max(kIconSize, text) + kItemPadding;
        }
        widths.push_back(width);
        fixed += width;
    }
    // In a band 300 wide, an item of 62 and a separator of 12 leave 300 - 16 - 74 = 210, so two
    // flexible spaces get 105 each. When the items are wider than the band the spare is 0, and
    // they run on past its right edge.
    CGFloat spare = std::max<CGFloat>(0, band.size.width - 2 * kEdge - fixed);
    std::vector<PlacedItem> placed;
    CGFloat x = band.origin.x + kEdge;
    for (std::size_t i = 0; i < toolbar.items.size(); ++i) {
        HIToolbarItemRef item = toolbar.items[i];
        // The division is reached only for a flexible space, so the count is at least 1 here.
        CGFloat width = Is(item, kHIToolbarFlexibleSpaceIdentifier) ? spare / flexible : widths[i];
        placed.push_back({item, CGRectMake(x, band.origin.y, width, band.size.height)});
        x += width;
    }
    return placed;
}

void DrawItem(CGContextRef context, const PlacedItem& placed, bool active) {
    HIToolbarItemRef item = placed.item;
    const CGRect& r = placed.rect;
    if (Is(item, kHIToolbarSeparatorIdentifier)) {
        CGContextSetGrayFillColor(context, 0.6, 1);
        // A line one unit wide in the middle of the separator's slot, 8 short of the band at top
        // and bottom. A slot from 70 to 82 has its middle at 76, and flooring keeps the line on a
        // whole coordinate.
        CGContextFillRect(context, CGRectMake(std::floor((r.origin.x + r.size.width / 2)),
                                              r.origin.y + 8, 1, r.size.height - 16));
        return;
    }
    // Spaces only take up width in Place; nothing is painted for them.
    if (Is(item, kHIToolbarSpaceIdentifier) || Is(item, kHIToolbarFlexibleSpaceIdentifier)) {
        return;
    }
    bool enabled = !(item->attributes & kHIToolbarItemDisabled);
    if (item->attributes & kHIToolbarItemSelected) {
        CGContextSetGrayFillColor(context, 0.74, 1);
        CGContextFillRect(context, CGRectInset(r, 2, 2));
    }
    // The icon is centred in the slot: one starting at 8 and 44 wide has its middle at 30, so the
    // icon runs from 14 to 46.
    CGRect icon = CGRectMake(std::floor((r.origin.x + r.size.width / 2) - kIconSize / 2),
                             r.origin.y + kIconTop, kIconSize, kIconSize);
    if (item->image) {
        // Images are drawn y-up: flipped back upright in the frame's y-down
        // space.
        CGContextSaveGState(context);
        // Inside the saved state, so the fading of a disabled item's icon does not reach its label
        // or the next item.
        CGContextSetAlpha(context, enabled ? 1.0 : 0.4);
        // The origin moves to the icon's bottom edge before y is flipped. With the band at 0 that
        // edge is 37, so the image's y of 32 lands at 37 - 32 = 5, the icon's top.
        CGContextTranslateCTM(context, icon.origin.x, CGRectGetMaxY(icon));
        CGContextScaleCTM(context, 1, -1);
        CGContextDrawImage(context, CGRectMake(0, 0, kIconSize, kIconSize), item->image);
        CGContextRestoreGState(context);
    }
    if (!item->label.empty()) {
        CFStringRef label = Carbon::Internal::NewCFString(item->label);
        CGRect box = CGRectMake(r.origin.x, r.origin.y + kLabelTop, r.size.width, kLabelHeight);
        // The label takes the inactive look if the item is disabled or the window's root view is
        // inactive; the icon fades only for a disabled item.
        Carbon::DrawThemeText(label, box, kThemeSmallSystemFont,
                              enabled && active ? kThemeStateActive : kThemeStateInactive,
                              kHIThemeTextHorizontalFlushCenter, context);
        CFRelease(label);
    }
}

} // namespace

// The height depends on the shown state alone, not on the items, so a shown toolbar with no items
// still takes 56.
short Carbon::Internal::ToolbarHeight(WindowRef window) {
    return IsWindowToolbarVisible(window) ? kBandHeight : 0;
}

void Carbon::Internal::DrawWindowToolbar(WindowRef window, CGRect band, CGContextRef context) {
    Toolbar* toolbar = ToolbarOf(window);
    if (!toolbar || band.size.height <= 0) {
        return;
    }
    CGContextSaveGState(context);
    // Clipping keeps items that overflow a narrow band from painting over the rest of the frame.
    CGContextClipToRect(context, band);
    CGContextSetGrayFillColor(context, 0.88, 1);
    CGContextFillRect(context, band);
    CGContextSetGrayFillColor(context, 0.62, 1);
    // A darker line along the last unit of the band parts it from the content below. It is painted
    // before the items.
    CGContextFillRect(context,
                      CGRectMake(band.origin.x, CGRectGetMaxY(band) - 1, band.size.width, 1));
    bool active = IsControlActive(window->root);
    for (const PlacedItem& placed : Place(*toolbar, band)) {
        DrawItem(context, placed, active);
    }
    CGContextRestoreGState(context);
}

// Runs Place again with the same band as the drawing, so clicks and pictures agree. Separators and
// spaces are returned like other items; PressToolbarItem turns away those without a command. On a
// miss the result is null and outRect is left untouched.
HIToolbarItemRef Carbon::Internal::ToolbarItemAt(WindowRef window, CGRect band, CGPoint point,
                                                 CGRect* outRect) {
    Toolbar* toolbar = ToolbarOf(window);
    if (!toolbar || !IsWindowToolbarVisible(window)) {
        return nullptr;
    }
    for (const PlacedItem& placed : Place(*toolbar, band)) {
        if (CGRectContainsPoint(placed.rect, point)) {
            if (outRect) {
                *outRect = placed.rect;
            }
            return placed.item;
        }
    }
    return nullptr;
}

// Only records the identifier and attributes. The handler is not asked for items here, which
// leaves the caller time to install it before the toolbar is first shown.
OSStatus HIToolbarCreate(CFStringRef identifier, OptionBits attributes, HIToolbarRef* outToolbar) {
    if (!identifier || !outToolbar) {
        return paramErr;
    }
    auto* toolbar = new Toolbar;
    toolbar->identifier = Carbon::Internal::UTF8(identifier);
    toolbar->attributes = attributes;
    *outToolbar = toolbar;
    return noErr;
}

OSStatus HIToolbarCopyIdentifier(HIToolbarRef object, CFStringRef* outIdentifier) {
    Toolbar* toolbar = AsToolbar(object);
    if (!toolbar || !outIdentifier) {
        return paramErr;
    }
    *outIdentifier = Carbon::Internal::NewCFString(toolbar->identifier);
    return noErr;
}

OSStatus HIToolbarItemCreate(CFStringRef identifier, OptionBits options,
                             HIToolbarItemRef* outItem) {
    if (!identifier || !outItem) {
        return paramErr;
    }
    auto* item = new OpaqueHIToolbarItemRef;
    item->identifier = Carbon::Internal::UTF8(identifier);
    item->attributes = options;
    *outItem = item;
    return noErr;
}

void HIToolbarItemRetain(HIToolbarItemRef item) {
    if (item) {
        ++item->references;
    }
}

void HIToolbarItemRelease(HIToolbarItemRef item) {
    if (item && --item->references == 0) {
        if (item->image) {
            CGImageRelease(item->image);
        }
        delete item;
    }
}

OSStatus HIToolbarItemCopyIdentifier(HIToolbarItemRef item, CFStringRef* outIdentifier) {
    if (!item || !outIdentifier) {
        return paramErr;
    }
    *outIdentifier = Carbon::Internal::NewCFString(item->identifier);
    return noErr;
}

OSStatus HIToolbarItemSetLabel(HIToolbarItemRef item, CFStringRef label) {
    if (!item) {
        return paramErr;
    }
    item->label = Carbon::Internal::UTF8(label);
    return noErr;
}

OSStatus HIToolbarItemCopyLabel(HIToolbarItemRef item, CFStringRef* outLabel) {
    if (!item || !outLabel) {
        return paramErr;
    }
    *outLabel = Carbon::Internal::NewCFString(item->label);
    return noErr;
}

// The item keeps its own reference to the image; null takes the image away.
OSStatus HIToolbarItemSetImage(HIToolbarItemRef item, CGImageRef image) {
    if (!item) {
        return paramErr;
    }
    // The new image is retained before the old one is released. If both are the same image and the
    // item holds its last reference, the count goes 1, 2, 1 rather than reaching 0 in between.
    if (image) {
        CGImageRetain(image);
    }
    if (item->image) {
        CGImageRelease(item->image);
    }
    item->image = image;
    return noErr;
}

// The image is still the item's: the caller gets no reference to release.
CGImageRef HIToolbarItemGetImage(HIToolbarItemRef item) {
    return item ? item->image : nullptr;
}

OSStatus HIToolbarItemSetCommandID(HIToolbarItemRef item, MenuCommand command) {
    if (!item) {
        return paramErr;
    }
    item->command = command;
    return noErr;
}

OSStatus HIToolbarItemGetCommandID(HIToolbarItemRef item, MenuCommand* outCommand) {
    if (!item || !outCommand) {
        return paramErr;
    }
    *outCommand = item->command;
    return noErr;
}

OSStatus HIToolbarItemGetAttributes(HIToolbarItemRef item, OptionBits* outAttributes) {
    if (!item || !outAttributes) {
        return paramErr;
    }
    *outAttributes = item->attributes;
    return noErr;
}

OSStatus HIToolbarItemChangeAttributesInWindow(HIToolbarItemRef item, WindowRef window,
                                               OptionBits setAttributes,
                                               OptionBits clearAttributes) {
    if (!item || !window) {
        return paramErr;
    }
    // Bits are set first and cleared after, so a bit given in both arguments ends up clear.
    item->attributes = (item->attributes | setAttributes) & ~clearAttributes;
    if (setAttributes & kHIToolbarItemSelected) {
        // One selected item in a window's toolbar.
        if (Toolbar* toolbar = ToolbarOf(window)) {
            for (HIToolbarItemRef other : toolbar->items) {
                if (other != item) {
                    other->attributes &= ~kHIToolbarItemSelected;
                }
            }
        }
    }
    return noErr;
}

// Attaches a toolbar to the window, or detaches it when object is null. The window holds one
// reference, and the toolbar's event target is placed under the window's while it is attached.
OSStatus SetWindowToolbar(WindowRef window, HIToolbarRef object) {
    if (!window || (object && !AsToolbar(object))) {
        return paramErr;
    }
    if (Toolbar* old = ToolbarOf(window)) {
        Carbon::SetEventTargetContainer(old->target, nullptr);
        Carbon::ReleaseHIObject(old);
    }
    if (!object) {
        // The shown flag goes along with the toolbar, so a toolbar attached later starts hidden.
        window->properties.erase({kCreator, kToolbarTag});
        window->properties.erase({kCreator, kShownTag});
        return noErr;
    }
    // The property stores only the pointer, so this reference is what keeps the toolbar alive for
    // the window.
    Carbon::RetainHIObject(object);
    Carbon::SetEventTargetContainer(object->target, window->target);
    return Carbon::Internal::WriteProperty(window->properties, kCreator, kToolbarTag,
                                           sizeof(object), &object);
}

// A window without a toolbar is not an error: the result is noErr with null. No reference is added
// for the caller.
OSStatus GetWindowToolbar(WindowRef window, HIToolbarRef* outToolbar) {
    if (!window || !outToolbar) {
        return paramErr;
    }
    *outToolbar = ToolbarOf(window);
    return noErr;
}

// Both directions go through the stored flag: the height is taken before and after writing it, and
// the difference moves the content. The third argument is ignored.
OSStatus ShowHideWindowToolbar(WindowRef window, Boolean show, Boolean) {
    Toolbar* toolbar = ToolbarOf(window);
    if (!toolbar) {
        return errInvalidWindowRef;
    }
    // Built before the flag is written, so the items are in place by the time the window is laid
    // out and redrawn.
    if (show && !toolbar->built) {
        Build(*toolbar);
    }
    short before = Carbon::Internal::ToolbarHeight(window);
    Boolean shown = show;
    OSStatus status = Carbon::Internal::WriteProperty(window->properties, kCreator, kShownTag,
                                                      sizeof(shown), &shown);
    // 56 when the toolbar appears, -56 when it goes, and 0 when the state asked for already held,
    // in which case the window is left alone.
    short change = static_cast<short>(Carbon::Internal::ToolbarHeight(window) - before);
    if (status != noErr || change == 0) {
        return status;
    }
    // The frame's top stays; the content keeps its size below the band.
    Rect content = window->content;
    // Only top and bottom move: content from 100 to 400 becomes 156 to 456 on showing, so its
    // height stays 300.
    OffsetRect(&content, 0, change);
    status = SetWindowBounds(window, kWindowContentRgn, &content);
    HIViewSetNeedsDisplay(window->root, true);
    return status;
}

Boolean IsWindowToolbarVisible(WindowRef window) {
    Boolean shown = false;
    return ToolbarOf(window) &&
           Carbon::Internal::ReadProperty(window->properties, kCreator, kShownTag, sizeof(shown),
                                          nullptr, &shown, errWindowPropertyNotFound) == noErr &&
           shown;
}

// The list is a copy but the items are not retained, so they last only as long as the toolbar or
// another holder keeps them.
std::vector<HIToolbarItemRef> Carbon::GetToolbarItems(HIToolbarRef object) {
    Toolbar* toolbar = AsToolbar(object);
    return toolbar ? toolbar->items : std::vector<HIToolbarItemRef>{};
}

// Sends the item's command to the window as a command event and returns what its handlers answer.
OSStatus Carbon::PressToolbarItem(WindowRef window, HIToolbarItemRef item) {
    Toolbar* toolbar = ToolbarOf(window);
    // The item is looked up in the toolbar's list before its fields are read, so a pointer to an
    // item that is not in the list is compared but not followed.
    if (!toolbar || !item || !IsWindowToolbarVisible(window) ||
        std::find(toolbar->items.begin(), toolbar->items.end(), item) == toolbar->items.end() ||
        (item->attributes & kHIToolbarItemDisabled) || item->command == 0) {
        return eventNotHandledErr;
    }
    HICommandExtended command{};
    command.attributes = kHICommandFromWindow;
    command.commandID = item->command;
    command.source.window = window;
    ScopedEvent process(kEventClassCommand, kEventCommandProcess);
    PutParam(process, kEventParamDirectObject, typeHICommand, command);
    return SendEventToEventTarget(process, window->target);
}
