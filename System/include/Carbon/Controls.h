// Views (controls): the HIView tree of a window. A view has a frame in its
// superview's coordinates and a bounds origin (the point of its own
// coordinates at its frame's top-left corner, which scrolling moves);
// subviews are kept in order, later ones in front. Views carry features,
// properties under a creator and tag, control data by part and tag, a value
// with its range, a command, a title and three independent states: enabled,
// active and visible.
//
// A view starts with one reference for its creator; a superview holds one of
// its own on each subview, and a window on its root view.
#pragma once

#include <Carbon/HIObject.h>
#include <Carbon/HIShape.h>
#include <CoreFoundation/CFBase.h>
#include <MacErrors.h>

#include <string>
#include <string_view>

typedef struct OpaqueControlRef* ControlRef;
typedef ControlRef HIViewRef;
typedef struct OpaqueWindowPtr* WindowRef;
using ControlPartCode = SInt16;
using ControlFocusPart = ControlPartCode;
typedef void* SRefCon;

enum : ControlPartCode {
    kControlNoPart = 0,
    kControlFocusNoPart = 0,
    kControlFocusNextPart = -1,
    kControlFocusPrevPart = -2,
    // Everything the view draws, frames and focus rings included.
    kControlStructureMetaPart = -1,
    // The parts of a scroll bar or slider.
    kControlUpButtonPart = 20,
    kControlDownButtonPart = 21,
    kControlPageUpPart = 22,
    kControlPageDownPart = 23,
    kControlIndicatorPart = 129,
};

struct HIViewID {
    OSType signature;
    SInt32 id;
};
using ControlID = HIViewID;
// The view of a window that holds its content, below the title bar.
inline constexpr HIViewID kHIViewWindowContentID = {'wind', 1};

// Features.
enum : OptionBits {
    kControlSupportsEmbedding = 1 << 1,
    kControlSupportsFocus = 1 << 2,
    kControlGetsFocusOnClick = 1 << 8,
    kHIViewFeatureAllowsSubviews = 1 << 1,
    kHIViewFeatureGetsFocusOnClick = 1 << 8,
    kHIViewFeatureIsOpaque = 1 << 24,
    kHIViewFeatureDoesNotDraw = 1 << 27,
    kHIViewFeatureDoesNotUseSpecialParts = 1 << 28,
    kHIViewFeatureIgnoresClicks = 1 << 29,
};

enum : UInt32 { kHIViewZOrderAbove = 1, kHIViewZOrderBelow = 2 };

// The class ID of the base view for HIObjectCreate.
extern const CFStringRef kHIViewClassID;

EventTargetRef GetControlEventTarget(ControlRef control);
// Creates an object of a registered class: here the base view class
// (paramErr for any other). The construction event is not used.
OSStatus HIObjectCreate(CFStringRef classID, EventRef constructData, HIObjectRef* outObject);

// The tree.
OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child);
OSStatus HIViewRemoveFromSuperview(HIViewRef view);
// Removes the view from its superview, which drops the superview's reference.
void DisposeControl(ControlRef control);
HIViewRef HIViewGetSuperview(HIViewRef view);
HIViewRef HIViewGetFirstSubview(HIViewRef view);
HIViewRef HIViewGetLastSubview(HIViewRef view);
HIViewRef HIViewGetNextView(HIViewRef view);
HIViewRef HIViewGetPreviousView(HIViewRef view);
// Moves the view above or below another subview of its superview; a null
// other means the front or the back.
OSStatus HIViewSetZOrder(HIViewRef view, UInt32 op, HIViewRef other);
OSStatus CountSubControls(ControlRef control, UInt16* outCount);
OSStatus GetIndexedSubControl(ControlRef control, UInt16 index, ControlRef* outSub);
// The window whose root view holds the view, or null.
WindowRef HIViewGetWindow(HIViewRef view);
WindowRef GetControlOwner(ControlRef control);
// Searches the view and its subviews; errUnknownControl when none has the ID.
OSStatus HIViewFindByID(HIViewRef start, HIViewID id, HIViewRef* outView);
OSStatus SetControlID(ControlRef control, const ControlID* id);
OSStatus GetControlID(ControlRef control, ControlID* outID);

