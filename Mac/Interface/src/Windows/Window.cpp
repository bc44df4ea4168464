// The framework window: events, size negotiation with the view tree, focus
// commits, the close protocol and the window's scripting object.
#include "Interface/Windows/Window.h"

#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/Controls/Control.h"
#include "Interface/Controls/FieldEdit.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Events/CarbonEvent.h"
#include "Interface/Events/EventParameter.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Windows/SheetWindow.h"
#include "Platform/AEDescListWrapper.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ActionQueue.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/Menus.h>
#include <Carbon/Printing.h>
#include <Carbon/ThemeCursors.h>
#include <CoreServices/AEObjects.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iterator>
#include <vector>

namespace MacFramework {

using AppleEventWrappers::Desc;
using AppleEventWrappers::Stream;

namespace {

// Four-character codes shared with scripts and menus, so the values matter and the names do not;
// shorter ones such as 'ID  ' and 'ask ' are padded with spaces to four. 'clos' appears twice
// because the close Apple event and the close menu command are separate code spaces that happen to
// agree.
enum : std::uint32_t {
    cWindow = 'cwin',
    kAECloseEvent = 'clos',
    kCloseCommand = 'clos',
    keySaveOptions = 'savo',
    kAEAsk = 'ask ',
    pName = 'pnam',
    pID = 'ID  ',
    pIndex = 'pidx',
    pBounds = 'pbnd',
    pDocument = 'docu',
    pHasCloseBox = 'hclb',
    pHasTitleBar = 'ptit',
    pIsFloating = 'isfl',
    pIsMiniaturizable = 'ismn',
    pIsMiniaturized = 'pmnd',
    pIsModal = 'pmod',
    pIsResizable = 'prsz',
    pVisible = 'pvis',
    pIsZoomable = 'iszm',
    pIsZoomed = 'pzum',
};

// Window events with no name in the toolbox headers.
constexpr UInt32 kEventWindowUpdate = 1;

const EventTypeSpec kEventTypes[] = {
    {kEventClassWindow, kEventWindowBoundsChanged},
    {kEventClassWindow, kEventWindowZoomed},
    {kEventClassWindow, kEventWindowUpdate},
    {kEventClassWindow, kEventWindowGetIdealSize},
    {kEventClassWindow, kEventWindowGetMinimumSize},
    {kEventClassWindow, kEventWindowGetMaximumSize},
    {kEventClassWindow, kEventWindowClose},
    {kEventClassWindow, kEventWindowClickContentRgn},
    {kEventClassWindow, kEventWindowFocusAcquired},
    {kEventClassWindow, kEventWindowFocusRelinquish},
    {kEventClassWindow, kEventWindowActivated},
    {kEventClassWindow, kEventWindowDeactivated},
    {kEventClassWindow, kEventWindowSheetOpening},
    {kEventClassWindow, kEventWindowSheetOpened},
    {kEventClassCommand, kEventCommandProcess},
    {kEventClassCommand, kEventCommandUpdateStatus},
    {kEventClassKeyboard, kEventRawKeyDown},
    {kEventClassKeyboard, kEventRawKeyRepeat},
};

// Incremented before use, so the first window gets 1. A number is not given back when its window
// goes, so a script's old reference does not reach a newer window.
UInt32 sNextApplescriptID = 0;

// The windows scripts see, front to back over every class, shown or not.
std::vector<Window*> ApplescriptWindows() {
    // Built afresh on each call, because the order follows the screen; the pointers are good only
    // until a window closes.
    std::vector<Window*> found;
    for (WindowRef window = GetWindowList(); window != nullptr; window = GetNextWindow(window)) {
        Window* object = Window::GetWindowObject(window);
        if (object != nullptr && object->IsVisibleToApplescript()) {
            found.push_back(object);
        }
    }
    return found;
}

// A size value as QuickDraw holds it.
short SizeValue(float value) {
    // NaN is caught first, as converting it to short is undefined. Large values are capped before
    // the conversion, and fractions are dropped: 340.8 gives 340, and -5 gives 0.
    if (std::isnan(value) || value <= 0) {
        return 0;
    }
    return static_cast<short>(std::trunc(std::min(value, Window::kMaximumWindowSize)));
}

// Holds a computed edge within QuickDraw's 16 bits instead of letting it wrap: 32700 + 204 = 32904
// becomes 32767.
short ClampToShort(long value) {
    return static_cast<short>(std::clamp<long>(value, SHRT_MIN, SHRT_MAX));
}

} // namespace

// The new window's reference until the object has taken it over: a
// constructor that fails disposes of the window again.
struct Window::OwnedWindow {
    WindowRef window;
    ~OwnedWindow() {
        if (window != nullptr) {
            DisposeWindow(window);
        }
    }
};

// Delegates so that the toolbox window exists before the base class, which needs its WindowRef, is
// built. The temporary OwnedWindow lives until the delegated constructor ends, so an exception in
// it disposes of the window.
Window::Window(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds)
    : Window(OwnedWindow{MakeWindow(windowClass, attributes, contentBounds)}) {}

Window::Window(OwnedWindow&& window)
    : WindowEventHandler(window.window)
    , mEventTypes(*this, static_cast<UInt32>(std::size(kEventTypes)), kEventTypes)
    , mRootControl(std::make_unique<RootControl>(*this))
    , mApplescriptID(++sNextApplescriptID) {
    // The property stores the bytes of the pointer itself, hence the address of a local holding
    // this; GetWindowObject reads them back.
    Window* self = this;
    ThrowIfError(
        SetWindowProperty(window.window, kPropertyCreator, kWindowObjectTag, sizeof self, &self));
    // The creator's reference, which keeps the object alive until Close gives it back. Ownership
    // leaves the guard only on the last line, when nothing is left that can throw.
    AddTokenReference();
    window.window = nullptr;
}

// Takes things down from the inside out: the views go while the window still exists, the handler
// goes before the window so that disposing sends no event to a half-destroyed object, and the
// property goes so that GetWindowObject no longer finds it.
Window::~Window() {
    WindowRef window = GetWindowRef();
    // A print or page-setup sheet still showing is answered (cancelled)
    // while the views it may reach are still here.
    Carbon::CancelPrintDialog(window);
    HideWindow(window);
    mRootControl.reset();
    if (mLastFocusedView != nullptr) {
        Carbon::ReleaseView(mLastFocusedView);
    }
    RemoveEventHandler();
    RemoveWindowProperty(window, kPropertyCreator, kWindowObjectTag);
    DisposeWindow(window);
}

WindowRef Window::MakeWindow(WindowClass windowClass, WindowAttributes attributes,
                             const Rect* bounds) {
    WindowRef window = nullptr;
    ThrowIfError(
        CreateNewWindow(windowClass, attributes | kWindowCompositingAttribute, bounds, &window));
    // Views that take drags track them themselves in this toolbox: there is
    // nothing to turn on.
    return window;
}

Window* Window::GetWindowObject(WindowRef window) {
    // A null window, one without the framework's property and one whose destructor has already
    // removed it all give null, so a walk over the toolbox's window list can pass in whatever it
    // meets.
    Window* object = nullptr;
    if (window == nullptr || GetWindowProperty(window, kPropertyCreator, kWindowObjectTag,
                                               sizeof object, nullptr, &object) != noErr) {
        return nullptr;
    }
    return object;
}

// ---- Events ----

OSStatus Window::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    // Decides per event whether the toolbox still gets its turn: eventNotHandledErr lets the event
    // travel on, noErr ends it here. Keys and clicks are passed on first and the focus is compared
    // afterwards, since the handlers further on may move it.
    const UInt32 eventClass = GetEventClass(event);
    const UInt32 kind = GetEventKind(event);
    if (eventClass == kEventClassKeyboard &&
        (kind == kEventRawKeyDown || kind == kEventRawKeyRepeat)) {
        // A key may close the window; it lives until the key is done.
        AppleEventWrappers::ObjectReference hold(this);
        const OSStatus status = CallNextEventHandler(callRef, event);
        const UInt32 code = EventParameter<UInt32>(event, kEventParamKeyCode, 0);
        // Tab and the keypad's Enter also commit the control that now has the focus; another key
        // commits only when the focus has moved.
        if (code == kVK_Tab || code == kVK_ANSI_KeypadEnter) {
            CommitFocusedControl();
        } else {
            CheckForChangedFocus();
        }
        return status;
    }
    if (eventClass != kEventClassWindow) {
        return EventHandler::HandleEvent(callRef, event);
    }
    switch (kind) {
    case kEventWindowClose: {
        // Closing can drop the last reference, so the object is held until the handler returns;
        // noErr keeps the toolbox's own handler from disposing of the window as well.
        AppleEventWrappers::ObjectReference hold(this);
        HandleUserCloseRequest();
        return noErr;
    }
    case kEventWindowActivated:
        WindowActivated();
        return eventNotHandledErr;
    case kEventWindowDeactivated:
        // The keys go to another window: what was typed here is kept.
        EndFieldEdit();
        WindowDeactivated();
        return eventNotHandledErr;
    case kEventWindowSheetOpening:
        SheetOpening();
        return eventNotHandledErr;
    case kEventWindowSheetOpened:
        SheetOpened();
        return eventNotHandledErr;
    case kEventWindowGetIdealSize:
    case kEventWindowGetMinimumSize:
    case kEventWindowGetMaximumSize: {
        // The toolbox reads the answer from the event's dimensions parameter, so the size must be
        // written back before noErr is returned.
        Point size{0, 0};
        if (kind == kEventWindowGetIdealSize) {
            GetWindowIdealSize(size);
        } else if (kind == kEventWindowGetMinimumSize) {
            GetWindowMinimumSize(size);
        } else {
            GetWindowMaximumSize(size);
        }
        ThrowIfError(
            SetEventParameter(event, kEventParamDimensions, typeQDPoint, sizeof size, &size));
        return noErr;
    }
    case kEventWindowBoundsChanged: {
        const UInt32 attributes = EventParameter<UInt32>(event, kEventParamAttributes, 0);
        const Rect previous = EventParameter<Rect>(event, kEventParamPreviousBounds);
        const Rect current = EventParameter<Rect>(event, kEventParamCurrentBounds);
        BoundsChanged(attributes, previous, current);
        return noErr;
    }
    case kEventWindowClickContentRgn: {
        Control::DrawingState state;
        AppleEventWrappers::ObjectReference hold(this);
        const OSStatus status = CallNextEventHandler(callRef, event);
        CheckForChangedFocus();
        return status;
    }
    case kEventWindowCursorChange: {
        Point where{0, 0};
        ThrowIfError(GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr,
                                       sizeof where, nullptr, &where));
        ChangeCursor(where, EventParameter<UInt32>(event, kEventParamKeyModifiers, 0));
        return noErr;
    }
    case kEventWindowUpdate:
    case kEventWindowZoomed:
    case kEventWindowFocusAcquired:
    case kEventWindowFocusRelinquish:
        return eventNotHandledErr;
    default:
        return EventHandler::HandleEvent(callRef, event);
    }
}

