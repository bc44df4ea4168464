// Drives the toolbox core as a person would, without a screen: input and
// menu choices go through the event queue and the same handlers that real
// input takes, alerts are answered through their buttons, and time moves
// only when the test moves it.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/Dialogs.h>
#include <Carbon/EventClock.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Navigation.h>
#include <Carbon/Printing.h>
#include <Carbon/Sound.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CarbonDriver final : public Carbon::AlertPresenter, public Carbon::NavDialogPresenter {
public:
    // Installs a manual clock starting at the given time and becomes the
    // alert presenter; the destructor restores the system clock and the
    // previous presenter and drops what is left in the queue.
    explicit CarbonDriver(EventTime start = 1000.0);
    ~CarbonDriver() override;
    CarbonDriver(const CarbonDriver&) = delete;
    CarbonDriver& operator=(const CarbonDriver&) = delete;

    // Runs every queued event and due timer, and what they lead to.
    void Pump();
    // Moves the clock forward, stopping at each time a timer falls due on the
    // way so that repeating timers fire once per interval.
    void AdvanceClock(EventTime seconds);
    EventTime Now() const { return mClock.Now(); }

    // Posts an event for the target as input arrives, and runs it.
    OSStatus PostAndRun(EventRef event, EventTargetRef target);
    // Picks the first item of the menu bar (or its submenus) that carries the
    // command, and runs the choice. False when there is none or it is
    // disabled after the status update. The menus are populated first, as
    // when they open: the item is counted in the populated menu.
    bool ChooseMenuCommand(MenuCommand command);
    bool ChooseMenuItem(MenuRef menu, MenuItemIndex item);

    // A click: the mouse goes down and up at the point, given in the view's
    // coordinates (or on the screen), as a person's click arrives.
    void Click(HIViewRef view, HIPoint point, UInt32 modifiers = 0);
    void ClickAt(HIPoint global, UInt32 modifiers = 0);
    // Two clicks at the point with no time between them: the second mouse-down
    // carries click count 2.
    void DoubleClick(HIViewRef view, HIPoint point, UInt32 modifiers = 0);
    // A press at the path's first point, drags through the others and the
    // release at the last, in the view's coordinates (or on the screen).
    void Drag(HIViewRef view, const std::vector<HIPoint>& path, UInt32 modifiers = 0);
    void DragAt(const std::vector<HIPoint>& globalPath, UInt32 modifiers = 0);
    // The mouse moves, no button down, to the point.
    void MoveMouse(HIViewRef view, HIPoint point, UInt32 modifiers = 0);
    void MoveMouseTo(HIPoint global, UInt32 modifiers = 0);
    // A wheel turn of delta lines (axis 1 vertical, 0 horizontal) with the
    // mouse at the point.
    void Wheel(HIViewRef view, HIPoint point, SInt32 delta, UInt16 axis = 1);
    // Queues a mouse event without running it, so that a test can put other
    // input (a clock advance) between its moves.
    void QueueMouse(UInt32 kind, HIPoint global, UInt32 modifiers = 0);
    // Queues a move of the clock among the input: it happens in its turn,
    // also inside a tracking loop, which then fires the timers due.
    void QueueAdvanceClock(EventTime seconds);
    // The global point of a point in a view.
    static HIPoint ToGlobal(HIViewRef view, HIPoint point);
    // Types the text: one raw key-down per character, carrying the
    // character as its text.
    void Type(std::string_view utf8);

    // The window composited as the screen shows it, written to a PNG file.
    bool Snapshot(WindowRef window, const char* path);
    // A key press: a raw key-down with the key code, its character and the
    // modifiers, for the window that takes the keys.
    void PressKey(UInt32 keyCode, UniChar character = 0, UInt32 modifiers = 0);
    // Queues a key press without running it, so that a loop that is open
    // then (a menu's) reads it.
    void QueueKey(UInt32 keyCode, UniChar character = 0, UInt32 modifiers = 0);

    // Presses a button of the standard sheet shown on the window. False when
    // the window shows no standard sheet or the sheet has no such button.
    bool AnswerSheet(WindowRef parent, DialogItemIndex button);
    const std::vector<Carbon::AlertDescription>& GetShownSheets() const { return mShownSheets; }

    // The next alert that runs is answered with the button; alerts without a
    // prepared answer take their fallback button. Either way the answer is a
    // press of the button, posted to the alert.
    void AnswerNextAlert(DialogItemIndex button);

    struct ShownAlert {
        Carbon::AlertDescription description;
        DialogItemIndex answer;
    };
    const std::vector<ShownAlert>& GetShownAlerts() const { return mShown; }
    void ForgetShownAlerts() { mShown.clear(); }

    // Answers the frontmost Navigation dialog as a person would: with a
    // path, fills its name field (save-as: a name, or a path whose folder
    // the dialog goes to) or its location field (choose-file), then presses
    // the button of the action (Save, Open, Don't Save, Review Changes...,
    // Cancel). False when no dialog shows.
    bool AnswerNav(NavUserAction action, std::string_view path = {});
    // The next application-modal Navigation dialog (review, choose-file) is
    // answered so as it runs; one without a prepared answer, or that does
    // not take it, is cancelled.
    void AnswerNextNav(NavUserAction action, std::string path = {});
    // Picks the item (from 1) of the frontmost save-as dialog's format popup
    // with the mouse. False when it has no such popup.
    bool ChooseNavFormat(SInt32 item);
    // Selects the named items of a browsing dialog's list as a person
    // would (a click on the first, command clicks on the others) and
    // presses its default button. False when a name is not listed.
    bool ChooseNavItems(NavDialogRef dialog, const std::vector<std::string>& names);
    // The frontmost visible Navigation dialog, or null.
    static NavDialogRef GetFrontNavDialog();
    int CountShownNavDialogs() const { return mNavShown; }
    // Fills the print or page-setup dialog shown as a sheet on the window
    // and clicks its OK (Print) or Cancel button, as a person does. False
    // when the window shows no print dialog.
    bool AnswerPrintDialog(WindowRef parent, const Carbon::PrintDialogAnswer& answer);
    // The next application-modal print or page-setup dialog is answered so;
    // one without a prepared answer waits for AnswerPrintDialog(nullptr, ...).
    void AnswerNextPrintDialog(const Carbon::PrintDialogAnswer& answer);

    // The durations of the system beeps heard since the driver started.
    const std::vector<short>& GetBeeps() const { return mBeeps; }
    // The sound files played since the driver started, in order. While the
    // driver lives, sounds are heard here instead of on the machine's audio
    // output: a test never starts the audio system's threads.
    const std::vector<std::string>& GetPlayedSounds() const { return mSounds.mPlayed; }
    // The first view of the window, in the order of the view tree (a view
    // before its subviews), whose title is the text, or that carries the
    // command; null when none does.
    static HIViewRef FindViewByTitle(WindowRef window, std::string_view title);
    static HIViewRef FindViewByCommand(WindowRef window, UInt32 commandID);

    // The action runs when the next application-modal loop starts (a modal
    // alert, Navigation or print dialog), inside that loop, with the window
    // it waits on: a test presses the dialog's buttons from there. One
    // action per loop, in the order given. A Navigation dialog without a
    // prepared answer waits for the action instead of being cancelled.
    void OnNextModalLoop(std::function<void(WindowRef)> action);

    bool PresentAlert(DialogRef alert) override;
    bool PresentNavDialog(NavDialogRef dialog) override;
    // Sheets wait for AnswerSheet.
    bool PresentSheet(DialogRef sheet) override;

