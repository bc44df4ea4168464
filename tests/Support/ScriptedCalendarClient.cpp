/*
 * Plays a calendar program towards the sync engine, with its records in an in-memory map. Put, Set
 * and Remove edit that map and note identifiers in mChanged and mDeleted, which Sync reads to
 * decide what to push. Sync then pulls, asks mAnswer about each change, updates the map, commits,
 * finishes the session and drops the notes it has dealt with. CoreFoundation objects made on the
 * way are held in Value, which releases them when the last copy goes.
 */
#include "Support/ScriptedCalendarClient.h"

#include <SyncServices/ISyncChange.h>
#include <SyncServices/ISyncClient.h>
#include <SyncServices/ISyncManager.h>
#include <SyncServices/ISyncSession.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFTimeZone.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace SyncTest {
namespace {

// The first call has no buffer and only measures, because CFStringGetLength counts UTF-16 units,
// not UTF-8 bytes: "é" has length 1 but needs 2 bytes. The second call fills a string of exactly
// that size. The string must not be null.
std::string Text(CFStringRef string) {
    const CFIndex length = CFStringGetLength(string);
    CFIndex needed = 0;
    CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0,
                     &needed);
    std::string text(static_cast<std::size_t>(needed), '\0');
    CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                     reinterpret_cast<UInt8*>(text.data()), needed, &needed);
    return text;
}

Value Str(const std::string& text) {
    return Value::String(text);
}

std::string GMT(double absoluteTime) {
    // Moves the epoch from 2001 to 1970, so 0 gives 2001-01-01T00:00:00Z. The floor keeps
    // fractions before 1970 in the earlier second: a sum of -0.5 becomes -1, where a plain cast
    // would give 0.
    const auto seconds = static_cast<std::time_t>(std::floor(absoluteTime + 978307200.0));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

// Picks the format by CoreFoundation type and calls itself for array elements. A missing object
// gives "-", while a stored kCFNull gives "null", so the two stay distinct in a dump; a type
// without a branch, such as a dictionary, gives "?".
std::string DescribeObject(CFTypeRef object) {
    if (!object) {
        return "-";
    }
    const CFTypeID type = CFGetTypeID(object);
    if (type == CFStringGetTypeID()) {
        return "\"" + Text(static_cast<CFStringRef>(object)) + "\"";
    }
    // Booleans have a type ID of their own, so true prints as "true" and the integer 1 as "1".
    if (type == CFBooleanGetTypeID()) {
        return CFBooleanGetValue(static_cast<CFBooleanRef>(object)) ? "true" : "false";
    }
    if (type == CFNumberGetTypeID()) {
        double value = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(object), kCFNumberFloat64Type, &value);
        std::ostringstream text;
        // The stream's default precision is six significant digits, so 1234567 prints as
        // 1.23457e+06, and an integer 2 and a real 2.0 both print as 2.
        text << value;
        return text.str();
    }
    if (type == CFDateGetTypeID()) {
        return GMT(CFDateGetAbsoluteTime(static_cast<CFDateRef>(object)));
    }
    if (type == CFCalendarDateGetTypeID()) {
        auto date = static_cast<CFCalendarDateRef>(object);
        // The time stays in GMT and is not shifted to the zone; the zone's name only follows it in
        // parentheses.
        return GMT(CFCalendarDateGetAbsoluteTime(date)) + " (" +
               Text(CFTimeZoneGetName(CFCalendarDateGetTimeZone(date))) + ")";
    }
    if (type == CFArrayGetTypeID()) {
        auto array = static_cast<CFArrayRef>(object);
        std::string text = "[";
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            text += (i ? ", " : "") + DescribeObject(CFArrayGetValueAtIndex(array, i));
        }
        return text + "]";
    }
    // kCFNull is a single shared object, so comparing the pointers is enough.
    if (object == kCFNull) {
        return "null";
    }
    return "?";
}

// The caller owns the returned array and must release it, here by way of Value::Adopt. The array's
// callbacks retain each string, so the temporary Value may let go at the end of its turn.
CFArrayRef CreateNames(const std::vector<std::string>& names) {
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const std::string& name : names) {
        Value string = Str(name);
        CFArrayAppendValue(array, string.Get());
    }
    return array;
}

// Builds the form in which a record goes to the engine; the caller owns the result.
CFDictionaryRef CreateDictionary(const std::string& entity,
                                 const std::map<std::string, Value>& properties) {
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (const auto& [key, value] : properties) {
        // An empty Value is left out, as the dictionary's callbacks cannot retain null. A property
        // set to an empty Value is therefore absent from the pushed record.
        if (value) {
            Value name = Str(key);
            CFDictionarySetValue(dictionary, name.Get(), value.Get());
        }
    }
    // Set after the properties, so the entity argument wins if they hold the same key.
    Value key = Str("com.apple.syncservices.RecordEntityName");
    Value name = Str(entity);
    CFDictionarySetValue(dictionary, key.Get(), name.Get());
    return dictionary;
}

