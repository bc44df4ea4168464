// The inside of an HIObject, which windows and views extend.
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/Dialogs.h>
#include <Carbon/HIObject.h>
#include <Carbon/MacWindows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct OpaqueHIObjectRef {
    explicit OpaqueHIObjectRef(EventTargetRef container);
    virtual ~OpaqueHIObjectRef();
    OpaqueHIObjectRef(const OpaqueHIObjectRef&) = delete;
    OpaqueHIObjectRef& operator=(const OpaqueHIObjectRef&) = delete;

    std::atomic<ItemCount> references{1};
    EventTargetRef target;
};

namespace Carbon::Internal {

// Properties of views and windows, by creator and tag.
using PropertyMap = std::map<std::pair<OSType, OSType>, std::vector<unsigned char>>;

// Copies a property into the caller's buffer, which must hold all of it;
// with no buffer, only its size is given. notFound is the caller's status
// for a missing property.
OSStatus ReadProperty(const PropertyMap& map, OSType creator, OSType tag, ByteCount bufferSize,
                      ByteCount* outActualSize, void* outBuffer, OSStatus notFound);
// Copies stored bytes (a property or control data) into the caller's
// buffer, which must hold all of them; with no buffer, only their size is
// given.
OSStatus CopyBytesOut(const std::vector<unsigned char>& bytes, ByteCount bufferSize,
                      ByteCount* outActualSize, void* outBuffer);
OSStatus WriteProperty(PropertyMap& map, OSType creator, OSType tag, ByteCount size,
                       const void* data);

} // namespace Carbon::Internal

struct OpaqueGrafPtr {
    WindowRef window;
};

struct OpaqueWindowPtr : OpaqueHIObjectRef {
    OpaqueWindowPtr();
    ~OpaqueWindowPtr() override;

    // Unique in the process (see Carbon::GetWindowSerial).
    const std::uint64_t serial;
    WindowClass windowClass = kDocumentWindowClass;
    WindowAttributes attributes = 0;
    Rect content{0, 0, 0, 0};
    ControlRef root = nullptr;
    ControlRef contentView = nullptr;
    bool visible = false;
    // What the window was last told: activated, and holding the keys.
    bool active = false;
    bool focused = false;
    Carbon::Internal::PropertyMap properties;
    std::string title;
    WindowModality modality = kWindowModalityNone;
    WindowRef modalParent = nullptr;
    WindowRef sheetParent = nullptr;
    WindowRef sheet = nullptr;
    ControlRef focus = nullptr;
    // The standard sheet this window shows, if it is one.
    DialogRef dialog = nullptr;
    OpaqueGrafPtr port{this};
    // The group whose layer the window takes; null: its class's group.
    WindowGroupRef group = nullptr;
    WindowActivationScope scope = kWindowActivationScopeAll;
    // A modal window that shows how far long work is
    // (Carbon::SetWindowShowsProgress).
    bool progress = false;
    bool collapsed = false;
    bool modified = false;
    // The content's background; none: the theme's.
    std::optional<RGBColor> contentColor;
    // When the window was last brought forward: among windows that can be
    // active, the latest is, whatever its layer.
    double selected = 0;
    // The content bounds before the last zoom to the standard state.
    std::optional<Rect> userState;
    // Retained while set.
    ControlRef defaultButton = nullptr;
    ControlRef cancelButton = nullptr;
    // The modifier keys of the last mouse event that went to the window: a
    // click in it, a move over it, or a move a tracking loop read after a
    // click in it.
    UInt32 mouseModifiers = 0;
};

namespace Carbon::Internal {
enum class ViewKind : unsigned char {
    kPlain,
    kScrollBar,
    kRelevanceBar,
    kWindowHeader,
    kScrollView,
    kDataBrowser,
    kSlider,
    kLittleArrows,
    kEditText,
    kTextView,
    kClock,
    kPushButton,
    kBevelButton,
    kCheckBox,
    kRadioButton,
    kRadioGroup,
    kCheckGroupBox,
    kPopupButton,
    kPopupArrow,
    kStaticText,
    kSeparator,
    kGroupBox,
    kUserPane,
    kTabs,
    kComboBox,
    kIconControl,
    kImageView,
    kImageWell,
    kDisclosureTriangle,
};

// The state of a standard kind beyond what every view keeps; each kind's
// source file derives its own and owns it through the view.
struct KindState {
    virtual ~KindState() = default;
    // Control data that the kind keeps itself (a field's text and selection;
    // texts, menus, lists held by reference); eventNotHandledErr leaves the
    // tag to the view's store.
    virtual OSStatus SetData(ControlPartCode /*part*/, ResType /*tag*/, ByteCount /*size*/,
                             const void* /*data*/) {
        return eventNotHandledErr;
    }
    virtual OSStatus GetData(ControlPartCode /*part*/, ResType /*tag*/, ByteCount /*bufferSize*/,
                             void* /*outBuffer*/, ByteCount* /*outActualSize*/) {
        return eventNotHandledErr;
    }
    // The view's value changed.
    virtual void ValueChanged() {}
};
} // namespace Carbon::Internal

struct OpaqueControlRef : OpaqueHIObjectRef {
    OpaqueControlRef();
    ~OpaqueControlRef() override;