OSStatus Window::UpdateMenuCommandStatus(const HICommand& command) {
    // Undo and redo belong to the typing queue while there is one; without one they fall through
    // to eventNotHandledErr, so that another handler may take them. The queue supplies both the
    // menu text and whether the item is enabled.
    if (mTypingQueue != nullptr && (command.commandID == 'undo' || command.commandID == 'redo')) {
        String text;
        const bool enabled = command.commandID == 'undo' ? mTypingQueue->GetUndoMenuText(text)
                                                         : mTypingQueue->GetRedoMenuText(text);
        SetCommandItemText(command, text.Get());
        EnableCommandItem(command, enabled);
        return noErr;
    }
    if (command.commandID != kCloseCommand) {
        return eventNotHandledErr;
    }
    EnableCommandItem(command, (GetAttributes() & kWindowCloseBoxAttribute) != 0);
    return noErr;
}

OSStatus Window::ProcessCommand(const HICommand& command, UInt32) {
    // Takes the same commands that UpdateMenuCommandStatus enables; the two must stay in step.
    if (mTypingQueue != nullptr && (command.commandID == 'undo' || command.commandID == 'redo')) {
        if (command.commandID == 'undo') {
            mTypingQueue->Undo();
        } else {
            mTypingQueue->Redo();
        }
        return noErr;
    }
    if (command.commandID != kCloseCommand) {
        return eventNotHandledErr;
    }
    AppleEventWrappers::ObjectReference hold(this);
    HandleCloseRequest(kAEAsk, nullptr);
    return noErr;
}

