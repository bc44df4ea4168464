// The control base: events into virtual calls, the layout protocol,
// coordinates, focus, mouse tracking and commands.
#include "Interface/Controls/Control.h"

#include "Interface/Controls/ScrollView.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Events/CarbonEvent.h"
#include "Interface/Events/EventParameter.h"
#include "Interface/Layouts/Arrangement.h"
#include "Platform/DebugBlock.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"
#include "Platform/ToolboxRef.h"

#include <Carbon/HITheme.h>
#include <Carbon/ThemeCursors.h>
#include <VantXML/OutputStream.h>
#include <VantXML/XMLWriter.h>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <typeinfo>

namespace MacFramework {
namespace {

using OwnedShape = ToolboxRef<HIShapeRef, HIShapeRelease>;

constexpr UInt32 kMouseEntered = 8;
constexpr UInt32 kMouseExited = 9;

const EventTypeSpec kEventTypes[] = {
    {kEventClassCommand, kEventCommandProcess},
    {kEventClassCommand, kEventCommandUpdateStatus},
    {kEventClassControl, kEventControlBoundsChanged},
    {kEventClassControl, kEventControlVisibilityChanged},
    {kEventClassControl, kEventControlActivate},
    {kEventClassControl, kEventControlDeactivate},
    {kEventClassControl, kEventControlTrackingAreaEntered},
    {kEventClassControl, kEventControlTrackingAreaExited},
    {kEventClassControl, kEventControlGetPartRegion},
    {kEventClassControl, kEventControlGetPartBounds},
    {kEventClassMouse, kMouseEntered},
    {kEventClassMouse, kMouseExited},
    {kEventClassControl, kEventControlSetFocusPart},
    {kEventClassTextField, kEventTextAccepted},
};

// Frames and layout ranges are floats; Quartz gives doubles.
float F(CGFloat value) {
    return static_cast<float>(value);
}
float MinX(const CGRect& r) {
    return F(CGRectGetMinX(r));
}
float MaxX(const CGRect& r) {
    return F(CGRectGetMaxX(r));
}
float MinY(const CGRect& r) {
    return F(CGRectGetMinY(r));
}
float MaxY(const CGRect& r) {
    return F(CGRectGetMaxY(r));
}

// Appearance theme states.
constexpr UInt32 kStateActive = 1;
constexpr UInt32 kStateInactive = 0;
constexpr UInt32 kStateDisabledActive = 7;
constexpr UInt32 kStateDisabledInactive = 8;

// Rounded to the nearest integer and held to QuickDraw's 16-bit range; NaN
// gives 0, so that a broken coordinate cannot wrap around.
short ToQD(CGFloat value) {
    // The NaN test has to come first: both range tests below are false for NaN, and converting it
    // to short would be undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // Halves round away from zero, so -2.5 gives -3. The range is tested before the cast: 40000.2
    // becomes 32767 instead of wrapping to a negative number.
    double rounded = std::round(value);
    if (rounded <= std::numeric_limits<short>::min()) {
        return std::numeric_limits<short>::min();
    }
    if (rounded >= std::numeric_limits<short>::max()) {
        return std::numeric_limits<short>::max();
    }
    return static_cast<short>(rounded);
}

Point ToQDPoint(CGPoint p) {
    // A QuickDraw Point holds the vertical coordinate first, hence y before x.
    return Point{ToQD(p.y), ToQD(p.x)};
}

Rect ToQDRect(const CGRect& r) {
    // Standardizing turns a negative width or height into a positive one, so left and top come out
    // as the smaller edges. Each edge is then rounded on its own, not the size: x 0.4 with width
    // 10.2 gives 0 to 11. Two rectangles that share an edge therefore still meet after rounding.
    CGRect s = CGRectStandardize(r);
    return Rect{ToQD(s.origin.y), ToQD(s.origin.x), ToQD(s.origin.y + s.size.height),
                ToQD(s.origin.x + s.size.width)};
}

// Writes what the XML writer gives it to standard error.
class StderrOutputStream : public VantXML::OutputStream {
public:
    void WriteData(const char* data, std::uint32_t length) override {
        std::fwrite(data, 1, length, stderr);
    }
};

void WriteRect(VantXML::XMLWriter& writer, const char* name, const CGRect& r) {
    writer.StartElement(name);
    writer.WriteAttribute("left", static_cast<double>(r.origin.x));
    writer.WriteAttribute("top", static_cast<double>(r.origin.y));
    writer.WriteAttribute("width", static_cast<double>(r.size.width));
    writer.WriteAttribute("height", static_cast<double>(r.size.height));
    writer.EndElement();
}

void WriteSize(VantXML::XMLWriter& writer, const char* name, float width, float height) {
    writer.StartElement(name);
    writer.WriteAttribute("width", static_cast<double>(width));
    writer.WriteAttribute("height", static_cast<double>(height));
    writer.EndElement();
}

void WriteMargins(VantXML::XMLWriter& writer, const char* name, float left, float top, float right,
                  float bottom) {
    writer.StartElement(name);
    writer.WriteAttribute("left", static_cast<double>(left));
    writer.WriteAttribute("top", static_cast<double>(top));
    writer.WriteAttribute("right", static_cast<double>(right));
    writer.WriteAttribute("bottom", static_cast<double>(bottom));
    writer.EndElement();
}

// The name of the object's class as the compiler's run-time type
// information gives it, demangled where the runtime can.
std::string TypeName(const Control& control) {
    // Control has virtual methods, so typeid on the reference gives the class of the actual
    // object, not Control.
    const char* mangled = typeid(control).name();
    int status = 0;
    // The demangler returns a malloc'd buffer, which is why the deleter is std::free. When it
    // fails, the mangled name is returned instead.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

} // namespace

// The theme drawing state.

Control::DrawingState::DrawingState() {
    ThrowIfError(GetThemeDrawingState(&mState));
    OSStatus status = NormalizeThemeDrawingState();
    if (status != noErr) {
        // A constructor that throws gets no destructor call, so the state just obtained has to be
        // disposed of here before throwing.
        DisposeThemeDrawingState(mState);
        ThrowIfError(status);
    }
}

Control::DrawingState::~DrawingState() {
    // Passing true disposes of the saved state as well as restoring it, so nothing else has to
    // free it.
    SetThemeDrawingState(mState, true);
}

// Construction and destruction.

Control::Control(ControlRef control)
    : ControlEventHandler(control)
    , mEventTypes(*this, static_cast<UInt32>(std::size(kEventTypes)), kEventTypes) {
    // The view carries a pointer back to its object. GetControlObject reads it, and with it
    // GetSubControl and every walk over the children; a view without this property counts as
    // having no object.
    SetProperty<Control*>(kPropertyCreator, kControlObjectTag, this);
}

Control::Control(Control& parent, ControlRef control)
    : Control(control) {
    // The delegated constructor has finished by now, so the object counts as constructed: if
    // embedding throws, the destructor runs and disposes of the view.
    mParent = &parent;
    parent.EmbedControl(*this);
}

Control::~Control() {
    if (mTrackingArea) {
        HIViewDisposeTrackingArea(mTrackingArea);
    }
    // The handler goes before the view is disposed of, so that events sent during disposal cannot
    // reach an object whose derived part is already gone.
    RemoveEventHandler();
    ControlRef view = GetControlRef();
    // The children live on with their views; they no longer have a parent.
    for (UInt16 i = 0, n = CountSubControls(); i < n; ++i) {
        // A child that has been given another parent since keeps it; only links that still point
        // here are cleared. Otherwise the calls that climb through mParent would use a destroyed
        // object.
        if (Control* child = GetSubControl(i); child && child->mParent == this) {
            child->mParent = nullptr;
        }
    }
    // The view can outlive this object if something else retains it. Without its property
    // GetControlObject answers null for it, instead of a dangling pointer.
    RemoveControlProperty(view, kPropertyCreator, kControlObjectTag);
    DisposeControl(view);
    Carbon::ReleaseView(view);
}

// Event dispatch.

OSStatus Control::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    DebugBlock block('EvHa', "Control::HandleEvent");
    UInt32 eventClass = GetEventClass(event);
    UInt32 kind = GetEventKind(event);
    if (eventClass == kEventClassMouse && kind == kMouseEntered) {
        // This event gives the location in window coordinates, while MouseEntered expects the
        // view's own. The tracking area event further down is passed on unconverted because its
        // location is already relative to the view.
        CGPoint where = EventParameter<CGPoint>(event, kEventParamWindowMouseLocation);
        UInt32 modifiers = EventParameter<UInt32>(event, kEventParamKeyModifiers, 0);
        WindowRootToViewCoordinates(where);
        MouseEntered(where, modifiers);
        return noErr;
    }
    if (eventClass == kEventClassMouse && kind == kMouseExited) {
        MouseExited();
        return noErr;
    }
    if (eventClass == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent) {
        std::u16string text =
            CarbonEventParam<typeUnicodeText>(event, kEventParamTextInputSendText);
        UInt32 modifiers = EventParameter<UInt32>(event, kEventParamKeyModifiers, 0);
        const std::u16string typed = text;
        const UInt32 held = modifiers;
        // The question climbs from this control through its parents, and each may change the text
        // or the modifiers in place. A false answer swallows the key: returning noErr ends its
        // handling before HandleKeyDown or the standard handler sees it.
        if (!FilterKey(*this, text, modifiers)) {
            return noErr;
        }
        // What the filters left is what the control acts on: the standard
        // handler reads the event, so the event carries the filtered keys.
        if (text != typed) {
            ThrowIfError(SetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText,
                                           text.size() * sizeof(char16_t), text.data()));
        }
        if (modifiers != held) {
            ThrowIfError(SetEventParameter(event, kEventParamKeyModifiers, typeUInt32,
                                           sizeof modifiers, &modifiers));
        }
        return HandleKeyDown(callRef, event, text, modifiers);
    }
    if (eventClass == kEventClassTextField && kind == kEventTextAccepted) {
        ControlRef field = EventParameter<ControlRef>(event, kEventParamDirectObject);
        // The accepted field can be another control than the one handling the event. If its view
        // has no object, this control stands in for it.
        Control* control = GetControlObject(field);
        if (!control) {
            control = this;
        }
        // A hidden or disabled field commits nothing. The enabled test reads the flag kept by
        // Enable and Disable, not the toolbox's state.
        if (IsControlVisible(control->GetControlRef()) && control->mEnabled) {
            control->CommitFieldChanges(control);
        }
        // Reported as not handled even after a commit, so that the event goes on to other
        // handlers.
        return eventNotHandledErr;
    }
    if (eventClass != kEventClassControl) {
        return EventHandler::HandleEvent(callRef, event);
    }
    switch (kind) {
    case kEventControlTrackingAreaEntered: {
        CGPoint where = EventParameter<CGPoint>(event, kEventParamMouseLocation);
        UInt32 modifiers = EventParameter<UInt32>(event, kEventParamKeyModifiers, 0);
        MouseEntered(where, modifiers);
        return noErr;
    }
    case kEventControlTrackingAreaExited:
        MouseExited();
        return noErr;
    case kEventControlActivate:
        Activated();
        return noErr;
    case kEventControlDeactivate:
        Deactivated();
        return noErr;
    case kEventControlBoundsChanged:
        BoundsChanged();
        return noErr;
    case kEventControlVisibilityChanged:
        VisibilityChanged();
        return noErr;
    case kEventControlSetFocusPart: {
        DebugBlock focus('Foci', "kEventControlSetFocusPart");
        // The focus has to be sampled before SetFocusPart, which passes the event on and so lets
        // the focus change. Afterwards the old state could no longer be found out.
        bool had = HasKeyboardFocus();
        OSStatus status = SetFocusPart(callRef, event);
        // The standard handling writes the part that really took the focus back into the event, so
        // it is read only after SetFocusPart. If it cannot be read, the initial value stands and
        // counts as no focus.
        ControlPartCode part = kControlFocusNoPart;
        GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof(part),
                          nullptr, &part);
        bool has = part != kControlFocusNoPart;
        // Only a change between focused and not focused is announced. Moving from one part to
        // another inside the same control, as from the day to the month of a date field, calls
        // neither method.
        if (had && !has) {
            LostKeyboardFocus(this);
        } else if (!had && has) {
            GainedKeyboardFocus(this);
        }
        return status;
    }
    case kEventControlGetPartBounds: {
        ControlPartCode part = kControlNoPart;
        GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof(part),
                          nullptr, &part);
        CGRect bounds = CGRectMake(0, 0, 0, 0);
        OSStatus status = GetPartBounds(part, bounds);
        // The base GetPartBounds answers eventNotHandledErr, which leaves parts a class does not
        // know to the standard handler.
        if (status != noErr) {
            return status;
        }
        ThrowIfError(SetEventParameter(event, kEventParamControlPartBounds, typeHIRect,
                                       sizeof(bounds), &bounds));
        return noErr;
    }
    case kEventControlGetPartRegion: {
        ControlPartCode part = kControlNoPart;
        GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof(part),
                          nullptr, &part);
        Boolean prefersShape = false;
        GetEventParameter(event, kEventParamControlPrefersShape, typeBoolean, nullptr,
                          sizeof(prefersShape), nullptr, &prefersShape);
        // GetPartShape hands over a shape the caller must release; the owner does that on each
        // path out, including a throw.
        OwnedShape owned(GetPartShape(part));
        if (!owned) {
            return eventNotHandledErr;
        }
        HIShapeRef shape = owned.Get();
        OSStatus status = noErr;
        // A caller asks for the shape in one of two forms: as an HIShape placed in the event, or
        // copied into a QuickDraw region that the caller supplied and still owns.
        if (prefersShape) {
            status =
                SetEventParameter(event, kEventParamShape, typeHIShapeRef, sizeof(shape), &shape);
        } else {
            RgnHandle region = nullptr;
            if (GetEventParameter(event, kEventParamControlRegion, 'rgnh', nullptr, sizeof(region),
                                  nullptr, &region) == noErr &&
                region) {
                status = HIShapeGetAsQDRgn(shape, region);
            }
        }
        ThrowIfError(status);
        return noErr;
    }
    default:
        return EventHandler::HandleEvent(callRef, event);
    }
}