// Geometry. Setting the frame sends kEventControlBoundsChanged ('attr',
// 'prct' and 'crct' as HIRects) when it changes.
OSStatus HIViewGetFrame(HIViewRef view, HIRect* outFrame);
OSStatus HIViewSetFrame(HIViewRef view, const HIRect* frame);
OSStatus HIViewPlaceInSuperviewAt(HIViewRef view, CGFloat x, CGFloat y);
OSStatus HIViewMoveBy(HIViewRef view, CGFloat dx, CGFloat dy);
// The bounds: the bounds origin with the frame's size.
OSStatus HIViewGetBounds(HIViewRef view, HIRect* outBounds);
OSStatus HIViewSetBoundsOrigin(HIViewRef view, CGFloat x, CGFloat y);
// Between two views of one tree; a null view stands for the root of the
// other's tree (the window's coordinates).
OSStatus HIViewConvertPoint(HIPoint* ioPoint, HIViewRef source, HIViewRef destination);
OSStatus HIViewConvertRect(HIRect* ioRect, HIViewRef source, HIViewRef destination);

OptionBits HIViewGetFeatures(HIViewRef view);
OSStatus HIViewChangeFeatures(HIViewRef view, OptionBits set, OptionBits clear);

// Properties under a creator and tag. A read needs a buffer at least as
// large as the property (errDataSizeMismatch otherwise).
OSStatus SetControlProperty(ControlRef control, OSType creator, OSType tag, ByteCount size,
                            const void* data);
OSStatus GetControlProperty(ControlRef control, OSType creator, OSType tag, ByteCount bufferSize,
                            ByteCount* outActualSize, void* outBuffer);
OSStatus GetControlPropertySize(ControlRef control, OSType creator, OSType tag, ByteCount* outSize);
OSStatus RemoveControlProperty(ControlRef control, OSType creator, OSType tag);

// Control data by part and tag; errDataNotSupported for data never set.
// A read copies when the buffer holds the data (errDataSizeMismatch
// otherwise); a null buffer asks only for the size.
OSStatus SetControlData(ControlRef control, ControlPartCode part, ResType tag, ByteCount size,
                        const void* data);
OSStatus GetControlData(ControlRef control, ControlPartCode part, ResType tag, ByteCount bufferSize,
                        void* outBuffer, ByteCount* outActualSize);
OSStatus GetControlDataSize(ControlRef control, ControlPartCode part, ResType tag,
                            ByteCount* outSize);

// The value stays inside the range; narrowing the range moves it in.
SInt32 GetControl32BitValue(ControlRef control);
void SetControl32BitValue(ControlRef control, SInt32 value);
SInt32 GetControl32BitMinimum(ControlRef control);
void SetControl32BitMinimum(ControlRef control, SInt32 minimum);
SInt32 GetControl32BitMaximum(ControlRef control);
void SetControl32BitMaximum(ControlRef control, SInt32 maximum);
SInt32 GetControlViewSize(ControlRef control);
void SetControlViewSize(ControlRef control, SInt32 viewSize);
OSStatus SetControlCommandID(ControlRef control, UInt32 command);
OSStatus GetControlCommandID(ControlRef control, UInt32* outCommand);
void SetControlReference(ControlRef control, SRefCon reference);
SRefCon GetControlReference(ControlRef control);
OSStatus SetControlTitleWithCFString(ControlRef control, CFStringRef title);
OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef* outTitle);

