// MacFramework::Window, the framework object around one toolbox window, the
// base of every window of the program: its events, the size negotiation
// between the window and the view tree under it, the keyboard focus that
// lets fields commit their edits, the close protocol, toolbar hooks and the
// window's scripting object ('cwin').
//
// A window is made on the heap and counts the tokens that name it: the
// creator holds one reference, which Close() gives up, and the window is
// destroyed when the last reference goes.
#pragma once

#include "Interface/AppleEvents/AEObject.h"
#include "Interface/Events/EventHandler.h"
#include "Interface/Windows/ToolbarWindow.h"
#include "Interface/Windows/WindowMonitor.h"
#include "Platform/FocusedChannel.h"

#include <Carbon/MacWindows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct OpaqueDragRef* DragRef;
typedef struct OpaqueHIToolbarItemRef* HIToolbarItemRef;

class ActionQueue;

namespace MacFramework {

class Control;
class RootControl;
class SheetWindow;
class String;
class TextView;

class Window : public WindowEventHandler,
               public ToolbarWindow,
               public FocusedChannel<WindowMonitor>,
               public AppleEventWrappers::LightweightObject {
public:
    static constexpr OSType kPropertyCreator = 'Dara';
    static constexpr OSType kWindowObjectTag = 'WObj';
    // The largest size a window answers: an unlimited maximum.
    static constexpr float kMaximumWindowSize = 16384.0f;

    // A hidden window of the class with the attributes (the compositing
    // attribute added) and its content at the global bounds, holding the
    // creator's reference. Failures throw ErrorCodeException.
    Window(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds);

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    // 'clos': enabled exactly when the window has a close box.
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    // Sizes to the ideal size when asked, keeps the window on the screen,
    // places it by the method (0: where it is) and shows it, selected.
    virtual void InitialDisplay(UInt32 positionMethod, bool resizeToIdeal);
    virtual void HandleUserCloseRequest();
    // saving: 'yes ', 'no  ' or 'ask '; saveIn may be null.
    virtual void HandleCloseRequest(OSType saving, CFURLRef saveIn);
    // Closes the window's sheets (each told first, ParentClosing), tells
    // the monitors and gives up the creator's reference (once).
    virtual void Close();
    virtual bool AcceptDragToTextView(DragRef drag, TextView& view);
    // True lets the key through to the control, which acts on the text and
    // modifiers as the filter leaves them.
    virtual bool FilterKey(Control& control, std::u16string& text, UInt32& modifiers);
    // The toolbar's questions (MacFramework::Toolbar): none of its own.
    WindowRef GetToolbarWindowRef() const override { return GetWindowRef(); }
    void GetDefaultToolbarIdentifiers(CFMutableArrayRef identifiers) override;
    void GetAllowedToolbarIdentifiers(CFMutableArrayRef identifiers) override;
    void GetSelectableToolbarIdentifiers(CFMutableArrayRef identifiers) override;
    HIToolbarItemRef CreateToolbarItemWithIdentifier(CFStringRef identifier,
                                                     CFTypeRef data) override;
    virtual bool IsVisibleToApplescript() const;

    // ---- Scripting ----

    // The application's 'cwin' element by unique ID.
    void CreateObjectSpecifier(AEDesc* specifier) const override;
    std::uint32_t GetAppleEventObjectClass() const override;
    void GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                     std::uint32_t requestedType) override;
    void GetProperties(AppleEventWrappers::Stream& stream) override;
    void SetProperty(std::uint32_t code, const AEDesc* value) override;
    // close, with 'savo' (default 'ask ').
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;

    // ---- Size negotiation (QuickDraw points: h the width, v the height) ----

    virtual void GetWindowIdealSize(Point& size);
    // Re-lays out the root's child on the axes whose size changed.
    virtual void BoundsChanged(UInt32 attributes, const Rect& previous, const Rect& current);
    virtual void ChangeCursor(Point globalMouse, UInt32 modifiers);
    virtual void GetWindowMinimumSize(Point& size);
    virtual void GetWindowMaximumSize(Point& size);
    virtual void WindowActivated();
    virtual void WindowDeactivated();
    virtual void SheetOpening();
    virtual void SheetOpened();

    // A window of the class with the compositing attribute added and
    // automatic control drag tracking on, with one reference for the caller.
    static WindowRef MakeWindow(WindowClass windowClass, WindowAttributes attributes,
                                const Rect* bounds);
    // The window's framework object, or null.
    static Window* GetWindowObject(WindowRef window);

    String GetTitle() const;
    HIViewRef GetContentView() const;
    WindowAttributes GetAttributes() const;
    RootControl& GetRootControl() const { return *mRootControl; }
    void GetWindowBounds(WindowRegionCode region, Rect* bounds) const;
    void SetWindowBounds(WindowRegionCode region, const Rect* bounds);
    // Between the window's port (its content) and global coordinates.
    void LocalToGlobal(Point* point) const;
    void GlobalToLocal(Point* point) const;
    void ResizeToIdealWidth();
    void ResizeToIdealHeight();
    void ResizeToIdealSize();
    // Redraws the window at once.
    OSStatus UpdateNow();

    // The modifier keys of the last mouse event the window handled (a
    // click in its content, the mouse moving over it, and the moves a
    // control's tracking loop read after a click in it).
    UInt32 GetLastMouseModifiers() const;

    // The framework object of the view with the keyboard focus, or null.
    Control* GetControlWithKeyboardFocus() const;
    // When the focus moved since the window last looked, the control that
    // had it commits its pending edit.
    void CheckForChangedFocus();
    // The same, then the focused control commits too.
    void CommitFocusedControl();
    // Ends the edit of the text field with the keyboard focus: what it shows
    // is kept (another window comes forward, a command is given).
    void EndFieldEdit();
    // A window whose text fields type into an undo queue of its own (a
    // sheet's) answers their Undo and Redo with that queue; null for none.
    void SetTypingQueue(ActionQueue* queue) { mTypingQueue = queue; }

    // The size as a QuickDraw point, each value held to 0...16384 and
    // truncated toward zero; NaN gives 0.
    static void SetSize(Point& point, float width, float height);

    void DebugViews();
    // The view tree on standard error, one line per view.
    static void DebugHIView(int indent, HIViewRef view);

    // Scripting order: every window with a framework object that scripts
    // may see, front to back, shown and hidden. Lookups give null when they
    // find nothing.
    static Window* FindByApplescriptIndex(long index); // from 0
    static Window* FindByApplescriptID(UInt32 id);
    static Window* FindByApplescriptName(const String& name);
    static long CountApplescriptWindows();
    // From 1; throws -1728 when the window is not in the order.
    long GetApplescriptIndex() const;
    UInt32 GetApplescriptID() const { return mApplescriptID; }

protected:
    // Destroyed when the last token reference goes.
    ~Window() override;

private:
    friend class SheetWindow;
    struct OwnedWindow;
    explicit Window(OwnedWindow&& window);

    // The sheets shown on this window that are still about.
    void RememberSheet(SheetWindow& sheet);
    void ForgetSheet(SheetWindow& sheet);
    void CloseSheets();

    bool IsInStandardState();

    EventTypes mEventTypes;
    std::unique_ptr<RootControl> mRootControl;
    // The view that had the keyboard focus when the window last looked,
    // held so that it outlives a framework object destroyed meanwhile.
    ControlRef mLastFocusedView = nullptr;
    ActionQueue* mTypingQueue = nullptr;
    UInt32 mApplescriptID;
    bool mCreatorReferenceHeld = true;
    std::vector<SheetWindow*> mSheets;
};

} // namespace MacFramework
