// A client's record filter: which records of the entities it names the
// client is sent. The engine keeps a filter in its store as the name of its
// class and the identifiers it holds, and makes it again from them through
// the factory its class registered; a filter whose class is not registered
// in the process fails the pull that needs it.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <memory>
#include <string>
#include <vector>

class ISyncFiltering {
public:
    using Factory =
        std::shared_ptr<ISyncFiltering> (*)(const std::vector<std::string>& identifiers);

    virtual ~ISyncFiltering() = default;

    // The name the class registered under.
    virtual std::string className() const = 0;
    // What the store keeps of the filter.
    virtual std::vector<std::string> identifiers() const = 0;
    virtual bool isEqual(const ISyncFiltering& other) const = 0;
    // The entities it filters; records of other entities all pass.
    virtual std::vector<std::string> supportedEntityNames() const = 0;
    // The record as the client would receive it (relations in the client's
    // identifiers).
    virtual bool shouldApplyRecord(CFDictionaryRef record, CFStringRef recordIdentifier) const = 0;

    // Makes the class known to the engine by name; registering a name again
    // replaces its factory.
    static void registerFilterClass(const std::string& name, Factory factory);
    // A filter of the class with the identifiers; null when the class is not
    // registered.
    static std::shared_ptr<ISyncFiltering> makeFilter(const std::string& name,
                                                      const std::vector<std::string>& identifiers);
};
