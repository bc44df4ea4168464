// The presenter under the offscreen platform: shown windows, Qt input turned
// into raw toolbox events, and a loop woken by posts from another thread.
#include "GuiApplication.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/Controls.h>
#include <Carbon/Drag.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/ThemeCursors.h>

#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// What Record collects while the event loop runs. mouseDowns and modifiers grow together, as do
// keyCodes and keyTexts, so one index describes one event in both. The handlers hold a plain
// pointer to it, so it must outlive them.
struct Seen {
    std::vector<HIPoint> mouseDowns;
    std::vector<UInt32> modifiers;
    std::vector<UInt32> keyCodes;
    std::vector<std::u16string> keyTexts;
    int closes = 0;
    int wakes = 0;
};

// Serves the application's target and the window's alike, sorting by event class. Mouse and key
// events are noted and passed on to the next handler; a close and the posted event end here with
// noErr. The last branch takes whatever is neither mouse, keyboard nor window, which with the
// types registered below is only 'Test'.
OSStatus Record(EventHandlerCallRef next, EventRef event, void* data) {
    auto seen = static_cast<Seen*>(data);
    if (GetEventClass(event) == kEventClassMouse) {
        HIPoint point{};
        UInt32 modifiers = 0;
        GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof(point),
                          nullptr, &point);
        GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof(modifiers),
                          nullptr, &modifiers);
        seen->mouseDowns.push_back(point);
        seen->modifiers.push_back(modifiers);
    } else if (GetEventClass(event) == kEventClassKeyboard) {
        UInt32 code = 0;
        GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof(code), nullptr,
                          &code);
        seen->keyCodes.push_back(code);
        // The text is read in two steps: a call without a buffer asks for the size in bytes, then
        // the string is sized in 16-bit units, so 4 bytes make 2 units. A key without text still
        // records an empty string, which keeps keyTexts in step with keyCodes.
        ByteCount size = 0;
        std::u16string text;
        if (GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr, 0, &size,
                              nullptr) == noErr) {
            text.resize(size / 2);
            GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr, size,
                              nullptr, text.data());
        }
        seen->keyTexts.push_back(text);
    } else if (GetEventClass(event) == kEventClassWindow) {
        ++seen->closes;
        // noErr means handled, so the close goes no further and the window stays up for the steps
        // that follow.
        return noErr;
    } else {
        ++seen->wakes;
        // Ends the loop the test is waiting in, which then returns eventLoopQuitErr instead of
        // running to its timeout.
        QuitEventLoop(GetCurrentEventLoop());
        return noErr;
    }
    return CallNextEventHandler(next, event);
}

// Finds the presenter's window by asking Qt for the first visible top-level one, so the answer is
// clear only while a single window shows. The pointer is borrowed, and null means nothing is on
// the screen.
QWindow* Shown() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

