// Vantrell::Merrow::AEEvent, an event (appointment) of an open document as a
// script sees it: an object of class 'Appt' made for one request over the
// event's record. Every change applies to the whole event, each occurrence
// of a repeating one, through an undoable action of its data set.
#pragma once

#include "Engine/RefcountedReference.h"
#include "Interface/AppleEvents/AEObject.h"

#include <cstdint>

class AppointmentRecord;

namespace Vantrell::Merrow {

class AEEvent : public AppleEventWrappers::LightweightObject {
public:
    // Counts a reference to the record; a null record throws -1728.
    explicit AEEvent(AppointmentRecord* record);
    ~AEEvent() override;

    const RefcountedReference<AppointmentRecord>& GetAppointment() const { return mAppointment; }

    // The event by ID inside the specifier of its document.
    void CreateObjectSpecifier(AEDesc* specifier) const override;
    std::uint32_t GetAppleEventObjectClass() const override;
    // 'Task': the event's task.
    Object* GetObjectProperty(std::uint32_t code) override;
    void GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                     std::uint32_t requestedType) override;
    void GetProperties(AppleEventWrappers::Stream& stream) override;
    void SetProperty(std::uint32_t code, const AEDesc* value) override;
    // 'core'/'delo' deletes the event with all its occurrences.
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;

private:
    RefcountedReference<AppointmentRecord> mAppointment;
};

} // namespace Vantrell::Merrow