// Virtual operations' base behaviour.

void Control::GetLayoutBounds(CGRect& bounds) {
    // The margins are offsets of the edges, not insets: a positive left moves the left edge
    // inward, but it takes a negative right to do so at the other side. For a view 100 wide with
    // left 3 and right -3, the layout bounds start at 3 and are 94 wide. SetHorizontalFrame and
    // SetVerticalFrame undo this, so the two sides must change together.
    GetSelfRelativeBounds(bounds);
    Geometry::HIMargins m{0, 0, 0, 0};
    GetBoundsAdjustment(m);
    bounds =
        CGRectMake(bounds.origin.x + m.left, bounds.origin.y + m.top,
                   bounds.size.width + m.right - m.left, bounds.size.height + m.bottom - m.top);
}

void Control::GetContentBounds(CGRect& bounds) {
    OwnedShape shape;
    // Views that report no content shape use their whole area for their children.
    if (HIViewCopyShape(GetControlRef(), kHIViewContentMetaPart, shape.Receive()) == noErr &&
        shape) {
        HIShapeGetBounds(shape.Get(), &bounds);
        return;
    }
    GetSelfRelativeBounds(bounds);
}

Window* Control::GetWindow() {
    // The answer comes from further up the chain of parents; a control that is not embedded gets
    // null, so callers have to test for it.
    return mParent ? mParent->GetWindow() : nullptr;
}

