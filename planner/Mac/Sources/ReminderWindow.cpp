/*
 * Shows a document's due reminders and repeats a sound for them: changes to tasks and places are
 * passed to the document, which updates its reminders, while a timer drives the sound. Most work
 * goes through mDocument, which DocumentClosing sets to null; methods then either do nothing or
 * throw through Document(). The last-sound time in the data set steers the schedule: clearing it
 * makes a sound due now, PlaySound stamps it, and NextSoundTime adds the interval and steps over
 * the quiet hours. ScheduleSound turns that time into a timer delay, and PlaySound calls it again
 * after each firing.
 */
#include "Mac/Sources/ReminderWindow.h"

#include "Engine/MerrowPrefs.h"
#include "Engine/Time.h"
#include "Interface/Application/SingleSoundPlayer.h"
#include "Interface/Controls/BevelButton.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Events/CarbonEvent.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Mac/Sources/ReminderDocument.h"
#include "Mac/Sources/ReminderList.h"
#include "Platform/Dictionary.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"
#include "storage/DesktopContext.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/Sound.h>
#include <CoreServices/AEDataModel.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

namespace Vantrell::Merrow {

using MacFramework::Dictionary;
using MacFramework::MutableDictionary;
using MacFramework::String;

namespace {

// The bevel button's look: a rounded bevel.
constexpr ResType kBevelButtonKindTag = 'bebk';
constexpr UInt16 kRoundedBevelButtonKind = 15;

// One dictionary under this key, inside the settings for the data set's context ID, holds the four
// sides of the frame.
constexpr const char* kFrameKey = "ReminderWindow";
constexpr Minutes kMinutesPerDay = 1440;

// The first content rectangle; the window sizes itself to its list.
constexpr Rect kInitialContentBounds{0, 0, 100, 100};

} // namespace

// The members are built in the order the header declares them, and that order matters: the layout
// is the parent of the scroll view and the button, and the scroll view is the parent of the list.
// Both monitor bases take their channels from the data set before any member exists.
ReminderWindow::ReminderWindow(ReminderDocument& document)
    : Window(kDocumentWindowClass,
             kWindowCloseBoxAttribute | kWindowFullZoomAttribute | kWindowCollapseBoxAttribute |
                 kWindowResizableAttribute | kWindowMetalAttribute | kWindowCompositingAttribute |
                 kWindowStandardHandlerAttribute | kWindowHideOnFullScreenAttribute,
             &kInitialContentBounds)
    , WishMonitor(document.GetDataSet().GetWishUIChannel())
    , PlaceMonitor(document.GetDataSet().GetPlaceUIChannel())
    , mDocument(&document)
    , mLayout(std::make_unique<MacFramework::VerticalLayout>(GetRootControl(), 0))
    , mScrollView(
          std::make_unique<MacFramework::ScrollView>(*mLayout, kHIScrollViewOptionsVertScroll))
    , mList(std::make_unique<ReminderList>(*mScrollView, document))
    , mMuteButton(std::make_unique<MacFramework::BevelButton>(
          *mLayout, String::Localized("Mute", "button that silences the reminder sound").Get(), 0,
          kControlBehaviorToggles))
    , mSoundTimer(fastdelegate::FastDelegate0<void>(this, &ReminderWindow::PlaySound))
    , mDeactivateHandler(GetWindowRef(), kEventClassWindow, kEventWindowHandleDeactivate,
                         Vantrell::Interface::CarbonEventHandler::Delegate(
                             this, &ReminderWindow::IgnoreDeactivate)) {
    mScrollView->UseSmallVersion();
    mScrollView->SetAutoHide(true);
    mScrollView->SetMinimumSize(100.0f, 50.0f);
    mScrollView->SetIdealSize(200.0f, 50.0f);

    mMuteButton->UseMiniVersion();
    const UInt16 kind = kRoundedBevelButtonKind;
    SetControlData(mMuteButton->GetControlRef(), kControlNoPart, kBevelButtonKindTag, sizeof kind,
                   &kind);
    mMuteButton->SetCommandID(kMuteCommand);
    mMuteButton->mAlignment = MacFramework::Control::kAlignControlLeft;
    mMuteButton->SetMaximumMargins(100, 100, 100, 0);
    // Mute has nothing to silence yet; ScheduleSound enables it once it has armed the timer.
    mMuteButton->Disable();

    WindowRef window = GetWindowRef();
    // The window is created as a document window; joining the utility windows' group is what makes
    // it float above the document windows.
    SetWindowGroup(window, GetWindowGroupOfClass(kUtilityWindowClass));
    SetWindowActivationScope(window, kWindowActivationScopeAll);
    SetWindowModality(window, kWindowModalityNone, nullptr);
    SetWindowTitleWithCFString(
        window, String::Localized("Merrow reminders", "reminder window's title").Get());
}

ReminderWindow::~ReminderWindow() {
    // A window whose document went first has told it and kept its frame.
    if (mDocument == nullptr) {
        return;
    }
    mDocument->ReminderWindowIsClosing();
    try {
        // SaveFrame reaches the settings through Document(), so mDocument must still be set here.
        // An exception leaving a destructor would end the program, so a failed save is only
        // logged.
        SaveFrame();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ReminderWindow: the frame was not kept: %s\n", e.what());
    }
}

// The order of steps matters: the frame is saved while Document() still works, the timer and
// channels are cut before the pointer is dropped, and Close comes last. A second call finds
// mDocument null and does nothing.
void ReminderWindow::DocumentClosing() {
    if (mDocument == nullptr) {
        return;
    }
    try {
        SaveFrame();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ReminderWindow: the frame was not kept: %s\n", e.what());
    }
    // Nothing of the document may reach a window that a script keeps alive:
    // no sound firing, no change of its tasks, places or reminders.
    mSoundTimer.StopTimer();
    // WishMonitor and PlaceMonitor each bring their own Monitor base, so the cast chooses which of
    // the two subscriptions is ended.
    static_cast<WishMonitor&>(*this).Monitor::MonitorChannel(nullptr);
    static_cast<PlaceMonitor&>(*this).Monitor::MonitorChannel(nullptr);
    mList->DocumentClosing();
    // The pointer is cleared before the document is called, so anything that leads back into this
    // window already finds it detached, and the destructor does not tell the document a second
    // time.
    std::exchange(mDocument, nullptr)->ReminderWindowIsClosing();
    // Close gives up one reference only, and a script may hold another, so the window is hidden
    // explicitly first.
    HideWindow(GetWindowRef());
    Close(); // may delete this
}

// ---- Scripting ----

bool ReminderWindow::IsVisibleToApplescript() const {
    return mDocument != nullptr && Window::IsVisibleToApplescript();
}

void ReminderWindow::GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                                 std::uint32_t requestedType) {
    // Each of the four scripting entry points makes this check before the base class sees the
    // request, so a detached window neither writes to the stream nor changes anything.
    ThrowIfDocumentGone();
    Window::GetProperty(code, stream, requestedType);
}

