// The reminder window over a real data set: when sounds fall due and when
// they may play, the sound timer with Mute and a missing sound, the rows
// of the list, ticking a row, the priority bar's drawing, the frame kept
// per document, where commands go, and the window written to a PNG
// (reminder-window.png among the test pictures).
#include "Mac/Sources/ReminderWindow.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ReminderDatabase.h"
#include "Engine/ReminderRecord.h"
#include "Engine/WishRecord.h"
#include "Interface/Application/SingleSoundPlayer.h"
#include "Interface/Controls/BevelButton.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/Separator.h"
#include "Interface/Drawing/BitmapContext.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Mac/Sources/PriorityBar.h"
#include "Mac/Sources/ReminderDocument.h"
#include "Mac/Sources/ReminderList.h"
#include "Platform/ActionQueue.h"
#include "Platform/Dictionary.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/GoldenPictures.h"
#include "Support/ScratchFolder.h"
#include "Support/TestPictures.h"
#include "System/Carbon/Qt/GuiApplication.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/ProcessFolders.h"
#include "storage/DesktopContext.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/Sound.h>
#include <CoreFoundation/CFDictionary.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Vantrell::Merrow;
using MacFramework::String;
using TestSupport::OutlineFixture;

namespace {

// Plays nothing; notes what would play and stop.
class RecordingEngine : public Carbon::SoundEngine {
public:
    // The sounds the tests expect, chime.wav and Alert.wav, both end in this type.
    std::vector<std::string> FileTypes() const override { return {"wav"}; }
    // The path goes into the log whole, so a test can tell the chosen sound from the alert sound
    // by its entry. The first argument is ignored.
    void Play(const void*, const std::string& path) override { mLog.push_back("play " + path); }
    // A stop names no sound, so the log shows when something was stopped but not what.
    void Stop(const void*) override { mLog.push_back("stop"); }
    std::vector<std::string> mLog;
};

// A window that notes the commands it is asked about.
class MainWindow : public MacFramework::Window {
public:
    // The base class is constructed before this class's members, so the bounds are static: their
    // address must already point at a filled Rect. A Rect runs top, left, bottom, right, so this
    // one is 300 wide and 200 high.
    MainWindow()
        : Window(kDocumentWindowClass, kWindowStandardDocumentAttributes, &kBounds) {}
    // Returning noErr tells the caller that the command was handled, so the log holds what reached
    // this window, in order of arrival.
    OSStatus ProcessCommand(const HICommand& command, UInt32) override {
        mCommands.push_back(command.commandID);
        return noErr;
    }
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override {
        mStatusRequests.push_back(command.commandID);
        return noErr;
    }
    std::vector<UInt32> mCommands;
    std::vector<UInt32> mStatusRequests;

private:
    static constexpr Rect kBounds{100, 100, 300, 400};
};

// Stands for the planner's document: a data set whose reminder update
// refreshes the open window, as the document's does, and counts.
class TestDocument : public ReminderDocument {
public:
    // Quiet hours are off so that the time of day cannot silence a sound, and the interval of five
    // is what the waits of four minutes and then one in the tests rest on.
    TestDocument() {
        mContext.SetRemindersOn(true);
        mContext.SetPlaySound(true);
        mContext.SetQuietHoursOn(false);
        mContext.SetSoundRepeatInterval(5);
    }

    DesktopContext& GetDataSet() override { return mContext; }
    // The call is counted even with no window open, so tests compare the count before and after a
    // step instead of expecting a fixed number.
    void UpdateReminders() override {
        ++mUpdates;
        if (mWindow) {
            mWindow->Refresh();
        }
    }
    // The pointer is dropped here because the window is going away. Show then builds a new one,
    // and TearDown knows that nothing is left to close.
    void ReminderWindowIsClosing() override {
        ++mClosings;
        mWindow = nullptr;
    }
    // Null until a test sets mMainWindow, which is how the command test reaches both destinations.
    MacFramework::Window* GetMainWindow() const override { return mMainWindow; }
    OSStatus ProcessCommand(const HICommand& command, UInt32) override {
        mCommands.push_back(command.commandID);
        return noErr;
    }
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override {
        mStatusRequests.push_back(command.commandID);
        return noErr;
    }