void Control::EmbedControl(Control& child) {
    // The object keeps only the link upward. The children are found through the view tree, so
    // adding the subview is what makes them visible to CountSubControls and GetSubControl.
    child.mParent = this;
    ThrowIfError(HIViewAddSubview(GetControlRef(), child.GetControlRef()));
    InvalidateGeometry();
}

void Control::UseSmallVersion() {
    SetSize(1);
}

void Control::UseMiniVersion() {
    SetSize(3);
}

void Control::Show() {
    ControlRef view = GetControlRef();
    // The state is compared before and after the call, so Shown runs only if the view really
    // became visible. Showing a visible control again, or one that stays invisible inside a hidden
    // parent, does not run it.
    bool wasVisible = IsControlVisible(view);
    HIViewSetVisible(view, true);
    if (IsControlVisible(view) && !wasVisible) {
        Shown();
        WindowRef window = GetControlWindowRef();
        if (window && IsWindowVisible(window)) {
            Invalidate();
        }
    }
}

void Control::Shown() {
    for (UInt16 i = 0, n = CountSubControls(); i < n; ++i) {
        // Null stands for a subview that has no Control object. Indexes count such views too, so
        // each walk over the children needs this test.
        Control* child = GetSubControl(i);
        if (child && IsControlVisible(child->GetControlRef())) {
            child->Shown();
        }
    }
}

void Control::Hide() {
    ControlRef view = GetControlRef();
    if (IsControlVisible(view)) {
        // Hiding has to run while the view is still visible: it passes over children that are not
        // visible, and a text field's commit is refused in HandleEvent once the field is hidden.
        // Hidden first, the children would miss the call.
        Hiding();
        WindowRef window = GetControlWindowRef();
        if (window && IsWindowVisible(window)) {
            Invalidate();
        }
    }
    HIViewSetVisible(view, false);
}

void Control::Hiding() {
    for (UInt16 i = 0, n = CountSubControls(); i < n; ++i) {
        Control* child = GetSubControl(i);
        if (child && IsControlVisible(child->GetControlRef())) {
            child->Hiding();
        }
    }
    // This gives up the focus only when this very view has it. A focused child has already let go
    // through its own Hiding in the loop above.
    ReleaseKeyboardFocus();
}

void Control::Activate() {
    ActivateControl(GetControlRef());
}

void Control::Deactivate() {
    DeactivateControl(GetControlRef());
}

void Control::GrabKeyboardFocus() {
    // Asking for the next part while the control already has the focus could move it to another
    // part or out of the control, so a focused control is left alone.
    if (!HasKeyboardFocus()) {
        if (WindowRef window = GetControlWindowRef()) {
            SetKeyboardFocus(window, GetControlRef(), kControlFocusNextPart);
        }
    }
}

void Control::ReleaseKeyboardFocus() {
    if (HasKeyboardFocus()) {
        ClearKeyboardFocus(GetControlWindowRef());
    }
}

bool Control::FilterKey(Control& target, std::u16string& text, UInt32& modifiers) {
    // An override higher up can change or refuse keys for everything inside it. With no parent
    // left to ask, the key is let through.
    return mParent ? mParent->FilterKey(target, text, modifiers) : true;
}

void Control::SetValue(SInt32 value) {
    SetControl32BitValue(GetControlRef(), value);
    Invalidate();
}

void Control::SetCommandID(UInt32 command) {
    ThrowIfError(SetControlCommandID(GetControlRef(), command));
}

void Control::FinishAction(ActionQueue& queue, Control& origin, const ActionFilter& filter) {
    if (mParent) {
        // The queue, origin and filter climb unchanged to the ancestor that overrides this.
        // Without such an ancestor the call has no effect.
        mParent->FinishAction(queue, origin, filter);
    }
}

void Control::SetHorizontalFrame(float min, float max) {
    DebugBlock block('Geom', "Control::SetHorizontalFrame");
    Geometry::HIMargins m{0, 0, 0, 0};
    GetBoundsAdjustment(m);
    ControlRef view = GetControlRef();
    HIRect frame;
    HIViewGetFrame(view, &frame);
    // The inverse of GetLayoutBounds: min and max are layout edges, and the frame has to be the
    // larger or smaller rectangle around them. With left 3 and right -3, a layout range of 3 to 97
    // gives a frame at 0 that is 100 wide.
    float x = min - m.left;
    float width = (max - m.right) - (min - m.left);
    // A frame that stays as it was, over children whose requests stayed as
    // they were, needs no work: a re-layout touches only what changed.
    if (!mHorizontalPlacementPending && !mGeometryInvalid && F(frame.origin.x) == x &&
        F(frame.size.width) == width) {
        return;
    }
    frame.origin.x = x;
    frame.size.width = width;
    HIViewSetFrame(view, &frame);
    Invalidate();
    // The flag is cleared before the children are placed, not after. If placing them calls
    // InvalidateGeometry, the flag is set again and the next pass does the work; clearing it
    // afterwards would lose that request.
    mHorizontalPlacementPending = false;
    CGRect content;
    // The content is measured only now because it depends on the new frame. The children receive
    // ranges in this view's coordinates, not the parent's.
    GetContentBounds(content);
    PositionSubControlsHorizontally(MinX(content), MaxX(content));
}

void Control::SetVerticalFrame(float min, float max) {
    DebugBlock block('Geom', "Control::SetVerticalFrame");
    Geometry::HIMargins m{0, 0, 0, 0};
    GetBoundsAdjustment(m);
    ControlRef view = GetControlRef();
    HIRect frame;
    HIViewGetFrame(view, &frame);
    float y = min - m.top;
    float height = (max - m.bottom) - (min - m.top);
    // Each axis has its own pending flag. GetGeometry and InvalidateGeometry set both, and each
    // pass clears its own; with a shared flag the horizontal pass would make this one return early
    // and leave the children at their old heights.
    if (!mVerticalPlacementPending && !mGeometryInvalid && F(frame.origin.y) == y &&
        F(frame.size.height) == height) {
        return;
    }
    frame.origin.y = y;
    frame.size.height = height;
    HIViewSetFrame(view, &frame);
    Invalidate();
    mVerticalPlacementPending = false;
    CGRect content;
    GetContentBounds(content);
    PositionSubControlsVertically(MinY(content), MaxY(content));
}

void Control::RevealSubControl(Control*) {
    if (mParent) {
        // The parent is given this control, not the one first asked for, so each ancestor is asked
        // to reveal its own direct child.
        mParent->RevealSubControl(this);
    }
}

bool Control::SetCursor(Point where, UInt32 modifiers) {
    Boolean set = false;
    ThrowIfError(HandleControlSetCursor(GetControlRef(), where, modifiers, &set));
    return set;
}