// ---- Display and closing ----

void Window::InitialDisplay(UInt32 positionMethod, bool resizeToIdeal) {
    WindowRef window = GetWindowRef();
    // The order matters: size first, then the layout, then the screen limits, which may shrink the
    // window, and only then the position. The window is shown last, so the steps before are not
    // seen. A positionMethod of 0 skips the positioning.
    if (resizeToIdeal) {
        ResizeToIdealSize();
    }
    // The views are placed even when the size stayed as it was, which
    // sends no bounds change.
    mRootControl->RepositionSubcontrols(true, true);
    ConstrainWindowToScreen(window, kWindowStructureRgn,
                            kWindowConstrainMayResize | kWindowConstrainMoveRegardlessOfFit,
                            nullptr, nullptr);
    if (positionMethod != 0) {
        RepositionWindow(window, nullptr, positionMethod);
    }
    SelectWindow(window);
    ThrowIfError(TransitionWindow(window, kWindowZoomTransitionEffect, kWindowShowTransitionAction,
                                  nullptr));
}

void Window::HandleUserCloseRequest() {
    HandleCloseRequest(kAEAsk, nullptr);
}

void Window::HandleCloseRequest(OSType, CFURLRef) {
    // The base closes at once, whatever the saving option says.
    Close();
}

void Window::Close() {
    if (!mCreatorReferenceHeld) {
        return; // a second close must not take a script's reference
    }
    // Cleared before the sheets are answered, because an answer may ask this window to close
    // again; that inner call then returns at the check above.
    mCreatorReferenceHeld = false;
    // Every sheet is answered (cancelled) and gone before the views go: a
    // sheet left behind could act on what the window shows after it went.
    CloseSheets();
    // A print or page-setup sheet is answered (cancelled) before the views go.
    Carbon::CancelPrintDialog(GetWindowRef());
    // Monitors are told while the object is still whole; no member may be touched after the next
    // line.
    Broadcast(&WindowMonitor::ClosingWindow, this);
    RemoveTokenReference(); // may delete this
}

