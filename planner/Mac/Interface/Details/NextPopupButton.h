// NextPopupButton: the "Next:" popup of a task scheduled by calendar. It
// lists the occurrences of the task's events around its last-done time,
// shows the next one as its current item, and lets the user declare another
// occurrence the next one, which moves the task's last-done time. It follows
// the task's and the events' changes by itself.
#pragma once

#include "Engine/AppointmentMonitor.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Engine/WishMonitor.h"
#include "Interface/Controls/PopupButton.h"

#include <array>

class Context;

namespace Vantrell::Merrow::Interface {

class NextPopupButton : public MacFramework::PopupButton,
                        private WishMonitor,
                        private AppointmentMonitor {
public:
    static constexpr UInt32 kCommand = 'NexO';

    NextPopupButton(MacFramework::Control& parent, Context& context, CFStringRef title);
    ~NextPopupButton() override;

    // Takes a task scheduled by calendar; any other task leaves the popup as
    // it was.
    void SetWish(Wish wish);
    const Wish& GetWish() const { return mWish; }
    void RebuildMenu();
    static MacFramework::String ConstructDateTimeStr(Time time, bool withTime);

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void ComputeGeometry() override;

private:
    // Up to five earlier occurrences in slots 0 to 4, the upcoming ones from
    // slot 5, and a 0 after the last upcoming one.
    static constexpr int kSlots = 12;
    static constexpr int kFirstUpcoming = 5;

    void ChangedWishLastDone(Wish wish) override;
    void ChangedWishSchedule(Wish wish) override;
    void ChangedWishes() override;
    void CreatedAppointment(Appointment appointment) override;
    void DeletedAppointment(Appointment appointment) override;
    void AppointmentScheduleChanged(Appointment appointment) override;
    void AppointmentsChanged() override;

    void Refresh();
    void RefreshFor(const Appointment& appointment);
    void DropWishIfGone();

    Context& mContext;
    Wish mWish;
    MenuRef mMenu = nullptr;
    std::array<Time, kSlots> mOccurrences{};
    std::array<bool, kSlots> mSpecificTime{};
    int mFirst = 0;
    int mEnd = 0;
};

} // namespace Vantrell::Merrow::Interface