private:
    // Records what plays; the file types are those of the engine it
    // replaced, so sound menus list what they would list anyway.
    class HeardSounds final : public Carbon::SoundEngine {
    public:
        explicit HeardSounds(Carbon::SoundEngine* replaced)
            : mReplaced(replaced) {}
        std::vector<std::string> FileTypes() const override;
        void Play(const void* voice, const std::string& path) override;
        void Stop(const void* voice) override;

        Carbon::SoundEngine* mReplaced;
        std::vector<std::string> mPlayed;
    };

    bool AnswerNavDialog(NavDialogRef dialog, NavUserAction action, std::string_view path);
    static bool RespondToPrintDialog(void* context, WindowRef dialog);
    // Queues the clicks that fill nothing but press the dialog's button.
    static void QueuePrintDialogButton(WindowRef dialog, bool accept);
    static void ModalLoopStarted(void* context, WindowRef window);

    Carbon::ManualEventClock mClock;
    std::deque<Carbon::PrintDialogAnswer> mPrintAnswers;
    Carbon::AlertPresenter* mPreviousPresenter;
    Carbon::NavDialogPresenter* mPreviousNavPresenter;
    std::deque<std::pair<NavUserAction, std::string>> mNavAnswers;
    int mNavShown = 0;
    std::deque<DialogItemIndex> mAnswers;
    std::vector<ShownAlert> mShown;
    std::vector<Carbon::AlertDescription> mShownSheets;
    std::vector<short> mBeeps;
    HeardSounds mSounds;
    std::deque<std::function<void(WindowRef)>> mModalLoopActions;
};
