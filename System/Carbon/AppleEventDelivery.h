// Apple events from our other programs reach the program while its
// application loop runs: the loop listens under the main bundle's
// identifier, and each event that arrives is posted to the main queue as a
// kEventClassAppleEvent event, which the application target hands to the
// Apple Event Manager. Private to System/Carbon.
#pragma once

namespace Carbon {

// Listens for the lifetime of the outermost application loop.
class AppleEventListening {
public:
    AppleEventListening();
    ~AppleEventListening();
    AppleEventListening(const AppleEventListening&) = delete;
    AppleEventListening& operator=(const AppleEventListening&) = delete;
};

} // namespace Carbon
