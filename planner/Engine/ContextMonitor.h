// The observer of a data set's selection. Every callback does nothing unless
// a monitor overrides it.
#pragma once

#include "Engine/Place.h"
#include "Engine/RefcountedReference.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Platform/Monitor.h"

class AppointmentRecord;

template <typename T>
class FocusedChannel;

class ContextMonitor : public Monitor {
public:
    ContextMonitor() = default;
    explicit ContextMonitor(FocusedChannel<ContextMonitor>& channel);
    ~ContextMonitor() override;

    // Leaves the current channel (when it is another) and joins the given one.
    void MonitorChannel(FocusedChannel<ContextMonitor>& channel);

    virtual void SelectedWish(Wish wish);
    virtual void DeselectingWish(Wish wish);
    virtual void DeselectedWish(Wish wish);
    virtual void SelectedPlace(Place place);
    virtual void DeselectingPlace(Place place);
    virtual void DeselectedPlace(Place place);
    // The occurrence at the time; keep is set when the selection moves to
    // another occurrence of the same appointment without a deselection.
    virtual void SelectedAppointment(RefcountedReference<AppointmentRecord> appointment, Time time,
                                     bool keep);
    virtual void DeselectingAppointment(RefcountedReference<AppointmentRecord> appointment,
                                        Time time);
    virtual void DeselectedAppointment(RefcountedReference<AppointmentRecord> appointment,
                                       Time time);
    // Sent once when a synchronisation ends; a data set never sends it itself.
    virtual void SelectionChanged();
};
