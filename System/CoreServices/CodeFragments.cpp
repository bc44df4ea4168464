// The Code Fragment Manager over dlopen and dlsym: the fragment names the
// program loads, mapped to the shared libraries that stand for them.
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <CoreServices/CodeFragments.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <string_view>

namespace {

// A Pascal string keeps its length in byte 0 and its text after it, with no terminator. The bytes
// 3, 'a', 'b', 'c' give "abc"; null gives an empty string.
std::string FromPascal(ConstStr255Param text) {
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text + 1), text[0])
                           : std::string();
}

// The folder of the libraries installed with the programs: lib/merrow, the
// main bundle's shared-support folder.
std::string LibraryFolder() {
    CFURLRef programs = CFBundleCopySharedSupportURL(CFBundleGetMainBundle());
    if (programs == nullptr) {
        return {};
    }
    UInt8 path[4096];
    const bool converted = CFURLGetFileSystemRepresentation(programs, true, path, sizeof path);
    // The Copy call hands over ownership, so the URL is released here, ahead of the check, to
    // cover both exits.
    CFRelease(programs);
    if (!converted) {
        return {};
    }
    std::string folder(reinterpret_cast<const char*>(path));
    // The size test keeps a lone "/" from becoming empty; "/a/lib//" becomes "/a/lib".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

struct Fragment {
    std::string_view mName;
    const char* mVariable; // names another file for it, when set
    const char* mFile;     // in the library folder
};

constexpr Fragment kFragments[] = {
    {"HotSyncLib.PPC", "MERROW_HOTSYNC_LIBRARY", "libHotSyncLib.so"},
};

// The file of the fragment; empty when the name is no known fragment.
std::string FragmentFile(const std::string& name) {
    // Names match exactly, case included. A non-empty environment variable wins and is used as it
    // stands, without the library folder; an empty one counts as unset.
    for (const Fragment& each : kFragments) {
        if (each.mName == name) {
            const char* chosen = std::getenv(each.mVariable);
            if (chosen != nullptr && *chosen != '\0') {
                return chosen;
            }
            const std::string folder = LibraryFolder();
            // Without a folder the result stays empty, since "/" plus the file name would point at
            // the root of the disk.
            return folder.empty() ? std::string() : folder + "/" + each.mFile;
        }
    }
    return {};
}

} // namespace

OSErr GetSharedLibrary(ConstStr255Param libName, CFragArchitecture, CFragLoadOptions,
                       CFragConnectionID* connID, Ptr* mainAddr, Str255 errName) {
    if (mainAddr != nullptr) {
        *mainAddr = nullptr;
    }
    if (connID == nullptr) {
        return paramErr;
    }
    *connID = nullptr;
    const std::string name = FromPascal(libName);
    const std::string file = FragmentFile(name);
    // RTLD_NOW makes unresolved functions fail here rather than at their first call, and
    // RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded later.
    void* handle = file.empty() ? nullptr : ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (errName != nullptr) {
            // The failed name goes back as a Pascal string: the length must fit one byte, and 255
            // characters fill a Str255 after it.
            const std::size_t length = std::min<std::size_t>(name.size(), 255);
            errName[0] = static_cast<unsigned char>(length);
            std::copy_n(name.begin(), length, errName + 1);
        }
        return cfragNoLibraryErr;
    }
    *connID = static_cast<CFragConnectionID>(handle);
    return noErr;
}

OSErr FindSymbol(CFragConnectionID connID, ConstStr255Param symName, Ptr* symAddr,
                 CFragSymbolClass* symClass) {
    if (symAddr != nullptr) {
        *symAddr = nullptr;
    }
    // This check matters because dlsym takes a null handle as a request for its default search.
    if (connID == nullptr) {
        return cfragConnectionIDErr;
    }
    void* address = ::dlsym(connID, FromPascal(symName).c_str());
    if (address == nullptr) {
        return cfragNoSymbolErr;
    }
    if (symAddr != nullptr) {
        *symAddr = static_cast<Ptr>(address);
    }
    if (symClass != nullptr) {
        *symClass = 0;
    }
    return noErr;
}

// Clearing the caller's variable makes a second close through it return cfragConnectionIDErr
// instead of reaching dlclose again.
OSErr CloseConnection(CFragConnectionID* connID) {
    if (connID == nullptr || *connID == nullptr) {
        return cfragConnectionIDErr;
    }
    ::dlclose(*connID);
    *connID = nullptr;
    return noErr;
}
