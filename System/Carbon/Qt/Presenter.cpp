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
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreGraphics/CGContextBackEnd.h>
#include <CoreServices/Processes.h>

#include <QAbstractEventDispatcher>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

class PresenterWindow : public QRasterWindow {
public:
    PresenterWindow(WindowRef window, bool onTop)
        : mWindow(window) {
        // The menu bar and open menus stay above the program's windows and
        // never take the keys.
        setFlags(onTop ? ::Qt::Window | ::Qt::FramelessWindowHint | ::Qt::WindowStaysOnTopHint |
                             ::Qt::WindowDoesNotAcceptFocus
                       : ::Qt::Window | ::Qt::FramelessWindowHint);
    }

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
    // (which closes the menu) instead of another program. The windowing
    // system grants the grab only to a mapped window: until then it is
    // asked again when the window is exposed.
    void SetGrabsMouse(bool grabs) {
        mGrabWanted = grabs;
        if (!grabs) {
            setMouseGrabEnabled(false);
        } else if (isExposed()) {
            setMouseGrabEnabled(true);
        }
    }

    // Whether the screen shows the window's latest composite: it is exposed
    // and has painted since the composite last changed.
    bool ShowsLatest() const {
        return mPainted && isExposed() && !Carbon::WindowNeedsDisplay(mWindow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, mImage);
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
        QPoint steps = event->angleDelta() / 120;
        bool horizontal = steps.x() != 0 && steps.y() == 0;
        SInt32 delta = horizontal ? steps.x() : steps.y();
        if (delta == 0) {
            return;
        }
        EventRef carbon =
            NewMouseEvent(kEventMouseWheelMoved, event->position(), event->modifiers());
        UInt16 axis = horizontal ? 0 : 1;
        SetEventParameter(carbon, kEventParamMouseWheelAxis, 'mwax', sizeof(axis), &axis);
        SetEventParameter(carbon, kEventParamMouseWheelDelta, 'long', sizeof(delta), &delta);
        Post(carbon);
    }

    void keyPressEvent(QKeyEvent* event) override {
        Key(event->isAutoRepeat() ? kEventRawKeyRepeat : kEventRawKeyDown, *event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!event->isAutoRepeat()) {
            Key(kEventRawKeyUp, *event);
        }
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::Expose && mGrabWanted) {
            bool handled = QRasterWindow::event(event);
            if (isExposed()) {
                setMouseGrabEnabled(true);
            }
            return handled;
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
        if (event->type() == QEvent::WindowStateChange && IsWindowCollapsed(mWindow) &&
            !(windowStates() & ::Qt::WindowMinimized)) {
            // The windowing system restored the minimised window: the
            // toolbox window expands with it.
            CollapseWindow(mWindow, false);
        }
        if (event->type() == QEvent::Close) {
            // The toolbox decides whether the window closes.
            event->ignore();
            EventRef close = nullptr;
            CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, GetCurrentEventTime(),
                        kEventAttributeUserEvent, &close);
            SetEventParameter(close, kEventParamDirectObject, typeWindowRef, sizeof(mWindow),
                              &mWindow);
            EventTargetRef target = GetWindowEventTarget(mWindow);
            SetEventParameter(close, kEventParamPostTarget, typeEventTargetRef, sizeof(target),
                              &target);
            Post(close);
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

    EventRef NewMouseEvent(UInt32 kind, QPointF local, ::Qt::KeyboardModifiers modifiers) {
        Rect structure{};
        GetWindowBounds(mWindow, kWindowStructureRgn, &structure);
        HIPoint global = CGPointMake(structure.left + local.x(), structure.top + local.y());
        UInt32 mods = Modifiers(modifiers);
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassMouse, kind, GetCurrentEventTime(),
                    kEventAttributeUserEvent, &event);
        SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof(global), &global);
        SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof(mods), &mods);
        return event;
    }

    void Mouse(UInt32 kind, const QMouseEvent& qt) {
        EventRef event = NewMouseEvent(kind, qt.position(), qt.modifiers());
        UInt16 button = qt.button() == ::Qt::RightButton    ? 2
                        : qt.button() == ::Qt::MiddleButton ? 3
                                                            : 1;
        SetEventParameter(event, kEventParamMouseButton, 'mbtn', sizeof(button), &button);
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
        Post(event);
    }

    WindowRef mWindow;
    QImage mImage;
    bool mGrabWanted = false;
    bool mPainted = false;
};