void Window::RememberSheet(SheetWindow& sheet) {
    // A sheet shown again keeps its first place in the list; CloseSheets works from the back.
    if (std::find(mSheets.begin(), mSheets.end(), &sheet) == mSheets.end()) {
        mSheets.push_back(&sheet);
    }
}

void Window::ForgetSheet(SheetWindow& sheet) {
    std::erase(mSheets, &sheet);
}

void Window::CloseSheets() {
    const AppleEventWrappers::ObjectReference hold(this);
    // Each round takes the newest sheet out of the list, by its own close
    // or by CloseWithParent, so the walk ends even when an answer shows
    // another sheet.
    while (!mSheets.empty()) {
        SheetWindow* sheet = mSheets.back();
        {
            // Keeps the sheet alive through its answer. A sheet that closed itself while answering
            // may therefore still be listed, as its destructor has not run; CloseWithParent then
            // unlists it, and Close returns at once because the creator's reference is already
            // given back.
            const AppleEventWrappers::ObjectReference holdSheet(sheet);
            // A failing answer is logged and does not stop the close; the sheet is still removed
            // below.
            try {
                sheet->ParentClosing();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "Window: a sheet's answer to its parent closing failed: %s\n",
                             e.what());
            }
            if (std::find(mSheets.begin(), mSheets.end(), sheet) != mSheets.end()) {
                sheet->CloseWithParent();
            }
        }
    }
}

// ---- Hooks ----

bool Window::AcceptDragToTextView(DragRef, TextView&) {
    return true;
}

bool Window::FilterKey(Control&, std::u16string&, UInt32&) {
    return true;
}

void Window::GetDefaultToolbarIdentifiers(CFMutableArrayRef) {}

void Window::GetAllowedToolbarIdentifiers(CFMutableArrayRef) {}

void Window::GetSelectableToolbarIdentifiers(CFMutableArrayRef) {}

HIToolbarItemRef Window::CreateToolbarItemWithIdentifier(CFStringRef, CFTypeRef) {
    return nullptr;
}

bool Window::IsVisibleToApplescript() const {
    // A window that answers false, as a sheet does, drops out of the index, the count and the
    // lookups by number, ID and name.
    return true;
}

// ---- Scripting ----

void Window::CreateObjectSpecifier(AEDesc* specifier) const {
    // Names the window by ID in the null container, which stands for the application. The ID stays
    // right when windows change places, as an index would not.
    AEDesc application{typeNull, nullptr};
    Desc key(static_cast<std::int32_t>(mApplescriptID));
    Desc made(cWindow, &application, formUniqueID, &key);
    made.MoveInto(specifier);
}

std::uint32_t Window::GetAppleEventObjectClass() const {
    return cWindow;
}