// The calendar application's description: the planner's properties of the
// four entities and two of its own.
constexpr const char* kDescription = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Entities</key><dict>
<key>com.apple.calendars.Calendar</key><dict>
 <key>Attributes</key><array><string>title</string><string>read only</string></array></dict>
<key>com.apple.calendars.Event</key><dict>
 <key>Attributes</key><array><string>summary</string><string>description</string>
  <string>all day</string><string>start date</string><string>end date</string>
  <string>exception dates</string><string>original date</string><string>location</string>
  <string>url</string></array>
 <key>Relationships</key><array><string>calendar</string><string>recurrences</string>
  <string>main event</string><string>detached events</string></array></dict>
<key>com.apple.calendars.Task</key><dict>
 <key>Attributes</key><array><string>summary</string><string>description</string>
  <string>due date</string><string>due date is date only</string><string>status</string>
  <string>completion date</string><string>location</string><string>url</string></array>
 <key>Relationships</key><array><string>calendar</string><string>main task</string>
  <string>recurrences</string><string>detached tasks</string></array></dict>
<key>com.apple.calendars.Recurrence</key><dict>
 <key>Attributes</key><array><string>frequency</string><string>interval</string>
  <string>until</string><string>bydaydays</string><string>bydayfreq</string>
  <string>count</string><string>weekstartday</string><string>byyearday</string>
  <string>byweeknumber</string><string>bysetpos</string><string>bymonthday</string>
  <string>bymonth</string></array>
 <key>Relationships</key><array><string>owner</string></array></dict>
</dict></dict></plist>
)";

} // namespace

// The shared pointer's deleter is CFRelease, so all copies together hold one reference. Null must
// stay out of it, because CFRelease does not accept null.
Value Value::Adopt(CFTypeRef object) {
    Value value;
    if (object) {
        value.mObject =
            std::shared_ptr<const void>(object, [](const void* held) { CFRelease(held); });
    }
    return value;
}

// For borrowed objects, such as values read out of a dictionary: the extra reference taken here is
// the one Adopt's deleter gives back.
Value Value::Retain(CFTypeRef object) {
    return Adopt(object ? CFRetain(object) : nullptr);
}

// The size is passed along, so embedded zero bytes survive. Bytes that are not valid UTF-8 create
// no string, which leaves the Value empty.
Value Value::String(const std::string& text) {
    return Adopt(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                         static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                         false));
}

Value Value::Bool(bool value) {
    // The two constants are borrowed, so they go through Retain; Adopt would release a reference
    // that was never taken.
    return Retain(value ? kCFBooleanTrue : kCFBooleanFalse);
}

Value Value::Integer(std::int64_t value) {
    return Adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
}

Value Value::Date(double absoluteTime) {
    return Adopt(CFDateCreate(nullptr, absoluteTime));
}

Value Value::CalendarDate(double absoluteTime, const char* zone) {
    Value name = String(zone);
    // The last argument lets CoreFoundation try the name as an abbreviation too, not just as a
    // full zone name.
    Value timeZone =
        Adopt(CFTimeZoneCreateWithName(nullptr, static_cast<CFStringRef>(name.Get()), true));
    return Adopt(
        CFCalendarDateCreate(nullptr, absoluteTime, static_cast<CFTimeZoneRef>(timeZone.Get())));
}

Value Value::Strings(const std::vector<std::string>& strings) {
    return Adopt(CreateNames(strings));
}

// No element may be empty, since the array's callbacks retain whatever is appended.
Value Value::Array(const std::vector<Value>& values) {
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const Value& value : values) {
        CFArrayAppendValue(array, value.Get());
    }
    return Adopt(array);
}

std::string Value::Describe() const {
    return DescribeObject(Get());
}

ScriptedCalendarClient::ScriptedCalendarClient(const std::string& identifier,
                                               const std::filesystem::path& folder,
                                               const std::filesystem::path& descriptionFile)
    : mIdentifier(identifier) {
    std::filesystem::path description = descriptionFile;
    if (description.empty()) {
        // The identifier is part of the file name, so several clients can share a folder without
        // overwriting each other's description.
        description = folder / ("ScriptedCalendar-" + identifier + ".plist");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the manager is given its path.
        std::ofstream(description) << kDescription;
    }
    ISyncManager* manager = ISyncManager::sharedManager();
    if (!manager) {
        throw std::runtime_error("no sync manager");
    }
    Value id = Str(identifier);
    Value path = Str(description.string());
    mClient = manager->registerClientWithIdentifier(static_cast<CFStringRef>(id.Get()),
                                                    static_cast<CFStringRef>(path.Get()));
}

