// PalmAppointmentHandheld: what the handheld appointment database and the
// Date Book exchange need of the handheld context around them: the
// handheld's text encoding and what the handheld's preferences say of its
// date book.
#pragma once

#include <CoreFoundation/CFString.h>

#include <cstdint>

class PalmAppointmentHandheld {
public:
    virtual ~PalmAppointmentHandheld() = default;

    // The encoding of the handheld's text.
    virtual CFStringEncoding GetHandheldEncoding() const = 0;
    // The longest character of that encoding in bytes: 1 for the Latin-1
    // encodings, else 5.
    virtual int GetMaxLeadBytes() const = 0;
    // The date book application's creator that the handheld application's
    // preferences name; 0 when they were not read.
    virtual std::uint32_t GetDateBookCreator() const = 0;
};
