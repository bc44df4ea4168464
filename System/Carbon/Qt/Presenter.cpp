// The presenter: one frameless Qt window per visible toolbox window, showing
// its composited view tree, and the event loop's wait, wake and idle hooks
// over Qt's event dispatcher, so Qt input and posts from other threads both
// wake the loop.
#include "DesktopDrag.h"
#include "RasterBackEnd.h"
#include "ThemeCursorShape.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/DialogAlertPresenter.h>
#include <Carbon/Drag.h>
#include <Carbon/EventLoopHooks.h>
#include <Carbon/HIGeometry.h>
#include <Carbon/MacHelp.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreGraphics/CGContextBackEnd.h>
#include <CoreServices/Processes.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCursor>
#include <QDropEvent>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QRegion>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <qguiapplication_platform.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

namespace {

UInt32 Modifiers(::Qt::KeyboardModifiers modifiers) {
    UInt32 result = 0;
    // Control stands in for the command key; Meta for control.
    if (modifiers & ::Qt::ControlModifier) {
        result |= cmdKey;
    }
    if (modifiers & ::Qt::ShiftModifier) {
        result |= shiftKey;
    }
    if (modifiers & ::Qt::AltModifier) {
        result |= optionKey;
    }
    if (modifiers & ::Qt::MetaModifier) {
        result |= controlKey;
    }
    return result;
}

// The Mac virtual key code of a key (0, the code of "a", for keys without
// one of their own: their text says what they are).
UInt32 KeyCode(const QKeyEvent& event) {
    bool keypad = event.modifiers() & ::Qt::KeypadModifier;
    switch (event.key()) {
    case ::Qt::Key_Tab:
    case ::Qt::Key_Backtab:
        return 48;
    case ::Qt::Key_Return:
        return 36;
    case ::Qt::Key_Enter:
        return keypad ? 76 : 36;
    case ::Qt::Key_Escape:
        return 53;
    case ::Qt::Key_Backspace:
        return 51;
    case ::Qt::Key_Delete:
        return 117;
    case ::Qt::Key_Space:
        return 49;
    case ::Qt::Key_Left:
        return 123;
    case ::Qt::Key_Right:
        return 124;
    case ::Qt::Key_Down:
        return 125;
    case ::Qt::Key_Up:
        return 126;
    case ::Qt::Key_Home:
        return 115;
    case ::Qt::Key_End:
        return 119;
    case ::Qt::Key_PageUp:
        return 116;
    case ::Qt::Key_PageDown:
        return 121;
    default:
        return 0;
    }
}

// The character a key without text stands for, as the toolbox gives it.
UniChar KeyCharacter(UInt32 code) {
    switch (code) {
    case 48:
        return '\t';
    case 36:
        return '\r';
    case 76:
        return 0x03;
    case 53:
        return 0x1B;
    case 51:
        return 0x08;
    case 117:
        return 0x7F;
    case 123:
        return 0x1C;
    case 124:
        return 0x1D;
    case 125:
        return 0x1F;
    case 126:
        return 0x1E;
    case 115:
        return 0x01; // Home
    case 119:
        return 0x04; // End
    case 116:
        return 0x0B; // Page Up
    case 121:
        return 0x0C; // Page Down
    default:
        return 0;
    }
}

// The character of a key typed with Control, Alt or Meta, whose text is a
// control character or nothing (Control+Q gives U+0011): the key's own
// character, so that menu key equivalents match. Qt names the Latin keys by
// their upper-case character; shift is a modifier of its own. 0 for keys
// without one.
UniChar ModifiedKeyCharacter(const QKeyEvent& event) {
    const ::Qt::KeyboardModifiers held =
        ::Qt::ControlModifier | ::Qt::AltModifier | ::Qt::MetaModifier;
    int key = event.key();
    if (!(event.modifiers() & held) || key <= 0x20 || key >= 0x7F) {
        return 0;
    }
    return static_cast<UniChar>(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key);
}

void Post(EventRef event) {
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

// What a toolbox window is to the window manager, which decides how it is
// stacked and whether it takes the keys.
enum class Role {
    kDocument, // a window of its own
    kFloating, // floats above the program's document windows
    kDialog,   // an alert or sheet: above its parent, taking the input
    kTag,      // a help tag: shown over everything, never managed or focused
    kMenu,     // the menu bar and open menus: on top, never taking the keys
};

::Qt::WindowFlags FlagsOf(Role role) {
    const ::Qt::WindowFlags frameless = ::Qt::FramelessWindowHint;
    switch (role) {
    case Role::kFloating:
        return ::Qt::Tool | frameless;
    case Role::kDialog:
        return ::Qt::Dialog | frameless;
    case Role::kTag:
        return ::Qt::ToolTip | frameless | ::Qt::WindowDoesNotAcceptFocus;
    case Role::kMenu:
        return ::Qt::Window | frameless | ::Qt::WindowStaysOnTopHint |
               ::Qt::WindowDoesNotAcceptFocus;
    case Role::kDocument:
        break;
    }
    return ::Qt::Window | frameless;
}

// Set when the window manager may have changed the stacking of the
// program's windows behind the toolbox's back.
bool gManagerMayHaveRestacked = false;

// The window manager activated one of the program's windows: an event of
// the presenter's own, queued with the input that came after it, so that the
// toolbox takes the activation in its turn. A key typed right after the
// activation (a busy program reads both at once) then goes to the window the
// window manager shows active, not to the one in front before.
constexpr UInt32 kEventClassPresenter = 'Prsn';
constexpr UInt32 kEventPresenterWindowActivated = 1;
constexpr EventParamName kEventParamPresentedSerial = 'pser';

// Whether the window is still one of the toolbox's (shown or not): a window
// disposed of since is only compared, never read.
bool StillListed(WindowRef window) {
    for (WindowRef listed = GetWindowList(); listed; listed = GetNextWindow(listed)) {
        if (listed == window) {
            return true;
        }
    }
    return false;
}

// Whether the window manager turned to the window (the person did) and the
// toolbox has not taken the turn yet: the keys that come after it are the
// person's for that window. Defined with the presenter.
bool TurnToWaits(WindowRef window);

class PresenterWindow : public QRasterWindow {
public:
    PresenterWindow(WindowRef window, Role role, QWindow* parent)
        : mWindow(window)
        , mSerial(Carbon::GetWindowSerial(window))
        , mRole(role) {
        setFlags(FlagsOf(role));
        // A floating window appears without taking the focus (the window
        // manager is told so through the window's user time, 0): the keys
        // stay where the person types. It can still be focused, so that a
        // click on it takes the keys and acts.
        if (role == Role::kFloating) {
            setProperty("_q_showWithoutActivating", true);
        }
        // Alerts and sheets stay above the window they belong to; floating
        // windows, made transient for the program as a whole, above all of
        // its document windows.
        if (parent) {
            setTransientParent(parent);
        }
    }

    // Whether this Qt window shows the toolbox window in the role: a window
    // made after another was disposed of may have the other's address (a
    // document window opened by a menu's command takes the address of the
    // menu's window), and must not inherit its flags, such as staying on
    // top and refusing the focus.
    bool Presents(WindowRef window, Role role) const {
        return mWindow == window && mSerial == Carbon::GetWindowSerial(window) && mRole == role;
    }
    Role GetRole() const { return mRole; }

    // Places the window at its structure bounds, gives it the window's title,
    // minimises it while the window is collapsed and paints what needs it.
    void Refresh() {
        QString title = QString::fromStdString(Carbon::GetWindowTitle(mWindow));
        if (this->title() != title) {
            setTitle(title);
        }
        if (IsWindowCollapsed(mWindow)) {
            if (!(windowStates() & ::Qt::WindowMinimized)) {
                showMinimized();
            }
            return;
        }
        Rect structure{};
        GetWindowBounds(mWindow, kWindowStructureRgn, &structure);
        QRect frame(structure.left, structure.top, std::max(1, structure.right - structure.left),
                    std::max(1, structure.bottom - structure.top));
        bool whole = false;
        if (geometry() != frame) {
            setGeometry(frame);
        }
        if (mImage.size() != frame.size()) {
            mImage = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
            whole = true;
        }
        if (!isVisible() || (windowStates() & ::Qt::WindowMinimized)) {
            showNormal();
        }
        if (!whole && !Carbon::WindowNeedsDisplay(mWindow)) {
            return;
        }
        CGContextRef context = Carbon::CreateContext(new Carbon::Qt::RasterBackEnd(&mImage),
                                                     mImage.width(), mImage.height());
        CGContextTranslateCTM(context, 0, mImage.height());
        CGContextScaleCTM(context, 1, -1);
        if (whole) {
            CGContextSetRGBFillColor(context, 0.93, 0.93, 0.93, 1);
            CGContextFillRect(context, CGRectMake(0, 0, mImage.width(), mImage.height()));
            Carbon::RenderWholeWindow(mWindow, context);
        } else {
            Carbon::RenderWindow(mWindow, context);
        }
        CGContextRelease(context);
        mPainted = false;
        update();
    }

    // The deepest open menu's window takes the mouse wherever it goes, so
    // that a press outside the program's windows reaches the menu tracking
    // (which closes the menu) instead of another program; and the keys,
    // so that Escape and the arrows reach the menu even when the program
    // was not active when the menu opened (a click on the menu bar right
    // after a click on another program's window). The windowing system
    // grants the grabs only to a mapped window: until then they are asked
    // again when the window is exposed.
    void SetGrabsMouse(bool grabs) {
        mGrabWanted = grabs;
        if (!grabs) {
            setMouseGrabEnabled(false);
            setKeyboardGrabEnabled(false);
        } else if (isExposed()) {
            setMouseGrabEnabled(true);
            setKeyboardGrabEnabled(true);
        }
    }

    // Whether the window may take the keys though its role refuses them
    // (the menu bar while no other window is open).
    bool TakesKeys() const { return !(flags() & ::Qt::WindowDoesNotAcceptFocus); }
    void SetTakesKeys(bool takes) { setFlag(::Qt::WindowDoesNotAcceptFocus, !takes); }

    // Whether the screen shows the window's latest composite: it is exposed
    // and has painted since the composite last changed.
    bool ShowsLatest() const {
        return mPainted && isExposed() && !Carbon::WindowNeedsDisplay(mWindow);
    }

    // Whether the windowing system last said that the window is minimised.
    // Asking to be minimised changes windowStates() at once; this follows
    // only the windowing system's own word.
    bool ShownMinimised() const { return mShownMinimised; }

protected:
    // The composite, and the window's background past its edges: the
    // window can be larger than the composite for a while (a window that
    // shrinks, until the window manager has applied the new size), and a
    // place left unpainted would go on showing whatever was on the screen
    // there before.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(0, 0, mImage);
        const QRegion rest = event->region().subtracted(QRect(QPoint(0, 0), mImage.size()));
        for (const QRect& piece : rest) {
            painter.fillRect(piece, QColor::fromRgbF(0.93f, 0.93f, 0.93f));
        }
        mPainted = true;
    }

    void mousePressEvent(QMouseEvent* event) override { Mouse(kEventMouseDown, *event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Mouse(kEventMouseUp, *event); }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        // Qt reports the second press of a double click twice, as a press
        // and then as a double click: only the press is a mouse-down (the
        // toolbox counts clicks itself). Another down would start a tracking
        // loop that waits for a release that already came.
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        Mouse(event->buttons() ? kEventMouseDragged : kEventMouseMoved, *event);
    }

    void wheelEvent(QWheelEvent* event) override {
        SInt32 lines = WheelLines(*event);
        if (lines == 0) {
            return;
        }
        EventRef carbon =
            NewMouseEvent(kEventMouseWheelMoved, event->globalPosition(), event->modifiers());
        UInt16 axis = mWheelHorizontal ? 0 : 1;
        SetEventParameter(carbon, kEventParamMouseWheelAxis, 'mwax', sizeof(axis), &axis);
        SetEventParameter(carbon, kEventParamMouseWheelDelta, 'long', sizeof(lines), &lines);
        Post(carbon);
    }

    void keyPressEvent(QKeyEvent* event) override {
        Key(IsRepeat(*event) ? kEventRawKeyRepeat : kEventRawKeyDown, *event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!IsRepeat(*event)) {
            Key(kEventRawKeyUp, *event);
        }
    }

    // Whether the keyboard repeats a held key. On X, Qt takes a release
    // and a press of the same key at the same time for the keyboard's
    // repeat; a key that another program sent carries no time at all (0,
    // X's current time), so two of the same key sent one after the other
    // would look alike. Sent keys never come from a held key.
    static bool IsRepeat(const QKeyEvent& event) {
        return event.isAutoRepeat() && event.timestamp() != 0;
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::Expose && mGrabWanted) {
            bool handled = QRasterWindow::event(event);
            if (isExposed()) {
                setMouseGrabEnabled(true);
                setKeyboardGrabEnabled(true);
            }
            return handled;
        }
        if (event->type() == QEvent::Enter) {
            PointerCrossed(static_cast<QEnterEvent*>(event)->globalPosition());
        } else if (event->type() == QEvent::Leave) {
            PointerCrossed(QCursor::pos());
        }
        if (event->type() == QEvent::InputMethodQuery) {
            // The window takes text from input methods.
            auto* query = static_cast<QInputMethodQueryEvent*>(event);
            if (query->queries() & ::Qt::ImEnabled) {
                query->setValue(::Qt::ImEnabled, true);
            }
            query->accept();
            return true;
        }
        if (event->type() == QEvent::InputMethod) {
            // Text that an input method commits arrives as a typed key.
            auto* input = static_cast<QInputMethodEvent*>(event);
            if (!input->commitString().isEmpty()) {
                PostKey(kEventRawKeyDown, 0, 0, input->commitString());
            }
            input->accept();
            return true;
        }
        if (event->type() == QEvent::WindowStateChange) {
            const bool minimised = windowStates() & ::Qt::WindowMinimized;
            if (event->spontaneous()) {
                mShownMinimised = minimised;
            }
            // The windowing system restored the minimised window, or
            // minimised the window itself (a taskbar, a key of the window
            // manager's): the toolbox window follows, so that it stays
            // minimised and opening its document again brings it back.
            if (IsWindowCollapsed(mWindow) && !minimised) {
                CollapseWindow(mWindow, false);
            } else if (!IsWindowCollapsed(mWindow) && minimised && mRole == Role::kDocument) {
                WindowAttributes attributes = 0;
                GetWindowAttributes(mWindow, &attributes);
                if (attributes & kWindowCollapseBoxAttribute) {
                    CollapseWindow(mWindow, true);
                }
            }
        }
        if (event->type() == QEvent::Close) {
            // The toolbox decides whether the window closes, or how a
            // question it asks is left.
            event->ignore();
            Carbon::PostWindowManagerClose(mWindow, mSerial);
            return true;
        }
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // The program's own drag, come back, goes on over the views; a
            // drag of another program's is followed by them too, and taken
            // where a view would take it.
            auto* drag = static_cast<QDropEvent*>(event);
            const HIPoint global = Global(drag->position());
            if (Carbon::Internal::IsOwnDrag(*drag->mimeData())) {
                Carbon::Internal::OwnDragMoved(global);
                drag->acceptProposedAction();
                return true;
            }
            if (event->type() == QEvent::DragEnter) {
                // Taken in, the window hears the moves that follow; each
                // says whether the view under the mouse would take it.
                if (Carbon::Internal::BeginDragFromOutside(*drag->mimeData())) {
                    drag->acceptProposedAction();
                } else {
                    drag->ignore();
                }
            } else if (Carbon::MoveOutsideDrag(global)) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            return true;
        }
        if (event->type() == QEvent::DragLeave) {
            Carbon::Internal::OwnDragLeft();
            Carbon::EndOutsideDrag();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const HIPoint global = Global(drop->position());
            if (Carbon::Internal::IsOwnDrag(*drop->mimeData())) {
                Carbon::Internal::OwnDragDropped(global);
                drop->acceptProposedAction();
            } else if (Carbon::DropOutsideDrag(global) == noErr) {
                drop->acceptProposedAction();
            } else {
                drop->ignore();
            }
            return true;
        }
        return QRasterWindow::event(event);
    }