void Control::CommitFieldChanges(Control* field) {
    if (mParent) {
        // The field passed along stays the one that was edited, so an ancestor that handles the
        // commit can tell which of its fields it concerns.
        mParent->CommitFieldChanges(field);
    }
}

std::function<void()> Control::StoreFieldEditForCopy(Control* field) {
    // Without a parent the result is an empty function. Calling that throws, so the caller has to
    // test it first.
    return mParent ? mParent->StoreFieldEditForCopy(field) : std::function<void()>();
}

void Control::PositionSubControlsHorizontally(float min, float max) {
    // Without an arrangement for an axis the children stay where they are on it. Classes that
    // place children themselves override this, and the ranges are those of the content bounds.
    if (mHorizontalArrangement) {
        mHorizontalArrangement->PositionSubcontrols(min, max);
    }
}

void Control::PositionSubControlsVertically(float min, float max) {
    if (mVerticalArrangement) {
        mVerticalArrangement->PositionSubcontrols(min, max);
    }
}

void Control::AddDragFlavors(DragTask&) {}

void Control::ComputeDragRegion(DragTask&, Vantrell::MutableShape&) {}

bool Control::DrawDragImage(CGContextRef, DragTask&, const CGRect&) {
    return false;
}

void Control::ComputeGeometry() {
    DebugBlock block('Geom', "Control::ComputeGeometry");
    CGRect rect = CGRectMake(0, 0, 0, 0);
    float offset = 0;
    // The optimal bounds give one size, taken at first as minimum, ideal and maximum alike, which
    // makes the control rigid. Size constraints, where the view has them, then replace the minimum
    // and maximum but leave the ideal.
    GetOptimalBounds(&rect, &offset);
    mGeometry.mMinWidth = mGeometry.mIdealWidth = mGeometry.mMaxWidth = F(rect.size.width);
    mGeometry.mMinHeight = mGeometry.mIdealHeight = mGeometry.mMaxHeight = F(rect.size.height);
    HISize minimum = rect.size, maximum = rect.size;
    if (HIViewGetSizeConstraints(GetControlRef(), &minimum, &maximum) == noErr) {
        mGeometry.mMinWidth = F(minimum.width);
        mGeometry.mMinHeight = F(minimum.height);
        mGeometry.mMaxWidth = F(maximum.width);
        mGeometry.mMaxHeight = F(maximum.height);
    }
    // The view gives its baseline as an offset from the bottom edge, the layout counts from the
    // top: a height of 20 with an offset of -5 gives 15. An offset of 0 is taken to mean that
    // there is no baseline.
    mGeometry.mBaseline =
        offset != 0 ? AdjustBaseline(F(rect.size.height) + offset) : Geometry::kNoBaseline;
    OwnedShape structure;
    if (HIViewCopyShape(GetControlRef(), kHIViewStructureMetaPart, structure.Receive()) == noErr &&
        structure) {
        CGRect s;
        HIShapeGetBounds(structure.Get(), &s);
        CGRect l;
        GetLayoutBounds(l);
        // These margins are how far the view draws outside its layout bounds on each side, for a
        // focus ring or a shadow for instance. A structure starting at -2 with a layout starting
        // at 3 gives 5; one that ends inside the layout gives 0, not a negative margin. The full
        // margins begin equal to them and are adjusted in GetGeometry.
        float left = std::max(0.0f, static_cast<float>(CGRectGetMinX(l) - CGRectGetMinX(s)));
        float top = std::max(0.0f, static_cast<float>(CGRectGetMinY(l) - CGRectGetMinY(s)));
        float right = std::max(0.0f, static_cast<float>(CGRectGetMaxX(s) - CGRectGetMaxX(l)));
        float bottom = std::max(0.0f, static_cast<float>(CGRectGetMaxY(s) - CGRectGetMaxY(l)));
        mGeometry.mDrawLeft = mGeometry.mFullLeft = left;
        mGeometry.mDrawTop = mGeometry.mFullTop = top;
        mGeometry.mDrawRight = mGeometry.mFullRight = right;
        mGeometry.mDrawBottom = mGeometry.mFullBottom = bottom;
    }
    Geometry::HIMargins m{0, 0, 0, 0};
    GetBoundsAdjustment(m);
    // The baseline has to be counted from the top of the layout bounds, not of the view: with a
    // top margin of 3, the 15 above becomes 12. Having no baseline is a marker value and must not
    // be shifted.
    if (mGeometry.mBaseline != Geometry::kNoBaseline) {
        mGeometry.mBaseline -= m.top;
    }
    // The same change of size that GetLayoutBounds makes, so that what is asked for and what is
    // measured later agree.
    mGeometry.IncreaseSize(m.right - m.left, m.bottom - m.top);
}

OSStatus Control::HandleKeyDown(EventHandlerCallRef, EventRef, const std::u16string&, UInt32) {
    // Not handled means that the key goes on to the standard handler, with the text and modifiers
    // as the filters left them.
    return eventNotHandledErr;
}

OSStatus Control::SetFocusPart(EventHandlerCallRef callRef, EventRef event) {
    // An override has to pass the event on or set its part parameter itself, since HandleEvent
    // reads that afterwards to tell whether the focus was gained or lost.
    return CallNextEventHandler(callRef, event);
}

UInt32 Control::GetThemeDrawState() {
    ControlRef view = GetControlRef();
    // Being active and being enabled are independent, so a disabled control still has two looks,
    // depending on whether its window is in front.
    bool active = IsControlActive(view);
    if (IsControlEnabled(view)) {
        return active ? kStateActive : kStateInactive;
    }
    return active ? kStateDisabledActive : kStateDisabledInactive;
}

void Control::GainedKeyboardFocus(Control* focused) {
    // Both focus notices start at the control concerned and climb with that control as the
    // argument. An override that does not call the base keeps them from the ancestors.
    if (mParent) {
        mParent->GainedKeyboardFocus(focused);
    }
}

void Control::LostKeyboardFocus(Control* focused) {
    if (mParent) {
        mParent->LostKeyboardFocus(focused);
    }
}

void Control::DestinationRectChanged(Control* control, const CGRect& rect) {
    if (mParent) {
        mParent->DestinationRectChanged(control, rect);
    }
}

OSStatus Control::GetPartBounds(ControlPartCode, CGRect&) {
    return eventNotHandledErr;
}

HIShapeRef Control::GetPartShape(ControlPartCode part) {
    // A class with rectangular parts only overrides GetPartBounds and thereby answers both part
    // events. Other shapes need an override of this method, which must also return a shape that
    // the caller releases.
    CGRect bounds = CGRectMake(0, 0, 0, 0);
    if (GetPartBounds(part, bounds) != noErr) {
        return nullptr;
    }
    return HIShapeCreateWithRect(&bounds);
}

void Control::DrawOverlay(CGContextRef) {}

// Leaves the margins as they came, so callers have to pass them in as zeros, as the ones here do.
void Control::GetBoundsAdjustment(Geometry::HIMargins&) {}

float Control::AdjustBaseline(float baseline) {
    return baseline;
}

void Control::TabChanged(TabsControl& tabs, short index) {
    if (mParent) {
        mParent->TabChanged(tabs, index);
    }
}

bool Control::GetMouseTrackingBounds(CGRect& bounds) {
    // The bounds are filled in even though the answer is false. False means that no special area
    // is needed and the whole view is tracked; CheckMouseEntered uses the bounds either way, so an
    // override has to set them in both cases.
    GetSelfRelativeBounds(bounds);
    return false;
}