void Window::GetProperty(std::uint32_t code, Stream& stream, std::uint32_t requestedType) {
    WindowRef window = GetWindowRef();
    const WindowAttributes attributes = GetAttributes();
    // Codes not known here go to Object. GetProperties has its own list of the codes, so a
    // property added here must be added there to appear in the full record.
    switch (code) {
    case pName:
        stream << GetTitle();
        return;
    case pID:
        stream.WriteData(mApplescriptID, typeUInt32);
        return;
    case pIndex:
        stream << static_cast<std::int32_t>(GetApplescriptIndex());
        return;
    case pBounds: {
        Rect bounds{};
        GetWindowBounds(kWindowStructureRgn, &bounds);
        // Top, left, bottom, right: the order in which SetProperty reads them back.
        Stream::List list(stream);
        stream << static_cast<std::int16_t>(bounds.top) << static_cast<std::int16_t>(bounds.left)
               << static_cast<std::int16_t>(bounds.bottom)
               << static_cast<std::int16_t>(bounds.right);
        return;
    }
    case pDocument:
        stream << static_cast<std::uint32_t>(cMissingValue);
        return;
    case pHasCloseBox:
        stream << ((attributes & kWindowCloseBoxAttribute) != 0);
        return;
    case pHasTitleBar:
        stream << ((attributes & kWindowNoTitleBarAttribute) == 0);
        return;
    case pIsFloating: {
        WindowClass windowClass = 0;
        ThrowIfError(GetWindowClass(window, &windowClass));
        stream << (windowClass == kFloatingWindowClass);
        return;
    }
    case pIsMiniaturizable:
        stream << static_cast<bool>(IsWindowCollapsable(window));
        return;
    case pIsMiniaturized:
        stream << static_cast<bool>(IsWindowCollapsed(window));
        return;
    case pIsModal: {
        WindowModality modality = kWindowModalityNone;
        ThrowIfError(GetWindowModality(window, &modality, nullptr));
        // A window modal to its parent only, as a sheet is, does not count.
        stream << (modality == kWindowModalitySystemModal || modality == kWindowModalityAppModal);
        return;
    }
    case pIsResizable:
        stream << ((attributes & kWindowResizableAttribute) != 0);
        return;
    case pVisible:
        stream << static_cast<bool>(IsWindowVisible(window));
        return;
    case pIsZoomable:
        stream << ((attributes & kWindowFullZoomAttribute) != 0);
        return;
    case pIsZoomed:
        stream << IsInStandardState();
        return;
    default:
        Object::GetProperty(code, stream, requestedType);
    }
}

void Window::GetProperties(Stream& stream) {
    Object::GetProperties(stream);
    for (const std::uint32_t code : {pName, pID, pIndex, pBounds, pDocument, pHasCloseBox,
                                     pHasTitleBar, pIsFloating, pIsMiniaturizable, pIsMiniaturized,
                                     pIsModal, pIsResizable, pVisible, pIsZoomable, pIsZoomed}) {
        stream.WriteKey(code);
        GetProperty(code, stream, typeWildCard);
    }
}

void Window::SetProperty(std::uint32_t code, const AEDesc* value) {
    WindowRef window = GetWindowRef();
    switch (code) {
    case pBounds: {
        // A list of other than four entries is ignored without an error.
        const AppleEventWrappers::DescList list(value);
        if (list.size() != 4) {
            return;
        }
        std::int16_t top = 0, left = 0, bottom = 0, right = 0;
        list.Get(0, top);
        list.Get(1, left);
        list.Get(2, bottom);
        list.Get(3, right);
        // The minimum size is the content's: the frame around the content
        // comes on top of it.
        Rect structure{}, content{};
        GetWindowBounds(kWindowStructureRgn, &structure);
        GetWindowBounds(kWindowContentRgn, &content);
        Point minimum{0, 0};
        GetWindowMinimumSize(minimum);
        // Example: a content minimum of 200, a structure 308 wide and a content 300 wide give 200
        // + 308 - 300 = 208. A request with left 50 and right 150 is only 100 wide, so right
        // becomes 50 + 208 = 258 and left stays as asked.
        const long minimumWidth =
            minimum.h + (structure.right - structure.left) - (content.right - content.left);
        const long minimumHeight =
            minimum.v + (structure.bottom - structure.top) - (content.bottom - content.top);
        Rect bounds{top, left, bottom, right};
        if (right - left < minimumWidth) {
            bounds.right = ClampToShort(left + minimumWidth);
        }
        if (bottom - top < minimumHeight) {
            bounds.bottom = ClampToShort(top + minimumHeight);
        }
        SetWindowBounds(kWindowStructureRgn, &bounds);
        ConstrainWindowToScreen(window, kWindowStructureRgn,
                                kWindowConstrainMoveRegardlessOfFit | kWindowConstrainAllowPartial,
                                nullptr, nullptr);
        return;
    }
    case pIndex: {
        const long wanted = AppleEventWrappers::AEParameter<std::int32_t, typeSInt32>(value).Get();
        const long current = GetApplescriptIndex();
        // Indexes run from 1 at the front; one that is out of range or already right changes
        // nothing.
        if (wanted == current || wanted < 1 || wanted > CountApplescriptWindows()) {
            return;
        }
        if (wanted == 1) {
            SelectWindow(window);
            return;
        }
        // Finds the window this one must end up behind; the lookup counts from 0. Going from 2 to
        // 4 it goes behind the present fourth, at 4 - 1 = 3, which moves up when the window leaves
        // its place. Going from 4 to 2 it goes behind the first, at 2 - 2 = 0.
        Window* behind = FindByApplescriptIndex(current < wanted ? wanted - 1 : wanted - 2);
        if (behind != nullptr) {
            SendBehind(window, behind->GetWindowRef());
        }
        return;
    }
    case pIsMiniaturized:
        ThrowIfError(CollapseWindow(
            window, AppleEventWrappers::AEParameter<bool, typeBoolean>(value).Get()));
        return;
    case pVisible:
        if (AppleEventWrappers::AEParameter<bool, typeBoolean>(value).Get()) {
            ShowWindow(window);
        } else {
            HideWindow(window);
        }
        return;
    case pIsZoomed: {
        const bool zoomed = AppleEventWrappers::AEParameter<bool, typeBoolean>(value).Get();
        // Zooming a window already in the wanted state is skipped. The size passed is the one
        // IsInStandardState tests with, so that the state reads back as set.
        if (zoomed != IsInStandardState()) {
            Point size{0, 0};
            GetWindowMaximumSize(size);
            ThrowIfError(ZoomWindowIdeal(window, zoomed ? inZoomOut : inZoomIn, &size));
        }
        return;
    }
    default:
        Object::SetProperty(code, value);
    }
}

