// The window toolbar: an object with an event target that the program's
// handler answers ('tbar' events: default, allowed and selectable item
// identifiers into a mutable array, and the item for an identifier), and
// items with an identifier, a label, an image and a command. A window
// shows its toolbar's items once the toolbar is shown; the toolbar asks
// for them then.
#pragma once

#include <Carbon/HIObject.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFArray.h>

#include <vector>

typedef struct CGImage* CGImageRef;
typedef HIObjectRef HIToolbarRef;
typedef struct OpaqueHIToolbarItemRef* HIToolbarItemRef;

enum : UInt32 { kEventClassToolbar = 'tbar' };
enum : UInt32 {
    kEventToolbarGetDefaultIdentifiers = 1,
    kEventToolbarGetAllowedIdentifiers = 2,
    kEventToolbarCreateItemWithIdentifier = 3,
    kEventToolbarCreateItemFromDrag = 4,
    kEventToolbarGetSelectableIdentifiers = 10,
};
enum : OSType {
    kEventParamMutableArray = 'mutb',
    kEventParamToolbarItemIdentifier = 'tbii',
    kEventParamToolbarItemConfigData = 'tbid',
    kEventParamToolbarItem = 'tbit',
    typeCFStringRef = 'cfst',
    typeCFMutableArrayRef = 'cfma',
    typeCFTypeRef = 'cfty',
    typeHIToolbarItemRef = 'tbit',
};
enum : OptionBits {
    kHIToolbarItemNoAttributes = 0,
    kHIToolbarItemDisabled = 1 << 4,
    kHIToolbarItemSelected = 1 << 7,
};

// The identifiers of the items every toolbar makes itself.
extern const CFStringRef kHIToolbarSeparatorIdentifier;
extern const CFStringRef kHIToolbarSpaceIdentifier;
extern const CFStringRef kHIToolbarFlexibleSpaceIdentifier;

// A toolbar with one reference for the caller (Carbon::ReleaseHIObject).
OSStatus HIToolbarCreate(CFStringRef identifier, OptionBits attributes, HIToolbarRef* outToolbar);
OSStatus HIToolbarCopyIdentifier(HIToolbarRef toolbar, CFStringRef* outIdentifier);
// An item with one reference for the caller (HIToolbarItemRelease); a
// toolbar holds one on each of its items.
OSStatus HIToolbarItemCreate(CFStringRef identifier, OptionBits options, HIToolbarItemRef* outItem);
void HIToolbarItemRetain(HIToolbarItemRef item);
void HIToolbarItemRelease(HIToolbarItemRef item);
OSStatus HIToolbarItemCopyIdentifier(HIToolbarItemRef item, CFStringRef* outIdentifier);
OSStatus HIToolbarItemSetLabel(HIToolbarItemRef item, CFStringRef label);
OSStatus HIToolbarItemCopyLabel(HIToolbarItemRef item, CFStringRef* outLabel);
// The item's picture (retained while set).
OSStatus HIToolbarItemSetImage(HIToolbarItemRef item, CGImageRef image);
CGImageRef HIToolbarItemGetImage(HIToolbarItemRef item);
OSStatus HIToolbarItemSetCommandID(HIToolbarItemRef item, MenuCommand command);
OSStatus HIToolbarItemGetCommandID(HIToolbarItemRef item, MenuCommand* outCommand);
OSStatus HIToolbarItemGetAttributes(HIToolbarItemRef item, OptionBits* outAttributes);
OSStatus HIToolbarItemChangeAttributesInWindow(HIToolbarItemRef item, WindowRef window,
                                               OptionBits setAttributes,
                                               OptionBits clearAttributes);

// The window's toolbar (retained while set; null removes it).
OSStatus SetWindowToolbar(WindowRef window, HIToolbarRef toolbar);
OSStatus GetWindowToolbar(WindowRef window, HIToolbarRef* outToolbar);
OSStatus ShowHideWindowToolbar(WindowRef window, Boolean show, Boolean animate);
Boolean IsWindowToolbarVisible(WindowRef window);

namespace Carbon {
// The toolbar's items, in order, once it has asked for them.
std::vector<HIToolbarItemRef> GetToolbarItems(HIToolbarRef toolbar);
// A click on the item: its command from the item goes to the window.
OSStatus PressToolbarItem(WindowRef window, HIToolbarItemRef item);
} // namespace Carbon
