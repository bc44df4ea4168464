// MacFramework::Control: the framework object around one view, for the
// view's whole life. It keeps a tree of framework objects beside the view
// tree (each knows its parent; a view finds its object through the
// ('Dara', 'Ctrl') property), turns the view's events into virtual calls,
// carries the layout protocol (a cached size request, alignment in the
// space a layout grants, margins, frames), converts coordinates, manages
// focus and mouse tracking, and passes notifications it does not handle up
// to its parent.
#pragma once

#include "Interface/Events/EventHandler.h"
#include "Interface/Layouts/Geometry.h"

#include <Carbon/Controls.h>
#include <CoreGraphics/CGContext.h>

#include <cstdint>
#include <functional>
#include <string>

class ActionFilter;
class ActionQueue;
struct OpaqueThemeDrawingState;

namespace VantXML {
class XMLWriter;
}

namespace Vantrell {
class MutableShape;
}

namespace MacFramework {

class Arrangement;
class DragTask;
class String;
class TabsControl;
class Window;

class Control : public ControlEventHandler {
public:
    // Saves the theme drawing state and normalizes it for the scope's life,
    // then restores it; a failure to save or normalize throws.
    class DrawingState {
    public:
        DrawingState();
        ~DrawingState();
        DrawingState(const DrawingState&) = delete;
        DrawingState& operator=(const DrawingState&) = delete;

    private:
        ::OpaqueThemeDrawingState* mState = nullptr;
    };

    // Alignment inside granted space: the low nibble horizontal, the high
    // nibble vertical. Horizontal 0 fills the width; vertical 0 aligns on
    // the baseline when both sides have one and fills the height otherwise.
    static constexpr std::uint8_t kAlignControlLeft = 0x01;
    static constexpr std::uint8_t kAlignControlRight = 0x02;
    static constexpr std::uint8_t kAlignControlCenter = 0x03;
    static constexpr std::uint8_t kAlignControlTop = 0x10;
    static constexpr std::uint8_t kAlignControlMiddle = 0x20;
    static constexpr std::uint8_t kAlignControlBottom = 0x30;
    static constexpr std::uint8_t kAlignControlTopLeft = 0x11;
    static constexpr std::uint8_t kAlignControlTopCenter = 0x13;
    static constexpr std::uint8_t kAlignControlMiddleCenter = 0x23;

    static constexpr OSType kPropertyCreator = 'Dara';
    static constexpr OSType kControlObjectTag = 'Ctrl';

