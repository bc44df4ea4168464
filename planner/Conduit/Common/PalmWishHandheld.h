// PalmWishHandheld: what the handheld wish database needs of the handheld
// context around it: the handheld's text encoding and the To Do database
// that mirrors the outline's scheduled tasks.
#pragma once

#include "Engine/RecordTypes.h"

#include <CoreFoundation/CFString.h>

class Time;
class Wish;
namespace MacFramework {
class String;
}

class PalmWishHandheld {
public:
    virtual ~PalmWishHandheld() = default;

    // The encoding of the handheld's text.
    virtual CFStringEncoding GetHandheldEncoding() const = 0;
    // The longest character of that encoding in bytes: 1 for the Latin-1
    // encodings, else 5.
    virtual int GetMaxLeadBytes() const = 0;

    // The To Do database follows the changes of a task.
    virtual void UpdateWishName(const Wish& wish, const MacFramework::String& name) = 0;
    virtual void UpdateWishNote(const Wish& wish, const MacFramework::String& notes) = 0;
    virtual void UpdateWishIsDone(const Wish& wish, bool done) = 0;
    virtual void UpdateWishSchedule(const Wish& wish, ScheduleType type, Time time) = 0;
    virtual void UpdateWishPlace(const Wish& wish) = 0;
    // The task leaves the To Do database.
    virtual void WithdrawWish(const Wish& wish) = 0;
};
