// The class lookup of a plug-in: the host's exported lookup, found in the
// process by name.
#include <MissingSync/ClassLookup.h>

#include <dlfcn.h>

namespace MissingSync {

const Class* LookUpClass(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    // The program and the libraries it loaded globally; a plug-in is loaded
    // locally, so it never finds its own symbols here.
    void* symbol = ::dlsym(RTLD_DEFAULT, kMissingSyncLookUpClassExport);
    if (symbol == nullptr) {
        return nullptr;
    }
    const auto lookUp = reinterpret_cast<MissingSyncLookUpClassFunction>(symbol);
    return lookUp(name);
}

} // namespace MissingSync