OSErr Window::HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                             const AEDesc* event, AEDesc* reply) {
    if (eventClass == AppleEventWrappers::kAECoreSuite && eventID == kAECloseEvent) {
        // An event without a saving option is treated as asking.
        const std::uint32_t saving = AppleEventWrappers::AEParameter<std::uint32_t, typeEnumerated>(
                                         event, keySaveOptions, kAEAsk)
                                         .Get();
        HandleCloseRequest(saving, nullptr);
        return noErr;
    }
    return Object::HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
}

bool Window::IsInStandardState() {
    // The maximum size counts as the zoomed size here and in SetProperty; the two must stay the
    // same.
    Point size{0, 0};
    GetWindowMaximumSize(size);
    return IsWindowInStandardState(GetWindowRef(), &size, nullptr);
}

// ---- Size negotiation ----

void Window::GetWindowIdealSize(Point& size) {
    // The margins are added around the root's ideal size: 20 left, 300 wide and 20 right give 340.
    const Geometry& g = mRootControl->GetGeometry();
    SetSize(size, g.mFullLeft + g.mIdealWidth + g.mFullRight,
            g.mFullTop + g.mIdealHeight + g.mFullBottom);
}

void Window::GetWindowMinimumSize(Point& size) {
    const Geometry& g = mRootControl->GetGeometry();
    SetSize(size, g.mFullLeft + g.mMinWidth + g.mFullRight,
            g.mFullTop + g.mMinHeight + g.mFullBottom);
}

void Window::GetWindowMaximumSize(Point& size) {
    // Maxima are added with AddMax rather than a plain sum, and SizeValue caps the result at
    // kMaximumWindowSize.
    const Geometry& g = mRootControl->GetGeometry();
    SetSize(size, Geometry::AddMax(Geometry::AddMax(g.mMaxWidth, g.mFullLeft), g.mFullRight),
            Geometry::AddMax(Geometry::AddMax(g.mMaxHeight, g.mFullTop), g.mFullBottom));
}

void Window::SetSize(Point& point, float width, float height) {
    point.h = SizeValue(width);
    point.v = SizeValue(height);
}

void Window::BoundsChanged(UInt32 attributes, const Rect& previous, const Rect& current) {
    // A move alone changes no layout. For a size change each direction is compared by itself: from
    // left 0, right 400 to left 10, right 410 the width is still 400, so widthChanged is false.
    if (!(attributes & kWindowBoundsChangeSizeChanged)) {
        return;
    }
    const bool widthChanged = previous.right - previous.left != current.right - current.left;
    const bool heightChanged = previous.bottom - previous.top != current.bottom - current.top;
    mRootControl->RepositionSubcontrols(widthChanged, heightChanged);
}