void ReminderWindow::SetProperty(std::uint32_t code, const AEDesc* value) {
    ThrowIfDocumentGone();
    Window::SetProperty(code, value);
}

bool ReminderWindow::GetData(AppleEventWrappers::Stream& stream, std::uint32_t requestedType) {
    ThrowIfDocumentGone();
    return Window::GetData(stream, requestedType);
}

OSErr ReminderWindow::HandleAppleEventAsDirectObject(std::uint32_t eventClass,
                                                     std::uint32_t eventID, const AEDesc* event,
                                                     AEDesc* reply) {
    ThrowIfDocumentGone();
    return Window::HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
}

void ReminderWindow::ThrowIfDocumentGone() const {
    if (mDocument == nullptr) {
        ThrowIfError(errAENoSuchObject);
    }
}

// For code that cannot go on without the document: a detached window throws here instead of
// following a null pointer. Methods that should quietly do nothing test mDocument themselves.
ReminderDocument& ReminderWindow::Document() const {
    ThrowIfDocumentGone();
    return *mDocument;
}

void ReminderWindow::UpdateDocumentReminders() {
    if (mDocument != nullptr) {
        mDocument->UpdateReminders();
    }
}

void ReminderWindow::SaveFrame() {
    // The port's bounds in global coordinates are what InitialDisplay later hands back as the
    // content bounds.
    Rect port{};
    GetWindowBounds(kWindowGlobalPortRgn, &port);
    // Starting from the stored entry keeps any other keys it holds; only the four sides are
    // replaced.
    MutableDictionary frame(static_cast<CFDictionaryRef>(GetLocalPreferences()));
    frame.Set("Left", static_cast<std::int16_t>(port.left));
    frame.Set("Right", static_cast<std::int16_t>(port.right));
    frame.Set("Top", static_cast<std::int16_t>(port.top));
    frame.Set("Bottom", static_cast<std::int16_t>(port.bottom));
    SetLocalPreferences(frame);
}