private:
    // A point of the window in global coordinates.
    HIPoint Global(QPointF local) const {
        Rect structure{};
        GetWindowBounds(mWindow, kWindowStructureRgn, &structure);
        return CGPointMake(structure.left + local.x(), structure.top + local.y());
    }

    // The lines the wheel turned, at the platform's step: a notch (120
    // eighths of a degree) scrolls as many lines as the desktop says (three
    // unless set otherwise). Finer wheels and touchpads turn by parts of a
    // notch, and touchpads that measure in pixels give pixels: what does
    // not yet make a line is kept for the next turn the same way. A turn
    // along the other axis starts afresh.
    SInt32 WheelLines(const QWheelEvent& event) {
        constexpr int kNotch = 120;
        constexpr int kPixelsPerLine = 16;
        bool fine = !event.pixelDelta().isNull();
        QPoint turn = fine ? event.pixelDelta() : event.angleDelta();
        bool horizontal = turn.x() != 0 && turn.y() == 0;
        if (horizontal != mWheelHorizontal || fine != mWheelFine) {
            mWheelHorizontal = horizontal;
            mWheelFine = fine;
            mWheelRest = 0;
        }
        int step = horizontal ? turn.x() : turn.y();
        int unit = fine ? kPixelsPerLine : kNotch;
        mWheelRest += fine ? step : step * QGuiApplication::styleHints()->wheelScrollLines();
        SInt32 lines = mWheelRest / unit;
        mWheelRest -= lines * unit;
        return lines;
    }

    // At the point of the screen the windowing system gives. The window's
    // bounds plus the point within it would be wrong while the window moves:
    // the toolbox has moved it (a title bar dragged) before the windowing
    // system has, and the event's point within the window was taken where
    // the window still was, so a drag would run ahead of the mouse.
    EventRef NewMouseEvent(UInt32 kind, QPointF screen, ::Qt::KeyboardModifiers modifiers) {
        const HIPoint global = CGPointMake(screen.x(), screen.y());
        UInt32 mods = Modifiers(modifiers);
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassMouse, kind, GetCurrentEventTime(),
                    kEventAttributeUserEvent, &event);
        SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof(global), &global);
        SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof(mods), &mods);
        return event;
    }

    // The pointer came into the window or went out of it. The windowing
    // system tells no moves over what is not the program's, nor any when
    // the pointer jumps (another program moved it): without a move here the
    // toolbox would go on taking the pointer to be where it last moved, so
    // tracking areas would not see it leave and a help tag would stay, or
    // show later for a view the pointer has left. The toolbox hears a move
    // to where the pointer now is. While a button is held, the window that
    // took the press hears every move, its leaving included.
    void PointerCrossed(QPointF screen) {
        if (QGuiApplication::mouseButtons() != ::Qt::NoButton) {
            return;
        }
        Post(NewMouseEvent(kEventMouseMoved, screen, QGuiApplication::keyboardModifiers()));
    }

    void Mouse(UInt32 kind, const QMouseEvent& qt) {
        if (kind == kEventMouseDown) {
            // A window manager raises the window it is pressed in.
            gManagerMayHaveRestacked = true;
        }
        EventRef event = NewMouseEvent(kind, qt.globalPosition(), qt.modifiers());
        UInt16 button = qt.button() == ::Qt::RightButton    ? 2
                        : qt.button() == ::Qt::MiddleButton ? 3
                                                            : 1;
        SetEventParameter(event, kEventParamMouseButton, 'mbtn', sizeof(button), &button);
        if (kind == kEventMouseDown) {
            Carbon::NoteInputWindow(event, mWindow, false);
        }
        Post(event);
    }

    void Key(UInt32 kind, const QKeyEvent& qt) {
        UInt32 code = KeyCode(qt);
        UInt32 mods = Modifiers(qt.modifiers());
        QString text = qt.text();
        UniChar character = KeyCharacter(code);
        // The key's whole text: a character above U+FFFF is both halves.
        QString units;
        if (character != 0) {
            units = QChar(character);
        } else if (!text.isEmpty() && (text[0].isPrint() || text[0].isHighSurrogate())) {
            units = text;
        } else if (UniChar modified = ModifiedKeyCharacter(qt)) {
            units = QChar(modified);
        }
        PostKey(kind, code, mods, units);
    }

    void PostKey(UInt32 kind, UInt32 code, UInt32 mods, const QString& units) {
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassKeyboard, kind, GetCurrentEventTime(),
                    kEventAttributeUserEvent, &event);
        SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof(code), &code);
        SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof(mods), &mods);
        if (!units.isEmpty()) {
            SetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText,
                              static_cast<ByteCount>(units.size()) * sizeof(UniChar),
                              units.utf16());
            char mac = units[0].unicode() < 0x80 ? static_cast<char>(units[0].unicode()) : '?';
            SetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, sizeof(mac), &mac);
        }
        Carbon::NoteInputWindow(event, mWindow, TurnToWaits(mWindow));
        Post(event);
    }

    WindowRef mWindow;
    std::uint64_t mSerial;
    Role mRole;
    QImage mImage;
    bool mGrabWanted = false;
    bool mPainted = false;
    bool mShownMinimised = false;
    bool mWheelHorizontal = false;
    bool mWheelFine = false;
    int mWheelRest = 0;
};