void Window::ChangeCursor(Point globalMouse, UInt32 modifiers) {
    // The deepest view under the mouse decides: a framework control through its SetCursor, another
    // view through the toolbox. If neither sets a cursor the arrow is set, so the cursor of a view
    // just left does not linger.
    Point local = globalMouse;
    GlobalToLocal(&local);
    HIPoint where = CGPointMake(local.h, local.v);
    HIViewRef hit = nullptr;
    HIViewRef content = GetContentView();
    if (content != nullptr) {
        HIViewGetSubviewHit(content, &where, true, &hit);
    }
    bool set = false;
    if (hit != nullptr) {
        if (Control* control = Control::GetControlObject(hit)) {
            set = control->SetCursor(local, modifiers);
        } else {
            Boolean handled = false;
            HandleControlSetCursor(hit, local, modifiers, &handled);
            set = handled;
        }
    }
    if (!set) {
        SetThemeCursor(kThemeArrowCursor);
    }
}

// Called from HandleEvent, as are the three below. It answers eventNotHandledErr after them, so an
// override need not pass the event on.
void Window::WindowActivated() {}

void Window::WindowDeactivated() {}

void Window::SheetOpening() {}

void Window::SheetOpened() {}

// ---- The window ----

String Window::GetTitle() const {
    CFStringRef title = nullptr;
    ThrowIfError(CopyWindowTitleAsCFString(GetWindowRef(), &title));
    // The copied title already carries a reference for the caller; retaining it once more would
    // leak it.
    return String::AlreadyRetained(title);
}

HIViewRef Window::GetContentView() const {
    HIViewRef content = nullptr;
    // The status is not checked: when no content view is found the result stays null, and callers
    // must test for it.
    HIViewFindByID(HIViewGetRoot(GetWindowRef()), kHIViewWindowContentID, &content);
    return content;
}

WindowAttributes Window::GetAttributes() const {
    WindowAttributes attributes = kWindowNoAttributes;
    ThrowIfError(::GetWindowAttributes(GetWindowRef(), &attributes));
    return attributes;
}

void Window::GetWindowBounds(WindowRegionCode region, Rect* bounds) const {
    ThrowIfError(::GetWindowBounds(GetWindowRef(), region, bounds));
}

void Window::SetWindowBounds(WindowRegionCode region, const Rect* bounds) {
    ThrowIfError(::SetWindowBounds(GetWindowRef(), region, bounds));
}

void Window::LocalToGlobal(Point* point) const {
    // The port's corner on the screen is the origin of local points: with left at 100, a local h
    // of 15 is 115 on the screen. GlobalToLocal subtracts the same corner.
    Rect port{};
    GetWindowBounds(kWindowGlobalPortRgn, &port);
    point->h = static_cast<short>(point->h + port.left);
    point->v = static_cast<short>(point->v + port.top);
}

void Window::GlobalToLocal(Point* point) const {
    Rect port{};
    GetWindowBounds(kWindowGlobalPortRgn, &port);
    point->h = static_cast<short>(point->h - port.left);
    point->v = static_cast<short>(point->v - port.top);
}

void Window::ResizeToIdealWidth() {
    Rect content{};
    GetWindowBounds(kWindowContentRgn, &content);
    Point ideal{0, 0};
    GetWindowIdealSize(ideal);
    // The left edge stays and the right one moves: left 100 and an ideal width of 340 give 440.
    content.right = ClampToShort(long{content.left} + ideal.h);
    SetWindowBounds(kWindowContentRgn, &content);
}

void Window::ResizeToIdealHeight() {
    Rect content{};
    GetWindowBounds(kWindowContentRgn, &content);
    Point ideal{0, 0};
    GetWindowIdealSize(ideal);
    content.bottom = ClampToShort(long{content.top} + ideal.v);
    SetWindowBounds(kWindowContentRgn, &content);
}

void Window::ResizeToIdealSize() {
    // The ideal size is read again after the width is set, so that a height that changes with the
    // width can be taken up.
    ResizeToIdealWidth();
    ResizeToIdealHeight();
}

OSStatus Window::UpdateNow() {
    // Sends the update at once instead of waiting for the event loop. HandleEvent passes this
    // event on to the handlers after it, and the status of the send is ignored.
    CarbonEvent update(kEventClassWindow, kEventWindowUpdate);
    update.AddParameter(kEventParamDirectObject, GetWindowRef());
    SendEventToEventTarget(update, GetEventTarget());
    return noErr;
}

// ---- Keyboard focus ----

UInt32 Window::GetLastMouseModifiers() const {
    return Carbon::GetWindowMouseModifiers(GetWindowRef());
}

Control* Window::GetControlWithKeyboardFocus() const {
    ControlRef focus = nullptr;
    // Null covers three cases: no focus, a failed query, and a focused view that has no framework
    // control.
    if (GetKeyboardFocus(GetWindowRef(), &focus) != noErr || focus == nullptr) {
        return nullptr;
    }
    return Control::GetControlObject(focus);
}

