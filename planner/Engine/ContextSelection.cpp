// The data set's selection: every change is announced on the selection
// channel in a fixed order that the views rely on: Deselecting (the old
// object), the selection cleared, Deselected (the old object), then Selected
// (the new object).
#include "Engine/Context.h"

#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/DebugBlock.h"
#include "STL/AppointmentRecord.h"

// Holds the current selection of one wish, place or appointment and announces its changes. The
// Select overloads return early when nothing would change, and otherwise normally run Deselect
// before storing the new object and broadcasting it. The last deselected wish and place are
// remembered separately, so they outlive the selection.
Place Context::GetSelectedPlace() const {
    return mSelection.GetPlace();
}

Place Context::GetLastDeselectedPlace() const {
    return mLastDeselectedPlace;
}

void Context::Select(Wish wish) {
    // A null wish matches only an empty selection. Comparing it with GetWish() alone would also
    // match while a place is selected, and Select(null) would then fail to clear that place.
    if (wish ? wish == mSelection.GetWish() : mSelection.IsEmpty()) {
        return;
    }
    Deselect();
    if (!wish) {
        return;
    }
    mSelection.Select(wish, 0, -1, -1);
    GetSelectionChannel().Broadcast(&ContextMonitor::SelectedWish, wish);
}

void Context::Select(Place place) {
    if (place ? place == mSelection.GetPlace() : mSelection.IsEmpty()) {
        return;
    }
    Deselect();
    if (!place) {
        return;
    }
    mSelection.Select(place, 0, -1, -1);
    GetSelectionChannel().Broadcast(&ContextMonitor::SelectedPlace, place);
}

void Context::Select(Appointment appointment, Time time, bool keep) {
    // The time is part of the identity: the same appointment at another time counts as a new
    // selection.
    if (appointment == mSelection.GetAppointment() && time == mSelection.GetTime()) {
        return;
    }
    // With keep, the old selection is replaced without any Deselecting or Deselected call, and
    // listeners receive the flag in SelectedAppointment.
    if (!keep) {
        Deselect();
    }
    if (!appointment) {
        return;
    }
    mSelection.Select(appointment, time, 0, -1, -1);
    GetSelectionChannel().Broadcast(&ContextMonitor::SelectedAppointment, appointment, time, keep);
}

void Context::Select(const Selection& selection) {
    if (selection == mSelection) {
        return;
    }
    Deselect();
    // Copies the whole selection, whereas the other overloads pass fixed trailing arguments. An
    // empty one matches no branch below, so only the deselection is announced.
    mSelection = selection;
    if (Wish wish = selection.GetWish()) {
        GetSelectionChannel().Broadcast(&ContextMonitor::SelectedWish, wish);
    } else if (Place place = selection.GetPlace()) {
        GetSelectionChannel().Broadcast(&ContextMonitor::SelectedPlace, place);
    } else if (Appointment appointment = selection.GetAppointment()) {
        GetSelectionChannel().Broadcast(&ContextMonitor::SelectedAppointment, appointment,
                                        selection.GetTime(), false);
    }
}

void Context::Deselect() {
    DebugBlock block('Sele', "Context::Deselect");
    if (Wish wish = mSelection.GetWish()) {
        GetSelectionChannel().Broadcast(&ContextMonitor::DeselectingWish, wish);
        mSelection.Deselect();
        // Set before the Deselected broadcast, so listeners can already read the new value during
        // that call.
        mLastDeselectedWish = wish;
        GetSelectionChannel().Broadcast(&ContextMonitor::DeselectedWish, wish);
    } else if (Place place = mSelection.GetPlace()) {
        GetSelectionChannel().Broadcast(&ContextMonitor::DeselectingPlace, place);
        mSelection.Deselect();
        mLastDeselectedPlace = place;
        GetSelectionChannel().Broadcast(&ContextMonitor::DeselectedPlace, place);
    } else if (Appointment appointment = mSelection.GetAppointment()) {
        // Read before the selection is cleared, because both broadcasts need it.
        const Time time = mSelection.GetTime();
        GetSelectionChannel().Broadcast(&ContextMonitor::DeselectingAppointment, appointment, time);
        mSelection.Deselect();
        GetSelectionChannel().Broadcast(&ContextMonitor::DeselectedAppointment, appointment, time);
    }
}

// For an appointment without a specific time, combines the selected date with the default start: a
// default of 9:00 gives 9:00 on that day. Otherwise the selection's time is returned unchanged.
Time Context::GetEffectiveSelectedAppointmentTime() const {
    const Appointment& appointment = mSelection.GetAppointment();
    if (appointment && !appointment->IsSpecificTime()) {
        return mSelection.GetTime().DateOnly() + GetDefaultAppointmentStartTime();
    }
    return mSelection.GetTime();
}
