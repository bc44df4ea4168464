// ToDoListPanel: the To Do list tab of the main window. It shows the tasks
// that can be done now at a chosen place, highest priority first, in a task
// list with its due dates; above it the place popup and "Include closed
// places", below it the lock and "Update". While the lock is open, every
// change that the list depends on (a task, an event, a place's hours, its
// included places, its deletion, and the clock passing a time at which a
// place that matters opens or closes) queues one update for the next turn
// of the event loop, however many changes come; while it is closed the list
// keeps its order until the user asks. The panel saves its settings (and,
// while locked, the frozen order) in the window's state and is the To Do
// list object that scripts address.
#pragma once

#include "Engine/PlaceMonitor.h"
#include "Engine/PriorityList.h"
#include "Engine/RecordTypes.h"
#include "Engine/WishMonitor.h"
#include "Interface/AppleEvents/AEObject.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Events/Timer.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/ListBoxFrame.h"
#include "Mac/Interface/Common/PrintingPanel.h"
#include "Mac/Interface/Places/PlacesPopupButton.h"
#include "Mac/Interface/WishList/LockToggle.h"
#include "Mac/Interface/WishList/WishList.h"

#include <cstdint>
#include <memory>

class MerrowDocument;
class WishCursor;
class WishPriorityCursor;

namespace Vantrell::Merrow::Interface {

class MainWindowServices;

class ToDoListPanel : public PrintingPanel,
                      private WishMonitor,
                      private PlaceMonitor,
                      public AppleEventWrappers::Object {
public:
    static constexpr UInt32 kIncludeClosedCommand = 'IncP';
    static constexpr UInt32 kUpdateCommand = 'Updt';
    static constexpr std::uint32_t kClass = 'ToDo';
    // The document's property that holds the To Do list.
    static constexpr std::uint32_t kDocumentProperty = 'ToDo';
    static constexpr std::uint32_t kCurrentPlaceProperty = 'CurP';
    static constexpr std::uint32_t kIncludeClosedProperty = 'InCP';
    static constexpr std::uint32_t kAutomaticProperty = 'Auto';
    static constexpr std::uint32_t kTaskElement = 'Task';
    static constexpr std::uint32_t kUpdateEventClass = 'Dara';
    static constexpr std::uint32_t kUpdateEventID = 'Upda';
    // The slots of the saved state.
    static constexpr std::uint32_t kSettingsSlot = 'TDda';
    static constexpr std::uint32_t kPrioritiesSlot = 'TDpr';
    static constexpr std::uint32_t kPageFormatSlot = 'TDmp';

    // The list asks the window to show a task's schedule or notes.
    ToDoListPanel(MacFramework::Control& parent, MerrowDocument& document,
                  MainWindowServices& window);
    ~ToDoListPanel() override;

    // Settles the place (one that went away becomes its replacement, or
    // "All places" when there is none), shows it in the popup and rebuilds
    // the list for the settings read. A list without a saved state (a new
    // or imported document) opens unlocked, so that it follows the tasks
    // as they are made; a locked one that holds no order yet is worked out
    // once, without making the document need saving. The window calls it
    // after reading the saved state, then UpdateIfUnlocked.
    void InitialDisplay();
    // Recomputes every priority now and rebuilds the list, whatever the
    // lock.
    void Update();
    // Queues one update unless the lock is closed or one is queued already.
    void UpdateIfUnlocked();
    // The document's data were replaced: the list is rebuilt for the
    // current settings.
    void UpdatedContext();
    void MakeWishVisible(const Wish& wish);

    bool IsModified() const override;
    void SetIsModified(bool modified) override;
    // Whether a saved state was read; the application updates a panel that
    // read none once it has placed it.
    bool HasReadSavedState() const { return mReadSavedState; }

    void SuspendAllTimers();
    void ResumeAllTimers();
    // Prints the list, titled with the place and whether closed places are
    // included.
    void Print() override;

    bool IsLocked() const { return mLockToggle.IsLocked(); }
    // Closes the lock when it is open and opens it when it is closed, as a
    // click on the padlock does.
    void ToggleLock();
    PlaceID GetPlaceID() const { return mPlaceID; }
    bool IncludesClosedPlaces() const { return mIncludeClosedPlaces; }
    bool IsUpdatePending() const { return mUpdatePending; }
    WishList& GetWishList() { return mWishList; }
    PlacesPopupButton& GetPlacePopup() { return mPlacePopup; }
    MacFramework::CheckBox& GetIncludeClosedCheckBox() { return mIncludeClosedCheckBox; }
    LockToggle& GetLockToggle() { return mLockToggle; }
    MacFramework::PushButton& GetUpdateButton() { return mUpdateButton; }
    const PriorityList& GetPriorityList() const { return mPriorityList; }

    // ---- View ----

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void UserSelectedThisTab() override;

    // ---- Scripting ----

    std::uint32_t GetAppleEventObjectClass() const override;
    void CreateObjectSpecifier(AEDesc* specifier) const override;
    AppleEventWrappers::Object* GetObjectProperty(std::uint32_t code) override;
    void GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                     std::uint32_t requestedType) override;
    void SetProperty(std::uint32_t code, const AEDesc* value) override;
    // Indexes count from 0, in 32 bits: a list may hold more than 65,535
    // tasks.
    AppleEventWrappers::Object* FindElementByIndex(std::uint32_t elementClass,
                                                   std::int32_t index) override;
    std::int32_t CountElements(std::uint32_t elementClass) override;
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    // The changes that priorities depend on; renames, notes, hues and due
    // flags are not among them.
    void ChangedWishSectionExistence(Wish wish, RecordExistence from, RecordExistence to) override;
    void ChangedWishCredits(Wish wish) override;
    void ChangedDesiredCredits() override;
    void ChangedWishDone(Wish wish) override;
    void ChangedWishPlace(Wish wish, PlaceID oldPlace) override;
    void ChangedWishImportance(Wish wish) override;
    void ChangedWishSchedule(Wish wish) override;
    void ChangedWishPeriod(Wish wish) override;
    void ChangedWishLeadTime(Wish wish) override;
    void ChangedWishIsStaged(Wish wish) override;
    void ImportedWishes() override;
    void MovedWishSection(Wish wish) override;
    void ChangedWishes() override;
    // Which places' tasks are listed follows the places: their hours, what
    // they include, their deletion and their return (an undone deletion
    // makes the place anew); names and notes do not matter.
    void CreatedPlace(PlaceRecord* place) override;
    void ChangedIncludedPlaces(PlaceRecord* place) override;
    void ChangedPlaceHours(PlaceRecord* place) override;
    void DeletedPlace(PlaceID deleted, PlaceID substitute) override;
    void ChangedPlaces() override;