// States. Each is the view's own flag; the Is calls also need every
// superview to be enabled (active, visible). Activation sends
// kEventControlActivate/Deactivate to each view whose state changes; a
// change of the view's own visibility sends kEventControlVisibilityChanged.
OSStatus EnableControl(ControlRef control);
OSStatus DisableControl(ControlRef control);
Boolean IsControlEnabled(ControlRef control);
OSStatus ActivateControl(ControlRef control);
OSStatus DeactivateControl(ControlRef control);
Boolean IsControlActive(ControlRef control);
OSStatus HIViewSetVisible(HIViewRef view, Boolean visible);
Boolean HIViewIsVisible(HIViewRef view);
Boolean HIViewIsLatentlyVisible(HIViewRef view);
void ShowControl(ControlRef control);
void HideControl(ControlRef control);
Boolean IsControlVisible(ControlRef control);

// Invalidation: marks the view (or a part, in its own coordinates) for
// redrawing; a view that is not visible is never marked. False clears.
OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needsDisplay);
// The view's structure changed: the compositor asks for it again (it keeps
// the answer until then, or until the frame or bounds origin changes).
OSStatus HIViewReshapeStructure(HIViewRef view);
OSStatus HIViewSetNeedsDisplayInRect(HIViewRef view, const HIRect* rect, Boolean needsDisplay);
OSStatus HIViewSetNeedsDisplayInShape(HIViewRef view, HIShapeRef shape, Boolean needsDisplay);
Boolean HIViewGetNeedsDisplay(HIViewRef view);

// Hit testing. The deepest (or, not deep, the direct) visible subview under
// the point (in start's coordinates), front to back, skipping views that
// ignore clicks; null when none.
OSStatus HIViewGetSubviewHit(HIViewRef start, const HIPoint* point, Boolean deep,
                             HIViewRef* outView);
// Asks the view for its part under the point (view coordinates) with
// kEventControlHitTest.
OSStatus HIViewGetPartHit(HIViewRef view, const HIPoint* point, ControlPartCode* outPart);

// The view's current focus part (kControlFocusNoPart when unfocused).
OSStatus HIViewGetFocusPart(HIViewRef view, ControlPartCode* outPart);
// Moves the keyboard focus of the root's window to the next (previous with
// shiftKey) view that takes it.
OSStatus HIViewAdvanceFocus(HIViewRef root, UInt32 modifiers);

// Size queries. The optimal bounds are what the view's kind asks for (a bare
// view: its frame, with a baseline offset of 0); a kind that draws text
// gives its baseline as a negative offset from the bottom. The size
// constraints of a view that does not answer them are its optimal size for
// both the minimum and the maximum.
enum : UInt32 {
    kEventControlGetSizeConstraints = 105,
    kEventControlGetOptimalBounds = 1003,
};
enum : OSType {
    kEventParamControlOptimalBounds = 'cobo',
    kEventParamControlOptimalBaselineOffset = 'cobb',
    kEventParamMinimumSize = 'mnsz',
    kEventParamMaximumSize = 'mxsz',
    kEventParamControlPrefersShape = 'cpsh',
    kEventParamControlRegion = 'crgn',
    kEventParamControlSubControl = 'csub',
};
OSStatus HIViewGetOptimalBounds(HIViewRef view, HIRect* outBounds, float* outBaseLineOffset);
OSStatus HIViewGetSizeConstraints(HIViewRef view, HISize* outMinSize, HISize* outMaxSize);

// The tree tells a view of subviews added and about to be removed
// (kEventParamControlSubControl).
enum : UInt32 {
    kEventControlAddedSubControl = 152,
    kEventControlRemovingSubControl = 153,
};

// A meta part's shape in the view's coordinates, asked of the view with
// kEventControlGetPartRegion (preferring a shape) and then
// kEventControlGetPartBounds. Unanswered, the structure is the view's
// bounds; the content part has no default (errInvalidPartCode).
using HIViewPartCode = ControlPartCode;
enum : HIViewPartCode {
    kHIViewStructureMetaPart = -1,
    kHIViewContentMetaPart = -2,
    kControlContentMetaPart = -2,
};
OSStatus HIViewCopyShape(HIViewRef view, HIViewPartCode part, HIShapeRef* outShape);
// True when the keyboard focus of the view's window is the view or one of
// its subviews.
Boolean HIViewSubtreeContainsFocus(HIViewRef view);