void Window::CheckForChangedFocus() {
    Control* current = GetControlWithKeyboardFocus();
    // The last focused view is held, not its object: an object destroyed
    // since then is gone from its view and has nothing left to commit.
    Control* last =
        mLastFocusedView != nullptr ? Control::GetControlObject(mLastFocusedView) : nullptr;
    if (current == last) {
        return;
    }
    // The new view is recorded before anything is committed: a commit that leads back here without
    // moving the focus finds no difference and returns, so an edit is not applied twice. The new
    // view is retained before the old one is released.
    ControlRef previous = mLastFocusedView;
    mLastFocusedView = current != nullptr ? current->GetControlRef() : nullptr;
    if (mLastFocusedView != nullptr) {
        Carbon::RetainView(mLastFocusedView);
    }
    if (previous != nullptr) {
        Carbon::ReleaseView(previous);
    }
    if (last != nullptr) {
        // The edit in the field the keys left is applied, however they left
        // it (Tab, a click, a tab of the window switched).
        last->CommitFieldChanges(last);
        last->CommitControlChanges();
    }
}

void Window::EndFieldEdit() {
    // The cast gives null both without a focused control and for a control that is no TypedField.
    // Only the edit is ended; the focus is not moved here.
    if (auto* field = dynamic_cast<TypedField*>(GetControlWithKeyboardFocus())) {
        field->GetEdit().End();
    }
}

void Window::CommitFocusedControl() {
    // First settles a focus that moved, committing the control it left, then commits the control
    // that has it now. When the focus has not moved, the second step alone does the work. The
    // object is looked up from the view again, as the first commit may have destroyed it.
    CheckForChangedFocus();
    if (mLastFocusedView != nullptr) {
        if (Control* control = Control::GetControlObject(mLastFocusedView)) {
            control->CommitControlChanges();
        }
    }
}

// ---- Debugging ----

void Window::DebugViews() {}

void Window::DebugHIView(int indent, HIViewRef view) {
    // The copied class ID is a reference to release, which the wrapper does; name stays empty
    // without one.
    const RetainedCFTypeRef<CFStringRef> classID(HIObjectCopyClassID(view));
    char name[256] = "";
    if (classID.Get() != nullptr) {
        CFStringGetCString(classID.Get(), name, sizeof name, kCFStringEncodingISOLatin1);
    }
    HIRect frame = CGRectMake(0, 0, 0, 0);
    HIViewGetFrame(view, &frame);
    // Indents by four spaces a level, so indent 2 prints 8; then come the class, x, y, width and
    // height, with the frame in the parent's coordinates.
    std::fprintf(stderr, "%*s%-30s %3.0f %3.0f %3.0f %3.0f\n", indent * 4, "", name,
                 static_cast<double>(frame.origin.x), static_cast<double>(frame.origin.y),
                 static_cast<double>(frame.size.width), static_cast<double>(frame.size.height));
    for (HIViewRef sub = HIViewGetFirstSubview(view); sub != nullptr;
         sub = HIViewGetNextView(sub)) {
        DebugHIView(indent + 1, sub);
    }
}

// ---- Scripting order ----

Window* Window::FindByApplescriptIndex(long index) {
    // Counts from 0, unlike GetApplescriptIndex and the index scripts use, which start at 1.
    const auto windows = ApplescriptWindows();
    if (index < 0 || static_cast<std::size_t>(index) >= windows.size()) {
        return nullptr;
    }
    return windows[static_cast<std::size_t>(index)];
}

Window* Window::FindByApplescriptID(UInt32 id) {
    for (Window* window : ApplescriptWindows()) {
        if (window->mApplescriptID == id) {
            return window;
        }
    }
    return nullptr;
}

Window* Window::FindByApplescriptName(const String& name) {
    // Titles need not be unique; the frontmost match wins.
    for (Window* window : ApplescriptWindows()) {
        if (window->GetTitle() == name) {
            return window;
        }
    }
    return nullptr;
}

long Window::CountApplescriptWindows() {
    return static_cast<long>(ApplescriptWindows().size());
}

long Window::GetApplescriptIndex() const {
    const auto windows = ApplescriptWindows();
    const auto found = std::find(windows.begin(), windows.end(), this);
    if (found == windows.end()) {
        // Scripts do not see this window, so no number fits; without the throw the result would be
        // one more than the count.
        ThrowIfError(errAENoSuchObject);
    }
    return static_cast<long>(found - windows.begin()) + 1;
}

} // namespace MacFramework