// Posts 'appl' 1 (activated) or 2 (deactivated) to the application.
void PostApplicationActivation(bool active) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassApplication, active ? kEventAppActivated : kEventAppDeactivated,
                GetCurrentEventTime(), kEventAttributeNone, &event);
    EventTargetRef target = GetApplicationEventTarget();
    SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof(target), &target);
    Post(event);
}

// Whether a window manager runs on the X display (it names its window in
// the root's _NET_SUPPORTING_WM_CHECK). Without one, the focus moves only
// where the program asks.
bool WindowManagerRuns() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return false;
    }
    static const char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof(kCheck) - 1, kCheck), nullptr);
    if (!atom) {
        return false;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    bool runs = atom->atom != XCB_ATOM_NONE && property &&
                xcb_get_property_value_length(property) >= static_cast<int>(sizeof(xcb_window_t));
    std::free(property);
    std::free(atom);
    return runs;
}

// The program's visible windows, front to back.
std::vector<WindowRef> VisibleWindows() {
    std::vector<WindowRef> shown;
    for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
        if (IsWindowVisible(window)) {
            shown.push_back(window);
        }
    }
    return shown;
}

// What the toolbox window is to the window manager: alerts, modal windows
// and sheets are dialogs, windows in the floating and utility layers float,
// a help tag is a tag.
Role RoleOf(WindowRef window) {
    Carbon::ShownHelpTag tag;
    if (Carbon::GetShownHelpTag(&tag) && tag.window == window) {
        return Role::kTag;
    }
    WindowClass windowClass = kDocumentWindowClass;
    GetWindowClass(window, &windowClass);
    switch (windowClass) {
    case kSheetWindowClass:
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass:
        return Role::kDialog;
    default:
        break;
    }
    WindowGroupRef group = GetWindowGroup(window);
    if (group == GetWindowGroupOfClass(kFloatingWindowClass) ||
        group == GetWindowGroupOfClass(kUtilityWindowClass)) {
        return Role::kFloating;
    }
    return Role::kDocument;
}

