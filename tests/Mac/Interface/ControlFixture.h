// A shown document window with a framework control around its content view,
// driven by the Carbon driver, for tests of controls and layouts; and the
// mouse input that the driver does not post itself.
#pragma once

#include "Interface/Controls/Control.h"
#include "Support/CarbonDriver.h"

#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>

#include <memory>

// The window's content view as the root of a framework tree.
class TestRootControl : public MacFramework::Control {
public:
    explicit TestRootControl(ControlRef content)
        : Control((Carbon::RetainView(content), content)) {}
};

class ControlFixture {
public:
    // A document window whose content is 400 by 300 at (100, 100).
    ControlFixture() {
        Rect bounds{100, 100, 400, 500};
        CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds, &mWindow);
        HIViewRef content = nullptr;
        HIViewFindByID(HIViewGetRoot(mWindow), kHIViewWindowContentID, &content);
        mRoot = std::make_unique<TestRootControl>(content);
        ShowWindow(mWindow);
        SelectWindow(mWindow);
        mDriver.Pump();
    }
    ~ControlFixture() {
        mRoot.reset();
        DisposeWindow(mWindow);
    }
    ControlFixture(const ControlFixture&) = delete;
    ControlFixture& operator=(const ControlFixture&) = delete;

    MacFramework::Control& Root() { return *mRoot; }
    WindowRef Window() const { return mWindow; }
    CarbonDriver& Driver() { return mDriver; }

    // The point of the view on the screen.
    HIPoint Global(HIViewRef view, HIPoint point) const {
        HIViewConvertPoint(&point, view, nullptr);
        Rect structure{};
        GetWindowBounds(mWindow, kWindowStructureRgn, &structure);
        return CGPointMake(point.x + structure.left, point.y + structure.top);
    }

    // A raw mouse event at the global point, posted and run.
    void Mouse(UInt32 kind, HIPoint global, UInt32 modifiers = 0) {
        EventRef event = NewMouseEvent(kind, global, modifiers);
        PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
        ReleaseEvent(event);
    }
    void MoveMouse(HIViewRef view, HIPoint point) {
        Mouse(kEventMouseMoved, Global(view, point));
        mDriver.Pump();
    }
    // The wheel over the view's point: delta steps on the axis (1 vertical).
    OSStatus Wheel(HIViewRef view, HIPoint point, SInt32 delta, UInt16 axis = 1) {
        EventRef event = NewMouseEvent(kEventMouseWheelMoved, Global(view, point), 0);
        SetEventParameter(event, kEventParamMouseWheelAxis, 'mwax', sizeof(axis), &axis);
        SetEventParameter(event, kEventParamMouseWheelDelta, 'long', sizeof(delta), &delta);
        OSStatus status = SendEventToEventTarget(event, GetApplicationEventTarget());
        ReleaseEvent(event);
        return status;
    }
    // Presses at the view's point, moves through the points and lets go at
    // the last, as one queued gesture.
    void Drag(HIViewRef view, HIPoint from, std::initializer_list<HIPoint> path) {
        Mouse(kEventMouseDown, Global(view, from));
        HIPoint last = from;
        for (HIPoint p : path) {
            Mouse(kEventMouseDragged, Global(view, p));
            last = p;
        }
        Mouse(kEventMouseUp, Global(view, last));
        mDriver.Pump();
    }

private:
    static EventRef NewMouseEvent(UInt32 kind, HIPoint global, UInt32 modifiers) {
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassMouse, kind, 0, kEventAttributeUserEvent, &event);
        SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof(global), &global);
        SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof(modifiers),
                          &modifiers);
        return event;
    }

    CarbonDriver mDriver;
    WindowRef mWindow = nullptr;
    std::unique_ptr<TestRootControl> mRoot;
};