// Qt events are sent straight to the presenter's window, a turn of the loop lets the toolbox
// deliver what they became, and only then is what Record gathered compared. The post from a thread
// and the hiding come after that, so they don't disturb the counts.
TEST(Presenter, ShowsWindowsAndTurnsQtInputIntoRawEvents) {
    EnsureGuiApplication();
    // A Rect runs top, left, bottom, right: this one is 300 wide and 200 high with its corner at x
    // 120, y 100.
    Rect bounds{100, 120, 300, 420};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    ShowWindow(window);
    Seen seen;
    const EventTypeSpec appTypes[] = {
        {kEventClassMouse, kEventMouseDown}, {kEventClassKeyboard, kEventRawKeyDown}, {'Test', 1}};
    EventHandlerRef appHandler = nullptr;
    InstallEventHandler(GetApplicationEventTarget(), Record, 3, appTypes, &seen, &appHandler);
    const EventTypeSpec close{kEventClassWindow, kEventWindowClose};
    InstallEventHandler(GetWindowEventTarget(window), Record, 1, &close, &seen, nullptr);

    Carbon::StartPresenter();
    // Handles what is pending without waiting; the Qt window is looked for only after this turn.
    RunCurrentEventLoop(kEventDurationNoWait);
    QWindow* shown = Shown();
    ASSERT_NE(shown, nullptr);
    Rect structure{};
    // The structure region takes in the frame and title bar as well as the content, and the Qt
    // window must cover all of it.
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    EXPECT_EQ(shown->geometry(),
              QRect(structure.left, structure.top, structure.right - structure.left,
                    structure.bottom - structure.top));

    // A press arrives as a raw mouse-down at the point of the screen the
    // windowing system gives, which is not the window's bounds plus the
    // point within it while the window moves (here the windowing system has
    // it 100 and 10 pixels further); Control is the command key.
    const QPointF screenPoint(structure.left + 130, structure.top + 50);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 40), screenPoint, ::Qt::LeftButton,
                      ::Qt::LeftButton, ::Qt::ControlModifier);
    QCoreApplication::sendEvent(shown, &press);
    struct Key {
        int qt;
        ::Qt::KeyboardModifiers modifiers;
        UInt32 code;
    };
    // Return and the keypad's Enter must stay apart, as 36 and 76. These events carry no Qt text,
    // yet Return is expected below to give "\r", so the text has to come from the key itself.
    const Key keys[] = {{::Qt::Key_Tab, {}, 48},
                        {::Qt::Key_Return, {}, 36},
                        {::Qt::Key_Enter, ::Qt::KeypadModifier, 76},
                        {::Qt::Key_Escape, {}, 53}};
    for (const Key& key : keys) {
        QKeyEvent event(QEvent::KeyPress, key.qt, key.modifiers);
        QCoreApplication::sendEvent(shown, &event);
    }
    // A character above U+FFFF is one key with both halves; text an input
    // method commits arrives as a typed key.
    QKeyEvent emoji(QEvent::KeyPress, 0, {}, QString::fromUtf8("\xF0\x9F\x98\x80"));
    QCoreApplication::sendEvent(shown, &emoji);
    QInputMethodEvent composed(QString(), {});
    // The two characters are committed at once and are expected as one key event with both in its
    // text, not as two.
    composed.setCommitString(QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"));
    QCoreApplication::sendEvent(shown, &composed);
    // A key typed with Control (the command key) carries the key's own
    // character, not the control character Qt gives, so that it can match a
    // menu's key equivalent.
    QKeyEvent commandQ(QEvent::KeyPress, ::Qt::Key_Q, ::Qt::ControlModifier, QString(QChar(0x11)));
    QCoreApplication::sendEvent(shown, &commandQ);
    QKeyEvent commandShiftZ(QEvent::KeyPress, ::Qt::Key_Z,
                            ::Qt::ControlModifier | ::Qt::ShiftModifier, QString(QChar(0x1A)));
    QCoreApplication::sendEvent(shown, &commandShiftZ);
    QCloseEvent closing;
    QCoreApplication::sendEvent(shown, &closing);
    RunCurrentEventLoop(kEventDurationNoWait);
    // Stops the test here if the press was lost or doubled, since the lines below index the first
    // entry.
    ASSERT_EQ(seen.mouseDowns.size(), 1u);
    EXPECT_EQ(seen.mouseDowns[0].x, screenPoint.x());
    EXPECT_EQ(seen.mouseDowns[0].y, screenPoint.y());
    EXPECT_EQ(seen.modifiers[0], UInt32{cmdKey});
    // The four keys of the table in order, then 0 for each of the emoji, the committed text, Q and
    // Z, which are told apart by their texts alone.
    EXPECT_EQ(seen.keyCodes, (std::vector<UInt32>{48, 36, 76, 53, 0, 0, 0, 0}));
    ASSERT_EQ(seen.keyTexts.size(), 8u);
    EXPECT_EQ(seen.keyTexts[1], u"\r");
    EXPECT_EQ(seen.keyTexts[4], u"\U0001F600");
    EXPECT_EQ(seen.keyTexts[5], u"\u65E5\u672C");
    EXPECT_EQ(seen.keyTexts[6], u"q");
    // Lower case although Shift was held: the text is the key's own character.
    EXPECT_EQ(seen.keyTexts[7], u"z");
    EXPECT_EQ(seen.closes, 1);
    EXPECT_TRUE(shown->isVisible()); // the toolbox decides about closing

    // A post from another thread wakes the loop waiting in Qt.
    std::thread poster([] {
        EventRef event = nullptr;
        CreateEvent(nullptr, 'Test', 1, 0, 0, &event);
        // The main queue is named because this thread's current queue would be its own. The queue
        // keeps its own reference to the event, so the one from CreateEvent is released straight
        // after.
        PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
        ReleaseEvent(event);
    });
    // The 60 seconds are only a limit: if the post fails to wake the loop, the call times out with
    // another result and the test fails instead of hanging.
    EXPECT_EQ(RunCurrentEventLoop(60), eventLoopQuitErr);
    poster.join();
    EXPECT_EQ(seen.wakes, 1);

    // A hidden window's Qt window goes.
    HideWindow(window);
    RunCurrentEventLoop(kEventDurationNoWait);
    EXPECT_EQ(Shown(), nullptr);
    Carbon::StopPresenter();
    // The application's target outlives this test, so a handler left on it would keep a pointer to
    // the local seen. The close handler goes with its window.
    RemoveEventHandler(appHandler);
    DisposeWindow(window);
}