// The toolbox window a dialog belongs to: a sheet's parent, a window-modal
// window's, else the frontmost other visible document window, sheet, alert
// or dialog, so that an alert raised from a sheet or over another alert
// stays above it on the screen (a sheet stands right in front of its
// parent in the toolbox's order).
WindowRef DialogParent(WindowRef dialog) {
    WindowRef parent = nullptr;
    if (GetSheetWindowParent(dialog, &parent) == noErr && parent) {
        return parent;
    }
    WindowModality modality = kWindowModalityNone;
    if (GetWindowModality(dialog, &modality, &parent) == noErr && parent) {
        return parent;
    }
    for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
        if (window == dialog || !IsWindowVisible(window) || IsWindowCollapsed(window)) {
            continue;
        }
        const Role role = RoleOf(window);
        if (role == Role::kDocument || role == Role::kDialog) {
            return window;
        }
    }
    return nullptr;
}

class Presenter : public Carbon::EventLoopHooks {
public:
    Presenter()
        : mThread(QThread::currentThread())
        , mStateChanges(QObject::connect(
              qGuiApp, &QGuiApplication::applicationStateChanged,
              [this](::Qt::ApplicationState state) { ApplicationStateChanged(state); }))
        , mFocusFilter(*this)
        , mWindowManager(WindowManagerRuns()) {
        qGuiApp->installNativeEventFilter(&mFocusFilter);
        const EventTypeSpec activated{kEventClassPresenter, kEventPresenterWindowActivated};
        InstallEventHandler(GetApplicationEventTarget(), NewEventHandlerUPP(ActivationArrived), 1,
                            &activated, this, &mActivationHandler);
        // A program is brought forward as it starts, before it opens its
        // documents: its first window taking the focus later is no return
        // to it, and must not select another window than the one the
        // program chose (a document opened behind a modeless window of a
        // higher layer would go inactive under the person's first click).
        PostApplicationActivation(true);
    }
    ~Presenter() override {
        RemoveEventHandler(mActivationHandler);
        QObject::disconnect(mStateChanges);
        if (qGuiApp) {
            qGuiApp->removeNativeEventFilter(&mFocusFilter);
        }
    }
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    void Idle() override {
        // Front to back: the program's visible windows (collapsed ones too,
        // shown minimised), then the menu bar and open menus above them.
        std::vector<WindowRef> shown = VisibleWindows();
        std::vector<WindowRef> screen = Carbon::GetScreenWindows();
        for (auto it = mWindows.begin(); it != mWindows.end();) {
            bool kept = std::find(shown.begin(), shown.end(), it->first) != shown.end() ||
                        std::find(screen.begin(), screen.end(), it->first) != screen.end();
            if (!kept) {
                Forget(it->second.get(), it->first);
            }
            it = kept ? std::next(it) : mWindows.erase(it); // disposed of or hidden
        }
        // The theme cursor shows over every window of the program.
        ::Qt::CursorShape shape = Carbon::Qt::ThemeCursorShape(Carbon::GetCurrentThemeCursor());
        bool created = false;
        std::vector<WindowRef> fresh;
        auto present = [&](WindowRef window, Role role) {
            auto& presented = mWindows[window];
            if (presented && !presented->Presents(window, role)) {
                Forget(presented.get(), window);
                presented.reset();
            }
            if (!presented) {
                created = true;
                fresh.push_back(window);
                presented =
                    std::make_unique<PresenterWindow>(window, role, TransientParent(window, role));
            }
            presented->Refresh();
            if (presented->cursor().shape() != shape) {
                presented->setCursor(shape);
            }
        };
        // Back to front, so that a sheet's or an alert's parent is there
        // before it.
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            present(*it, RoleOf(*it));
        }
        for (WindowRef window : screen) {
            present(window, Role::kMenu);
        }
        // The windowing system stacks the windows as the toolbox does: when
        // the order changed (a click or a zoom brought a window forward, a
        // window came or went), or a window manager may have stacked them
        // its own way (it raises the window pressed in or activated, even
        // above the program's floating windows), each is raised from the
        // back, so the front window ends on top, under the menu bar and open
        // menus. A window given the focus is raised that way too: above the
        // rest of its layer, never above the floating windows or the
        // program's windows of higher layers.
        bool activated = ActivateFocusWindow(fresh);
        bool restacked = std::exchange(gManagerMayHaveRestacked, false);
        std::vector<WindowRef> order(shown.rbegin(), shown.rend());
        order.insert(order.end(), screen.begin(), screen.end());
        if (order != mOrder || restacked || activated || created) {
            for (WindowRef window : order) {
                mWindows[window]->raise();
            }
            mOrder = std::move(order);
        }
        GrabMouseForMenus();
        KeepKeysWithoutWindows(shown, screen);
    }

    // With no window of the program that can take the keys (the last
    // document closed), the menu bar takes them, so that the menus' key
    // equivalents (Ctrl-N, Ctrl-O) still work; it gives them up to the
    // next window that opens. It asks for the keys only while the program
    // is the active one and no other program's window is shown active (a
    // busy program comes to it late, after the person turned elsewhere), and
    // a click on it makes it so.
    void KeepKeysWithoutWindows(const std::vector<WindowRef>& shown,
                                const std::vector<WindowRef>& screen) {
        const std::vector<WindowRef> menus = Carbon::GetOpenMenuWindows();
        WindowRef bar =
            !screen.empty() && std::find(menus.begin(), menus.end(), screen.front()) == menus.end()
                ? screen.front()
                : nullptr;
        auto found = bar ? mWindows.find(bar) : mWindows.end();
        PresenterWindow* presented = found != mWindows.end() ? found->second.get() : nullptr;
        if (!presented) {
            return;
        }
        const bool takes = std::none_of(shown.begin(), shown.end(), [](WindowRef window) {
            return !IsWindowCollapsed(window) && RoleOf(window) != Role::kTag;
        });
        if (takes == presented->TakesKeys()) {
            return;
        }
        presented->SetTakesKeys(takes);
        if (takes && mActive && !AnotherProgramIsActive()) {
            presented->requestActivate();
        }
    }

    // Whether the window manager shows a window of another program active
    // (_NET_ACTIVE_WINDOW names a window that is not the program's and
    // still exists).
    bool AnotherProgramIsActive() const {
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection || !mWindowManager) {
            return false;
        }
        static const char kActive[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, sizeof(kActive) - 1, kActive), nullptr);
        if (!atom || atom->atom == XCB_ATOM_NONE) {
            std::free(atom);
            return false;
        }
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        std::free(atom);
        xcb_window_t active = XCB_WINDOW_NONE;
        if (property &&
            xcb_get_property_value_length(property) >= static_cast<int>(sizeof(xcb_window_t))) {
            active = *static_cast<const xcb_window_t*>(xcb_get_property_value(property));
        }
        std::free(property);
        if (active == XCB_WINDOW_NONE) {
            return false;
        }
        for (const auto& [window, presented] : mWindows) {
            if (presented->winId() == active) {
                return false;
            }
        }
        // A window of the program's that is gone (the document just closed)
        // is no longer there to ask.
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, active), nullptr);
        const bool exists = attributes != nullptr;
        std::free(attributes);
        return exists;
    }

    // What the presenter holds of a Qt window that goes: its grab ends with
    // it, and it is no longer the one asked to take the focus.
    void Forget(PresenterWindow* presented, WindowRef window) {
        if (presented == mGrabbing) {
            mGrabbing = nullptr;
        }
        if (window == mActivated) {
            mActivated = nullptr;
        }
    }

    // Whether the program is the one the person works in, as last reported
    // to the application.
    bool IsActive() const { return mActive; }

    // Whether the screen shows what the windows last composited: every
    // window the next idle presents (the program's visible windows, the menu
    // bar and open menus) has its Qt window in its role, exposed and painted
    // since the composite last changed, and none is left of a window hidden
    // or disposed of since the last idle. A window shown since then is not
    // on the screen yet: a click sent to where it will be lands on whatever
    // is there now. A disposed-of window's address is only compared.
    bool ShowsLatest() const {
        const std::vector<WindowRef> shown = VisibleWindows();
        const std::vector<WindowRef> screen = Carbon::GetScreenWindows();
        auto listed = [](const std::vector<WindowRef>& windows, WindowRef window) {
            return std::find(windows.begin(), windows.end(), window) != windows.end();
        };
        auto showsLatest = [this](WindowRef window, Role role) {
            auto found = mWindows.find(window);
            return found != mWindows.end() && found->second->Presents(window, role) &&
                   (!IsWindowVisible(window) || IsWindowCollapsed(window) ||
                    found->second->ShowsLatest());
        };
        return std::all_of(mWindows.begin(), mWindows.end(),
                           [&](const auto& entry) {
                               return listed(shown, entry.first) || listed(screen, entry.first);
                           }) &&
               std::all_of(shown.begin(), shown.end(),
                           [&](WindowRef window) { return showsLatest(window, RoleOf(window)); }) &&
               std::all_of(screen.begin(), screen.end(),
                           [&](WindowRef window) { return showsLatest(window, Role::kMenu); });
    }

    void Wait(std::optional<double> seconds) override {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(mThread);
        if (!dispatcher) {
            return;
        }
        QTimer timeout;
        if (seconds) {
            timeout.setSingleShot(true);
            timeout.start(static_cast<int>(std::clamp(*seconds * 1000, 0.0, 1e9)));
        }
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    void Wake() override {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(mThread)) {
            dispatcher->wakeUp();
        }
    }

    // Moves the mouse grab to the deepest open menu, or ends it.
    void GrabMouseForMenus() {
        std::vector<WindowRef> menus = Carbon::GetOpenMenuWindows();
        auto found = menus.empty() ? mWindows.end() : mWindows.find(menus.back());
        PresenterWindow* wanted = found != mWindows.end() ? found->second.get() : nullptr;
        if (wanted == mGrabbing) {
            return;
        }
        if (mGrabbing) {
            mGrabbing->SetGrabsMouse(false);
        }
        mGrabbing = wanted;
        if (wanted) {
            wanted->SetGrabsMouse(true);
        }
    }

    // The window that takes the keys in the toolbox (the active window, or
    // the sheet on it) is the one the window manager shows active: given the
    // input focus through it whenever that window changes. Whether it asked.
    // A floating window that the program has just shown is not given the
    // focus even when the toolbox's keys go to it (the reminder monitor's
    // only window): the person may be typing in another program.
    // It never asks while an activation of the window manager's waits to be
    // taken (the toolbox's focus is about to follow it), nor for a window
    // not yet mapped: the request would be sent only as it maps, perhaps
    // after the person activated another window meanwhile, and would take
    // the keys from that one.
    bool ActivateFocusWindow(const std::vector<WindowRef>& fresh) {
        if (mActivationsWaiting > 0) {
            if (GetNumEventsInQueue(GetMainEventQueue()) > 0) {
                return false;
            }
            mActivationsWaiting = 0; // flushed with the queue, never to come
            mLastTurnedTo = nullptr;
        }
        WindowRef focus = GetUserFocusWindow();
        auto found = focus ? mWindows.find(focus) : mWindows.end();
        if (found == mWindows.end() || focus == mActivated || IsWindowCollapsed(focus) ||
            !found->second->isExposed()) {
            return false;
        }
        mActivated = focus;
        if (RoleOf(focus) == Role::kFloating &&
            std::find(fresh.begin(), fresh.end(), focus) != fresh.end()) {
            return false;
        }
        found->second->requestActivate();
        return true;
    }

    // The windowing system took the activation to another program, or gave
    // it back: the application hears it as 'appl' 2 or 1. What it reports
    // while the program keeps it (the program's own windows taking the
    // focus) changes nothing.
    void ApplicationStateChanged(::Qt::ApplicationState state) {
        if (state != ::Qt::ApplicationActive && state != ::Qt::ApplicationInactive) {
            return;
        }
        bool active = state == ::Qt::ApplicationActive;
        if (active != mActive) {
            mActive = active;
            PostApplicationActivation(active);
        }
    }

    // The window manager gave one of the windows the input focus (a click,
    // Alt-Tab, a task bar, a pager, its window list, or the program's own
    // request): taken into the toolbox in its turn among the input, before
    // the keys typed after it. The focus the keyboard grabs of the program's
    // menus (and the manager's) take away and give back is no activation: a
    // menu closing gives the focus back to the window that had it, while the
    // program may have brought another one forward meanwhile. Nor is a
    // focus that leaves the program: its own windows stay as they were among
    // themselves, and restacking them would raise them above the window the
    // person turned to (or the question another copy of the program asks).
    // A menu of the program taking the keys is the person turning to the
    // program: once the menu closes, the window that takes the keys in the
    // toolbox is activated again, also where the program was not the active
    // one when the menu opened.
    void FocusArrived(const xcb_focus_in_event_t& focus) {
        if (!mWindowManager || focus.mode == XCB_NOTIFY_MODE_UNGRAB ||
            focus.detail == XCB_NOTIFY_DETAIL_POINTER ||
            focus.detail == XCB_NOTIFY_DETAIL_POINTER_ROOT ||
            focus.detail == XCB_NOTIFY_DETAIL_NONE) {
            return;
        }
        for (const auto& [window, presented] : mWindows) {
            if (presented->winId() != focus.event) {
                continue;
            }
            if (focus.mode == XCB_NOTIFY_MODE_GRAB) {
                if (presented->GetRole() == Role::kMenu) {
                    mActivated = nullptr;
                }
                return;
            }
            gManagerMayHaveRestacked = true;
            EventRef event = nullptr;
            if (CreateEvent(nullptr, kEventClassPresenter, kEventPresenterWindowActivated,
                            GetCurrentEventTime(), kEventAttributeNone, &event) != noErr) {
                return;
            }
            WindowRef activated = window;
            const SInt64 serial = static_cast<SInt64>(Carbon::GetWindowSerial(window));
            SetEventParameter(event, kEventParamDirectObject, typeWindowRef, sizeof(activated),
                              &activated);
            SetEventParameter(event, kEventParamPresentedSerial, typeSInt64, sizeof(serial),
                              &serial);
            ++mActivationsWaiting;
            mLastTurnedTo = window;
            Post(event);
            return;
        }
    }

    static OSStatus ActivationArrived(EventHandlerCallRef, EventRef event, void* presenter) {
        WindowRef window = nullptr;
        SInt64 serial = 0;
        GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof(window),
                          nullptr, &window);
        GetEventParameter(event, kEventParamPresentedSerial, typeSInt64, nullptr, sizeof(serial),
                          nullptr, &serial);
        auto* self = static_cast<Presenter*>(presenter);
        self->mActivationsWaiting = std::max(0, self->mActivationsWaiting - 1);
        if (self->mActivationsWaiting == 0) {
            self->mLastTurnedTo = nullptr;
        }
        self->TakeWindowManagerActivation(window, static_cast<std::uint64_t>(serial));
        return noErr;
    }

    // The toolbox's window order follows what the window manager did, which
    // is what the person sees and where the keys go: the window it activated
    // comes forward (a sheet's parent with the sheet, which then takes the
    // keys), unless a modal window holds the input elsewhere. Where the
    // toolbox's focus is then another window than the one activated (the
    // sheet, the modal window), the next idle asks the manager to activate
    // that one.
    void TakeWindowManagerActivation(WindowRef window, std::uint64_t serial) {
        if (!window || !StillListed(window) || Carbon::GetWindowSerial(window) != serial ||
            mWindows.find(window) == mWindows.end() || !IsWindowVisible(window)) {
            // Gone meanwhile: whatever the manager activates next is the
            // one it shows, and the toolbox's focus is asked for till then.
            mActivated = nullptr;
            return;
        }
        mActivated = window;
        WindowRef parent = nullptr;
        WindowRef owner =
            GetSheetWindowParent(window, &parent) == noErr && parent ? parent : window;
        if (RoleOf(owner) == Role::kDocument || RoleOf(owner) == Role::kDialog ||
            RoleOf(owner) == Role::kFloating) {
            WindowActivationScope scope = kWindowActivationScopeAll;
            GetWindowActivationScope(owner, &scope);
            // A window whose sheet waits for an answer comes forward with
            // the sheet, which then takes the keys.
            if (scope == kWindowActivationScopeAll && Carbon::WindowComesForward(window) &&
                !IsWindowActive(owner)) {
                SelectWindow(owner);
            }
        }
    }

    // Whether the manager's last activation, not yet taken, is the window's.
    bool TurnToWaits(WindowRef window) const {
        return window != nullptr && mActivationsWaiting > 0 && mLastTurnedTo == window;
    }

    // The Qt window a new one stays above: a dialog's parent's.
    QWindow* TransientParent(WindowRef window, Role role) const {
        return role == Role::kDialog ? Find(DialogParent(window)) : nullptr;
    }

    QWindow* Find(WindowRef window) const {
        auto found = mWindows.find(window);
        return found != mWindows.end() ? found->second.get() : nullptr;
    }