    // Shows the window as the document does when reminders fall due.
    ReminderWindow& Show() {
        // Only a new window starts a sound sequence. Calling Show again while it is open just
        // refreshes the list and leaves the timer alone.
        if (!mWindow) {
            // The pointer is set before the window is displayed, so an UpdateReminders call made
            // meanwhile already finds it.
            mWindow = new ReminderWindow(*this);
            mWindow->InitialDisplay(kWindowAlertPositionOnMainScreen, true);
            mWindow->StartSoundSequence();
        }
        mWindow->Refresh();
        // The reference holds until ReminderWindowIsClosing; after that, Show must be called again
        // for a new one.
        return *mWindow;
    }

    DesktopContext mContext{false};
    // Not owned: the window is made with new and goes away through Close, never by a delete here.
    ReminderWindow* mWindow = nullptr;
    MacFramework::Window* mMainWindow = nullptr;
    int mUpdates = 0;
    int mClosings = 0;
    std::vector<UInt32> mCommands;
    std::vector<UInt32> mStatusRequests;
};

// Ten in the morning. A Time counts in minutes, so kMorning + 30 is 10:30.
const Time kMorning = Date(2026, 12, 14, 10, 0);

class ReminderWindowTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::SetSoundEngine(&mEngine);
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
    }
    // The order matters. The window closes first and the pump lets the closing finish; the shared
    // player is released while the recording engine is still installed; and the engine is taken
    // out last, because it is a member that dies with the fixture.
    void TearDown() override {
        if (mDocument.mWindow) {
            mDocument.mWindow->Close();
        }
        mDriver.Pump();
        MacFramework::SingleSoundPlayer::Get().Release();
        Carbon::SetSoundEngine(nullptr);
        ScratchFolder::TearDown();
    }

    // A reminder of the task, due at the time with the priority.
    void Remind(const char* name, Time due, double priority) {
        // The database given to the constructor keeps the record, where Find and RemoveRecord
        // reach it later. Nothing here refreshes an open window, so the tests set their reminders
        // before they call Show.
        auto* reminder =
            new ReminderRecord(mDocument.mContext.GetReminderDB(), mOutline[name].GetWishID());
        reminder->SetDueDate(due);
        reminder->SetPriority(priority);
    }
    // Moves both clocks on a minute at a time, so that the sound timer fires
    // at the minute it is due.
    void AdvanceMinutes(int minutes) {
        for (int i = 0; i < minutes; ++i) {
            // The planner's clock moves first, so that a timer firing in the next call already
            // reads the new minute. The driver counts in seconds, hence 60.
            mClock.Advance(1);
            mDriver.AdvanceClock(60);
        }
    }
    // What played since the last look. Loading a sound stops the one
    // before, so a sound's start may follow a stop.
    std::vector<std::string> TakePlays() {
        std::vector<std::string> plays;
        for (const std::string& entry : mEngine.mLog) {
            if (entry != "stop") {
                plays.push_back(entry);
            }
        }
        // The stops are cleared along with the plays, so a call whose result is dropped serves as
        // a reset.
        mEngine.mLog.clear();
        return plays;
    }
    // The sound file that the document's alias names.
    std::string ChooseSound(const std::string& name) {
        // The file has to be written before the alias is made, since an FSRef can only refer to an
        // existing file. Four bytes are enough because the engine never reads them.
        const std::filesystem::path path = Write(name, "RIFF");
        mDocument.mContext.SetSoundAlias(
            VantPlatform::FileSystemAlias(VantPlatform::FileSpecification(path).GetFSRef()));
        return path.string();
    }
    // Whether the plays are the alert sound, once.
    static bool IsAlertSound(const std::vector<std::string>& plays) {
        const std::string suffix = "/Sounds/Alert.wav";
        // The count is tested before plays[0] is touched, and the length before the subtraction,
        // which is unsigned and would wrap around for an entry shorter than the suffix.
        return plays.size() == 1 && plays[0].size() > suffix.size() &&
               plays[0].compare(plays[0].size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    // The window must be open, because mWindow is used without a check.
    void ClickMute() {
        mDriver.Click(mDocument.mWindow->GetMuteButton().GetControlRef(), CGPointMake(5, 5));
    }

    RecordingEngine mEngine;
    CarbonDriver mDriver;
    FixedClock mClock{kMorning};
    // Declared before the outline, which is built in its data set. Members are destroyed in
    // reverse, so the outline also goes before the data set it refers to.
    TestDocument mDocument;
    OutlineFixture mOutline{mDocument.mContext, "Garden1 Weed2 Water2 Calls1 Bank2"};
};

// ---- When sounds are due and may play ----

TEST(ReminderSoundTimes, QuietHoursMoveTheNextSoundOutOfThem) {
    struct Row {
        const char* name;
        Minutes noSoundsBefore;
        Minutes noSoundsAfter;
        Time lastSound;
        Time now;
        Time next;
        bool mayPlayNow;
    };
    const Time day = Date(2026, 12, 14, 0, 0);
    const Time nextDay = Date(2026, 12, 15, 0, 0);
    // An unset time: no sound has played yet, so the next one depends on now and the quiet hours
    // alone.
    const Time none;
    // Bounds are minutes after midnight. With 420 and 1200, sounds are allowed from 7:00 to 20:00,
    // so one due at 21:00 waits for 7:00 the next day. With 1320 and 360 the allowed span runs
    // over midnight, from 22:00 to 6:00, so one due at noon waits for 22:00 the same day. Equal
    // bounds leave no quiet time at all.
    const std::vector<Row> rows = {
        {"due in the evening: the next morning", 420, 1200, none, day + 21 * 60, nextDay + 420,
         false},
        {"due before the morning: that morning", 420, 1200, none, day + 6 * 60, day + 420, false},
        {"due at noon: at noon", 420, 1200, none, day + 12 * 60, day + 12 * 60, true},
        {"over midnight, due at noon: at ten at night", 1320, 360, none, day + 12 * 60, day + 1320,
         false},
        {"over midnight, due at eleven at night: stays", 1320, 360, none, day + 23 * 60,
         day + 23 * 60, true},
        {"over midnight, due at five in the morning: stays", 1320, 360, none, day + 5 * 60,
         day + 5 * 60, true},
        {"equal bounds, at three in the morning: stays", 600, 600, none, day + 3 * 60, day + 3 * 60,
         true},
        {"equal bounds, at the bound: stays", 600, 600, none, day + 600, day + 600, true},
        {"a sound at ten repeats at five past", 420, 1200, day + 600, day + 601, day + 605, true},
        {"a firing held past the evening bound waits for the morning", 420, 1200,
         day + 19 * 60 + 50, day + 20 * 60 + 10, nextDay + 420, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh data set for each row, so that no setting or last sound carries over.
        DesktopContext prefs(false);
        prefs.SetQuietHoursOn(true);
        prefs.SetNoSoundsBefore(row.noSoundsBefore);
        prefs.SetNoSoundsAfter(row.noSoundsAfter);
        prefs.SetSoundRepeatInterval(5);
        // With a last sound at 10:00 and an interval of five, the next is 10:05 even when asked at
        // 10:01. With one at 19:50, the repeat at 19:55 has already passed by 20:10, and 20:10 is
        // itself quiet, so the answer is 7:00.
        prefs.SetLastSound(row.lastSound);
        EXPECT_EQ(ReminderWindow::NextSoundTime(prefs, row.now).GetValue(), row.next.GetValue());
        EXPECT_EQ(ReminderWindow::MayPlaySoundsAt(prefs, row.now), row.mayPlayNow);
        // Holds for every row: the time given for the next sound must be one at which sounds may
        // play, or the timer would fire only to stay silent.
        EXPECT_TRUE(ReminderWindow::MayPlaySoundsAt(prefs, row.next));

        // With quiet hours off the bounds no longer count, even for the rows that were silent just
        // now.
        prefs.SetQuietHoursOn(false);
        EXPECT_TRUE(ReminderWindow::MayPlaySoundsAt(prefs, row.now));
    }
}

// ---- The sound timer ----

TEST_F(ReminderWindowTest, TheSoundRepeatsAtTheIntervalUntilMuted) {
    const std::string sound = ChooseSound("chime.wav");
    Remind("Weed", kMorning, 0.8);
    ReminderWindow& window = mDocument.Show();
    EXPECT_TRUE(window.GetMuteButton().IsEnabled());
    // Runs what is already due at 10:00 without moving either clock.
    mDriver.Pump();
    EXPECT_EQ(TakePlays(), std::vector<std::string>{"play " + sound}) << "the first sound at once";

    AdvanceMinutes(4);
    EXPECT_TRUE(TakePlays().empty());
    AdvanceMinutes(1);
    EXPECT_EQ(TakePlays(), std::vector<std::string>{"play " + sound}) << "at 10:05";

    AdvanceMinutes(1);
    // Cleared at 10:06, just before the click, so that the log can hold nothing but what the click
    // causes.
    mEngine.mLog.clear();
    ClickMute();
    EXPECT_EQ(window.GetMuteButton().GetValue(), 1);
    // Looks at the raw log, since TakePlays would leave out the stop.
    EXPECT_EQ(mEngine.mLog, std::vector<std::string>{"stop"}) << "the playing sound stops";
    EXPECT_FALSE(window.IsSoundTimerRunning());
    AdvanceMinutes(10);
    EXPECT_TRUE(TakePlays().empty()) << "muted";

    // Released at 10:16, the sound is due five minutes after the last one
    // (10:10), so at once; then every five minutes again.
    ClickMute();
    EXPECT_EQ(window.GetMuteButton().GetValue(), 0);
    mDriver.Pump();
    EXPECT_EQ(TakePlays(), std::vector<std::string>{"play " + sound});
    AdvanceMinutes(5);
    EXPECT_EQ(TakePlays(), std::vector<std::string>{"play " + sound});

    // Sound turned off: the next firing stops the timer and disables Mute.
    mDocument.mContext.SetPlaySound(false);
    // Changing the setting does not reach the window by itself. The timer is still armed for five
    // minutes after the last sound, and only that firing notices the change.
    AdvanceMinutes(5);
    EXPECT_TRUE(TakePlays().empty());
    EXPECT_FALSE(window.IsSoundTimerRunning());
    EXPECT_FALSE(window.GetMuteButton().IsEnabled());
}

TEST_F(ReminderWindowTest, AMissingSoundPlaysTheAlertSoundAndKeepsRepeating) {
    struct Case {
        const char* name;
        bool chooseThenDelete;
    };
    // The case without a sound has to come first, because ChooseSound leaves its alias in the data
    // set that both turns share.
    for (const Case& c : {Case{"no sound chosen", false}, Case{"the file is gone", true}}) {
        SCOPED_TRACE(c.name);
        if (c.chooseThenDelete) {
            // The alias is made while the file exists and the file is removed afterwards, so the
            // data set names a sound that can no longer be found.
            std::filesystem::remove(ChooseSound("gone.wav"));
        }
        mDocument.Show();
        mDriver.Pump();
        EXPECT_TRUE(IsAlertSound(TakePlays()));
        AdvanceMinutes(4);
        EXPECT_TRUE(TakePlays().empty());
        AdvanceMinutes(1);
        EXPECT_TRUE(IsAlertSound(TakePlays())) << "the timer was re-armed";
        // Closing and pumping clears mWindow, so the next turn's Show starts a new sequence. That
        // turn begins at 10:05, the minute of the last alert, and must still sound at once.
        mDocument.mWindow->Close();
        mDriver.Pump();
    }
}

TEST_F(ReminderWindowTest, TimersSuspendAndResumeAndPreferencesRestartOrClose) {
    ChooseSound("chime.wav");
    ReminderWindow& window = mDocument.Show();
    mDriver.Pump();
    // Drops the opening sound, so that the checks below see only later ones.
    TakePlays();

    window.SuspendAllTimers();
    // Six minutes, to pass the sound due at 10:05 while the timers are held.
    AdvanceMinutes(6);
    EXPECT_TRUE(TakePlays().empty()) << "held during a sync";
    window.ResumeAllTimers();
    // One second is enough for the overdue timer; the planner's clock stays at 10:06. Exactly one
    // play is expected, with no catching up beyond that.
    mDriver.AdvanceClock(1);
    EXPECT_EQ(TakePlays().size(), 1U) << "the sound that fell due meanwhile";

    const int updates = mDocument.mUpdates;
    // Given a value first, so that the check below can see PreferencesChanged clear it.
    mDocument.mContext.SetLastReminderDisplay(kMorning);
    window.PreferencesChanged();
    EXPECT_EQ(mDocument.mUpdates, updates + 1);
    EXPECT_FALSE(mDocument.mContext.GetLastReminderDisplay().IsSet());
    mDriver.Pump();
    EXPECT_EQ(TakePlays().size(), 1U) << "a fresh sequence sounds at once";

    mDocument.mContext.SetRemindersOn(false);
    window.PreferencesChanged();
    mDriver.Pump();
    EXPECT_EQ(mDocument.mWindow, nullptr);
    EXPECT_EQ(mDocument.mClosings, 1);
    // The opposite of a close by the user, which clears this flag in the frame test below.
    EXPECT_TRUE(mDocument.mContext.GetReminderWindowOpen())
        << "closed by the program, it opens again with the next reminders";
}

// ---- The list ----

// The list's sub-controls in order: "check:<title>" and "separator".
std::vector<std::string> DescribeRows(ReminderList& list) {
    // A sub-control that is neither a separator nor a check box adds no entry, so the result can
    // be shorter than the list of sub-controls.
    std::vector<std::string> rows;
    for (UInt16 i = 0; i < list.CountSubControls(); ++i) {
        MacFramework::Control* control = list.GetSubControl(i);
        if (dynamic_cast<MacFramework::Separator*>(control)) {
            rows.push_back("separator");
        } else if (dynamic_cast<MacFramework::CheckBox*>(control)) {
            rows.push_back("check:" + control->GetTitle().to_utf8());
        }
    }
    return rows;
}

// Water is added first but is due at 10:30, so it comes last. Bank and Weed are both due at 10:00,
// and there the higher priority, 0.9 against 0.6, goes first.
TEST_F(ReminderWindowTest, OneRowPerReminderInDueOrderWithSeparatorsBetween) {
    Remind("Water", kMorning + 30, 0.5);
    Remind("Weed", kMorning, 0.6);
    Remind("Bank", kMorning, 0.9);
    ReminderWindow& window = mDocument.Show();
    ReminderList& list = window.GetList();
    // Three reminders and the two separators between them.
    EXPECT_EQ(list.GetRowCount(), 5);
    EXPECT_EQ(DescribeRows(list), (std::vector<std::string>{"check:Bank", "separator", "check:Weed",
                                                            "separator", "check:Water"}));

    // A reminder whose task is gone shows no row; the list follows the
    // database's notices.
    new ReminderRecord(mDocument.mContext.GetReminderDB(), 999999);
    // Sent by hand and without a Refresh, so the list has to react to the notice itself.
    mDocument.mContext.GetReminderDB().Broadcast(&ReminderMonitor::RemindersChanged);
    EXPECT_EQ(DescribeRows(list).size(), 5U);

    mDocument.mContext.GetReminderDB().RemoveRecord(
        mDocument.mContext.GetReminderDB().Find(999999));
    mDocument.mContext.GetReminderDB().RemoveRecord(
        mDocument.mContext.GetReminderDB().Find(mOutline["Weed"].GetWishID()));
    mDocument.mContext.GetReminderDB().RemoveRecord(
        mDocument.mContext.GetReminderDB().Find(mOutline["Bank"].GetWishID()));
    mDocument.mContext.GetReminderDB().RemoveRecord(
        mDocument.mContext.GetReminderDB().Find(mOutline["Water"].GetWishID()));
    window.Refresh();
    // Zero, not minus one: the rule of one separator fewer than reminders must not be applied to
    // an empty list.
    EXPECT_EQ(list.GetRowCount(), 0);
    EXPECT_EQ(list.CountSubControls(), 0);
}

TEST_F(ReminderWindowTest, PlaceNames) {
    ReminderWindow& window = mDocument.Show();
    // Created after the window is shown, so the name has to be looked up when asked for. No place
    // has the ID 8, and its name comes back empty.
    Place home = mDocument.mContext.CreatePlace(String::UTF8("Home"), 7);
    EXPECT_EQ(window.GetList().GetPlaceName(kPlaceAnywhere).to_utf8(), "Anywhere");
    EXPECT_EQ(window.GetList().GetPlaceName(kPlaceAnyOpen).to_utf8(), "All Places");
    EXPECT_EQ(window.GetList().GetPlaceName(7).to_utf8(), "Home");
    EXPECT_EQ(window.GetList().GetPlaceName(8).to_utf8(), "");
}

TEST_F(ReminderWindowTest, TickingARowMarksTheTaskDoneAsOneUndoableStep) {
    Remind("Weed", kMorning, 0.6);
    Remind("Calls", kMorning + 10, 0.6);
    ReminderWindow& window = mDocument.Show();
    mDriver.Pump();
    // Sub-control 0 is Weed's box, as Weed is due ten minutes before Calls.
    auto* check = dynamic_cast<MacFramework::CheckBox*>(window.GetList().GetSubControl(0));
    ASSERT_NE(check, nullptr);
    const int updates = mDocument.mUpdates;

    mDriver.Click(check->GetControlRef(), CGPointMake(6, 6));
    EXPECT_TRUE(mOutline["Weed"]->IsDone());
    EXPECT_FALSE(mOutline["Calls"]->IsDone());
    // Only growth is checked, since one tick may update the reminders more than once.
    EXPECT_GT(mDocument.mUpdates, updates) << "the change updates the reminders";
    String name;
    ASSERT_TRUE(mDocument.mContext.GetActionQueue().CurrentUndoActionName(name));
    EXPECT_EQ(name.to_utf8(), "Check Box");

    // A Togl from a control that names no task, or a task that is gone,
    // does nothing.
    HICommandExtended command{};
    // This attribute says that the command came from a control, which makes source.control the
    // valid member of the source union.
    command.attributes = kHICommandFromControl;
    command.commandID = ReminderList::kToggleCommand;
    // The Mute button serves as a control that carries no task ID.
    command.source.control = window.GetMuteButton().GetControlRef();
    // The toolbox hands the extended command on as a plain one.
    HICommand* const plain = reinterpret_cast<HICommand*>(&command);
    EXPECT_EQ(window.GetList().ProcessCommand(*plain, 0), noErr);
    const WishID gone = 999999;
    // Now the same button does carry an ID, but one that no task has, so the lookup itself must
    // fail quietly.
    window.GetMuteButton().SetProperty('Dara', ReminderList::kWishPropertyTag, gone);
    EXPECT_EQ(window.GetList().ProcessCommand(*plain, 0), noErr);
    mDocument.mContext.GetActionQueue().CurrentUndoActionName(name);
    EXPECT_EQ(name.to_utf8(), "Check Box");
    EXPECT_FALSE(mOutline["Calls"]->IsDone());
}

// ---- The priority bar ----

TEST(PriorityBarTest, FillsItsPriorityShareShadedInTheSectionHue) {
    constexpr unsigned short kRed = 0;
    struct Case {
        double priority;
        int lastFilledColumn; // -1: none
    };
    CarbonDriver driver;
    // Made with new and ended by Close at the bottom of the test. The bars need its root control
    // as their parent.
    MainWindow* window = new MainWindow;
    for (const Case& c : {Case{0.5, 49}, Case{0.0, -1}, Case{1.0, 99}, Case{NAN, -1}}) {
        SCOPED_TRACE(c.priority);
        PriorityBar bar(window->GetRootControl(), c.priority, kRed);
        Vantrell::Graphics::BitmapContext bitmap(100, 10, 0);
        MacFramework::RedrawRegion everything;
        bar.DrawCustomControl(CGRectMake(0, 0, 100, 10), bitmap.GetContext(), 0, everything);
        // Each pixel has four bytes, alpha first, in rows of 100 pixels. Column 49 of row 5 is
        // byte (5 * 100 + 49) * 4 = 2196.
        auto alpha = [&](int x, int y) { return bitmap.GetPixels()[(y * 100 + x) * 4]; };
        // The two edges and the two columns about the middle. A priority of 0.5 fills 50 columns,
        // 0 to 49, so 49 is opaque and 50 clear. With -1 as the last column none may be filled,
        // which is also what a priority that is not a number must give.
        for (int x : {0, 49, 50, 99}) {
            EXPECT_EQ(alpha(x, 5), x <= c.lastFilledColumn ? 255 : 0) << "column " << x;
        }
    }

    // Red hue: the lightest row lies at 30 % of the height, the darkest at
    // 70 %, in the light and dark tones of the hue.
    PriorityBar bar(window->GetRootControl(), 1.0, kRed);
    // A hundred rows high, so that a row's number is its percentage of the height.
    Vantrell::Graphics::BitmapContext bitmap(10, 100, 0);
    MacFramework::RedrawRegion everything;
    bar.DrawCustomControl(CGRectMake(0, 0, 10, 100), bitmap.GetContext(), 0, everything);
    // Reads column 5 and skips the alpha byte: channel 0 of row 30 is byte (30 * 10 + 5) * 4 + 1 =
    // 1221.
    auto channel = [&](int y, int c) { return bitmap.GetPixels()[(y * 10 + 5) * 4 + 1 + c]; };
    for (int c = 0; c < 3; ++c) {
        // The bar's colours run from 0 to 1 and the bitmap's from 0 to 255; the margin of 3 allows
        // for rounding and for the shading between rows.
        EXPECT_NEAR(channel(30, c), bar.GetLightColor()[c] * 255, 3) << "channel " << c;
        EXPECT_NEAR(channel(70, c), bar.GetDarkColor()[c] * 255, 3) << "channel " << c;
    }
    EXPECT_GT(bar.GetLightColor()[0], bar.GetLightColor()[2]) << "red";
    EXPECT_GT(bar.GetLightColor()[2], bar.GetDarkColor()[2]) << "lighter";
    window->Close();
}

// ---- The window ----

TEST_F(ReminderWindowTest, TheFrameIsKeptPerDocumentAndAnIncompleteOneIgnored) {
    Remind("Weed", kMorning, 0.6);
    // A pointer, because the test closes the window twice and points this at the next one each
    // time.
    ReminderWindow* window = &mDocument.Show();
    Rect atAlertPosition{};
    window->GetWindowBounds(kWindowContentRgn, &atAlertPosition);
    EXPECT_TRUE(mDocument.mContext.GetReminderWindowOpen());

    Rect moved = atAlertPosition;
    // Moved 40 right and 30 down with the size unchanged, so the reopened window can be checked
    // for both place and width.
    OffsetRect(&moved, 40, 30);
    window->SetWindowBounds(kWindowContentRgn, &moved);
    window->HandleUserCloseRequest();
    mDriver.Pump();
    // Must hold before going on, or the next Show would hand back the old window and prove nothing
    // about the stored frame.
    ASSERT_EQ(mDocument.mWindow, nullptr);
    EXPECT_FALSE(mDocument.mContext.GetReminderWindowOpen());

    MacFramework::Dictionary frame;
    MacFramework::Dictionary settings =
        MWUserPrefs::Get().GetUserPrefsForContextID(mDocument.mContext.GetContextID());
    ASSERT_TRUE(settings.Get("ReminderWindow", frame));
    std::int16_t left = 0, top = 0;
    EXPECT_TRUE(frame.Get("Left", left));
    EXPECT_TRUE(frame.Get("Top", top));
    EXPECT_EQ(left, moved.left);
    EXPECT_EQ(top, moved.top);

    window = &mDocument.Show();
    Rect reopened{};
    window->GetWindowBounds(kWindowContentRgn, &reopened);
    EXPECT_EQ(reopened.left, moved.left);
    EXPECT_EQ(reopened.top, moved.top);
    EXPECT_EQ(reopened.right - reopened.left, atAlertPosition.right - atAlertPosition.left);
    window->Close();
    mDriver.Pump();

    // Without "Bottom" the window opens at its ideal size at the alert
    // position; the other entries of the document's settings stay.
    MacFramework::MutableDictionary incomplete(static_cast<CFDictionaryRef>(frame));
    CFDictionaryRemoveValue(incomplete, CFSTR("Bottom"));
    // A copy of all the document's settings, because they are written back as a whole: only the
    // frame is replaced and one unrelated entry added.
    MacFramework::MutableDictionary all(static_cast<CFDictionaryRef>(settings));
    all.Set("ReminderWindow", static_cast<CFTypeRef>(static_cast<CFDictionaryRef>(incomplete)));
    all.Set("Other", std::int32_t{5});
    // Written while no window is open, so that the next Show is the first to read it.
    MWUserPrefs::Get().SetUserPrefsForContextID(mDocument.mContext.GetContextID(), all);
    window = &mDocument.Show();
    Rect fallback{};
    window->GetWindowBounds(kWindowContentRgn, &fallback);
    EXPECT_EQ(fallback.left, atAlertPosition.left);
    EXPECT_EQ(fallback.top, atAlertPosition.top);
    window->Close();
    mDriver.Pump();
    // Read after the window has closed, so that anything it stored on closing is covered too.
    std::int32_t other = 0;
    EXPECT_TRUE(MWUserPrefs::Get()
                    .GetUserPrefsForContextID(mDocument.mContext.GetContextID())
                    .Get("Other", other));
    EXPECT_EQ(other, 5);
}

TEST_F(ReminderWindowTest, CommandsItDoesNotHandleGoToTheMainWindowOrTheDocument) {
    ReminderWindow& window = mDocument.Show();
    HICommand command{};
    command.commandID = 'abcd';
    EXPECT_EQ(window.ProcessCommand(command, 0), noErr);
    window.UpdateMenuCommandStatus(command);
    // With no main window set, both the command and the status request end at the document.
    EXPECT_EQ(mDocument.mCommands, std::vector<UInt32>{'abcd'});
    EXPECT_EQ(mDocument.mStatusRequests, std::vector<UInt32>{'abcd'});

    MainWindow* main = new MainWindow;
    mDocument.mMainWindow = main;
    command.commandID = 'efgh';
    window.ProcessCommand(command, 0);
    window.UpdateMenuCommandStatus(command);
    EXPECT_EQ(main->mCommands, std::vector<UInt32>{'efgh'});
    EXPECT_EQ(main->mStatusRequests, std::vector<UInt32>{'efgh'});
    // Still only the first command: once there is a main window, the document no longer receives
    // them.
    EXPECT_EQ(mDocument.mCommands.size(), 1U);
    // Cleared before the close, so that the document does not keep a pointer to a window that is
    // gone.
    mDocument.mMainWindow = nullptr;
    main->Close();
}

TEST_F(ReminderWindowTest, TheWindowWithThreeRemindersIsWrittenToAPng) {
    mDocument.mContext.CreatePlace(String::UTF8("Home"), 7);
    // The ID of the place created above, so that this row has a place name to show.
    mOutline["Water"]->StorePlaceID(7);
    // The two hues are 21845 and 43690, one and two thirds of 65535, so the sections get clearly
    // different colours.
    mOutline["Garden"]->StoreHue(0x5555);
    mOutline["Calls"]->StoreHue(0xAAAA);
    Remind("Water", kMorning + 30, 0.35);
    Remind("Weed", kMorning, 0.6);
    Remind("Bank", kMorning, 0.9);
    ReminderWindow& window = mDocument.Show();
    mDriver.Pump();
    const std::filesystem::path png = TestPictures::PathOf("reminder-window.png");
    // Stops the test if nothing was written, since the comparison below needs the file.
    ASSERT_TRUE(mDriver.Snapshot(window.GetWindowRef(), png.c_str()));
    EXPECT_TRUE(GoldenPictures::MatchesGolden(png));
}

} // namespace