void Control::MouseEntered(const CGPoint&, UInt32) {}

void Control::MouseExited() {
    // Undoes whatever cursor an override of MouseEntered has set.
    SetThemeCursor(kThemeArrowCursor);
}

void Control::Activated() {
    if (IsControlVisible(GetControlRef())) {
        ResumeMouseTracking();
    }
}

void Control::Deactivated() {
    SuspendMouseTracking();
}

void Control::BoundsChanged() {
    // A tracking shape made from the old bounds would otherwise stay in force after a resize.
    UpdateMouseTrackingRegion();
}

void Control::VisibilityChanged() {
    ControlRef view = GetControlRef();
    // Tracking needs both conditions. A control that becomes visible in an inactive window stays
    // suspended until Activated resumes it.
    if (IsControlVisible(view) && IsControlActive(view)) {
        ResumeMouseTracking();
    } else {
        SuspendMouseTracking();
    }
}

void Control::GetOptimalBounds(CGRect* bounds, float* baselineOffset) {
    HIViewGetOptimalBounds(GetControlRef(), bounds, baselineOffset);
}

// Tree and identity.

Control* Control::GetControlObject(ControlRef control) {
    Control* object = nullptr;
    // Null comes back for a null view, for one that has no object and for one whose object has
    // been destroyed, so a caller may pass whatever view an event names but has to test the
    // result.
    if (!control || GetControlProperty(control, kPropertyCreator, kControlObjectTag, sizeof(object),
                                       nullptr, &object) != noErr) {
        return nullptr;
    }
    return object;
}

Control* Control::GetSubControl(UInt16 index) const {
    ControlRef sub = nullptr;
    // The toolbox counts subcontrols from 1, this method from 0.
    if (GetIndexedSubControl(GetControlRef(), static_cast<UInt16>(index + 1), &sub) != noErr) {
        return nullptr;
    }
    return GetControlObject(sub);
}

UInt16 Control::CountSubControls() const {
    // Stays 0 if the toolbox cannot count, so the loops over the children then do nothing.
    UInt16 count = 0;
    ::CountSubControls(GetControlRef(), &count);
    return count;
}

bool Control::IsRootControl() const {
    WindowRef window = GetControlWindowRef();
    return window &&
           (GetControlRef() == HIViewGetRoot(window) || GetControlRef() == GetWindowContentView());
}

WindowRef Control::GetControlWindowRef() const {
    return GetControlOwner(GetControlRef());
}

CGrafPtr Control::GetControlPort() const {
    WindowRef window = GetControlWindowRef();
    return window ? GetWindowPort(window) : nullptr;
}

HIViewRef Control::GetWindowContentView() const {
    WindowRef window = GetControlWindowRef();
    // Null without a window, or when the window has no content view.
    HIViewRef content = nullptr;
    if (window) {
        HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    }
    return content;
}

void Control::Reveal() {
    if (mParent) {
        mParent->RevealSubControl(this);
    }
}

void Control::SetPropertyBytes(OSType creator, OSType tag, ByteCount size, const void* data) {
    ThrowIfError(SetControlProperty(GetControlRef(), creator, tag, size, data));
}

void Control::RemoveProperty(OSType creator, OSType tag) {
    RemoveControlProperty(GetControlRef(), creator, tag);
}

// Appearance and state.

void Control::Enable() {
    // The toolbox is asked first: if it refuses, the exception leaves mEnabled in step with the
    // view.
    ThrowIfError(EnableControl(GetControlRef()));
    mEnabled = true;
}

void Control::Disable() {
    ThrowIfError(DisableControl(GetControlRef()));
    mEnabled = false;
}

void Control::EnableRecursively() {
    Enable();
    // Each child's own state is overwritten, not remembered. A child that was disabled by itself
    // before DisableRecursively is enabled after EnableRecursively, and its owner has to disable
    // it again.
    EnableSubControlsRecursively();
}

void Control::DisableRecursively() {
    DisableSubControlsRecursively();
    Disable();
}

void Control::EnableSubControlsRecursively() {
    for (UInt16 i = 0, n = CountSubControls(); i < n; ++i) {
        if (Control* child = GetSubControl(i)) {
            child->EnableRecursively();
        }
    }
}

void Control::DisableSubControlsRecursively() {
    for (UInt16 i = 0, n = CountSubControls(); i < n; ++i) {
        if (Control* child = GetSubControl(i)) {
            child->DisableRecursively();
        }
    }
}

void Control::SetVisibility(bool visible) {
    if (visible) {
        Show();
    } else {
        Hide();
    }
}

String Control::GetTitle() const {
    CFStringRef title = nullptr;
    ThrowIfError(CopyControlTitleAsCFString(GetControlRef(), &title));
    // The copy call returns a reference that the caller owns. The String takes it over without
    // retaining it again; a further retain would leak the title.
    return String::AlreadyRetained(title);
}

void Control::SetTitle(CFStringRef title) {
    ThrowIfError(SetControlTitleWithCFString(GetControlRef(), title));
    // A longer or shorter title changes the optimal width, so the size computed earlier no longer
    // holds.
    InvalidateGeometry();
}

SInt32 Control::GetValue() const {
    return GetControl32BitValue(GetControlRef());
}

SInt16 Control::GetSize() const {
    SInt16 size = 0;
    OSStatus status =
        GetControlData(GetControlRef(), kControlNoPart, 'size', sizeof(size), &size, nullptr);
    if (status == errDataNotSupported) {
        return 0; // never set: the normal size
    }
    ThrowIfError(status);
    return size;
}

void Control::SetSize(SInt16 size) {
    // Each named size brings its system font along. Size 0, and one not listed here, leaves the
    // font as it is.
    SInt16 font = 0;
    if (size == 1) {
        font = kControlFontSmallSystemFont;
    } else if (size == 2) {
        font = kControlFontBigSystemFont;
    } else if (size == 3) {
        font = kControlFontMiniSystemFont;
    }
    if (font != 0) {
        ControlFontStyleRec style{};
        style.flags = kControlUseFontMask;
        style.font = font;
        ThrowIfError(SetControlFontStyle(GetControlRef(), &style));
    }
    ThrowIfError(SetControlData(GetControlRef(), kControlNoPart, 'size', sizeof(size), &size));
    InvalidateGeometry();
}

SInt32 Control::GetMetric(UInt32 metric, SInt32 fallback) {
    SInt32 value = 0;
    return GetThemeMetric(metric, &value) == noErr ? value : fallback;
}

UInt16 Control::GetThemeFontID() const {
    switch (GetSize()) {
    case 1:
        return 1; // the small system font
    // Size 2 has no case of its own and takes the default ID, as the normal size does.
    case 3:
        return 109; // the mini system font
    default:
        return 0;
    }
}

void Control::Invalidate() {
    HIViewSetNeedsDisplay(GetControlRef(), true);
}

void Control::Invalidate(const CGRect& rect) {
    if (IsControlVisible(GetControlRef())) {
        HIViewSetNeedsDisplayInRect(GetControlRef(), &rect, true);
    }
}

void Control::UpdateNow() {
    // The owning window redraws at once: ('wind' 1) to the window.
    WindowRef window = GetControlWindowRef();
    // Both are needed: the chain of parents has to lead to a Window object, and the view has to be
    // in a window.
    if (!GetWindow() || !window) {
        return;
    }
    CarbonEvent update(kEventClassWindow, 1);
    update.AddParameter(kEventParamDirectObject, window);
    SendEventToEventTarget(update, GetWindowEventTarget(window));
}

// Commands.

