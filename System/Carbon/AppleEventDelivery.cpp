// Listening for Apple events while the application loop runs, and handing
// each one that arrives to the Apple Event Manager on the main thread.
#include "AppleEventDelivery.h"

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/AETransport.h>

#include <cstdio>
#include <mutex>

namespace {

// The Carbon event that carries the news of an Apple event's arrival.
enum : UInt32 { kEventClassAppleEvent = 'eppc', kEventAppleEvent = 1 };

int sDepth = 0;

OSStatus HandleArrival(EventHandlerCallRef, EventRef, void*) {
    AEProcessNextReceivedEvent();
    return noErr;
}

// From a listener thread: one queued event per arrival.
void PostArrival() {
    EventRef event = nullptr;
    if (CreateEvent(nullptr, kEventClassAppleEvent, kEventAppleEvent, GetCurrentEventTime(),
                    kEventAttributeNone, &event) != noErr) {
        return;
    }
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

std::string MainBundleIdentifier() {
    CFStringRef identifier = CFBundleGetIdentifier(CFBundleGetMainBundle());
    char buffer[256];
    if (identifier == nullptr ||
        !CFStringGetCString(identifier, buffer, sizeof buffer, kCFStringEncodingUTF8)) {
        return {};
    }
    return buffer;
}

} // namespace

namespace Carbon {

AppleEventListening::AppleEventListening() {
    if (sDepth++ > 0) {
        return;
    }
    static std::once_flag sInstalled;
    std::call_once(sInstalled, [] {
        const EventTypeSpec spec = {kEventClassAppleEvent, kEventAppleEvent};
        InstallEventHandler(GetApplicationEventTarget(), NewEventHandlerUPP(HandleArrival), 1,
                            &spec, nullptr, nullptr);
    });
    const std::string identifier = MainBundleIdentifier();
    if (identifier.empty()) {
        return;
    }
    const OSErr status = AEStartListening(identifier.c_str(), PostArrival);
    // Another copy of the program already listening is no fault of ours.
    if (status != noErr && status != dupFNErr) {
        std::fprintf(stderr,
                     "Apple events: cannot listen as %s (error %d): a copy of the program started "
                     "now will run beside this one instead of handing its documents to it.\n",
                     identifier.c_str(), status);
    }
}

AppleEventListening::~AppleEventListening() {
    if (--sDepth == 0) {
        AEStopListening();
    }
}

} // namespace Carbon