ScriptedCalendarClient::~ScriptedCalendarClient() = default;

// Replaces the whole record, not just the given properties. Taking the identifier out of mDeleted
// means that a Remove followed by a Put is pushed as a change, with no deletion sent.
void ScriptedCalendarClient::Put(const std::string& id, const std::string& entity,
                                 std::map<std::string, Value> properties) {
    mRecords[id] = Record{entity, std::move(properties)};
    mChanged.insert(id);
    mDeleted.erase(id);
}

// The record must exist: at() throws for an unknown identifier, before anything is marked as
// changed. An empty value clears the property for the next push.
void ScriptedCalendarClient::Set(const std::string& id, const std::string& key, Value value) {
    mRecords.at(id).properties[key] = std::move(value);
    mChanged.insert(id);
}

// The identifier is noted even when no such record exists, so a test can send a deletion for it. A
// pending change is dropped, as there is nothing left to push.
void ScriptedCalendarClient::Remove(const std::string& id) {
    mRecords.erase(id);
    mChanged.erase(id);
    mDeleted.insert(id);
}

// The pointer leads into mRecords and holds only until that record is erased, which Remove and a
// pull in Sync can both do.
const Record* ScriptedCalendarClient::Find(const std::string& id) const {
    auto found = mRecords.find(id);
    return found == mRecords.end() ? nullptr : &found->second;
}

std::string ScriptedCalendarClient::Describe(const std::string& id, const std::string& key) const {
    const Record* record = Find(id);
    if (!record) {
        return "-";
    }
    auto found = record->properties.find(key);
    return found == record->properties.end() ? "-" : found->second.Describe();
}

std::string ScriptedCalendarClient::Dump() const {
    std::string text;
    for (const auto& [id, record] : mRecords) {
        // Keeps what follows the last dot: "com.apple.calendars.Event" becomes "Event". Without a
        // dot, rfind gives npos, npos + 1 wraps to 0 and the whole name stays.
        text += id + " " + record.entity.substr(record.entity.rfind('.') + 1);
        for (const auto& [key, value] : record.properties) {
            text += " " + key + "=" + value.Describe();
        }
        text += "\n";
    }
    return text;
}

std::unique_ptr<ISyncSession> ScriptedCalendarClient::Hold(double waitSeconds) {
    Value names = Value::Adopt(CreateNames({kCalendar, kEvent, kTask, kRecurrence}));
    // The engine takes a point in time, not a duration, so the wait is added to the current time.
    Value before = Value::Adopt(CFDateCreate(nullptr, CFAbsoluteTimeGetCurrent() + waitSeconds));
    return ISyncSession::beginSessionWithClient(mClient, static_cast<CFArrayRef>(names.Get()),
                                                static_cast<CFDateRef>(before.Get()));
}