    // Takes over the caller's reference on the view (a window's root).
    explicit Control(ControlRef control);
    // Takes over the caller's reference on a new view and embeds itself in
    // the parent (EmbedControl).
    Control(Control& parent, ControlRef control);
    // Disposes of the tracking area, removes the handler, takes the view out
    // of its superview and drops the reference; the framework children lose
    // their parent (their views live on while their objects hold them).
    ~Control() override;

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    virtual void SanityCheck() {}
    virtual void GetLayoutBounds(CGRect& bounds);
    virtual void GetContentBounds(CGRect& bounds);
    virtual Window* GetWindow();
    virtual void EmbedControl(Control& child);
    virtual void UseSmallVersion();
    virtual void UseMiniVersion();
    virtual void Show();
    virtual void Shown();
    virtual void Hide();
    virtual void Hiding();
    virtual void Activate();
    virtual void Deactivate();
    virtual void GrabKeyboardFocus();
    virtual void ReleaseKeyboardFocus();
    // True lets the key through. A filter may change the text and the
    // modifiers: the control acts on what the filters leave.
    virtual bool FilterKey(Control& target, std::u16string& text, UInt32& modifiers);
    virtual void SetValue(SInt32 value);
    virtual void SetCommandID(UInt32 command);
    virtual void FinishAction(ActionQueue& queue, Control& origin, const ActionFilter& filter);
    virtual void SetHorizontalFrame(float min, float max);
    virtual void SetVerticalFrame(float min, float max);
    virtual void RevealSubControl(Control* child);
    // Whether the control set the cursor.
    virtual bool SetCursor(Point where, UInt32 modifiers);
    virtual void UserSelectedThisTab() {}
    virtual void CommitFieldChanges(Control* field);
    // Whether the control holds an edit that CommitFieldChanges would apply
    // and that the undo queue does not know of yet (a field whose typing
    // is not recorded as it happens).
    virtual bool HasUncommittedEdit() { return false; }
    // For a copy of the document (the auto-save) to hold what the user
    // sees: stores the text typed into the field that the document has not
    // taken yet, without a notice or an undo step, and returns what puts
    // the document back as it was; empty when there is nothing to store.
    // The field keeps its text, its caret and its typing. The request goes
    // up to the field's owner, as CommitFieldChanges does.
    virtual std::function<void()> StoreFieldEditForCopy(Control* field);
    virtual void PositionSubControlsHorizontally(float min, float max);
    virtual void PositionSubControlsVertically(float min, float max);
    virtual void AddDragFlavors(DragTask& task);
    virtual void ComputeDragRegion(DragTask& task, Vantrell::MutableShape& region);
    // False: no image of its own.
    virtual bool DrawDragImage(CGContextRef context, DragTask& task, const CGRect& bounds);
    virtual void ComputeGeometry();
    virtual OSStatus HandleKeyDown(EventHandlerCallRef callRef, EventRef event,
                                   const std::u16string& text, UInt32 modifiers);
    virtual OSStatus SetFocusPart(EventHandlerCallRef callRef, EventRef event);
    // The Appearance state: 1 enabled and active, 0 enabled and inactive, 7
    // disabled and active, 8 disabled and inactive.
    virtual UInt32 GetThemeDrawState();
    virtual void GainedKeyboardFocus(Control* focused);
    virtual void LostKeyboardFocus(Control* focused);
    virtual void DestinationRectChanged(Control* control, const CGRect& rect);
    virtual OSStatus GetPartBounds(ControlPartCode part, CGRect& bounds);
    // A new shape (the caller's to release) or null.
    virtual HIShapeRef GetPartShape(ControlPartCode part);
    virtual void DrawOverlay(CGContextRef context);
    virtual void GetBoundsAdjustment(Geometry::HIMargins& margins);
    virtual float AdjustBaseline(float baseline);
    virtual void TabChanged(TabsControl& tabs, short index);
    // False: track the whole view (the bounds are the self-relative bounds).
    virtual bool GetMouseTrackingBounds(CGRect& bounds);
    virtual void MouseEntered(const CGPoint& where, UInt32 modifiers);
    virtual void MouseExited();
    virtual void Activated();
    virtual void Deactivated();
    virtual void BoundsChanged();
    virtual void VisibilityChanged();
    virtual void GetOptimalBounds(CGRect* bounds, float* baselineOffset);

    // Tree and identity.
    static Control* GetControlObject(ControlRef control);
    // 0-based; null for a subview without a framework object.
    Control* GetSubControl(UInt16 index) const;
    UInt16 CountSubControls() const;
    Control* GetParent() const { return mParent; }
    bool IsRootControl() const;
    WindowRef GetControlWindowRef() const;
    CGrafPtr GetControlPort() const;
    HIViewRef GetWindowContentView() const;
    void Reveal();

    template <typename T>
    void SetProperty(OSType creator, OSType tag, const T& value) {
        SetPropertyBytes(creator, tag, sizeof(T), &value);
    }
    void RemoveProperty(OSType creator, OSType tag);

    // Appearance and state.
    void Enable();
    void Disable();
    bool IsEnabled() const { return mEnabled; }
    void EnableRecursively();
    void DisableRecursively();
    void EnableSubControlsRecursively();
    void DisableSubControlsRecursively();
    void SetVisibility(bool visible);
    String GetTitle() const;
    void SetTitle(CFStringRef title);
    SInt32 GetValue() const;
    SInt16 GetSize() const;
    void SetSize(SInt16 size);
    bool UsingSmallVersion() const { return GetSize() == 1; }
    UInt16 GetThemeFontID() const;
    // The theme's metric, or the fallback when the theme has none.
    static SInt32 GetMetric(UInt32 metric, SInt32 fallback);
    void Invalidate();
    void Invalidate(const CGRect& rect);
    void UpdateNow();

    // Commands.
    UInt32 GetCommandID() const;
    OSStatus SendCommand(UInt32 command);
    OSStatus SendCommandTo(UInt32 command, EventTargetRef target);
    OSStatus QueueCommand(UInt32 command, EventPriority priority = kEventPriorityStandard);
    OSStatus QueueCommandTo(UInt32 command, EventTargetRef target,
                            EventPriority priority = kEventPriorityStandard);
    void SetCommitCommand(UInt32 command) { mCommitCommand = command; }
    void CommitControlChanges();

    // Focus.
    bool HasKeyboardFocus() const;
    bool ContainsKeyboardFocus() const;