    // Puts the list back on the place whose deletion moved it to the
    // substitute, when the deletion is undone.
    class PlaceMemento;

    // The lock was opened or closed: an open lock queues an update, and the
    // lock is part of the saved state.
    void LockChanged();
    // Gives a task made in the list a row, after the task it was made from.
    void PlaceNewWish(const Wish& made, const Wish& after);
    // Runs the update that waited for a name's typing to end.
    void NameTypingEnded();
    std::unique_ptr<WishPriorityCursor> NewCursor();
    void ReplaceCursor();
    // An open list is updated when the clock reaches the next time at which
    // a place whose hours decide the list opens or closes; a closed one
    // waits for the user.
    void ScheduleClockUpdate(const WishPriorityCursor& cursor);
    void ClockReachedOpeningOrClosing();
    Context& GetContext() const;

    PriorityList mPriorityList;
    MerrowDocument* mDocument;
    PlaceID mPlaceID = kPlaceAnyOpen;
    bool mIncludeClosedPlaces = true;
    PlacesPopupButton mPlacePopup;
    MacFramework::CheckBox mIncludeClosedCheckBox;
    MacFramework::ListBoxFrame mListFrame;
    MacFramework::ScrollBar mScrollBar;
    WishList mWishList;
    MacFramework::HorizontalLayout mButtonRow;
    LockToggle mLockToggle;
    MacFramework::PushButton mUpdateButton;
    bool mIsModified = false;
    bool mUpdatePending = false;
    // The queued update came while a name was typed in the list: it runs
    // when the typing ends.
    bool mUpdateAfterTyping = false;
    bool mReadSavedState = false;
    // A frozen order of at least one task was read.
    bool mReadFrozenOrder = false;
    MacFramework::Timer mClockTimer;
    // Mementos of the panel's place hold it weakly: an action may outlive
    // the window.
    std::shared_ptr<ToDoListPanel*> mLifetime;
};

} // namespace Vantrell::Merrow::Interface
