// A stand-in for a calendar application as a client of the sync engine: it
// keeps calendars, events, tasks and recurrences in memory, with every
// property the planner maps and two of its own ("location" and "url",
// which nobody else syncs), and syncs them with the engine the way such a
// program does. Tests edit its records, choose how it answers each pulled
// change (accept, refuse, re-key, format values) and may hold a session
// open.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ISyncChange;
class ISyncClient;
class ISyncSession;

namespace SyncTest {

inline constexpr const char* kCalendar = "com.apple.calendars.Calendar";
inline constexpr const char* kEvent = "com.apple.calendars.Event";
inline constexpr const char* kTask = "com.apple.calendars.Task";
inline constexpr const char* kRecurrence = "com.apple.calendars.Recurrence";

// An owned CoreFoundation value (null allowed); copies share it.
class Value {
public:
    Value() = default;
    // Takes over the reference.
    static Value Adopt(CFTypeRef object);
    static Value Retain(CFTypeRef object);
    static Value String(const std::string& text);
    static Value Bool(bool value);
    static Value Integer(std::int64_t value);
    // Seconds after 2001-01-01 00:00:00 GMT.
    static Value Date(double absoluteTime);
    static Value CalendarDate(double absoluteTime, const char* zone);
    static Value Strings(const std::vector<std::string>& strings);
    static Value Array(const std::vector<Value>& values);

    CFTypeRef Get() const { return mObject.get(); }
    explicit operator bool() const { return mObject != nullptr; }
    // Strings quoted, dates in ISO form (GMT), arrays in brackets.
    std::string Describe() const;

private:
    std::shared_ptr<const void> mObject;
};

struct Record {
    std::string entity;
    std::map<std::string, Value> properties;
};

// The client's answer to one pulled change.
struct Answer {
    bool refuse = false;
    std::string newIdentifier;
    std::map<std::string, Value> formatted;
};

struct SessionReport {
    bool began = false;
    // "add <id>", "modify <id>", "delete <id>", "replace <entity>", in order.
    std::vector<std::string> pulled;
    std::vector<std::string> pushedAll; // entities pushed slowly
};

class ScriptedCalendarClient {
public:
    // Registers the client with its description (written into the folder),
    // or with the description file given.
    ScriptedCalendarClient(const std::string& identifier, const std::filesystem::path& folder,
                           const std::filesystem::path& descriptionFile = {});
    ~ScriptedCalendarClient();

    const std::shared_ptr<ISyncClient>& Client() const { return mClient; }
    const std::string& Identifier() const { return mIdentifier; }

    // Editing, as its user would; each edit is pushed at the next sync.
    void Put(const std::string& id, const std::string& entity,
             std::map<std::string, Value> properties);
    void Set(const std::string& id, const std::string& key, Value value);
    void Remove(const std::string& id);
    const std::map<std::string, Record>& Records() const { return mRecords; }
    const Record* Find(const std::string& id) const;
    // The value's description, or "-" when the record or key is absent.
    std::string Describe(const std::string& id, const std::string& key) const;
    // Every record, one line each, sorted by identifier.
    std::string Dump() const;

    // How pulled changes are answered (by default: accepted as they are).
    std::function<Answer(const ISyncChange& change)> mAnswer;

    // One whole session of the entities (all four by default). With slow,
    // the client says it reset them and pushes every record. Waits up to
    // the given seconds for the engine.
    SessionReport Sync(std::vector<std::string> entities = {}, bool slow = false,
                       double waitSeconds = 1.0);
    // Begins a session and leaves it open; null when none began.
    std::unique_ptr<ISyncSession> Hold(double waitSeconds = 1.0);

private:
    std::string mIdentifier;
    std::shared_ptr<ISyncClient> mClient;
    std::map<std::string, Record> mRecords;
    std::set<std::string> mChanged;
    std::set<std::string> mDeleted;
};

} // namespace SyncTest
