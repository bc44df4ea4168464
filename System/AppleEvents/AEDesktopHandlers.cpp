// The handlers that stand in for desktop programs, by bundle identifier.
#include <CoreServices/AEDesktopHandlers.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// Guards the map that Handlers() returns. Handlers() takes no lock itself, so its callers must
// already hold this one.
std::mutex sMutex;
std::map<std::string, AEDesktopHandlerProc>& Handlers() {
    // Built on first use, so a handler installed while another file's statics are being
    // initialised finds a ready map.
    static std::map<std::string, AEDesktopHandlerProc> handlers;
    return handlers;
}

} // namespace

void AEInstallDesktopHandler(const char* bundleIdentifier, AEDesktopHandlerProc handler) {
    if (bundleIdentifier == nullptr) {
        return;
    }
    const std::lock_guard lock(sMutex);
    // A null handler uninstalls; erasing an identifier that has no entry does nothing.
    if (handler == nullptr) {
        Handlers().erase(bundleIdentifier);
    } else {
        Handlers()[bundleIdentifier] = handler;
    }
}

AEDesktopHandlerProc AEGetDesktopHandlerForEvent(const AppleEvent* theAppleEvent) {
    AEDesc target{typeNull, nullptr};
    if (theAppleEvent == nullptr ||
        AEGetAttributeDesc(theAppleEvent, keyAddressAttr, typeWildCard, &target) != noErr) {
        return nullptr;
    }
    std::string identifier;
    if (target.descriptorType == typeApplicationBundleID) {
        identifier.resize(static_cast<std::size_t>(AEGetDescDataSize(&target)));
        AEGetDescData(&target, identifier.data(), static_cast<Size>(identifier.size()));
    }
    AEDisposeDesc(&target);
    // The lock covers only the lookup. The handler is returned as a plain pointer and runs after
    // the release, so it may itself install or remove handlers.
    const std::lock_guard lock(sMutex);
    auto found = Handlers().find(identifier);
    return found != Handlers().end() ? found->second : nullptr;
}