private:
    QThread* mThread;
    QMetaObject::Connection mStateChanges;
    // Hears the X server's focus events as Qt reads them, before the input
    // that follows them.
    class FocusFilter : public QAbstractNativeEventFilter {
    public:
        explicit FocusFilter(Presenter& presenter)
            : mPresenter(presenter) {}
        bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
            if (eventType != "xcb_generic_event_t") {
                return false;
            }
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7F) == XCB_FOCUS_IN) {
                mPresenter.FocusArrived(*reinterpret_cast<const xcb_focus_in_event_t*>(event));
            }
            return false;
        }

    private:
        Presenter& mPresenter;
    };
    FocusFilter mFocusFilter;
    bool mWindowManager;
    bool mActive = true;
    std::map<WindowRef, std::unique_ptr<PresenterWindow>> mWindows;
    PresenterWindow* mGrabbing = nullptr;
    std::vector<WindowRef> mOrder;
    // The window the window manager shows active, as far as the presenter
    // knows: the one it last asked the manager to activate, or the one the
    // manager activated since. How many of the manager's activations wait
    // in the queue to be taken into the toolbox.
    WindowRef mActivated = nullptr;
    int mActivationsWaiting = 0;
    // The window the last of those activations is for (compared only).
    WindowRef mLastTurnedTo = nullptr;
    EventHandlerRef mActivationHandler = nullptr;
};