bool ReminderWindow::ReadFrame(Rect& frame) {
    Dictionary stored = GetLocalPreferences();
    // The sides are read into locals first, so the caller's frame is unchanged when one of them is
    // missing.
    std::int16_t left = 0, right = 0, top = 0, bottom = 0;
    if (!stored.Get("Left", left) || !stored.Get("Right", right) || !stored.Get("Top", top) ||
        !stored.Get("Bottom", bottom)) {
        return false;
    }
    // Rect takes its sides as top, left, bottom, right, which is not the order in which they are
    // read above.
    frame = Rect{top, left, bottom, right};
    return true;
}

Dictionary ReminderWindow::GetLocalPreferences() {
    Dictionary settings =
        MWUserPrefs::Get().GetUserPrefsForContextID(Document().GetDataSet().GetContextID());
    Dictionary frame;
    // The result needs no test: without an entry the dictionary stays empty, and ReadFrame then
    // fails on its first side.
    settings.Get(kFrameKey, frame);
    return frame;
}

void ReminderWindow::SetLocalPreferences(CFDictionaryRef preferences) {
    MWUserPrefs& prefs = MWUserPrefs::Get();
    const ContextID id = Document().GetDataSet().GetContextID();
    // A context's settings may hold more than the frame, so the whole dictionary is read, one key
    // is replaced and the whole is written back.
    MutableDictionary settings(static_cast<CFDictionaryRef>(prefs.GetUserPrefsForContextID(id)));
    settings.Set(kFrameKey, static_cast<CFTypeRef>(preferences));
    prefs.SetUserPrefsForContextID(id, settings);
}

void ReminderWindow::FitToIdealSizeOnScreen() {
    // Sizing comes before constraining, because the new size can itself carry the window past the
    // screen's edge, for instance when Refresh has made the list longer.
    ResizeToIdealSize();
    ConstrainWindowToScreen(GetWindowRef(), kWindowStructureRgn,
                            kWindowConstrainMayResize | kWindowConstrainMoveRegardlessOfFit,
                            nullptr, nullptr);
}

void ReminderWindow::InitialDisplay(UInt32 positionMethod, bool resizeToIdeal) {
    Rect frame{};
    if (ReadFrame(frame)) {
        // The stored rectangle goes in first and is then fitted, since the list may be longer or
        // shorter now than when the frame was kept.
        SetWindowBounds(kWindowContentRgn, &frame);
        FitToIdealSizeOnScreen();
        // The frame is settled by now, so the base class is asked for neither a position nor a
        // resize.
        Window::InitialDisplay(0, false);
    } else {
        Window::InitialDisplay(positionMethod, resizeToIdeal);
    }
    // The scroll view is told that its contents changed, so that its scroll bar matches the list
    // as it is now laid out.
    MacFramework::CarbonEvent changed(kEventClassScrollable, kEventScrollableInfoChanged);
    SendEventToEventTarget(changed, mScrollView->GetEventTarget());
    Document().GetDataSet().SetReminderWindowOpen(true);
}

void ReminderWindow::HandleUserCloseRequest() {
    if (mDocument != nullptr) {
        // The setting is cleared before the base class closes the window, because closing may
        // destroy it. DocumentClosing does not clear the setting itself.
        mDocument->GetDataSet().SetReminderWindowOpen(false);
    }
    Window::HandleUserCloseRequest();
}

