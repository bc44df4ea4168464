#include "Mac/Sources/ReminderWindow.h"

#include "Engine/MerrowPrefs.h"
#include "Engine/Time.h"
#include "Interface/BevelButton.h"
#include "Interface/CarbonEvent.h"
#include "Interface/RootControl.h"
#include "Interface/ScrollView.h"
#include "Interface/SingleSoundPlayer.h"
#include "Interface/VerticalLayout.h"
#include "Mac/Sources/ReminderDocument.h"
#include "Mac/Sources/ReminderList.h"
#include "Platform/Dictionary.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/Sound.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace Vantrell::Merrow {

using MacFramework::Dictionary;
using MacFramework::MutableDictionary;
using MacFramework::String;

namespace {

// The bevel button's look: a rounded bevel.
constexpr ResType kBevelButtonKindTag = 'bebk';
constexpr UInt16 kRoundedBevelButtonKind = 15;

constexpr const char* kFrameKey = "ReminderWindow";
constexpr Minutes kMinutesPerDay = 1440;

// The first content rectangle; the window sizes itself to its list.
constexpr Rect kInitialContentBounds{0, 0, 100, 100};

} // namespace

ReminderWindow::ReminderWindow(ReminderDocument& document)
    : Window(kDocumentWindowClass,
             kWindowCloseBoxAttribute | kWindowFullZoomAttribute | kWindowCollapseBoxAttribute |
                 kWindowResizableAttribute | kWindowMetalAttribute | kWindowCompositingAttribute |
                 kWindowStandardHandlerAttribute | kWindowHideOnFullScreenAttribute,
             &kInitialContentBounds)
    , WishMonitor(document.GetDataSet().GetWishUIChannel())
    , PlaceMonitor(document.GetDataSet().GetPlaceUIChannel())
    , mDocument(document)
    , mLayout(std::make_unique<MacFramework::VerticalLayout>(GetRootControl(), 0))
    , mScrollView(
          std::make_unique<MacFramework::ScrollView>(*mLayout, kHIScrollViewOptionsVertScroll))
    , mList(std::make_unique<ReminderList>(*mScrollView, document))
    , mMuteButton(std::make_unique<MacFramework::BevelButton>(
          *mLayout, String::Localized("Mute", "button that silences the reminder sound"), 0,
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
    mMuteButton->Disable();

    WindowRef window = GetWindowRef();
    SetWindowGroup(window, GetWindowGroupOfClass(kUtilityWindowClass));
    SetWindowActivationScope(window, kWindowActivationScopeAll);
    SetWindowModality(window, kWindowModalityNone, nullptr);
    SetWindowTitleWithCFString(window,
                               String::Localized("Merrow reminders", "reminder window's title"));
}

ReminderWindow::~ReminderWindow() {
    mDocument.ReminderWindowIsClosing();
    try {
        SaveFrame();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ReminderWindow: the frame was not kept: %s\n", e.what());
    }
}

void ReminderWindow::SaveFrame() {
    Rect port{};
    GetWindowBounds(kWindowGlobalPortRgn, &port);
    MutableDictionary frame(static_cast<CFDictionaryRef>(GetLocalPreferences()));
    frame.Set("Left", static_cast<std::int16_t>(port.left));
    frame.Set("Right", static_cast<std::int16_t>(port.right));
    frame.Set("Top", static_cast<std::int16_t>(port.top));
    frame.Set("Bottom", static_cast<std::int16_t>(port.bottom));
    SetLocalPreferences(frame);
}

bool ReminderWindow::ReadFrame(Rect& frame) {
    Dictionary stored = GetLocalPreferences();
    std::int16_t left = 0, right = 0, top = 0, bottom = 0;
    if (!stored.Get("Left", left) || !stored.Get("Right", right) || !stored.Get("Top", top) ||
        !stored.Get("Bottom", bottom)) {
        return false;
    }
    frame = Rect{top, left, bottom, right};
    return true;
}

Dictionary ReminderWindow::GetLocalPreferences() {
    Dictionary settings =
        MWUserPrefs::Get().GetUserPrefsForContextID(mDocument.GetDataSet().GetContextID());
    Dictionary frame;
    settings.Get(kFrameKey, frame);
    return frame;
}

void ReminderWindow::SetLocalPreferences(CFDictionaryRef preferences) {
    MWUserPrefs& prefs = MWUserPrefs::Get();
    const ContextID id = mDocument.GetDataSet().GetContextID();
    MutableDictionary settings(static_cast<CFDictionaryRef>(prefs.GetUserPrefsForContextID(id)));
    settings.Set(kFrameKey, static_cast<CFTypeRef>(preferences));
    prefs.SetUserPrefsForContextID(id, settings);
}

void ReminderWindow::FitToIdealSizeOnScreen() {
    ResizeToIdealSize();
    ConstrainWindowToScreen(GetWindowRef(), kWindowStructureRgn,
                            kWindowConstrainMayResize | kWindowConstrainMoveRegardlessOfFit,
                            nullptr, nullptr);
}

void ReminderWindow::InitialDisplay(UInt32 positionMethod, bool resizeToIdeal) {
    Rect frame{};
    if (ReadFrame(frame)) {
        SetWindowBounds(kWindowContentRgn, &frame);
        FitToIdealSizeOnScreen();
        Window::InitialDisplay(0, false);
    } else {
        Window::InitialDisplay(positionMethod, resizeToIdeal);
    }
    MacFramework::CarbonEvent changed(kEventClassScrollable, kEventScrollableInfoChanged);
    SendEventToEventTarget(changed, mScrollView->GetEventTarget());
    mDocument.GetDataSet().mReminderWindowOpen = true;
}

void ReminderWindow::HandleUserCloseRequest() {
    mDocument.GetDataSet().mReminderWindowOpen = false;
    Window::HandleUserCloseRequest();
}

OSStatus ReminderWindow::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID == kMuteCommand) {
        if (mMuteButton->GetValue() == 1) {
            MacFramework::SingleSoundPlayer::Get().Stop();
            mSoundTimer.StopTimer();
        } else {
            ScheduleSound();
        }
        return noErr;
    }
    OSStatus status = Window::ProcessCommand(command, modifiers);
    if (status != eventNotHandledErr) {
        return status;
    }
    if (MacFramework::Window* main = mDocument.GetMainWindow()) {
        return main->ProcessCommand(command, modifiers);
    }
    return mDocument.ProcessCommand(command, modifiers);
}