// Deleted by StopPresenter only, never at exit: Qt's X11 platform ends the
// process with exit() when the display goes, after Qt's per-thread data is
// gone, and destroying the windows then would read it.
Presenter* gPresenter = nullptr;
// With windows on the screen a person answers the alerts, drawn as dialogs,
// unless a presenter of the program's own (a test's) is already set.
Carbon::DialogAlertPresenter gAlertPresenter;

bool TurnToWaits(WindowRef window) {
    return gPresenter != nullptr && gPresenter->TurnToWaits(window);
}

} // namespace

void Carbon::StartPresenter() {
    if (gPresenter || !QGuiApplication::instance()) {
        return;
    }
    // On a real display the virtual screen is the display's; the offscreen
    // platform of tests keeps the fixed one.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        if (QScreen* display = QGuiApplication::primaryScreen()) {
            QSize size = display->size().boundedTo(QSize(32767, 32767));
            SetScreenSize(static_cast<short>(size.width()), static_cast<short>(size.height()));
        }
    }
    gPresenter = new Presenter();
    SetEventLoopHooks(gPresenter);
    Carbon::Internal::InstallDesktopDrags();
    if (!GetAlertPresenter()) {
        SetAlertPresenter(&gAlertPresenter);
    }
}

void Carbon::StopPresenter() {
    Carbon::Internal::RemoveDesktopDrags();
    if (GetAlertPresenter() == &gAlertPresenter) {
        SetAlertPresenter(nullptr);
    }
    SetEventLoopHooks(nullptr);
    delete gPresenter;
    gPresenter = nullptr;
}