// The application's activation as the windowing system reports it becomes
// 'appl' 1 (activated) or 2 (deactivated) for the application.
void PostApplicationState(::Qt::ApplicationState state) {
    if (state != ::Qt::ApplicationActive && state != ::Qt::ApplicationInactive) {
        return;
    }
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassApplication,
                state == ::Qt::ApplicationActive ? kEventAppActivated : kEventAppDeactivated,
                GetCurrentEventTime(), kEventAttributeNone, &event);
    EventTargetRef target = GetApplicationEventTarget();
    SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof(target), &target);
    Post(event);
}

class Presenter : public Carbon::EventLoopHooks {
public:
    Presenter()
        : mThread(QThread::currentThread())
        , mStateChanges(QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged,
                                         PostApplicationState)) {}
    ~Presenter() override { QObject::disconnect(mStateChanges); }
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    void Idle() override {
        // Front to back: the program's visible windows (collapsed ones too,
        // shown minimised), then the menu bar and open menus above them.
        std::vector<WindowRef> shown;
        for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
            if (IsWindowVisible(window)) {
                shown.push_back(window);
            }
        }
        std::vector<WindowRef> screen = Carbon::GetScreenWindows();
        for (auto it = mWindows.begin(); it != mWindows.end();) {
            bool kept = std::find(shown.begin(), shown.end(), it->first) != shown.end() ||
                        std::find(screen.begin(), screen.end(), it->first) != screen.end();
            if (!kept && it->second.get() == mGrabbing) {
                mGrabbing = nullptr; // its grab ends with it
            }
            it = kept ? std::next(it) : mWindows.erase(it); // disposed of or hidden
        }
        // The theme cursor shows over every window of the program.
        ::Qt::CursorShape shape = Carbon::Qt::ThemeCursorShape(Carbon::GetCurrentThemeCursor());
        auto present = [&](WindowRef window, bool onTop) -> PresenterWindow& {
            auto& presented = mWindows[window];
            if (!presented) {
                presented = std::make_unique<PresenterWindow>(window, onTop);
            }
            presented->Refresh();
            if (presented->cursor().shape() != shape) {
                presented->setCursor(shape);
            }
            return *presented;
        };
        for (WindowRef window : shown) {
            present(window, false);
        }
        for (WindowRef window : screen) {
            present(window, true);
        }
        // The windowing system stacks the windows as the toolbox does: when
        // the order changed (a click or a zoom brought a window forward, a
        // window came or went), each is raised from the back, so the front
        // window ends on top, under the menu bar and open menus.
        std::vector<WindowRef> order(shown.rbegin(), shown.rend());
        order.insert(order.end(), screen.begin(), screen.end());
        if (order != mOrder) {
            for (WindowRef window : order) {
                mWindows[window]->raise();
            }
            mOrder = std::move(order);
        }
        GrabMouseForMenus();
    }

    // Whether every presented window shows its latest composite.
    bool ShowsLatest() const {
        return std::all_of(mWindows.begin(), mWindows.end(), [](const auto& entry) {
            return IsWindowCollapsed(entry.first) || entry.second->ShowsLatest();
        });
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

    QWindow* Find(WindowRef window) const {
        auto found = mWindows.find(window);
        return found != mWindows.end() ? found->second.get() : nullptr;
    }

private:
    QThread* mThread;
    QMetaObject::Connection mStateChanges;
    std::map<WindowRef, std::unique_ptr<PresenterWindow>> mWindows;
    PresenterWindow* mGrabbing = nullptr;
    std::vector<WindowRef> mOrder;
};

// Deleted by StopPresenter only, never at exit: Qt's X11 platform ends the
// process with exit() when the display goes, after Qt's per-thread data is
// gone, and destroying the windows then would read it.
Presenter* gPresenter = nullptr;
// With windows on the screen a person answers the alerts, drawn as dialogs,
// unless a presenter of the program's own (a test's) is already set.
Carbon::DialogAlertPresenter gAlertPresenter;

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
    if (QGuiApplication::instance() &&
        QGuiApplication::applicationState() == ::Qt::ApplicationActive) {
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