OSStatus ReminderWindow::UpdateMenuCommandStatus(const HICommand& command) {
    if (MacFramework::Window* main = mDocument.GetMainWindow()) {
        return main->UpdateMenuCommandStatus(command);
    }
    return mDocument.UpdateMenuCommandStatus(command);
}

void ReminderWindow::Refresh() {
    mList->Refresh();
    FitToIdealSizeOnScreen();
}

void ReminderWindow::StartSoundSequence() {
    mDocument.GetDataSet().mLastSound = Time();
    ScheduleSound();
}

Time ReminderWindow::NextSoundTime(const MerrowPrefs& prefs, Time now) {
    Time next = now;
    if (prefs.mLastSound.IsSet()) {
        // A sound that fell due while the timer was held (a sync suspends
        // it) is due now: the quiet hours are then judged at the present
        // time, so that a late firing inside them waits for their end.
        next = std::max(prefs.mLastSound + prefs.mSoundRepeatInterval, now);
    }
    if (!prefs.mQuietHoursOn) {
        return next;
    }
    const Minutes t = next.TimeOnly();
    const Minutes a = prefs.mNoSoundsBefore;
    const Minutes b = prefs.mNoSoundsAfter;
    const Time midnight = next.DateOnly();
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

bool ReminderWindow::MayPlaySoundsAt(const MerrowPrefs& prefs, Time time) {
    if (!prefs.mQuietHoursOn) {
        return true;
    }
    const Minutes t = time.TimeOnly();
    const Minutes a = prefs.mNoSoundsBefore;
    const Minutes b = prefs.mNoSoundsAfter;
    if (b > a) {
        return a <= t && t <= b;
    }
    return !(b < t && t < a);
}

bool ReminderWindow::MayPlaySoundsNow() const {
    const MerrowPrefs& prefs = mDocument.GetDataSet();
    if (!prefs.mRemindersOn || !prefs.mPlaySound) {
        return false;
    }
    return MayPlaySoundsAt(prefs, Time::Now());
}

void ReminderWindow::ScheduleSound() {
    const MerrowPrefs& prefs = mDocument.GetDataSet();
    if (!prefs.mRemindersOn || !prefs.mPlaySound) {
        mSoundTimer.StopTimer();
        mMuteButton->Disable();
        return;
    }
    const Time now = Time::Now();
    const double delay = std::max(0.0, (NextSoundTime(prefs, now) - now) * 60.0);
    if (!mSoundTimer.IsRunning()) {
        mSoundTimer.StartTimer(delay, -1.0);
    } else {
        mSoundTimer.ResetTimer(delay);
    }
    mMuteButton->Enable();
}

void ReminderWindow::PlaySound() {
    if (MayPlaySoundsNow()) {
        DesktopContext& context = mDocument.GetDataSet();
        try {
            VantPlatform::FileSpecification sound = VantPlatform::FileSpecification::ResolveAlias(
                context.mSoundAlias.GetAlias(), VantPlatform::FileSpecification::kNoUserInterface);
            MacFramework::SingleSoundPlayer& player = MacFramework::SingleSoundPlayer::Get();
            player.Load(sound.GetPosixPath());
            player.Play();
        } catch (const std::exception&) {
            // No sound chosen, or its file is gone: the reminder still
            // sounds, with the alert sound.
            AlertSoundPlay();
        }
        context.mLastSound = Time::Now();
    }
    ScheduleSound();
}

void ReminderWindow::PreferencesChanged() {
    DesktopContext& context = mDocument.GetDataSet();
    if (context.mRemindersOn) {
        context.mLastReminderDisplay = Time();
        context.mLastSound = Time();
        mDocument.UpdateReminders();
        ScheduleSound();
    } else {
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

void ReminderWindow::ChangedWishName(Wish) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedWishDone(Wish) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedWishLastDone(Wish) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedWishPlace(Wish, PlaceID) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedWishImportance(Wish) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedWishHue(Wish) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedWishSchedule(Wish) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedWishPeriod(Wish) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedWishLeadTime(Wish) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedWishIsStaged(Wish) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ImportedWishes() {
    mDocument.UpdateReminders();
}
void ReminderWindow::MovedWishSection(Wish) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedWishSectionExistence(Wish, RecordExistence, RecordExistence) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedWishes() {
    mDocument.UpdateReminders();
}
void ReminderWindow::RenamedPlace(PlaceRecord*) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedIncludedPlaces(PlaceRecord*) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedPlaceHours(PlaceRecord*) {
    mDocument.UpdateReminders();
}
void ReminderWindow::ChangedPlaces() {
    mDocument.UpdateReminders();
}

} // namespace Vantrell::Merrow
