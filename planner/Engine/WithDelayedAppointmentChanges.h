// A scope in which an appointment's changes are collected and reported once,
// when the scope ends: the repeat details are normalised once and listeners
// see one coherent change. Scopes for one appointment nest (the outermost
// collects everything); scopes for different appointments must close in the
// reverse order of opening.
#pragma once

#include "Engine/RefcountedReference.h"
#include "Engine/WithAppointmentChanges.h"

#include <cstdint>

namespace Vantrell::Merrow {

class WithDelayedAppointmentChanges : public WithAppointmentChanges {
public:
    enum Flags : std::uint32_t {
        kNormalize = 1,
        kScheduleChangingSent = 2,
        kScheduleChanged = 4,
        kStartTimeChanged = 8,
        kDurationChanged = 16,
        kWishScheduleChanged = 32,
    };

    explicit WithDelayedAppointmentChanges(AppointmentRecord* record);
    // Performs the pending work, also when the scope is left by an exception.
    ~WithDelayedAppointmentChanges() override;

    void NormalizeRepeatDetails(AppointmentRecord* record) override;
    // Sent at once, the first time only.
    void BroadcastScheduleChanging(AppointmentRecord* record) override;
    void BroadcastScheduleChanged(AppointmentRecord* record) override;
    void BroadcastStartTimeChanged(AppointmentRecord* record) override;
    void BroadcastDurationChanged(AppointmentRecord* record) override;
    void BroadcastWishScheduleChanged(AppointmentRecord* record) override;

    AppointmentRecord* GetRecord() const { return mRecord.Get(); }
    WithDelayedAppointmentChanges* GetNext() const { return mNext; }
    void SetNext(WithDelayedAppointmentChanges* next) { mNext = next; }

private:
    WithDelayedAppointmentChanges* mNext = nullptr;
    RefcountedReference<AppointmentRecord> mRecord;
    std::uint32_t mFlags = 0;
};

} // namespace Vantrell::Merrow
