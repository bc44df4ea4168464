/*
 * Maps filter names to factories in one registry for the process and builds filters from it, with
 * one mutex guarding the map.
 */
#include <SyncServices/ISyncFiltering.h>

#include <map>
#include <mutex>

namespace {

std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, ISyncFiltering::Factory>& Registry() {
    static std::map<std::string, ISyncFiltering::Factory> registry;
    return registry;
}

} // namespace

// A second registration under the same name replaces the first.
void ISyncFiltering::registerFilterClass(const std::string& name, Factory factory) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry()[name] = factory;
}

std::shared_ptr<ISyncFiltering>
ISyncFiltering::makeFilter(const std::string& name, const std::vector<std::string>& identifiers) {
    Factory factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto found = Registry().find(name);
        if (found == Registry().end()) {
            return nullptr;
        }
        // Copying the factory lets the lock go before the call, so a factory may itself use the
        // registry without deadlock.
        factory = found->second;
    }
    return factory(identifiers);
}