    // Layout.
    const Geometry& GetGeometry();
    bool IsGeometryInvalid() const { return mGeometryInvalid; }
    void InvalidateGeometry();
    void SetMinimumMargins(float left, float top, float right, float bottom);
    void SetMaximumMargins(float left, float top, float right, float bottom);
    void SetHorizontalArrangement(Arrangement* arrangement);
    void SetVerticalArrangement(Arrangement* arrangement);
    void ComputeSubGeometry(Geometry& geometry);
    void SetBounds(const CGRect& bounds);
    void SetHorizontalBoundsUsingAlignment(float min, float max);
    void SetVerticalBoundsUsingAlignment(float min, float max, float baseline);
    void SetBoundsUsingAlignment(const CGRect& bounds);
    void PositionSubControls(const CGRect& bounds);
    void RepositionSubControls();
    bool FitsHorizontally(float min, float max);
    bool FitsVertically(float min, float max);
    void GetFullBounds(CGRect& bounds);
    void GetDrawBounds(CGRect& bounds);
    void GetSelfRelativeBounds(CGRect& bounds) const;
    void GetParentRelativeBounds(CGRect& bounds) const;
    void GetWindowContentRelativeBounds(CGRect& bounds) const;
    void ResizeToIdealWidth();
    void ResizeToIdealHeight();
    void ResizeToIdealSize();

    // Mouse tracking.
    void EnableMouseTracking();
    void SuspendMouseTracking();
    void ResumeMouseTracking();
    void UpdateMouseTrackingRegion();
    void CheckMouseEntered();

    // Coordinates. QuickDraw results are rounded and held to the 16-bit
    // range (NaN gives 0).
    void ViewToParentCoordinates(CGRect& rect) const;
    void ViewToWindowRootCoordinates(CGPoint& point) const;
    void ViewToWindowRootCoordinates(CGRect& rect) const;
    void WindowRootToViewCoordinates(CGPoint& point) const;
    void WindowRootToViewCoordinates(CGRect& rect) const;
    void WindowContentToViewCoordinates(CGPoint& point) const;
    void WindowContentToViewCoordinates(CGRect& rect) const;
    void WindowContentToViewCoordinates(Point point, CGPoint& out) const;
    void ViewToWindowContentCoordinates(CGPoint& point) const;
    void ViewToWindowContentCoordinates(CGRect& rect) const;
    void ViewToWindowContentCoordinates(CGPoint point, Point& out) const;
    void ViewToWindowContentCoordinates(CGRect rect, Rect& out) const;
    void ViewToGlobalCoordinates(Point& point) const;
    void ViewToGlobalCoordinates(CGPoint point, Point& out) const;
    void ViewToGlobalCoordinates(CGRect rect, Rect& out) const;
    void GlobalToViewCoordinates(Point point, CGPoint& out) const;
    void GlobalToViewCoordinates(const Rect& rect, CGRect& out) const;

    // Strokes the rect inset by half a point, dashed, in a saved state.
    static void DrawOverlayBox(CGContextRef context, CGRect rect, float red, float green,
                               float blue, float alpha, float dashPhase, const CGFloat* dashLengths,
                               size_t dashCount);

    // The geometry of this subtree as XML: the writer's, or a whole document
    // on standard error.
    void DumpGeometry(VantXML::XMLWriter& writer);
    void DumpGeometry();

    std::uint8_t mAlignment = 0;
    bool mUnlimitedWidth = false;

protected:
    // The cached request, for ComputeGeometry overrides.
    Geometry mGeometry;

private:
    void SetPropertyBytes(OSType creator, OSType tag, ByteCount size, const void* data);
    HIShapeRef NewTrackingShape();
    CGPoint StructureOrigin() const;

    Control* mParent = nullptr;
    bool mGeometryInvalid = true;
    // The children must be placed again on the axis: the request changed
    // since they were last placed.
    bool mHorizontalPlacementPending = true;
    bool mVerticalPlacementPending = true;
    EventTypes mEventTypes;
    UInt32 mCommitCommand = 0;
    bool mEnabled = true;
    Geometry::HIMargins mMinimumMargins{0, 0, 0, 0};
    Geometry::HIMargins mMaximumMargins{100.0f, 100.0f, 100.0f, 100.0f};
    HIViewTrackingAreaRef mTrackingArea = nullptr;
    Arrangement* mHorizontalArrangement = nullptr;
    Arrangement* mVerticalArrangement = nullptr;
};

} // namespace MacFramework