OSStatus ReminderWindow::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID == kMuteCommand) {
        // A value of 1 means the toggle is pressed in: the sound now playing is cut off and no
        // further one is armed. When it is released, the schedule goes on from the last sound:
        // with one at 10:00 and a 15-minute interval, unmuting at 10:05 waits until 10:15, while
        // unmuting at 10:40 sounds at once, unless the quiet hours forbid it.
        if (mMuteButton->GetValue() == 1) {
            MacFramework::SingleSoundPlayer::Get().Stop();
            mSoundTimer.StopTimer();
        } else {
            ScheduleSound();
        }
        return noErr;
    }
    OSStatus status = Window::ProcessCommand(command, modifiers);
    // Only eventNotHandledErr sends the command on; any other error from the base class is its
    // answer and goes back to the caller.
    if (status != eventNotHandledErr || mDocument == nullptr) {
        return status;
    }
    if (MacFramework::Window* main = mDocument->GetMainWindow()) {
        return main->ProcessCommand(command, modifiers);
    }
    return mDocument->ProcessCommand(command, modifiers);
}

OSStatus ReminderWindow::UpdateMenuCommandStatus(const HICommand& command) {
    if (mDocument == nullptr) {
        return Window::UpdateMenuCommandStatus(command);
    }
    // While the document is there, its main window or the document itself decides the menu state,
    // without asking the base class first as ProcessCommand does.
    if (MacFramework::Window* main = mDocument->GetMainWindow()) {
        return main->UpdateMenuCommandStatus(command);
    }
    return mDocument->UpdateMenuCommandStatus(command);
}

void ReminderWindow::Refresh() {
    mList->Refresh();
    FitToIdealSizeOnScreen();
}

void ReminderWindow::StartSoundSequence() {
    // An unset last sound makes NextSoundTime start from now, so outside the quiet hours the delay
    // comes out as 0.
    Document().GetDataSet().SetLastSound(Time());
    ScheduleSound();
}

Time ReminderWindow::NextSoundTime(const MerrowPrefs& prefs, Time now) {
    Time next = now;
    // With a last sound at 10:00 and an interval of 15 minutes, the answer is 10:15 when now is
    // 10:05, and 10:40 when now is 10:40.
    if (prefs.GetLastSound().IsSet()) {
        // A sound that fell due while the timer was held (a sync suspends
        // it) is due now: the quiet hours are then judged at the present
        // time, so that a late firing inside them waits for their end.
        next = std::max(prefs.GetLastSound() + prefs.GetSoundRepeatInterval(), now);
    }
    if (!prefs.GetQuietHoursOn()) {
        return next;
    }
    // All three are minutes after midnight, so they compare directly and can be added to the
    // midnight of the day on which the sound falls.
    const Minutes t = next.TimeOnly();
    const Minutes a = prefs.GetNoSoundsBefore();
    const Minutes b = prefs.GetNoSoundsAfter();
    const Time midnight = next.DateOnly();
    // Sounds are allowed from a to b, both included. With a = 480 (08:00) and b = 1320 (22:00), a
    // sound at 420 moves to 08:00 the same day, and one at 1350 moves to midnight + 1920, which is
    // 08:00 the next day. With a = 1320 and b = 120 the allowed time spans midnight: 600 moves to
    // 22:00 the same day, while 60 and 1380 stay as they are.
    if (a < b) {
        if (t < a) {
            return midnight + a;
        }
        if (t > b) {
            return midnight + (a + kMinutesPerDay);
        }
    } else if (b < t && t < a) {
        // The allowed period runs past midnight.
        return midnight + a;
    }
    return next;
}

// This must agree with NextSoundTime, which moves a sound to exactly a; PlaySound asks here again
// when the timer fires. If a itself were refused, the sound would be skipped and scheduled again
// with no delay.
bool ReminderWindow::MayPlaySoundsAt(const MerrowPrefs& prefs, Time time) {
    if (!prefs.GetQuietHoursOn()) {
        return true;
    }
    const Minutes t = time.TimeOnly();
    const Minutes a = prefs.GetNoSoundsBefore();
    const Minutes b = prefs.GetNoSoundsAfter();
    if (b > a) {
        return a <= t && t <= b;
    }
    // Equal limits also end up here and allow every time, since no t is both above b and below a.
    return !(b < t && t < a);
}

bool ReminderWindow::MayPlaySoundsNow() const {
    // A true answer therefore also means that there is a document, which PlaySound relies on when
    // it uses mDocument without a test.
    if (mDocument == nullptr) {
        return false;
    }
    const MerrowPrefs& prefs = mDocument->GetDataSet();
    if (!prefs.GetRemindersOn() || !prefs.GetPlaySound()) {
        return false;
    }
    return MayPlaySoundsAt(prefs, Time::Now());
}