    ControlRef parent = nullptr;
    std::vector<ControlRef> children; // back to front; each holds a reference
    WindowRef window = nullptr;       // set on the root view only
    HIRect frame{{0, 0}, {0, 0}};
    HIPoint boundsOrigin{0, 0};
    OptionBits features = 0;
    Carbon::Internal::PropertyMap properties;
    std::map<std::pair<ControlPartCode, ResType>, std::vector<unsigned char>> data;
    SInt32 value = 0, minimum = 0, maximum = 0, viewSize = 0;
    UInt32 command = 0;
    std::string title;
    SRefCon reference = nullptr;
    HIViewID id{0, 0};
    bool enabled = true, active = true, visible = true;
    ControlPartCode focusPart = kControlFocusNoPart;
    std::vector<CGRect> dirty;
    // The structure the view answered last, in its own coordinates, until
    // its frame or bounds origin changes or it reshapes its structure.
    std::optional<HIRect> structure;
    ControlFontStyleRec fontStyle{};
    // The standard kinds' own state (scroll bars, scroll views).
    Carbon::Internal::ViewKind kind = Carbon::Internal::ViewKind::kPlain;
    void (*action)(ControlRef, ControlPartCode) = nullptr;
    bool liveTracking = false;
    bool autoHide = false;
    OptionBits scrollOptions = 0;
    ControlRef scrollBars[2] = {nullptr, nullptr}; // vertical, horizontal
    // Called when the frame's size changes, before the view hears of it.
    void (*resized)(ControlRef) = nullptr;
    std::unique_ptr<Carbon::Internal::KindState> kindState;
};

namespace Carbon::Internal {

// The standard handler of the application's target: mouse downs go to the
// window under the mouse, raw keys to the window that takes the keys.
OSStatus ApplicationStandardHandler(EventTargetRef target, EventHandlerCallRef callRef,
                                    EventRef event);
// The focused view of the window that takes the keys, else that window, else
// null (the application).
EventTargetRef WindowFocusTarget();
// The top of the view's tree and the window that owns it.
ControlRef TreeRoot(ControlRef view);
// Forgets a focus inside the subtree as the subtree leaves its window.
void ForgetFocusIn(WindowRef window, ControlRef subtree);
// Sends the view and its subviews an activate or deactivate event when
// their effective state changed from before.
void SendActivation(ControlRef view, bool wasActive);
bool IsAncestorOrSelf(ControlRef ancestor, ControlRef view);
// A global point in the view's coordinates; false for a view in no window.
bool GlobalToView(ControlRef view, HIPoint& point);

} // namespace Carbon::Internal

namespace Carbon::Internal {

template <class T>
void PutParam(EventRef event, EventParamName name, EventParamType type, const T& value) {
    SetEventParameter(event, name, type, sizeof(T), &value);
}

template <class T>
bool GetParam(EventRef event, EventParamName name, EventParamType type, T& value) {
    return GetEventParameter(event, name, type, nullptr, sizeof(T), nullptr, &value) == noErr;
}

// An event owned for the length of a scope.
class ScopedEvent {
public:
    ScopedEvent(UInt32 eventClass, UInt32 eventKind) {
        CreateEvent(nullptr, eventClass, eventKind, 0, kEventAttributeNone, &mEvent);
    }
    ~ScopedEvent() { ReleaseEvent(mEvent); }
    ScopedEvent(const ScopedEvent&) = delete;
    ScopedEvent& operator=(const ScopedEvent&) = delete;
    operator EventRef() const { return mEvent; }

private:
    EventRef mEvent = nullptr;
};

} // namespace Carbon::Internal

namespace Carbon::Internal {

// The rectangles whose union is the shape.
std::vector<CGRect> ShapeRects(HIShapeRef shape);

// Waits for the next mouse movement, drag or release and takes it from the
// queue: its kind and its global location and modifiers.
MouseTrackingResult TrackMouse(EventTimeout timeout, HIPoint& global, UInt32& modifiers);
// The next input while a menu is open: the mouse's movements and release
// while the button is held (held), else its movements and next press; and
// the keys, which never reach the windows behind an open menu: a key taken
// from the queue answers kMouseTrackingUserCancelled and is handed over in
// key (one reference for the caller). With a clock only a test moves and
// nothing queued, a held button went up where the mouse is, and a menu
// waiting for a press answers kMouseTrackingTimedOut.
MouseTrackingResult TrackMenuMouse(bool held, HIPoint& global, EventRef& key);

} // namespace Carbon::Internal

namespace Carbon::Internal {

// The standard behaviour of a bare view, on which the standard kinds build.
OSStatus ViewStandardHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                             EventRef event);

// Mouse movements and the wheel, from the application's standard handler:
// tracking areas and help tags follow the mouse (dragging: with a button
// held); the wheel goes to the view under the mouse and on up its
// superviews until one takes it.
void MouseMoved(HIPoint global, UInt32 modifiers, bool dragging);
OSStatus MouseWheel(EventRef event, HIPoint global);
// Drops the tracking areas and help tag of a view that goes away.
void ForgetViewServices(ControlRef view);

} // namespace Carbon::Internal