UInt32 Control::GetCommandID() const {
    UInt32 command = 0;
    ThrowIfError(GetControlCommandID(GetControlRef(), &command));
    return command;
}

OSStatus Control::SendCommand(UInt32 command) {
    // The command starts at this control's own event target and is handled before the call
    // returns, so the result tells whether someone took it. A handler may change or even destroy
    // controls in the meantime.
    return SendCommandTo(command, GetEventTarget());
}

OSStatus Control::SendCommandTo(UInt32 command, EventTargetRef target) {
    CarbonEvent event(kEventClassCommand, kEventCommandProcess);
    HICommand hiCommand{};
    hiCommand.commandID = command;
    event.AddParameter(kEventParamDirectObject, hiCommand);
    return SendEventToEventTarget(event, target);
}

OSStatus Control::QueueCommand(UInt32 command, EventPriority priority) {
    // Unlike SendCommand this returns at once and the command runs later from the event queue. The
    // result tells only whether it could be posted, not whether it was handled.
    return QueueCommandTo(command, GetEventTarget(), priority);
}

OSStatus Control::QueueCommandTo(UInt32 command, EventTargetRef target, EventPriority priority) {
    CarbonEvent event(kEventClassCommand, kEventCommandProcess);
    HICommand hiCommand{};
    hiCommand.commandID = command;
    event.AddParameter(kEventParamDirectObject, hiCommand);
    return event.Post(target, priority);
}

void Control::CommitControlChanges() {
    // A command ID of 0 means that no command was set.
    if (mCommitCommand != 0) {
        SendCommand(mCommitCommand);
    }
}

// Focus.

bool Control::HasKeyboardFocus() const {
    WindowRef window = GetControlWindowRef();
    ControlRef focus = nullptr;
    // True only if the focus is on this very view. For a container with a focused field inside it
    // the answer is false; ContainsKeyboardFocus covers that case.
    return window && GetKeyboardFocus(window, &focus) == noErr && focus == GetControlRef();
}

bool Control::ContainsKeyboardFocus() const {
    return HIViewSubtreeContainsFocus(GetControlRef());
}

// Layout.

const Geometry& Control::GetGeometry() {
    // Sizes are computed on demand and kept until InvalidateGeometry. The reference returned is to
    // the member itself, so its values change when the geometry is next computed.
    if (mGeometryInvalid) {
        // Cleared before the computation, so that an InvalidateGeometry called during it marks the
        // result as outdated again. Cleared afterwards, that mark would be lost.
        mGeometryInvalid = false;
        // New sizes mean that the children may have to move even if this control's own frame stays
        // the same. These flags keep SetHorizontalFrame and SetVerticalFrame from returning early.
        mHorizontalPlacementPending = mVerticalPlacementPending = true;
        ComputeGeometry();
        auto clamp = [](float& full, float draw, float minimum, float maximum) {
            // The margin is raised to the minimum, then held to the maximum, but what the control
            // draws wins over both. A drawn 5 with minimum 8 and maximum 20 gives 8; with a
            // maximum of 3 it still gives 5, so that neighbours do not cover the drawing.
            full = std::max(draw, std::min(maximum, std::max(minimum, full)));
        };
        clamp(mGeometry.mFullTop, mGeometry.mDrawTop, mMinimumMargins.top, mMaximumMargins.top);
        clamp(mGeometry.mFullLeft, mGeometry.mDrawLeft, mMinimumMargins.left, mMaximumMargins.left);
        clamp(mGeometry.mFullBottom, mGeometry.mDrawBottom, mMinimumMargins.bottom,
              mMaximumMargins.bottom);
        clamp(mGeometry.mFullRight, mGeometry.mDrawRight, mMinimumMargins.right,
              mMaximumMargins.right);
        // Comes after ComputeGeometry because that sets the maximum width anew each time.
        if (mUnlimitedWidth) {
            mGeometry.mMaxWidth = Geometry::kMaxCoord;
        }
    }
    return mGeometry;
}

void Control::InvalidateGeometry() {
    // Set even if the geometry is already invalid: a placement may have cleared them since.
    mHorizontalPlacementPending = mVerticalPlacementPending = true;
    // The arrangements and the parents were told when the flag was first set, so climbing again
    // would be wasted. This also keeps many changes in a row cheap.
    if (mGeometryInvalid) {
        return;
    }
    mGeometryInvalid = true;
    if (mHorizontalArrangement) {
        mHorizontalArrangement->Invalidate();
    }
    if (mVerticalArrangement) {
        mVerticalArrangement->Invalidate();
    }
    if (mParent) {
        // The parent's size is built from those of its children, so it becomes outdated too, and
        // so on up to the top.
        mParent->InvalidateGeometry();
    }
}

void Control::SetMinimumMargins(float left, float top, float right, float bottom) {
    // The parameters run left, top, right, bottom, but the structure is filled as top, left,
    // bottom, right.
    mMinimumMargins = Geometry::HIMargins{top, left, bottom, right};
    InvalidateGeometry();
}

void Control::SetMaximumMargins(float left, float top, float right, float bottom) {
    mMaximumMargins = Geometry::HIMargins{top, left, bottom, right};
    InvalidateGeometry();
}

void Control::SetHorizontalArrangement(Arrangement* arrangement) {
    // Null removes the arrangement, after which the base leaves the children where they are on
    // this axis.
    mHorizontalArrangement = arrangement;
    InvalidateGeometry();
}

void Control::SetVerticalArrangement(Arrangement* arrangement) {
    mVerticalArrangement = arrangement;
    InvalidateGeometry();
}

void Control::ComputeSubGeometry(Geometry& geometry) {
    // Each arrangement writes its own axis only. On an axis without one the caller's values stay,
    // so the geometry has to be filled in before the call.
    if (mHorizontalArrangement) {
        mHorizontalArrangement->GetGeometry().Store(geometry, kHorizontalAxis);
    }
    if (mVerticalArrangement) {
        mVerticalArrangement->GetGeometry().Store(geometry, kVerticalAxis);
    }
}

void Control::SetBounds(const CGRect& bounds) {
    SetHorizontalFrame(MinX(bounds), MinX(bounds) + F(bounds.size.width));
    SetVerticalFrame(MinY(bounds), MinY(bounds) + F(bounds.size.height));
}

void Control::SetHorizontalBoundsUsingAlignment(float min, float max) {
    const Geometry& g = GetGeometry();
    float w = g.mMaxWidth;
    // Alignment matters only if there is more room than the control can use. With less, it takes
    // the whole range, even one below its minimum width; FitsHorizontally is the test for that.
    if (max - min > w) {
        switch (mAlignment & 0x0F) {
        case kAlignControlLeft:
            max = min + w;
            break;
        case kAlignControlRight:
            min = max - w;
            break;
        case kAlignControlCenter:
            // Rounded down to keep the control on whole coordinates: 50 wide in 0 to 101 starts at
            // 25, not 25.5.
            min = std::floor((min + max - w) * 0.5f);
            max = min + w;
            break;
        // With no horizontal alignment set, the control is stretched over the whole range, past
        // its maximum width.
        default:
            break;
        }
    }
    SetHorizontalFrame(min, max);
}

