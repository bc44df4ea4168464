// Walks a set of appointments that a data set or database hands out. It
// holds no references of its own, so the index it walks must not change
// while it is in use.
#pragma once

#include "Engine/Time.h"

class AppointmentRecord;

class AppointmentEnumerator {
public:
    virtual ~AppointmentEnumerator() = default;

    virtual bool IsValid() const = 0;
    virtual void Next() = 0;
    virtual AppointmentRecord* GetAppointment() const = 0;
    virtual Time GetAppointmentStartTime() const = 0;
};
