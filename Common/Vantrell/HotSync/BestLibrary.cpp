/*
 * Picks between the in-process library and the bridge program. CreateBestLibrary makes the
 * in-process object and the bridge path and hands both to ChooseLibrary, which returns one library
 * and lets the other be destroyed; GetBestLibrary keeps the result in a static.
 */
#include "Vantrell/HotSync/BestLibrary.h"

#include "Vantrell/HotSync/CFMLibrary.h"
#include "Vantrell/HotSync/ProxyLibrary.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include <unistd.h>

namespace Vantrell::HotSync {

namespace {

// HotSyncBridge in the main bundle's shared-support folder, where our
// programs are installed; empty when it cannot be named.
std::filesystem::path BridgePath() {
    CFURLRef folder = CFBundleCopySharedSupportURL(CFBundleGetMainBundle());
    if (folder == nullptr) {
        return {};
    }
    CFURLRef program =
        CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR("HotSyncBridge"), false);
    CFRelease(folder);
    if (program == nullptr) {
        return {};
    }
    UInt8 path[4096];
    // The true argument resolves the URL to an absolute path. A path that does not fit the buffer
    // fails and becomes an empty one, which ChooseLibrary takes as no bridge.
    const bool converted = CFURLGetFileSystemRepresentation(program, true, path, sizeof path);
    CFRelease(program);
    return converted ? std::filesystem::path(reinterpret_cast<const char*>(path))
                     : std::filesystem::path();
}

} // namespace

std::unique_ptr<LibraryProtocol> ChooseLibrary(std::unique_ptr<LibraryProtocol> inProcess,
                                               const std::filesystem::path& bridge) {
    // Tested first, so that no bridge is started when the in-process library works.
    if (inProcess->IsAvailable() || bridge.empty()) {
        return inProcess;
    }
    // With an error code, a path that cannot be examined gives false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(bridge, error) || ::access(bridge.c_str(), X_OK) != 0) {
        return inProcess;
    }
    auto proxy = std::make_unique<ProxyLibrary>(bridge.c_str());
    if (proxy->IsAvailable()) {
        return proxy;
    }
    // A bridge that did not answer is ended and waited for with the proxy.
    return inProcess;
}

std::unique_ptr<LibraryProtocol> CreateBestLibrary() {
    return ChooseLibrary(std::make_unique<CFMLibrary>(), BridgePath());
}

LibraryProtocol& GetBestLibrary() {
    static const std::unique_ptr<LibraryProtocol> sLibrary = CreateBestLibrary();
    return *sLibrary;
}

} // namespace Vantrell::HotSync
