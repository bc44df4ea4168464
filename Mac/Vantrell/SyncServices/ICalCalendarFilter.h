// ICalCalendarFilter: the record filter that limits a document's client to
// the calendars it syncs. Events and tasks pass when the first identifier
// of their "calendar" relation is one of the filter's; records of other
// entities are not filtered. The engine keeps it as its calendar
// identifiers.
#pragma once

#include <SyncServices/ISyncFiltering.h>

#include <CoreFoundation/CFBase.h>

#include <memory>
#include <string>
#include <vector>

class ICalCalendarFilter : public ISyncFiltering {
public:
    static constexpr const char* kClassName = "ICalCalendarFilter";

    ICalCalendarFilter() = default;
    explicit ICalCalendarFilter(std::vector<std::string> calendarIDs)
        : mCalendarIDs(std::move(calendarIDs)) {}

    // Makes the class known to the engine, so a stored filter can be made
    // again; idempotent. Every SyncClient does it.
    static void RegisterFilterClass();

    void removeAllCalendarIDs() { mCalendarIDs.clear(); }
    void addCalendarID(CFStringRef calendarID);
    // In UTF-8, in the order added.
    const std::vector<std::string>& calendarIDs() const { return mCalendarIDs; }

    std::string className() const override { return kClassName; }
    std::vector<std::string> identifiers() const override { return mCalendarIDs; }
    // The same class and the same identifiers, in any order.
    bool isEqual(const ISyncFiltering& other) const override;
    std::vector<std::string> supportedEntityNames() const override;
    bool shouldApplyRecord(CFDictionaryRef record, CFStringRef recordIdentifier) const override;

private:
    bool Contains(const std::string& calendarID) const;

    std::vector<std::string> mCalendarIDs;
};
