// The events (appointment occurrences) of a data set that touch a range of
// time: each existing appointment's first occurrence that overlaps the
// range, in the order of the appointments it walks.
#pragma once

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"

#include <memory>

class Context::EventEnumerator : public AppointmentEnumerator {
public:
    // All appointments through the filter, at their effective starts.
    EventEnumerator(Context& context, Time start, Time end, WishFilter& filter);
    EventEnumerator(Context& context, Time start, Time end, WishFilter* filter, WishID wish,
                    std::unique_ptr<AppointmentEnumerator> appointments, bool effectiveStart);
    ~EventEnumerator() override;

    bool IsValid() const override;
    void Next() override;
    AppointmentRecord* GetAppointment() const override;
    // The start of the current event.
    Time GetAppointmentStartTime() const override;

private:
    // Moves to the next appointment with an occurrence in the range.
    void Position();

    // The data set and the task (0 for all) the enumeration was made for.
    [[maybe_unused]] Context& mContext;
    WishFilter* mFilter;
    Time mStart;
    Time mEnd;
    Time mCurrentStart;
    [[maybe_unused]] WishID mWish;
    std::unique_ptr<AppointmentEnumerator> mAppointments;
    bool mEffectiveStart;
};
