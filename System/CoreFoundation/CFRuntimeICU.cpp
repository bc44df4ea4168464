/*
 * Loads the ICU library at run time and hands out a table of its functions. The first call of
 * ICU() runs Open(), which loads the library, fills in each entry by name and then sets sOpen; a
 * missing library or function ends the process with a message. Later calls return the same table,
 * while IsICUOpen() reads the flag without loading anything.
 */
#include <CoreFoundation/CFRuntimeICU.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// Two steps are needed because # does not expand its operand: the outer macro expands a name that
// is itself a macro, and the inner one quotes the result.
#define CFRUNTIME_ICU_NAME_TEXT(name) #name
#define CFRUNTIME_ICU_NAME(name) CFRUNTIME_ICU_NAME_TEXT(name)

namespace CFRuntime {
namespace {

std::atomic<bool> sOpen{false};

[[noreturn]] void CannotOpen(const char* what) {
    std::fprintf(stderr,
                 "The Unicode library ICU (%s) cannot be used: %s. Install the ICU package "
                 "this program was built for, then start it again.\n",
                 MERROW_ICU_I18N_SONAME, what);
    std::abort();
}

ICUCalls Open() {
    // The internationalization library needs the common one, so its handle
    // finds the calls of both. Never closed: ICU's objects live on.
    void* library = dlopen(MERROW_ICU_I18N_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        CannotOpen(error != nullptr ? error : "the library is missing");
    }
    ICUCalls calls;
#define CFRUNTIME_ICU_RESOLVE(name)                                                                \
    calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(library, CFRUNTIME_ICU_NAME(name))); \
    if (calls.name == nullptr) {                                                                   \
        CannotOpen("it lacks " CFRUNTIME_ICU_NAME(name));                                          \
    }
    CFRUNTIME_ICU_CALLS(CFRUNTIME_ICU_RESOLVE)
#undef CFRUNTIME_ICU_RESOLVE
    sOpen = true;
    return calls;
}

} // namespace

const ICUCalls& ICU() {
    static const ICUCalls calls = Open();
    return calls;
}

bool IsICUOpen() {
    return sOpen;
}

} // namespace CFRuntime
