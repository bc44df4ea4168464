// Functions looked up by name at run time: FrameworkFunction loads a
// library of ours by its plain name (<name>.so in lib/merrow, the main
// bundle's shared-support folder) and keeps it loaded; LibraryFunction looks only in
// a library already loaded. Either holds null when nothing was found.
// WithAutoreleasePool marks the scopes that would drain an autorelease
// pool; nothing is autoreleased here, so it does nothing.
#pragma once

#include <CoreFoundation/CFBase.h>

namespace MacFramework {

class FrameworkFunction {
public:
    // A name with "/" or a leading "." finds nothing.
    FrameworkFunction(CFStringRef framework, CFStringRef function);
    void* Get() const { return mFunction; }

private:
    void* mFunction = nullptr;
};

class LibraryFunction {
public:
    // Pascal strings: a loaded library's name (as it was loaded) and a symbol.
    LibraryFunction(const unsigned char* library, const unsigned char* symbol);
    void* Get() const { return mFunction; }

private:
    void* mFunction = nullptr;
};

class WithAutoreleasePool {
public:
    WithAutoreleasePool() = default;
    WithAutoreleasePool(const WithAutoreleasePool&) = delete;
    WithAutoreleasePool& operator=(const WithAutoreleasePool&) = delete;
};

} // namespace MacFramework
