// AppointmentDetails: the event page of the details pane. It shows the
// selected occurrence of an event (its task, start, duration, repeat rule
// and notes) and edits it: every edit becomes one undoable action, and
// edits of the schedule go through the main window's check, which asks for
// a repeating event which occurrences the edit applies to.
#pragma once

#include "Engine/AppointmentMonitor.h"
#include "Engine/ContextMonitor.h"
#include "Engine/RefcountedReference.h"
#include "Engine/Time.h"
#include "Engine/WishMonitor.h"
#include "Interface/Layouts/VerticalLayout.h"

#include <Carbon/Menus.h>

#include <array>
#include <cstdint>
#include <memory>

class AppointmentRecord;
class MerrowDocument;
class ModifyAppointmentAction;

namespace MacFramework {
class CheckBox;
class ClockControl;
class EditText;
class GridLayout;
class HorizontalLayout;
class ListBoxFrame;
class NumericFormat;
class PagedLayout;
class PictureControl;
class PopupButton;
class ScrollView;
class StaticText;
class String;
class TabsControl;
class TextView;
class VariableText;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class AppointmentModificationCheck;
class DaysOfWeekPicker;
class DurationPicker;
class MainWindowServices;

class AppointmentDetails : public MacFramework::VerticalLayout,
                           private ContextMonitor,
                           private WishMonitor,
                           private AppointmentMonitor {
public:
    using Appointment = RefcountedReference<AppointmentRecord>;

    // The tabs, from 0.
    enum Tab : short { kScheduleTab = 0, kRepeatsTab, kNoteTab };

    static constexpr UInt32 kRepeatTypeCommand = 'RTyp';
    static constexpr UInt32 kWeekOfMonthCommand = 'Week';
    static constexpr UInt32 kDaysOfWeekCommand = 'Days';
    static constexpr UInt32 kDurationCommand = 'Dura';
    static constexpr UInt32 kSpecificTimeCommand = 'Time';
    static constexpr UInt32 kEndingCommand = 'Endg';
    static constexpr UInt32 kTaskLinkCommand = 'TkLk';
    static constexpr UInt32 kCalendarLinkCommand = 'CaLk';

    // The repeat types of the "RepeatPattern" items 1 to 6.
    static constexpr std::array<std::uint32_t, 6> kRepeatTypes = {0, 1, 2, 4, 3, 5};
    // The weeks of the month of the "WeekOfMonth" items 1 to 5.
    static constexpr std::array<std::int8_t, 5> kWeeksOfMonth = {0, 1, 2, 3, -1};

    // Schedule edits of a repeating event go through the window's check.
    AppointmentDetails(MacFramework::Control& parent, MerrowDocument& document,
                       MainWindowServices& window);
    ~AppointmentDetails() override;

    // The selected occurrence's event; empty when none is selected.
    Appointment GetSelectedAppointment() const;

    // Each shows the selected event's fields; without one they do nothing.
    void SetAllDetailsFromAppointment();
    void SetEventNameFromAppointment();
    void SetStartTimeFromAppointment();
    void SetDurationFromAppointment();
    void SetRepeatDetailsFromAppointment();
    void SetNotesFromAppointment();

    // The date clock's day at the time clock's hour and minute when "Time:"
    // is ticked, else at 00:00.
    Time GetStartDate();
    void StartTimeChanged();
    void EndDateChanged();

    static MenuItemIndex RepeatTypeToMenuItem(std::uint32_t type);
    static MenuItemIndex WeekOfMonthToMenuItem(std::int8_t occurrence);
    static MenuRef GetRepeatPatternMenu();
    static MenuRef GetWeekOfMonthMenu();
    static const MacFramework::NumericFormat& GetFrequencyFormat();
    // The localized name of the weekday, 0 (Sunday) to 6.
    static MacFramework::String GetDayOfMonth(int day);

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void FinishAction(ActionQueue& queue, MacFramework::Control& origin,
                      const ActionFilter& filter) override;
    void CommitFieldChanges(MacFramework::Control* field) override;
    std::function<void()> StoreFieldEditForCopy(MacFramework::Control* field) override;
    void TabChanged(MacFramework::TabsControl& tabs, short index) override;

    // For the pane that holds the page, and for tests.
    MacFramework::TabsControl& GetTabs() { return *mTabs; }
    MacFramework::VariableText& GetEventName() { return *mEventName; }
    MacFramework::ClockControl& GetDateClock() { return *mDateClock; }
    MacFramework::CheckBox& GetTimeBox() { return *mTimeBox; }
    MacFramework::ClockControl& GetTimeClock() { return *mTimeClock; }
    DurationPicker& GetDurationPicker() { return *mDuration; }
    MacFramework::PopupButton& GetRepeatPopup() { return *mRepeat; }
    MacFramework::StaticText& GetEveryLabel() { return *mEveryLabel; }
    MacFramework::EditText& GetFrequencyField() { return *mFrequency; }
    MacFramework::PagedLayout& GetUnits() { return *mUnits; }
    MacFramework::StaticText& GetOnLabel() { return *mOnLabel; }
    DaysOfWeekPicker& GetDaysPicker() { return *mDays; }
    MacFramework::StaticText& GetOnTheLabel() { return *mOnTheLabel; }
    MacFramework::PopupButton& GetWeekPopup() { return *mWeek; }
    MacFramework::VariableText& GetDayName() { return *mDayName; }
    MacFramework::CheckBox& GetEndingBox() { return *mEndingBox; }
    MacFramework::ClockControl& GetEndClock() { return *mEndClock; }
    MacFramework::TextView& GetNotesView() { return *mNotes; }

private:
    // ContextMonitor
    void SelectedAppointment(Appointment appointment, Time time, bool keep) override;
    void DeselectingAppointment(Appointment appointment, Time time) override;
    void SelectionChanged() override;
    // WishMonitor
    void ChangedWishName(Wish wish) override;
    void ChangedWishes() override;
    // AppointmentMonitor
    void DeletingAppointment(Appointment appointment) override;
    void AppointmentStartTimeChanged(Appointment appointment) override;
    void AppointmentDurationChanged(Appointment appointment) override;
    void AppointmentScheduleChanged(Appointment appointment) override;
    void AppointmentNotesChanged(Appointment appointment) override;
    void AppointmentsChanged() override;

    bool IsSelected(const Appointment& appointment) const;
    bool SelectedExists() const;
    Time GetOccurrence() const;
    // Hands the edit of the selected occurrence to the main window's check.
    void CheckModification(const MacFramework::String& name,
                           std::unique_ptr<ModifyAppointmentAction> action,
                           MacFramework::EditText* field);
    AppointmentModificationCheck* GetCheck() const;
    // The picker's minutes when they differ from the stored duration. An
    // unreadable field is no change: it beeps and shows the stored value.
    bool ReadChangedDuration(const Appointment& appointment, std::int32_t& minutes);
    // The field's frequency when it differs from the stored one. Only 1 to
    // 65535 is a frequency: anything else beeps and shows the stored value.
    bool ReadChangedFrequency(const Appointment& appointment, std::uint16_t& frequency);
    // Typing still pending in the field ends through its own finish first.
    void FinishTyping(MacFramework::Control& field);
    bool IsTyping(MacFramework::Control& field) const;
    void CommitFrequency(const Appointment& appointment);

    MerrowDocument& mDocument;
    MainWindowServices& mWindow;

    std::unique_ptr<MacFramework::HorizontalLayout> mHeader;
    std::unique_ptr<MacFramework::PictureControl> mEventIcon;
    std::unique_ptr<MacFramework::StaticText> mEventLabel;
    std::unique_ptr<MacFramework::VariableText> mEventName;
    std::unique_ptr<MacFramework::PictureControl> mTaskLink;

    std::unique_ptr<MacFramework::TabsControl> mTabs;

    std::unique_ptr<MacFramework::GridLayout> mSchedule;
    std::unique_ptr<MacFramework::StaticText> mDateLabel;
    std::unique_ptr<MacFramework::ClockControl> mDateClock;
    std::unique_ptr<MacFramework::CheckBox> mTimeBox;
    std::unique_ptr<MacFramework::ClockControl> mTimeClock;
    std::unique_ptr<MacFramework::StaticText> mDurationLabel;
    std::unique_ptr<DurationPicker> mDuration;

    std::unique_ptr<MacFramework::GridLayout> mRepeats;
    std::unique_ptr<MacFramework::StaticText> mRepeatLabel;
    std::unique_ptr<MacFramework::PopupButton> mRepeat;
    std::unique_ptr<MacFramework::StaticText> mEveryLabel;
    std::unique_ptr<MacFramework::HorizontalLayout> mEveryRow;
    std::unique_ptr<MacFramework::EditText> mFrequency;
    std::unique_ptr<MacFramework::PagedLayout> mUnits;
    std::array<std::unique_ptr<MacFramework::StaticText>, 4> mUnitLabels;
    std::unique_ptr<MacFramework::StaticText> mOnLabel;
    std::unique_ptr<DaysOfWeekPicker> mDays;
    std::unique_ptr<MacFramework::StaticText> mOnTheLabel;
    std::unique_ptr<MacFramework::HorizontalLayout> mWeekRow;
    std::unique_ptr<MacFramework::PopupButton> mWeek;
    std::unique_ptr<MacFramework::VariableText> mDayName;
    std::unique_ptr<MacFramework::CheckBox> mEndingBox;
    std::unique_ptr<MacFramework::ClockControl> mEndClock;

    std::unique_ptr<MacFramework::ListBoxFrame> mNotesFrame;
    std::unique_ptr<MacFramework::ScrollView> mNotesScroll;
    std::unique_ptr<MacFramework::TextView> mNotes;
};

} // namespace Vantrell::Merrow::Interface
