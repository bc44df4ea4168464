// AppleEventWrappers::Record, an owned Apple event record, or an Apple event
// being built and sent.
#pragma once

#include "Platform/AEDescWrapper.h"

#include <cstdint>

namespace AppleEventWrappers {

class Record : public Desc {
public:
    // A new empty record ('reco').
    Record();
    // An Apple event addressed to the process. A failed creation leaves the
    // null descriptor, which Send then refuses.
    Record(std::uint32_t eventClass, std::uint32_t eventID, const ProcessSerialNumber& process);
    // An Apple event addressed to the application with the bundle
    // identifier ('bund').
    Record(std::uint32_t eventClass, std::uint32_t eventID, const char* bundleIdentifier);

    // Sends the event with normal priority and the default timeout.
    void Send(AEDesc* reply, std::int32_t sendMode);
    // Sends and waits for the reply, which is thrown away.
    void Send();
};

} // namespace AppleEventWrappers
