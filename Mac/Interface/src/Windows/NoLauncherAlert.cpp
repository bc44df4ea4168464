/*
 * Tells the user in an alert which link or page could not be opened. WatchForLinksWithoutLauncher
 * registers two callbacks that run on the launcher's thread and pass their work to the main
 * thread. A failed URL travels through a queue guarded by a mutex; ShowUnopened empties the queue
 * on the main thread and shows each entry through ShowNoBrowserAlert. The end of a launch only
 * dismisses the opening notice.
 */
#include "Interface/Windows/NoLauncherAlert.h"

#include "Interface/Application/ApplicationBase.h"
#include "Interface/Windows/OpeningNotice.h"
#include "Interface/Windows/StdAlert.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"

#include <CoreFoundation/CFURL.h>
#include <CoreServices/InternetConfig.h>

#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <string>

namespace MacFramework {

namespace {

void ShowAlert(const String& message, const String& explanation) {
    // A notice that the page is opening gives way to the alert.
    OpeningNotice::Dismiss();
    // A standard exception from the alert is logged and goes no further, so ShowUnopened can carry
    // on with the next link.
    try {
        StdAlert alert;
        alert.DisplayAlert(kAlertCautionAlert, message, explanation);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Merrow: %s\n", e.what());
    }
}

} // namespace

void ShowNoLauncherAlert(const String& message, const String& target) {
    std::fprintf(stderr, "Merrow: no launcher (xdg-open) to open %s\n", target.to_utf8().c_str());
    ShowAlert(message,
              String::Format(String::Localized("This computer does not have xdg-open, which hands "
                                               "web pages and links to your web browser. Install "
                                               "the xdg-utils package, or open it in your web "
                                               "browser yourself:\n\n%@",
                                               "no launcher for a link or page: what to open"),
                             target));
}

void ShowNoBrowserAlert(const String& message, const String& target) {
    std::fprintf(stderr, "Merrow: no web browser to open %s\n", target.to_utf8().c_str());
    ShowAlert(message,
              String::Format(String::Localized("No web browser is installed on this computer, or "
                                               "none is set up to open web pages. Install one "
                                               "(for example the firefox-esr or chromium "
                                               "package), or open it in a web browser "
                                               "yourself:\n\n%@",
                                               "no browser for a link or page: what to open"),
                             target));
}

namespace {

// Guards sUnopened, which the launcher's thread fills and the main thread empties.
std::mutex sUnopenedMutex;
std::deque<std::string> sUnopened;

// A file URL's path, for the user to find the file; any other URL as it is.
String Target(const std::string& url) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (url.rfind("file:", 0) == 0) {
        const RetainedCFTypeRef<CFURLRef> file(
            CFURLCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(url.data()),
                                 static_cast<CFIndex>(url.size()), kCFStringEncodingUTF8, nullptr));
        if (file.Get() != nullptr) {
            UInt8 path[4096];
            const bool found =
                CFURLGetFileSystemRepresentation(file.Get(), true, path, sizeof path);
            if (found) {
                return String::UTF8(reinterpret_cast<const char*>(path));
            }
        }
    }
    // Also reached by a file URL that cannot be parsed or whose path does not fit the buffer.
    return String::UTF8(url);
}

// On the main thread: the links the launcher could not open since the last
// call, one alert each.
void ShowUnopened() {
    for (;;) {
        std::string url;
        {
            // The lock covers only the taking of one entry. Held during the alert, it would block
            // the launcher's thread until the user answered.
            const std::lock_guard lock(sUnopenedMutex);
            // An empty queue is normal: after two quick failures the first call may show both, and
            // the second then finds nothing.
            if (sUnopened.empty()) {
                return;
            }
            url = std::move(sUnopened.front());
            sUnopened.pop_front();
        }
        ShowNoBrowserAlert(
            url.rfind("file:", 0) == 0
                ? String::Localized("Merrow could not open the page.", "no launcher")
                : String::Localized("Merrow could not open the link.", "no launcher"),
            Target(url));
    }
}

// On the launcher's thread.
void Unopened(void*, const char* url) {
    {
        const std::lock_guard lock(sUnopenedMutex);
        // The URL is copied into the queue, so the caller's pointer is not needed after this
        // callback returns.
        sUnopened.emplace_back(url);
    }
    // The URL is queued before the call is posted. If posting throws, the entry stays and is shown
    // by the next ShowUnopened that runs.
    try {
        ApplicationBase::CallDelegateInMainThread(fastdelegate::FastDelegate0<void>(&ShowUnopened));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Merrow: no program to open %s (%s)\n", url, e.what());
    }
}

// On the launcher's thread: the page is handed over, or the failure is told
// next; either way the notice that it is opening has done its work.
void LauncherEnded(void*, const char*) {
    // Dismiss closes a window and reads a static pointer that has no lock, so it is passed to the
    // main thread.
    try {
        ApplicationBase::CallDelegateInMainThread(
            fastdelegate::FastDelegate0<void>(&OpeningNotice::Dismiss));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Merrow: %s\n", e.what());
    }
}

} // namespace

void WatchForLinksWithoutLauncher() {
    // Neither callback uses its context argument, so none is registered.
    ICSetLaunchEndedProc(&LauncherEnded, nullptr);
    ICSetLaunchFailedProc(&Unopened, nullptr);
}

} // namespace MacFramework
