// The event object behind EventRef. Private to System/Carbon.
#pragma once

#include <Carbon/CarbonEvents.h>

#include <atomic>
#include <map>
#include <vector>

struct OpaqueEventRef {
    OpaqueEventRef(UInt32 classID, UInt32 kind, EventTime when)
        : mClass(classID)
        , mKind(kind)
        , mTime(when) {}

    struct Parameter {
        EventParamType type;
        std::vector<UInt8> bytes;
    };

    const UInt32 mClass;
    const UInt32 mKind;
    const EventTime mTime;
    std::map<EventParamName, Parameter> mParameters;
    std::atomic<SInt32> mRetainCount{1};
    // Set while the event waits in a queue.
    std::atomic<bool> mQueued{false};
};
