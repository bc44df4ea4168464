/*
 * Shows a conduit's settings sheet from inside a plug-in and turns any exception on the way into a
 * log message. Run looks up the plug-in's bundle, then ShowAndWait prepares the windowing, builds
 * the sheet, runs its modal loop and closes it on the normal and the failing path alike. The calls
 * share gStartedWindowing, which records that the windowing was made here and so decides whether
 * leftover input is flushed.
 */
#include "Conduit/Settings/ConduitConfiguration.h"

#include "Conduit/Settings/HotSyncSettingsSheet.h"
#include "Platform/DebugDestination.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

void Note(const char* text) {
    Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kConduitMessages, text);
}

// Makes the windowing the sheet is shown with, once per process: a host
// that has its own is left as it is.
bool gStartedWindowing = false;

void EnsureWindowing() {
    // A later call after our own start also ends here, so the display check and the presenter's
    // start are not repeated.
    if (gStartedWindowing || Carbon::HasGuiApplication()) {
        Carbon::EnsureGuiApplication();
        return;
    }
    if (!Carbon::CanMakeGuiApplication()) {
        throw std::runtime_error("there is no display to show the HotSync settings on");
    }
    Carbon::EnsureGuiApplication();
    Carbon::StartPresenter();
    gStartedWindowing = true;
}

// The sheet is answered on a key or click whose release is still queued;
// in windowing of our own nobody else would take it, so it goes now.
void DropLeftoverInput() {
    if (gStartedWindowing) {
        FlushEventQueue(GetMainEventQueue());
    }
}

} // namespace

MacFramework::Bundle ConduitConfiguration::PlugInBundle(CFStringRef identifier,
                                                        const void* addressInPlugIn) {
    // A Get function lends its reference, so nothing is released on this path, unlike the URL made
    // below.
    if (CFBundleRef living = CFBundleGetBundleWithIdentifier(identifier)) {
        return MacFramework::Bundle(living);
    }
    Dl_info info{};
    // dladdr returns 0 on failure, not an error code. On success dli_fname is the library's path,
    // whose parent folder then stands for the bundle.
    if (::dladdr(addressInPlugIn, &info) == 0 || info.dli_fname == nullptr) {
        throw std::runtime_error("the conduit's library cannot be found");
    }
    const std::string folder = std::filesystem::path(info.dli_fname).parent_path().string();
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(folder.data()), static_cast<CFIndex>(folder.size()),
        true);
    if (url == nullptr) {
        throw std::runtime_error("the conduit's bundle cannot be named");
    }
    try {
        MacFramework::Bundle bundle(url);
        CFRelease(url);
        return bundle;
    } catch (...) {
        CFRelease(url);
        throw;
    }
}

void ConduitConfiguration::ShowAndWait(const MacFramework::Bundle& bundle,
                                       CSyncPreference& preference) {
    EnsureWindowing();
    Note("Constructing HotSyncSettingsSheet");
    // A plain pointer, because the sheet's destructor is protected: Close lets the sheet go, so
    // both paths out of here must call it.
    auto* sheet = new HotSyncSettingsSheet(bundle, preference);
    try {
        Note("Calling ResizeToIdealSize");
        sheet->ResizeToIdealSize();
        Note("Calling ShowSheetWindow");
        sheet->ShowOnFrontWindow();
        Note("Calling RunAppModalLoopForWindow");
        // Blocks until the sheet's Finish quits the loop on OK or Cancel.
        ThrowIfError(RunAppModalLoopForWindow(sheet->GetWindowRef()));
    } catch (...) {
        sheet->Close();
        DropLeftoverInput();
        throw;
    }
    sheet->Close();
    DropLeftoverInput();
}

void ConduitConfiguration::Run(CFStringRef identifier, const void* addressInPlugIn,
                               CSyncPreference& preference) {
    std::string failure;
    try {
        ShowAndWait(PlugInBundle(identifier, addressInPlugIn), preference);
        return;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    Vantrell::Debugging::DebugDestination::Write(Vantrell::Debugging::kConduitErrorMessages,
                                                 "The HotSync settings could not be shown: " +
                                                     failure);
}
