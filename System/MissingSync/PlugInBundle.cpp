// A plug-in's folder, from the loaded library that holds an address of it.
#include <MissingSync/PlugInBundle.h>

#include <CoreFoundation/CFURL.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace MissingSync {

CFURLRef CopyFolderOfLibraryContaining(const void* address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return nullptr;
    }
    // The name the library was loaded by may be relative to the folder the
    // process started in; the real path names the folder for good.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(info.dli_fname, nullptr),
                                                           &std::free);
    if (!real) {
        return nullptr;
    }
    std::string folder(real.get());
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) {
        return nullptr;
    }
    folder.resize(slash == 0 ? 1 : slash);
    return CFURLCreateFromFileSystemRepresentation(nullptr,
                                                   reinterpret_cast<const UInt8*>(folder.data()),
                                                   static_cast<CFIndex>(folder.size()), true);
}

} // namespace MissingSync