// The screen shows what the windows last composited only once each window
// the toolbox shows (the menu bar too) has a Qt window, exposed and painted,
// and no Qt window is left of one hidden or disposed of: a click sent before
// then lands on whatever the screen showed there.
TEST(Presenter, ShowsTheLatestOnlyOnceEveryChangedWindowIsOnTheScreen) {
    EnsureGuiApplication();
    Carbon::StartPresenter();
    // Turns the loop until the presenter is up to date, at most 400 turns of 0.01 seconds, so
    // about 4 seconds. One turn may not be enough, as exposing and painting a window wait on the
    // windowing system.
    auto settles = [] {
        for (int turn = 0; turn < 400; ++turn) {
            RunCurrentEventLoop(0.01);
            if (Carbon::PresenterShowsLatest()) {
                return true;
            }
        }
        return false;
    };
    // Starting from a settled screen makes sure that the first row's "not the latest" comes from
    // its own change.
    ASSERT_TRUE(settles());
    Rect bounds{100, 120, 300, 420};
    Rect sheetBounds{0, 0, 100, 200};
    WindowRef window = nullptr;
    WindowRef sheet = nullptr;
    WindowRef other = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    ASSERT_EQ(CreateNewWindow(kSheetWindowClass, 0, &sheetBounds, &sheet), noErr);
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &other), noErr);
    // The rows build on each other and must keep their order: the sheet needs its window shown
    // first, and is hidden before that window is. The exchange leaves other null once disposed of,
    // so the cleanup at the end has only the sheet and the first window to dispose of.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a window shown", [&] { ShowWindow(window); }},
        {"a sheet shown on it", [&] { ShowSheetWindow(sheet, window); }},
        {"the menu bar shown", [] { Carbon::ShowMenuBar(true); }},
        {"the sheet hidden", [&] { HideSheetWindow(sheet); }},
        {"the menu bar hidden", [] { Carbon::ShowMenuBar(false); }},
        {"the window hidden", [&] { HideWindow(window); }},
        {"another window shown", [&] { ShowWindow(other); }},
        {"that window disposed of", [&] { DisposeWindow(std::exchange(other, nullptr)); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        // Asked before the loop turns again: the change alone must make the screen out of date.
        // Otherwise settles could return true for the old picture.
        EXPECT_FALSE(Carbon::PresenterShowsLatest());
        EXPECT_TRUE(settles());
    }
    Carbon::StopPresenter();
    DisposeWindow(sheet);
    DisposeWindow(window);
}

namespace {

// kinds holds the drag events in order of arrival; the other fields are filled only when the drop
// is received.
struct DropSeen {
    std::vector<UInt32> kinds;
    UInt16 items = 0;
    FlavorFlags hfs = 0;
    bool hasHFS = false;
};

// Plays a view that takes any drag: it says yes on entering and looks into the drag on receiving.
// Every event is answered with noErr and none is passed on.
OSStatus RecordDrop(EventHandlerCallRef, EventRef event, void* data) {
    auto seen = static_cast<DropSeen*>(data);
    seen->kinds.push_back(GetEventKind(event));
    DragRef drag = nullptr;
    GetEventParameter(event, kEventParamDragRef, typeDragRef, nullptr, sizeof(drag), nullptr,
                      &drag);
    if (GetEventKind(event) == kEventControlDragEnter) {
        // The toolbox reads this answer from the event after the handler returns. Without it the
        // view counts as refusing the drag and gets neither the moves nor the drop.
        Boolean accept = true;
        SetEventParameter(event, kEventParamControlWouldAcceptDrop, typeBoolean, sizeof(accept),
                          &accept);
    } else if (GetEventKind(event) == kEventControlDragReceive) {
        CountDragItems(drag, &seen->items);
        DragItemRef item = 0;
        // Drag items are numbered from 1, not 0.
        GetDragItemReferenceNumber(drag, 1, &item);
        // Asking for the flags is a cheap test of whether the item offers the file flavor at all:
        // noErr means it does, and no data is fetched.
        seen->hasHFS = GetFlavorFlags(drag, item, kDragFlavorTypeHFS, &seen->hfs) == noErr;
    }
    return noErr;
}

} // namespace