// The font of a view's text. Only the fields whose flag is set count; a
// font of -2, -1 or -5 names the small, big or mini system font.
enum : SInt16 {
    kControlUseFontMask = 0x0001,
    kControlUseFaceMask = 0x0002,
    kControlUseSizeMask = 0x0004,
    kControlUseJustMask = 0x0040,
    kControlUseThemeFontIDMask = 0x0080,
    kControlFontBigSystemFont = -1,
    kControlFontSmallSystemFont = -2,
    kControlFontSmallBoldSystemFont = -3,
    kControlFontViewSystemFont = -4,
    kControlFontMiniSystemFont = -5,
};
struct ControlFontStyleRec {
    SInt16 flags;
    SInt16 font;
    SInt16 size;
    SInt16 style;
    SInt16 mode;
    SInt16 just;
    RGBColor foreColor;
    RGBColor backColor;
};
// A null record, or flags 0, clears the style.
OSStatus SetControlFontStyle(ControlRef control, const ControlFontStyleRec* style);
OSStatus GetControlFontStyle(ControlRef control, ControlFontStyleRec* outStyle);

// Mouse tracking areas: while the mouse moves, a view hears
// kEventControlTrackingAreaEntered and ...Exited as it enters and leaves
// one of its areas ('ctra' the area, 'mloc' the point in the view's
// coordinates as an HIPoint, 'kmod'). An area without a shape is the whole
// view; an empty shape tracks nothing. Areas go with their view.
typedef struct OpaqueHIViewTrackingAreaRef* HIViewTrackingAreaRef;
using HIViewTrackingAreaID = UInt64;
enum : UInt32 {
    kEventControlTrackingAreaEntered = 23,
    kEventControlTrackingAreaExited = 24,
};
enum : OSType {
    kEventParamHIViewTrackingArea = 'ctra',
    typeHIViewTrackingAreaRef = 'ctra',
};
OSStatus HIViewNewTrackingArea(HIViewRef view, HIShapeRef shape, HIViewTrackingAreaID id,
                               HIViewTrackingAreaRef* outRef);
OSStatus HIViewChangeTrackingArea(HIViewTrackingAreaRef area, HIShapeRef shape);
OSStatus HIViewGetTrackingAreaID(HIViewTrackingAreaRef area, HIViewTrackingAreaID* outID);
OSStatus HIViewDisposeTrackingArea(HIViewTrackingAreaRef area);

// The modifier keys of the last mouse or keyboard event the event loop
// took (a key, a click, a move, a modifier change).
UInt32 GetCurrentKeyModifiers();

// Lets the view set the cursor for the point (in its coordinates); a bare
// view leaves it as it is.
OSStatus HandleControlSetCursor(ControlRef control, Point localPoint, UInt32 modifiers,
                                Boolean* outCursorWasSet);

// A drag over a view: enter (answer 'cldg', a Boolean: whether the view
// would take the drop), within, leave, and the drop itself ('drag').
enum : UInt32 {
    kEventControlDragEnter = 18,
    kEventControlDragWithin = 19,
    kEventControlDragLeave = 20,
    kEventControlDragReceive = 21,
};
enum : OSType {
    kEventParamDragRef = 'drag',
    kEventParamControlWouldAcceptDrop = 'cldg',
};

// A text field accepted its text ('----' the control); the event starts at
// the field and travels to its superviews.
enum : OSType { kEventClassTextField = 'txfd' };
enum : UInt32 { kEventTextAccepted = 1 };

namespace Carbon {

// A new view of the base class, with one reference for the caller.
ControlRef CreateView();
void RetainView(HIViewRef view);
// The view is freed with its last reference.
void ReleaseView(HIViewRef view);
OSStatus SetControlTitle(ControlRef control, std::string_view title);
std::string GetControlTitle(ControlRef control);
// What needs redrawing, in the view's coordinates (a new shape).
HIShapeRef CopyViewNeedsDisplayShape(HIViewRef view);

} // namespace Carbon