bool Carbon::PresenterShowsLatest() {
    return gPresenter && gPresenter->ShowsLatest();
}

bool Carbon::PresenterGaveKeysTo(WindowRef window) {
    QWindow* shown = gPresenter && window ? gPresenter->Find(window) : nullptr;
    return shown != nullptr && shown->isExposed() && QGuiApplication::focusWindow() == shown;
}

bool Carbon::WindowShownMinimised(WindowRef window) {
    auto* shown = gPresenter ? static_cast<PresenterWindow*>(gPresenter->Find(window)) : nullptr;
    return shown && shown->ShownMinimised();
}

bool Carbon::GrabPresentedWindowPNG(WindowRef window, const char* path) {
    QWindow* shown = gPresenter ? gPresenter->Find(window) : nullptr;
    if (!shown || !shown->screen()) {
        return false;
    }
    QPixmap grab = shown->screen()->grabWindow(shown->winId());
    return !grab.isNull() && grab.save(QString::fromUtf8(path), "PNG");
}

OSErr GetFrontProcess(ProcessSerialNumber* PSN) {
    if (!PSN) {
        return paramErr;
    }
    bool front = gPresenter ? gPresenter->IsActive()
                            : QGuiApplication::instance() &&
                                  QGuiApplication::applicationState() == ::Qt::ApplicationActive;
    if (front) {
        return GetCurrentProcess(PSN);
    }
    *PSN = {0, kNoProcess};
    return procNotFound;
}

OSErr SetFrontProcess(const ProcessSerialNumber* PSN) {
    ProcessSerialNumber current{};
    GetCurrentProcess(&current);
    Boolean same = false;
    if (!PSN || SameProcess(PSN, &current, &same) != noErr) {
        return paramErr;
    }
    if (!same) {
        return procNotFound;
    }
    // The front window asks the windowing system for the activation; its
    // answer arrives as 'appl' 1.
    WindowRef front = FrontNonFloatingWindow();
    if (QWindow* shown = gPresenter && front ? gPresenter->Find(front) : nullptr) {
        shown->requestActivate();
    }
    return noErr;
}
