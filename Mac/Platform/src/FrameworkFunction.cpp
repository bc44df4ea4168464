/*
 * Looks up symbols at run time with dlopen and dlsym, leaving mFunction null when a step fails.
 * One constructor builds a full path from a checked name and loads that library. The other only
 * finds a library already in the process, so its pointer is good only while something else keeps
 * that library loaded.
 */
#include "Platform/FrameworkFunction.h"

#include "Platform/String.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace MacFramework {

namespace {
// The first byte is the length: 3, 'a', 'b', 'c' gives "abc".
std::string FromPascal(const unsigned char* text) {
    return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// Keeps the library path inside its folder; a NUL would cut the name short in c_str().
bool IsPlainName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
} // namespace

FrameworkFunction::FrameworkFunction(CFStringRef framework, CFStringRef function) {
    const std::string name = String::Retain(framework).to_utf8();
    if (!IsPlainName(name))
        return;
    CFURLRef folder = CFBundleCopySharedSupportURL(CFBundleGetMainBundle());
    if (!folder)
        return;
    UInt8 path[4096];
    // Passing true resolves a relative URL against its base, giving an absolute path.
    const bool converted = CFURLGetFileSystemRepresentation(folder, true, path, sizeof path);
    CFRelease(folder);
    if (!converted)
        return;
    const std::filesystem::path library =
        std::filesystem::path(reinterpret_cast<const char*>(path)) / (name + ".so");
    // Kept loaded for the life of the process.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle)
        mFunction = ::dlsym(handle, String::Retain(function).to_utf8().c_str());
}

LibraryFunction::LibraryFunction(const unsigned char* library, const unsigned char* symbol) {
    const std::string name = FromPascal(library);
    if (name.empty() || name.find('\0') != std::string::npos)
        return;
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return;
    mFunction = ::dlsym(handle, FromPascal(symbol).c_str());
    ::dlclose(handle); // drops only the reference RTLD_NOLOAD added
}

} // namespace MacFramework