SessionReport ScriptedCalendarClient::Sync(std::vector<std::string> entities, bool slow,
                                           double waitSeconds) {
    if (entities.empty()) {
        entities = {kCalendar, kEvent, kTask, kRecurrence};
    }
    SessionReport report;
    Value names = Value::Adopt(CreateNames(entities));
    auto nameArray = static_cast<CFArrayRef>(names.Get());
    Value before = Value::Adopt(CFDateCreate(nullptr, CFAbsoluteTimeGetCurrent() + waitSeconds));
    auto session = ISyncSession::beginSessionWithClient(mClient, nameArray,
                                                        static_cast<CFDateRef>(before.Get()));
    if (!session) {
        // No session began, so mChanged and mDeleted stay as they are and the edits wait for the
        // next Sync.
        return report;
    }
    report.began = true;
    if (slow) {
        // Must come before the push questions below: slow does not itself select records, the loop
        // follows the engine's answer about pushing all.
        session->clientDidResetEntityNames(nameArray);
    }
    std::map<std::string, std::string> deletedEntities;
    for (const std::string& entity : entities) {
        Value name = Str(entity);
        auto entityName = static_cast<CFStringRef>(name.Get());
        if (!session->shouldPushChangesForEntityName(entityName)) {
            continue;
        }
        // With three events of which one is in mChanged, three are pushed when all is true and one
        // otherwise.
        const bool all = session->shouldPushAllRecordsForEntityName(entityName);
        if (all) {
            report.pushedAll.push_back(entity);
        }
        for (const auto& [id, record] : mRecords) {
            if (record.entity == entity && (all || mChanged.count(id))) {
                Value dictionary = Value::Adopt(CreateDictionary(entity, record.properties));
                Value identifier = Str(id);
                session->pushChangesFromRecord(static_cast<CFDictionaryRef>(dictionary.Get()),
                                               static_cast<CFStringRef>(identifier.Get()));
            }
        }
    }
    // A removed record has no entity left to compare, so each noted deletion is sent whichever
    // entities were asked for.
    for (const std::string& id : mDeleted) {
        Value identifier = Str(id);
        session->deleteRecordWithIdentifier(static_cast<CFStringRef>(identifier.Get()));
    }

    // 63113904000 seconds are 2000 years of 365.2425 days, which gives the start of 4001: in
    // practice the pull has no time limit.
    Value distantFuture = Value::Date(63113904000.0);
    // When this fails, the pull and the commit are skipped, but the session is still finished
    // below.
    if (session->prepareToPullChangesForEntityNames(nameArray,
                                                    static_cast<CFDateRef>(distantFuture.Get()))) {
        for (const std::string& entity : entities) {
            Value name = Str(entity);
            auto entityName = static_cast<CFStringRef>(name.Get());
            if (!session->shouldPullChangesForEntityName(entityName)) {
                continue;
            }
            if (session->shouldReplaceAllRecordsOnClientForEntityName(entityName)) {
                report.pulled.push_back("replace " + entity);
                // The local records go first, so that those the engine no longer has do not
                // survive beside the ones pulled next.
                std::erase_if(mRecords,
                              [&](const auto& entry) { return entry.second.entity == entity; });
            }
            // Asks for one entity at a time, so entity is known for each change and can go into
            // the new Record and the formatted dictionary.
            Value single = Value::Adopt(CreateNames({entity}));
            auto changes =
                session->changeEnumeratorForEntityNames(static_cast<CFArrayRef>(single.Get()));
            while (auto change = changes->nextObject()) {
                const std::string id = Text(change->recordIdentifier());
                // Called before mRecords is touched, so the function can still look up the old
                // record. Without a function, the default Answer accepts the change as it is.
                const Answer answer = mAnswer ? mAnswer(*change) : Answer{};
                if (answer.refuse) {
                    report.pulled.push_back("refuse " + id);
                    session->clientRefusedChangesForRecordWithIdentifier(
                        change->recordIdentifier());
                    continue;
                }
                // Indexed by the change type's numeric value, so the order must follow the
                // enumeration.
                const char* kinds[] = {"?", "add", "modify", "delete"};
                report.pulled.push_back(std::string(kinds[change->type()]) + " " + id);
                if (change->type() == ISyncChangeTypeDelete) {
                    mRecords.erase(id);
                } else {
                    // The record is rebuilt from the change, not merged into the old one: a
                    // property missing from the pulled dictionary disappears here too.
                    Record record{entity, {}};
                    CFDictionaryRef dictionary = change->record();
                    const CFIndex count = CFDictionaryGetCount(dictionary);
                    std::vector<const void*> keys(static_cast<std::size_t>(count));
                    std::vector<const void*> values(static_cast<std::size_t>(count));
                    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
                    for (CFIndex i = 0; i < count; ++i) {
                        const std::string key = Text(static_cast<CFStringRef>(keys[i]));
                        // The entity name is kept in Record::entity, and CreateDictionary adds the
                        // key again on a push.
                        if (key != "com.apple.syncservices.RecordEntityName") {
                            record.properties[key] = Value::Retain(values[i]);
                        }
                    }
                    // Formatted values replace the pulled ones, so memory holds the same values
                    // that are reported to the engine below.
                    for (const auto& [key, value] : answer.formatted) {
                        record.properties[key] = value;
                    }
                    // Erasing first matters when the answer re-keys: accepting "a" as "b" leaves
                    // only "b", not both.
                    mRecords.erase(id);
                    mRecords[answer.newIdentifier.empty() ? id : answer.newIdentifier] = record;
                }
                // Both stay null unless the answer fills them; null tells the engine that the
                // change was taken unformatted or under its own identifier.
                Value formatted;
                if (!answer.formatted.empty()) {
                    formatted = Value::Adopt(CreateDictionary(entity, answer.formatted));
                }
                Value newIdentifier;
                if (!answer.newIdentifier.empty()) {
                    newIdentifier = Str(answer.newIdentifier);
                }
                session->clientAcceptedChangesForRecordWithIdentifier(
                    change->recordIdentifier(), static_cast<CFDictionaryRef>(formatted.Get()),
                    static_cast<CFStringRef>(newIdentifier.Get()));
            }
        }
        // Commits once, after the changes of all the entities have been answered, and before the
        // session is finished.
        session->clientCommittedAcceptedChanges();
    }
    session->finishSyncing();
    for (const std::string& entity : entities) {
        // Runs after the pull, so it also drops identifiers whose record was deleted or re-keyed
        // there. A changed task stays marked when only events were synced, and goes out with a
        // later Sync.
        std::erase_if(mChanged, [&](const std::string& id) {
            const Record* record = Find(id);
            return !record || record->entity == entity;
        });
    }
    mDeleted.clear();
    return report;
}

} // namespace SyncTest