// Sets one theme cursor after another and reads the shape back from the Qt window, with a turn of
// the loop between for the change to reach it.
TEST(Presenter, TheThemeCursorShowsOverTheProgramsWindows) {
    EnsureGuiApplication();
    Rect bounds{100, 120, 300, 420};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    ShowWindow(window);
    Carbon::StartPresenter();
    // The arrow comes last, so it is the cursor that the refused call after the loop must leave in
    // place.
    const std::pair<ThemeCursor, ::Qt::CursorShape> rows[] = {
        {kThemePlusCursor, ::Qt::CrossCursor},
        {kThemeClosedHandCursor, ::Qt::ClosedHandCursor},
        {kThemeIBeamCursor, ::Qt::IBeamCursor},
        {kThemeArrowCursor, ::Qt::ArrowCursor},
    };
    for (auto [cursor, shape] : rows) {
        ASSERT_EQ(SetThemeCursor(cursor), noErr) << cursor;
        RunCurrentEventLoop(kEventDurationNoWait);
        QWindow* shown = Shown();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->cursor().shape(), shape) << cursor;
    }
    // A cursor the theme has not leaves the one shown.
    EXPECT_EQ(SetThemeCursor(7), paramErr);
    EXPECT_EQ(Carbon::GetCurrentThemeCursor(), kThemeArrowCursor);
    Carbon::StopPresenter();
    DisposeWindow(window);
}

// A view that tracks drags fills the top left 300 by 200 points of the window's content, and a
// file drag is played to the Qt window over it. RecordDrop notes what reaches the view.
TEST(Presenter, FilesDroppedFromTheDesktopArriveAsADrag) {
    EnsureGuiApplication();
    char path[] = "/tmp/merrow-drop-XXXXXX";
    // mkstemp writes the final name into path, which is why it is a writable array. The file has
    // to exist for the drag, but only its name is used, so the descriptor is closed at once.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    Rect bounds{100, 120, 300, 420};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    // Drag tracking is switched on twice, here for the window and below for the view; control drag
    // events need both.
    SetAutomaticControlDragTrackingEnabledForWindow(window, true);
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    HIViewRef view = Carbon::CreateView();
    HIRect frame = CGRectMake(0, 0, 300, 200);
    HIViewSetFrame(view, &frame);
    HIViewAddSubview(content, view);
    SetControlDragTrackingEnabled(view, true);
    DropSeen seen;
    const EventTypeSpec drags[] = {{kEventClassControl, kEventControlDragEnter},
                                   {kEventClassControl, kEventControlDragWithin},
                                   {kEventClassControl, kEventControlDragLeave},
                                   {kEventClassControl, kEventControlDragReceive}};
    InstallEventHandler(GetControlEventTarget(view), RecordDrop, 4, drags, &seen, nullptr);
    ShowWindow(window);
    Carbon::StartPresenter();
    RunCurrentEventLoop(kEventDurationNoWait);
    QWindow* shown = Shown();
    ASSERT_NE(shown, nullptr);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromUtf8(path))});
    // As the windowing system sends a drag: it enters, moves, then drops.
    QDragEnterEvent enter(QPoint(50, 60), ::Qt::CopyAction, &files, ::Qt::LeftButton, {});
    QCoreApplication::sendEvent(shown, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(QPoint(50, 60), ::Qt::CopyAction, &files, ::Qt::LeftButton, {});
    QCoreApplication::sendEvent(shown, &move);
    EXPECT_TRUE(move.isAccepted()) << "the view under the mouse takes files";
    QDropEvent drop(QPointF(50, 60), ::Qt::CopyAction, &files, ::Qt::LeftButton, {});
    QCoreApplication::sendEvent(shown, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Leave is registered too but must not appear: a drop on the view ends the drag with the
    // receive alone.
    EXPECT_EQ(seen.kinds, (std::vector<UInt32>{kEventControlDragEnter, kEventControlDragWithin,
                                               kEventControlDragReceive}));
    EXPECT_EQ(seen.items, 1);
    EXPECT_TRUE(seen.hasHFS);

    Carbon::StopPresenter();
    // Gives up the test's own reference from CreateView.
    Carbon::ReleaseView(view);
    DisposeWindow(window);
    std::remove(path);
}
