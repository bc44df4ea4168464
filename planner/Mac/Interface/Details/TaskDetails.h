// TaskDetails: the task page of the details pane. It shows and edits the
// task selected in the document: a header with the task's picture and name
// over four tabs (General: importance and place; Time: the schedule;
// Effort; Note). Every edit becomes one undoable action of the document,
// performed only when the value differs from the task's; every change of the
// task, whatever made it, is shown again through the notifications.
#pragma once

#include "Engine/ContextMonitor.h"
#include "Engine/RecordTypes.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Engine/WishMonitor.h"
#include "Interface/Layouts/VerticalLayout.h"

#include <Carbon/Menus.h>

#include <array>
#include <memory>

class MerrowDocument;

namespace MacFramework {
class CheckBox;
class ClockControl;
class GridLayout;
class HorizontalLayout;
class IndentedLayout;
class ListBoxFrame;
class PictureControl;
class PlaceComboBox;
class PopupButton;
class PushButton;
class RangeSlider;
class ScrollView;
class StaticText;
class TabsControl;
class TextView;
class VariableText;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class DurationPicker;
class NextPopupButton;
class WishProxy;

class TaskDetails : public MacFramework::VerticalLayout,
                    private ContextMonitor,
                    private WishMonitor {
public:
    // The tabs, from 0.
    enum Tab : short { kGeneralTab = 0, kTimeTab, kEffortTab, kNoteTab };

    // The Happens popup's items (from 1) stand for these schedule types.
    static constexpr std::array<ScheduleType, 4> kScheduleTypes = {
        kScheduleNone, kScheduleRoutinely, kScheduleByDueDate, kScheduleByCalendar};

    TaskDetails(MacFramework::Control& parent, MerrowDocument& document);
    ~TaskDetails() override;

    // Each shows the selected task's field; without a selected task they do
    // nothing. The name and the notes are those of the task the page shows,
    // which it keeps showing, hidden, once nothing is selected; while one
    // of them is being typed, it keeps what was typed.
    void SetNameFromWish();
    void SetImportanceFromWish();
    void SetPlaceFromWish();
    void SetNotesFromWish();
    void SetParentFromWish();
    void SetEffortFromWish();
    void SetScheduleFromWish();
    void SetIsStagedFromWish();

    // Every field shows what the task holds again (after an undo or a
    // redo), but for a text being typed.
    void ShowStoredValues();

    // Shows the Time page's controls of the Happens popup's item.
    void DisplayTimeControls();
    // Brings the Note tab forward without moving the keyboard focus.
    void DisplayWishNotesPanel();
    void DisplayWishTimePanel();
    // The date clock's day at the time clock's hour and minute.
    Time GetPickerDate();
    // The shared "Happens" menu, loaded on first use and kept.
    static MenuRef GetHappensMenu();

    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void FinishAction(ActionQueue& queue, MacFramework::Control& origin,
                      const ActionFilter& filter) override;
    std::function<void()> StoreFieldEditForCopy(MacFramework::Control* field) override;
    void TabChanged(MacFramework::TabsControl& tabs, short index) override;

    // For the views that hold the page, and for tests.
    MacFramework::TabsControl& GetTabs() { return *mTabs; }
    MacFramework::TextView& GetNameView() { return *mName; }
    MacFramework::TextView& GetNotesView() { return *mNotes; }
    MacFramework::VariableText& GetParentText() { return *mParentName; }
    MacFramework::PictureControl& GetParentLink() { return *mParentLink; }
    MacFramework::RangeSlider& GetImportanceSlider() { return *mImportance; }
    MacFramework::RangeSlider& GetEffortSlider() { return *mEffort; }
    MacFramework::PopupButton& GetHappensPopup() { return *mHappens; }
    MacFramework::ClockControl& GetDateClock() { return *mDateClock; }
    MacFramework::ClockControl& GetTimeClock() { return *mTimeClock; }
    NextPopupButton& GetNextPopup() { return *mNext; }
    MacFramework::VariableText& GetNextTurnText() { return *mNextTurn; }
    DurationPicker& GetPeriodPicker() { return *mPeriod; }
    DurationPicker& GetLeadTimePicker() { return *mLeadTime; }
    MacFramework::PushButton& GetOpenButton() { return *mOpen; }
    MacFramework::PictureControl& GetAppointmentLink() { return *mAppointmentLink; }
    MacFramework::CheckBox& GetStagedCheckBox() { return *mStaged; }
    WishProxy& GetProxy() { return *mProxy; }
    MacFramework::PlaceComboBox& GetPlaceField() { return *mPlace; }

private:
    void SelectedWish(Wish wish) override;
    void DeselectingWish(Wish wish) override;
    void SelectionChanged() override;
    void ChangedWishName(Wish wish) override;
    void ChangedWishPlace(Wish wish, PlaceID oldPlace) override;
    void ChangedWishImportance(Wish wish) override;
    void ChangedWishNotes(Wish wish) override;
    void ChangedWishEffort(Wish wish) override;
    void MovedWishSection(Wish wish) override;
    void ChangedWishSchedule(Wish wish) override;
    void ChangedWishPeriod(Wish wish) override;
    void ChangedWishLeadTime(Wish wish) override;
    void ChangedWishIsStaged(Wish wish) override;
    void ChangedWishes() override;

    // Every field from the selected task, then the task's picture.
    void ShowSelectedWish();
    bool IsSelected(const Wish& wish) const;
    bool IsShown(const Wish& wish) const;
    // The task whose text the name and notes views hold: the one the page
    // shows, else the one deselected last.
    Wish GetEditedWish() const;
    void DateOrTimeChanged();
    void ImportanceDragged(const Wish& wish);
    // The picker's duration when it differs from the stored one. A number
    // the picker refuses (empty, out of range, no period at all) is no
    // change: it is refused in words and the stored value shows again.
    bool ReadChangedDuration(DurationPicker& picker, Minutes stored, Minutes& duration);
    void OpenAppointment(const Wish& wish);

    MerrowDocument& mDocument;

    std::unique_ptr<MacFramework::HorizontalLayout> mHeader;
    std::unique_ptr<WishProxy> mProxy;
    std::unique_ptr<MacFramework::StaticText> mTaskLabel;
    std::unique_ptr<MacFramework::ListBoxFrame> mNameFrame;
    std::unique_ptr<MacFramework::ScrollView> mNameScroll;
    std::unique_ptr<MacFramework::TextView> mName;

    std::unique_ptr<MacFramework::TabsControl> mTabs;

    std::unique_ptr<MacFramework::VerticalLayout> mGeneralPage;
    std::unique_ptr<MacFramework::IndentedLayout> mImportanceGroup;
    std::unique_ptr<MacFramework::StaticText> mImportanceHeading;
    std::unique_ptr<MacFramework::HorizontalLayout> mOfRow;
    std::unique_ptr<MacFramework::StaticText> mOfLabel;
    std::unique_ptr<MacFramework::VariableText> mOfName;
    std::unique_ptr<MacFramework::HorizontalLayout> mToRow;
    std::unique_ptr<MacFramework::StaticText> mToLabel;
    std::unique_ptr<MacFramework::VariableText> mParentName;
    std::unique_ptr<MacFramework::PictureControl> mParentLink;
    std::unique_ptr<MacFramework::HorizontalLayout> mIsRow;
    std::unique_ptr<MacFramework::StaticText> mIsLabel;
    std::unique_ptr<MacFramework::RangeSlider> mImportance;
    std::unique_ptr<MacFramework::IndentedLayout> mPlaceGroup;
    std::unique_ptr<MacFramework::StaticText> mPlaceHeading;
    std::unique_ptr<MacFramework::PlaceComboBox> mPlace;

    std::unique_ptr<MacFramework::VerticalLayout> mTimePage;
    std::unique_ptr<MacFramework::GridLayout> mGrid;
    std::unique_ptr<MacFramework::StaticText> mHappensLabel;
    std::unique_ptr<MacFramework::PopupButton> mHappens;
    std::unique_ptr<MacFramework::StaticText> mDateLabel;
    std::unique_ptr<MacFramework::ClockControl> mDateClock;
    std::unique_ptr<MacFramework::StaticText> mNextLabel;
    std::unique_ptr<NextPopupButton> mNext;
    // A routine task's next turn, also the day a postpone moved it to.
    std::unique_ptr<MacFramework::VariableText> mNextTurn;
    std::unique_ptr<MacFramework::StaticText> mEveryLabel;
    std::unique_ptr<DurationPicker> mPeriod;
    std::unique_ptr<MacFramework::StaticText> mTimeLabel;
    std::unique_ptr<MacFramework::ClockControl> mTimeClock;
    std::unique_ptr<MacFramework::StaticText> mCalendarLabel;
    std::unique_ptr<MacFramework::HorizontalLayout> mCalendarButtons;
    std::unique_ptr<MacFramework::PushButton> mAdd;
    std::unique_ptr<MacFramework::PushButton> mOpen;
    std::unique_ptr<MacFramework::PictureControl> mAppointmentLink;
    std::unique_ptr<MacFramework::StaticText> mLeadTimeLabel;
    std::unique_ptr<DurationPicker> mLeadTime;
    std::unique_ptr<MacFramework::CheckBox> mStaged;

    std::unique_ptr<MacFramework::VerticalLayout> mEffortPage;
    std::unique_ptr<MacFramework::StaticText> mEffortLabel;
    std::unique_ptr<MacFramework::RangeSlider> mEffort;

    std::unique_ptr<MacFramework::ListBoxFrame> mNotesFrame;
    std::unique_ptr<MacFramework::ScrollView> mNotesScroll;
    std::unique_ptr<MacFramework::TextView> mNotes;

    // Whether bringing the Note tab forward gives the notes the focus.
    bool mNotesFocus = true;
    // The task whose fields the page shows.
    Wish mShownWish;
};

} // namespace Vantrell::Merrow::Interface
