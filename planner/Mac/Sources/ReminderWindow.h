// Vantrell::Merrow::ReminderWindow: a document's floating list of the tasks
// that are due, with a Mute button. While reminders and their sound are on
// it plays the chosen sound again and again, at the document's repeat
// interval and outside the quiet hours, until the user mutes it or the
// reminders are dealt with. Any change to the document's tasks or places
// asks the document to update its reminders. Its frame is kept per document
// in the user's settings.
//
// A script may hold the window (a token naming it) past its document: when
// the document goes, the window lets go of it, hides, stops its sound and
// leaves scripts' lookups; what the script asks of it through the reference
// it holds fails as for an object that is gone (-1728), and the window is
// destroyed when the script lets go.
#pragma once

#include "Engine/PlaceMonitor.h"
#include "Engine/WishMonitor.h"
#include "Interface/Events/CarbonEventHandler.h"
#include "Interface/Events/Timer.h"
#include "Interface/Windows/Window.h"

#include <cstdint>
#include <memory>

class MerrowPrefs;
class Time;

namespace MacFramework {
class BevelButton;
class Dictionary;
class ScrollView;
class VerticalLayout;
} // namespace MacFramework

namespace Vantrell::Merrow {

class ReminderDocument;
class ReminderList;

class ReminderWindow : public MacFramework::Window, public WishMonitor, public PlaceMonitor {
public:
    static constexpr UInt32 kMuteCommand = 'Mute';

    // Built hidden; InitialDisplay shows it. Made on the heap: Close()
    // gives up the creator's reference.
    explicit ReminderWindow(ReminderDocument& document);

    // The frame kept for the document when it has all four sides, else the
    // ideal size placed by the method; then shown, and the document's
    // reminder-window-open setting set.
    void InitialDisplay(UInt32 positionMethod, bool resizeToIdeal) override;
    // Clears the document's reminder-window-open setting, then closes.
    void HandleUserCloseRequest() override;
    // Mute; other commands the window does not handle go to the document's
    // main window, or to the document when it has none.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;

    // Rebuilds the list and fits the window to it on the screen.
    void Refresh();
    // The first sound is due at once.
    void StartSoundSequence();
    // Arms the sound timer for the next sound, or stops it (and disables
    // Mute) when reminders or their sound are off.
    void ScheduleSound();
    // The timer's callback: plays the sound when sounds may play now, then
    // arms the timer again. A sound that cannot be found plays the alert
    // sound in its place.
    void PlaySound();
    bool MayPlaySoundsNow() const;
    // After reminders were turned on (a fresh reminder update and sound
    // sequence) or off (the window closes).
    void PreferencesChanged();
    // The document is going: the window keeps its frame for the document,
    // tells it it goes, lets go of it and closes, out of sight and out of
    // scripts' reach even while a script still holds it.
    void DocumentClosing();
    bool HasDocument() const { return mDocument != nullptr; }

    // ---- Scripting: once the document has gone, -1728 ----

    // Only while the window has its document.
    bool IsVisibleToApplescript() const override;
    void GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                     std::uint32_t requestedType) override;
    void SetProperty(std::uint32_t code, const AEDesc* value) override;
    bool GetData(AppleEventWrappers::Stream& stream, std::uint32_t requestedType) override;
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;
    void SuspendAllTimers();
    void ResumeAllTimers();

    // When the next sound is due at the time now: the last sound plus the
    // repeat interval (now when there was none, or when that has passed),
    // moved out of the quiet hours.
    static Time NextSoundTime(const MerrowPrefs& prefs, Time now);
    // Whether sounds may play at the time, reminders and sound being on.
    static bool MayPlaySoundsAt(const MerrowPrefs& prefs, Time time);

    // The window's entry of the document's user settings, or an empty one.
    MacFramework::Dictionary GetLocalPreferences();
    void SetLocalPreferences(CFDictionaryRef preferences);

    ReminderList& GetList() const { return *mList; }
    MacFramework::BevelButton& GetMuteButton() const { return *mMuteButton; }
    MacFramework::ScrollView& GetScrollView() const { return *mScrollView; }
    bool IsSoundTimerRunning() const { return mSoundTimer.IsRunning(); }

    // Every change to tasks and places updates the document's reminders.
    void ChangedWishName(Wish wish) override;
    void ChangedWishDone(Wish wish) override;
    void ChangedWishLastDone(Wish wish) override;
    void ChangedWishPlace(Wish wish, PlaceID oldPlace) override;
    void ChangedWishImportance(Wish wish) override;
    void ChangedWishHue(Wish wish) override;
    void ChangedWishSchedule(Wish wish) override;
    void ChangedWishPeriod(Wish wish) override;
    void ChangedWishLeadTime(Wish wish) override;
    void ChangedWishIsStaged(Wish wish) override;
    void ImportedWishes() override;
    void MovedWishSection(Wish wish) override;
    void ChangedWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void ChangedWishes() override;
    void RenamedPlace(PlaceRecord* place) override;
    void ChangedIncludedPlaces(PlaceRecord* place) override;
    void ChangedPlaceHours(PlaceRecord* place) override;
    void ChangedPlaces() override;

protected:
    // Tells the document, and keeps the window's frame for the document.
    ~ReminderWindow() override;

private:
    // Keeps the window's structure on the screen, resizing it if need be.
    void FitToIdealSizeOnScreen();
    // The stored frame when it has all four sides.
    bool ReadFrame(Rect& frame);
    void SaveFrame();
    OSStatus IgnoreDeactivate(EventHandlerCallRef callRef, EventRef event);
    // Once the document has gone, -1728 (no such object).
    void ThrowIfDocumentGone() const;
    ReminderDocument& Document() const;
    void UpdateDocumentReminders();

    ReminderDocument* mDocument; // null once the document has gone
    std::unique_ptr<MacFramework::VerticalLayout> mLayout;
    std::unique_ptr<MacFramework::ScrollView> mScrollView;
    std::unique_ptr<ReminderList> mList;
    std::unique_ptr<MacFramework::BevelButton> mMuteButton;
    MacFramework::Timer mSoundTimer;
    Vantrell::Interface::CarbonEventHandler mDeactivateHandler;
};

} // namespace Vantrell::Merrow