void Control::SetVerticalBoundsUsingAlignment(float min, float max, float baseline) {
    const Geometry& g = GetGeometry();
    float h = g.mMaxHeight;
    if (max - min > h) {
        // The high four bits of the alignment hold the vertical choice, the low four the
        // horizontal one, so one value carries both.
        switch (mAlignment & 0xF0) {
        case kAlignControlTop:
            max = min + h;
            break;
        case kAlignControlBottom:
            min = max - h;
            break;
        case kAlignControlMiddle:
            min = std::floor((min + max - h) * 0.5f);
            max = min + h;
            break;
        default:
            // Without a vertical alignment the control is placed so that its baseline meets the
            // row's: a row baseline of 30 and its own of 15 put its top at 15. If either has none,
            // it fills the range.
            if (baseline != Geometry::kNoBaseline && g.mBaseline != Geometry::kNoBaseline) {
                min = baseline - g.mBaseline;
                max = min + h;
            }
            break;
        }
    }
    SetVerticalFrame(min, max);
}

void Control::SetBoundsUsingAlignment(const CGRect& bounds) {
    SetHorizontalBoundsUsingAlignment(MinX(bounds), MaxX(bounds));
    // No row is involved here, so there is no baseline to meet, and a control without a vertical
    // alignment fills the height.
    SetVerticalBoundsUsingAlignment(MinY(bounds), MaxY(bounds), Geometry::kNoBaseline);
}

void Control::PositionSubControls(const CGRect& bounds) {
    PositionSubControlsHorizontally(MinX(bounds), MaxX(bounds));
    PositionSubControlsVertically(MinY(bounds), MaxY(bounds));
}

void Control::RepositionSubControls() {
    CGRect content;
    // Places the children in the content as it is now, without changing this control's own frame.
    // Children whose frame and requests are unchanged return early from their own
    // SetHorizontalFrame and SetVerticalFrame.
    GetContentBounds(content);
    PositionSubControls(content);
}

bool Control::FitsHorizontally(float min, float max) {
    // Inside a scroll view with option bit 2 set, any width is enough; bit 1 does the same for the
    // height in FitsVertically. Without a parent the cast gives null and the minimum decides.
    if (auto* scroller = dynamic_cast<ScrollView*>(mParent);
        scroller && (scroller->GetOptions() & 2)) {
        return true;
    }
    return max - min >= GetGeometry().mMinWidth;
}

bool Control::FitsVertically(float min, float max) {
    if (auto* scroller = dynamic_cast<ScrollView*>(mParent);
        scroller && (scroller->GetOptions() & 1)) {
        return true;
    }
    return max - min >= GetGeometry().mMinHeight;
}

void Control::GetFullBounds(CGRect& bounds) {
    GetLayoutBounds(bounds);
    const Geometry& g = GetGeometry();
    // The layout bounds widened by the full margins, the room the control wants around it: a
    // layout from 10 to 50 with 5 on either side gives 5 to 55. GetDrawBounds uses the draw
    // margins, which are never larger.
    bounds = CGRectMake(bounds.origin.x - g.mFullLeft, bounds.origin.y - g.mFullTop,
                        bounds.size.width + g.mFullLeft + g.mFullRight,
                        bounds.size.height + g.mFullTop + g.mFullBottom);
}

void Control::GetDrawBounds(CGRect& bounds) {
    GetLayoutBounds(bounds);
    const Geometry& g = GetGeometry();
    bounds = CGRectMake(bounds.origin.x - g.mDrawLeft, bounds.origin.y - g.mDrawTop,
                        bounds.size.width + g.mDrawLeft + g.mDrawRight,
                        bounds.size.height + g.mDrawTop + g.mDrawBottom);
}

void Control::GetSelfRelativeBounds(CGRect& bounds) const {
    HIViewGetBounds(GetControlRef(), &bounds);
    // A scrolled view can have bounds that start elsewhere; the origin is dropped so that callers
    // get the size at 0, 0.
    bounds.origin = CGPointMake(0, 0);
}

void Control::GetParentRelativeBounds(CGRect& bounds) const {
    HIViewGetFrame(GetControlRef(), &bounds);
}

void Control::GetWindowContentRelativeBounds(CGRect& bounds) const {
    HIViewGetBounds(GetControlRef(), &bounds);
    // The bounds keep their origin here, unlike in GetSelfRelativeBounds, because the conversion
    // takes it into account.
    HIViewConvertRect(&bounds, GetControlRef(), GetWindowContentView());
}

void Control::ResizeToIdealWidth() {
    HIRect frame;
    HIViewGetFrame(GetControlRef(), &frame);
    SetHorizontalFrame(F(frame.origin.x), F(frame.origin.x) + GetGeometry().mIdealWidth);
    if (mParent) {
        // Writes the parent's whole tree as XML to standard error on each such resize.
        mParent->DumpGeometry();
    }
}

void Control::ResizeToIdealHeight() {
    HIRect frame;
    HIViewGetFrame(GetControlRef(), &frame);
    SetVerticalFrame(F(frame.origin.y), F(frame.origin.y) + GetGeometry().mIdealHeight);
    if (mParent) {
        mParent->DumpGeometry();
    }
}

void Control::ResizeToIdealSize() {
    HIRect frame;
    HIViewGetFrame(GetControlRef(), &frame);
    SetHorizontalFrame(F(frame.origin.x), F(frame.origin.x) + GetGeometry().mIdealWidth);
    SetVerticalFrame(F(frame.origin.y), F(frame.origin.y) + GetGeometry().mIdealHeight);
    // Sent once both axes have their new size, so that a handler does not see one new and one old.
    CarbonEvent changed('scrl', 2);
    SendEventToEventTarget(changed, GetEventTarget());
    if (mParent) {
        mParent->DumpGeometry();
    }
}

// Mouse tracking.

HIShapeRef Control::NewTrackingShape() {
    CGRect bounds;
    // A null shape stands for the whole view, which the toolbox then follows by itself. A shape
    // returned here belongs to the caller.
    if (GetMouseTrackingBounds(bounds)) {
        return HIShapeCreateWithRect(&bounds);
    }
    return nullptr;
}

void Control::EnableMouseTracking() {
    if (mTrackingArea) {
        return;
    }
    // The shape goes whether or not the area could be made.
    OwnedShape shape(NewTrackingShape());
    ThrowIfError(HIViewNewTrackingArea(GetControlRef(), shape.Get(), 0, &mTrackingArea));
}

void Control::SuspendMouseTracking() {
    if (mTrackingArea) {
        // The area is kept with an empty shape instead of being disposed of. A set mTrackingArea
        // thus still means that tracking is wanted, and ResumeMouseTracking can tell a paused
        // control from one that never tracked.
        OwnedShape empty(HIShapeCreateEmpty());
        HIViewChangeTrackingArea(mTrackingArea, empty.Get());
    }
}

void Control::ResumeMouseTracking() {
    if (!mTrackingArea) {
        return;
    }
    OwnedShape shape(NewTrackingShape());
    ThrowIfError(HIViewChangeTrackingArea(mTrackingArea, shape.Get()));
    // The pointer may already be inside when tracking resumes, and then no crossing of the edge
    // would report it.
    CheckMouseEntered();
}

void Control::UpdateMouseTrackingRegion() {
    ControlRef view = GetControlRef();
    // Giving a hidden or inactive control a real shape would undo SuspendMouseTracking.
    // ResumeMouseTracking computes the shape afresh later, so nothing is lost by returning.
    if (!mTrackingArea || !IsControlVisible(view) || !IsControlActive(view)) {
        return;
    }
    CGRect bounds;
    if (GetMouseTrackingBounds(bounds)) {
        OwnedShape shape(HIShapeCreateWithRect(&bounds));
        HIViewChangeTrackingArea(mTrackingArea, shape.Get());
    }
}

