/*
 * Decides by calendar identifier which records pass. Identifiers are held as UTF-8 strings and
 * compared exactly; the registered factory builds a filter from such a list, the same form that
 * identifiers() returns.
 */
#include "Vantrell/SyncServices/ICalCalendarFilter.h"

#include "Platform/CFArray.h"
#include "Platform/Dictionary.h"
#include "Platform/String.h"

#include <algorithm>

void ICalCalendarFilter::RegisterFilterClass() {
    registerFilterClass(kClassName, [](const std::vector<std::string>& identifiers) {
        return std::shared_ptr<ISyncFiltering>(std::make_shared<ICalCalendarFilter>(identifiers));
    });
}

void ICalCalendarFilter::addCalendarID(CFStringRef calendarID) {
    // Duplicates are not removed; they change neither matching nor equality.
    mCalendarIDs.push_back(MacFramework::String::Retain(calendarID).to_utf8());
}

bool ICalCalendarFilter::Contains(const std::string& calendarID) const {
    return std::find(mCalendarIDs.begin(), mCalendarIDs.end(), calendarID) != mCalendarIDs.end();
}

bool ICalCalendarFilter::isEqual(const ISyncFiltering& other) const {
    auto filter = dynamic_cast<const ICalCalendarFilter*>(&other);
    if (!filter) {
        return false;
    }
    // Inclusion is tested both ways, since one way alone would make an empty filter equal to any
    // other. Repeats do not count: {A, A, B} equals {B, A}.
    return std::all_of(mCalendarIDs.begin(), mCalendarIDs.end(),
                       [filter](const std::string& id) { return filter->Contains(id); }) &&
           std::all_of(filter->mCalendarIDs.begin(), filter->mCalendarIDs.end(),
                       [this](const std::string& id) { return Contains(id); });
}

std::vector<std::string> ICalCalendarFilter::supportedEntityNames() const {
    return {"com.apple.calendars.Event", "com.apple.calendars.Task"};
}

bool ICalCalendarFilter::shouldApplyRecord(CFDictionaryRef record, CFStringRef) const {
    MacFramework::String calendar;
    // A record without a calendar relation is rejected, as is a null one; a filter with no
    // identifiers rejects everything.
    if (!record || !MacFramework::Dictionary::Retain(record).GetRelation("calendar", calendar)) {
        return false;
    }
    return Contains(calendar.to_utf8());
}
