// MacFramework::Bundle: an owned code bundle (the application's resources
// folder, or a helper's folder with its Info.plist). Copies share it.
#pragma once

#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>

namespace MacFramework {

class URL;

class Bundle {
public:
    // The main bundle.
    Bundle();
    // The bundle of the folder; -43 when it is none.
    explicit Bundle(CFURLRef url);
    // The bundle, retained.
    explicit Bundle(CFBundleRef bundle);
    // The living bundle with the identifier; -43 when there is none.
    explicit Bundle(CFStringRef identifier);

    // Whether the program's own files (its resources folder with the Info
    // dictionary) are gone from where it found them at start: its package
    // removed, or the folder moved away, while it runs.
    static bool MainBundleFilesGone();

    URL GetSharedSupportFolder() const;
    std::uint32_t GetVersionNumber() const;
    // The Info.plist's CFBundleVersion when it is a string; "" otherwise.
    String GetVersionString() const;

    operator CFBundleRef() const { return mBundle.Get(); }

private:
    RetainedCFTypeRef<CFBundleRef> mBundle;
};

} // namespace MacFramework