void Control::CheckMouseEntered() {
    if (!GetControlWindowRef()) {
        return;
    }
    Point global;
    GetGlobalMouse(&global);
    CGPoint where;
    GlobalToViewCoordinates(global, where);
    CGRect bounds;
    GetMouseTrackingBounds(bounds);
    // This calls MouseEntered directly, without an event, so an override may be called while it
    // already regards the mouse as inside and has to allow for that.
    if (CGRectContainsPoint(bounds, where)) {
        MouseEntered(where, GetCurrentKeyModifiers());
    }
}

// Coordinates.

CGPoint Control::StructureOrigin() const {
    Rect structure{0, 0, 0, 0};
    if (WindowRef window = GetControlWindowRef()) {
        // The window's outer top left corner in global coordinates, which is where the root view's
        // coordinates begin. Without a window it stays 0, 0, and global and root coordinates are
        // treated as the same.
        GetWindowBounds(window, kWindowStructureRgn, &structure);
    }
    return CGPointMake(structure.left, structure.top);
}

void Control::ViewToParentCoordinates(CGRect& rect) const {
    HIViewConvertRect(&rect, GetControlRef(), HIViewGetSuperview(GetControlRef()));
}

void Control::ViewToWindowRootCoordinates(CGPoint& point) const {
    // A null view stands for the window's root view in these conversions.
    HIViewConvertPoint(&point, GetControlRef(), nullptr);
}

void Control::ViewToWindowRootCoordinates(CGRect& rect) const {
    HIViewConvertRect(&rect, GetControlRef(), nullptr);
}

void Control::WindowRootToViewCoordinates(CGPoint& point) const {
    HIViewConvertPoint(&point, nullptr, GetControlRef());
}

void Control::WindowRootToViewCoordinates(CGRect& rect) const {
    HIViewConvertRect(&rect, nullptr, GetControlRef());
}

void Control::WindowContentToViewCoordinates(CGPoint& point) const {
    HIViewConvertPoint(&point, GetWindowContentView(), GetControlRef());
}

void Control::WindowContentToViewCoordinates(CGRect& rect) const {
    HIViewConvertRect(&rect, GetWindowContentView(), GetControlRef());
}

void Control::WindowContentToViewCoordinates(Point point, CGPoint& out) const {
    out = CGPointMake(point.h, point.v);
    WindowContentToViewCoordinates(out);
}

void Control::ViewToWindowContentCoordinates(CGPoint& point) const {
    HIViewConvertPoint(&point, GetControlRef(), GetWindowContentView());
}

void Control::ViewToWindowContentCoordinates(CGRect& rect) const {
    HIViewConvertRect(&rect, GetControlRef(), GetWindowContentView());
}

void Control::ViewToWindowContentCoordinates(CGPoint point, Point& out) const {
    // The parameter is a copy, so the caller's point stays as it was. Rounding comes after the
    // conversion to keep fractions from adding up.
    ViewToWindowContentCoordinates(point);
    out = ToQDPoint(point);
}

void Control::ViewToWindowContentCoordinates(CGRect rect, Rect& out) const {
    ViewToWindowContentCoordinates(rect);
    out = ToQDRect(rect);
}

void Control::ViewToGlobalCoordinates(Point& point) const {
    // The old value is copied into the argument before the result is written, so reading and
    // writing the same point is no conflict.
    ViewToGlobalCoordinates(CGPointMake(point.h, point.v), point);
}

void Control::ViewToGlobalCoordinates(CGPoint point, Point& out) const {
    ViewToWindowRootCoordinates(point);
    CGPoint origin = StructureOrigin();
    // A root point of 30, 40 in a window whose structure starts at 100, 200 gives 130, 240 on the
    // screen. GlobalToViewCoordinates takes the steps in reverse.
    out = ToQDPoint(CGPointMake(point.x + origin.x, point.y + origin.y));
}

void Control::ViewToGlobalCoordinates(CGRect rect, Rect& out) const {
    ViewToWindowRootCoordinates(rect);
    CGPoint origin = StructureOrigin();
    out = ToQDRect(CGRectOffset(rect, origin.x, origin.y));
}

void Control::GlobalToViewCoordinates(Point point, CGPoint& out) const {
    CGPoint origin = StructureOrigin();
    out = CGPointMake(point.h - origin.x, point.v - origin.y);
    WindowRootToViewCoordinates(out);
}

void Control::GlobalToViewCoordinates(const Rect& rect, CGRect& out) const {
    CGPoint origin = StructureOrigin();
    // Only the position depends on the window's origin; the size is taken over as it is.
    out = CGRectMake(rect.left - origin.x, rect.top - origin.y, rect.right - rect.left,
                     rect.bottom - rect.top);
    WindowRootToViewCoordinates(out);
}

void Control::DrawOverlayBox(CGContextRef context, CGRect rect, float red, float green, float blue,
                             float alpha, float dashPhase, const CGFloat* dashLengths,
                             size_t dashCount) {
    Vantrell::Graphics::Scope scope(context);
    CGContextSetRGBStrokeColor(context, red, green, blue, alpha);
    CGContextSetLineDash(context, dashPhase, dashLengths, dashCount);
    // A stroke lies half on either side of its path. Moving the path in by half a unit keeps a
    // line one unit wide inside the rectangle: for 0 to 10 it runs along 0.5 and 9.5.
    CGContextStrokeRect(context, CGRectInset(rect, 0.5, 0.5));
}

// Geometry dump.

void Control::DumpGeometry(VantXML::XMLWriter& writer) {
    writer.StartElement("Control");
    writer.WriteAttribute("type", TypeName(*this));
    std::string title = GetTitle().to_utf8();
    if (!title.empty()) {
        writer.WriteAttribute("title", title);
    }
    CGRect frame;
    GetParentRelativeBounds(frame);
    WriteRect(writer, "ParentRelativeBounds", frame);
    CGRect self;
    GetSelfRelativeBounds(self);
    WriteRect(writer, "SelfRelativeBounds", self);
    // Reads the stored geometry instead of calling GetGeometry, so that dumping does not start a
    // computation or change the placement flags. Values of an invalidated control are those from
    // before.
    const Geometry& g = mGeometry;
    writer.StartElement("Geometry");
    WriteSize(writer, "MinimumSize", g.mMinWidth, g.mMinHeight);
    WriteSize(writer, "IdealSize", g.mIdealWidth, g.mIdealHeight);
    WriteSize(writer, "MaximumSize", g.mMaxWidth, g.mMaxHeight);
    WriteMargins(writer, "DrawMargins", g.mDrawLeft, g.mDrawTop, g.mDrawRight, g.mDrawBottom);
    WriteMargins(writer, "FullMargins", g.mFullLeft, g.mFullTop, g.mFullRight, g.mFullBottom);
    writer.EndElement();
    for (UInt16 i = 0, n = CountSubControls(); i < n; ++i) {
        if (Control* child = GetSubControl(i)) {
            // Written while this control's element is still open, so the XML nests as the views
            // do. Subviews without an object are left out, with all that is inside them.
            child->DumpGeometry(writer);
        }
    }
    writer.EndElement();
}

void Control::DumpGeometry() {
    // The stream is declared before the writer that refers to it, so it is destroyed after it.
    StderrOutputStream stream;
    VantXML::XMLWriter writer(stream, VantXML::TextEncoding::UTF8());
    writer.StartDocument("1.0", "UTF-8", "no");
    DumpGeometry(writer);
    writer.EndDocument();
}

} // namespace MacFramework