void ReminderWindow::ScheduleSound() {
    if (mDocument == nullptr || !mDocument->GetDataSet().GetRemindersOn() ||
        !mDocument->GetDataSet().GetPlaySound()) {
        mSoundTimer.StopTimer();
        mMuteButton->Disable();
        return;
    }
    const MerrowPrefs& prefs = mDocument->GetDataSet();
    const Time now = Time::Now();
    // Time differences are in minutes and the timer takes seconds, so a sound due in 15 minutes
    // gives a delay of 900.
    const double delay = std::max(0.0, (NextSoundTime(prefs, now) - now) * 60.0);
    // Unmuting, changed preferences and a new sequence all come through here, possibly with the
    // timer already running; it is then moved to the new time, not started a second time.
    if (!mSoundTimer.IsRunning()) {
        mSoundTimer.StartTimer(delay, -1.0);
    } else {
        mSoundTimer.ResetTimer(delay);
    }
    mMuteButton->Enable();
}

void ReminderWindow::PlaySound() {
    if (MayPlaySoundsNow()) {
        DesktopContext& context = mDocument->GetDataSet();
        try {
            // The alias is resolved at each firing, so a newly chosen sound is picked up; no
            // dialog may appear, as this runs from a timer.
            VantPlatform::FileSpecification sound = VantPlatform::FileSpecification::ResolveAlias(
                context.GetSoundAlias().GetAlias(),
                VantPlatform::FileSpecification::kNoUserInterface);
            MacFramework::SingleSoundPlayer& player = MacFramework::SingleSoundPlayer::Get();
            player.Load(sound.GetPosixPath().Get());
            player.Play();
        } catch (const std::exception&) {
            // No sound chosen, or its file is gone: the reminder still
            // sounds, with the alert sound.
            AlertSoundPlay();
        }
        // The time is stamped whether the chosen sound or the alert sound was used, so the next
        // one comes a full interval later. When sounds may not play, the earlier time stays.
        context.SetLastSound(Time::Now());
    }
    // This also runs when nothing was played: the timer is then set for the end of the quiet
    // hours, or stopped if reminders or their sound are off.
    ScheduleSound();
}

void ReminderWindow::PreferencesChanged() {
    if (mDocument == nullptr) {
        return;
    }
    DesktopContext& context = mDocument->GetDataSet();
    if (context.GetRemindersOn()) {
        // Both times are cleared before the update, so that the reminders and the sound start over
        // instead of waiting out what is left of an old interval.
        context.SetLastReminderDisplay(Time());
        context.SetLastSound(Time());
        mDocument->UpdateReminders();
        ScheduleSound();
    } else {
        // Closing may destroy the window, so nothing that touches its members may follow on this
        // path.
        Close();
    }
}

void ReminderWindow::SuspendAllTimers() {
    mSoundTimer.Suspend();
}

void ReminderWindow::ResumeAllTimers() {
    mSoundTimer.Resume();
}

OSStatus ReminderWindow::IgnoreDeactivate(EventHandlerCallRef, EventRef) {
    // The list stays drawn as active while the user works in another
    // window.
    return noErr;
}

// The callbacks from here on ignore their arguments: each one only passes on that something
// changed, and the document updates its reminders.
void ReminderWindow::ChangedWishName(Wish) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedWishDone(Wish) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedWishLastDone(Wish) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedWishPlace(Wish, PlaceID) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedWishImportance(Wish) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedWishHue(Wish) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedWishSchedule(Wish) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedWishPeriod(Wish) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedWishLeadTime(Wish) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedWishIsStaged(Wish) {
    UpdateDocumentReminders();
}
void ReminderWindow::ImportedWishes() {
    UpdateDocumentReminders();
}
void ReminderWindow::MovedWishSection(Wish) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedWishSectionExistence(Wish, RecordExistence, RecordExistence) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedWishes() {
    UpdateDocumentReminders();
}
// The rows show the place's name, so a rename has to reach the reminders as much as a change to a
// task does.
void ReminderWindow::RenamedPlace(PlaceRecord*) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedIncludedPlaces(PlaceRecord*) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedPlaceHours(PlaceRecord*) {
    UpdateDocumentReminders();
}
void ReminderWindow::ChangedPlaces() {
    UpdateDocumentReminders();
}

} // namespace Vantrell::Merrow
