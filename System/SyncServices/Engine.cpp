/*
 * Keeps the sync clients of one store: their descriptions, filters, stored values and per-entity
 * flags live in the database, while client objects and parsed descriptions are also held in
 * memory. A session must pass two gates, one between the threads of this process and one between
 * processes, and gives both back at its end. Alerts are queued from any thread and delivered on
 * the main run loop. Separate mutexes guard the client maps, the session gate and the alerts,
 * apart from the database's own lock; none of them is held while a client's alert handler runs.
 */
#include "Engine.h"

#include "CFHelpers.h"
#include "PropertyValue.h"

#include <SyncServices/ISyncClient.h>
#include <SyncServices/ISyncException.h>
#include <SyncServices/ISyncFiltering.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace SyncServicesEngine {
namespace {

[[noreturn]] void BadDescription(const std::string& reason) {
    throw ISyncException("ISyncInvalidClientDescription", reason);
}

// The value is borrowed from the dictionary and must not be released or outlive it; null when the
// key is absent.
CFTypeRef ValueOf(CFDictionaryRef dictionary, const char* key) {
    CFHolder name(CreateString(key));
    return CFDictionaryGetValue(dictionary, name.get());
}

std::set<std::string> NamesOf(CFDictionaryRef entity, const char* key) {
    CFTypeRef names = ValueOf(entity, key);
    if (!names) {
        return {};
    }
    std::vector<std::string> list;
    try {
        // The cast is unchecked, but StringsOfArray tests the real type before use. Its error is
        // thrown anew so that callers see a bad description and not a bad argument.
        list = StringsOfArray(static_cast<CFArrayRef>(names), key);
    } catch (const ISyncException& error) {
        BadDescription(error.reason());
    }
    // Going through a set drops repeated names.
    return {list.begin(), list.end()};
}

} // namespace

// Throws for every flaw it finds, so a description that is returned names at least one entity.
// Register relies on this to refuse a bad file before the store changes.
ClientDescription ParseDescription(const std::string& xml) {
    CFHolder data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()),
                               static_cast<CFIndex>(xml.size())));
    CFHolder list(CFPropertyListCreateFromXMLData(nullptr, static_cast<CFDataRef>(data.get()),
                                                  kCFPropertyListImmutable, nullptr));
    // The parser accepts other top-level types, such as an array, and gives null for malformed
    // text.
    if (!list.get() || CFGetTypeID(list.get()) != CFDictionaryGetTypeID()) {
        BadDescription("the description is not a property-list dictionary");
    }
    CFTypeRef entities = ValueOf(static_cast<CFDictionaryRef>(list.get()), "Entities");
    if (!entities || CFGetTypeID(entities) != CFDictionaryGetTypeID()) {
        BadDescription("the description has no \"Entities\" dictionary");
    }
    auto dictionary = static_cast<CFDictionaryRef>(entities);
    const CFIndex count = CFDictionaryGetCount(dictionary);
    // The keys and values are borrowed from the parsed list, which its holder keeps alive until
    // the end of the method.
    std::vector<const void*> keys(static_cast<std::size_t>(count));
    std::vector<const void*> values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    ClientDescription description;
    for (CFIndex i = 0; i < count; ++i) {
        if (CFGetTypeID(keys[i]) != CFStringGetTypeID() ||
            CFGetTypeID(values[i]) != CFDictionaryGetTypeID()) {
            BadDescription("an entity of the description is not a dictionary");
        }
        auto entity = static_cast<CFDictionaryRef>(values[i]);
        EntityDescription& names = description[ToUTF8(static_cast<CFStringRef>(keys[i]))];
        names.attributes = NamesOf(entity, "Attributes");
        names.relationships = NamesOf(entity, "Relationships");
        names.pullOnly = NamesOf(entity, "PullOnly");
        // Checked after the other names are read. An entity with the attribute "name" and the
        // pull-only property "phone", found nowhere else in it, is refused.
        for (const std::string& name : names.pullOnly) {
            if (!names.Has(name)) {
                BadDescription("a pull-only property is not a property of its entity: " + name);
            }
        }
    }
    if (description.empty()) {
        BadDescription("the description names no entity");
    }
    return description;
}

// Takes over the descriptor as well as the database; the destructor closes it.
Engine::Engine(std::unique_ptr<Database> database, int lockFile)
    : mDatabase(std::move(database))
    , mLockFile(lockFile) {}

std::unique_ptr<Engine> Engine::Open(const std::filesystem::path& storePath) {
    std::error_code error;
    // A folder that already exists is no error; one that cannot be made is.
    std::filesystem::create_directories(storePath.parent_path(), error);
    if (error) {
        return nullptr;
    }
    auto database = Database::Open(storePath);
    if (!database) {
        return nullptr;
    }
    // Sessions of other processes are kept out by an advisory lock on the
    // store file, which SQLite's own (fcntl) locks do not touch.
    const int lockFile = ::open(storePath.c_str(), O_RDONLY | O_CLOEXEC);
    // The open above has no O_CREAT and so must follow Database::Open, which creates the file.
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and, with it, the
    // session lock.
    if (lockFile < 0) {
        return nullptr;
    }
    return std::unique_ptr<Engine>(new Engine(std::move(database), lockFile));
}

Engine::~Engine() {
    if (mAlertSource) {
        // The source's context holds a bare pointer to this engine, so the run loop must let go of
        // the source before the engine is gone.
        CFRunLoopSourceInvalidate(mAlertSource);
        CFRelease(mAlertSource);
    }
    ::close(mLockFile);
}

std::shared_ptr<ISyncClient> Engine::Client(const std::string& identifier) {
    // Held from the search to the insertion, so two threads asking for one identifier get the same
    // object. The database lock is taken inside it; code that holds the database lock must
    // therefore not call Client or take this mutex, or the two could wait for each other.
    std::lock_guard<std::mutex> clientsLock(mClientsMutex);
    auto found = mClients.find(identifier);
    if (found != mClients.end()) {
        return found->second;
    }
    {
        auto lock = mDatabase->Lock();
        Statement& query = mDatabase->Prepare("SELECT 1 FROM clients WHERE id = ?");
        query.Bind(1, identifier);
        const bool known = query.Step();
        query.Reset();
        // Only a registered client gets an object; for others the result is null and nothing is
        // remembered.
        if (!known) {
            return nullptr;
        }
    }
    auto client = std::make_shared<ISyncClient>(*this, identifier);
    mClients[identifier] = client;
    return client;
}

std::shared_ptr<ISyncClient> Engine::Register(const std::string& identifier,
                                              const std::string& descriptionPath) {
    std::ifstream file(descriptionPath, std::ios::binary);
    if (!file) {
        throw ISyncException("ISyncInvalidClientDescription",
                             "the description file cannot be read: " + descriptionPath);
    }
    const std::string xml{std::istreambuf_iterator<char>(file), {}};
    // Parsing comes before the write: a bad description throws here and leaves an earlier
    // registration as it was.
    ClientDescription description = ParseDescription(xml);
    {
        auto lock = mDatabase->Lock();
        // Registering again replaces the description alone. The row's filter and the client's rows
        // in other tables stay, so it goes on from where it was.
        Statement& upsert =
            mDatabase->Prepare("INSERT INTO clients(id, description) VALUES(?, ?) "
                               "ON CONFLICT(id) DO UPDATE SET description = excluded.description");
        upsert.Bind(1, identifier).Bind(2, xml).Run();
    }
    {
        std::lock_guard<std::mutex> clientsLock(mClientsMutex);
        mDescriptions[identifier] = std::move(description);
    }
    // Called with no lock held, since Client takes both mutexes itself and neither can be locked
    // twice by one thread.
    return Client(identifier);
}

void Engine::Unregister(const std::string& identifier) {
    {
        auto lock = mDatabase->Lock();
        // The client's rows in the five tables go together or not at all. The records and their
        // properties stay, as they belong to the store and not to one client.
        Database::Transaction transaction(*mDatabase);
        for (const char* sql :
             {"DELETE FROM clients WHERE id = ?", "DELETE FROM client_values WHERE client = ?",
              "DELETE FROM client_entities WHERE client = ?", "DELETE FROM seen WHERE client = ?",
              "DELETE FROM identifiers WHERE client = ?"}) {
            mDatabase->Prepare(sql).Bind(1, identifier).Run();
        }
        transaction.Commit();
    }
    // The memory follows only after the commit, so a failed delete leaves both sides as they were.
    // A caller that still holds the client's shared pointer keeps the object alive.
    std::lock_guard<std::mutex> clientsLock(mClientsMutex);
    mClients.erase(identifier);
    mDescriptions.erase(identifier);
}

ClientDescription Engine::Description(const std::string& identifier) {
    {
        std::lock_guard<std::mutex> clientsLock(mClientsMutex);
        auto found = mDescriptions.find(identifier);
        if (found != mDescriptions.end()) {
            // Returned as a copy, so the caller can use it after the lock is gone and while
            // Register replaces the kept one.
            return found->second;
        }
    }
    std::string xml;
    {
        auto lock = mDatabase->Lock();
        Statement& query = mDatabase->Prepare("SELECT description FROM clients WHERE id = ?");
        query.Bind(1, identifier);
        if (!query.Step()) {
            throw ISyncException("ISyncUnknownClient",
                                 "the client is not registered: " + identifier);
        }
        xml = query.Text(0);
        query.Reset();
    }
    // Parsed with neither lock held. Two threads may both get here and parse the same text; the
    // later one simply stores its result over the other's.
    ClientDescription description = ParseDescription(xml);
    std::lock_guard<std::mutex> clientsLock(mClientsMutex);
    mDescriptions[identifier] = description;
    return description;
}

std::optional<std::string> Engine::StoredValue(const std::string& client, const std::string& key) {
    auto lock = mDatabase->Lock();
    Statement& query =
        mDatabase->Prepare("SELECT value FROM client_values WHERE client = ? AND key = ?");
    query.Bind(1, client).Bind(2, key);
    std::optional<std::string> value;
    if (query.Step()) {
        // Copied out before the reset, which ends the life of SQLite's own column text. No row
        // gives nullopt, which differs from a stored empty text.
        value = query.Text(0);
    }
    query.Reset();
    return value;
}

void Engine::SetStoredValue(const std::string& client, const std::string& key,
                            const std::optional<std::string>& xml) {
    auto lock = mDatabase->Lock();
    // No value means delete, and deleting a key that was never stored changes nothing.
    if (xml) {
        mDatabase
            ->Prepare("INSERT INTO client_values(client, key, value) VALUES(?, ?, ?) "
                      "ON CONFLICT(client, key) DO UPDATE SET value = excluded.value")
            .Bind(1, client)
            .Bind(2, key)
            .Bind(3, *xml)
            .Run();
    } else {
        mDatabase->Prepare("DELETE FROM client_values WHERE client = ? AND key = ?")
            .Bind(1, client)
            .Bind(2, key)
            .Run();
    }
}

// Stores the client's filter, or none for null, and marks its entities to be looked at again when
// the filter changed.
void Engine::SetFilter(const std::string& client, const std::shared_ptr<ISyncFiltering>& filter) {
    std::shared_ptr<ISyncFiltering> old;
    try {
        old = Filter(client);
    } catch (const ISyncException&) {
        // An old filter of a class this process does not know differs from
        // any new one.
    }
    const bool same = (!old && !filter) || (old && filter && old->isEqual(*filter));
    std::optional<std::string> className;
    std::optional<std::string> identifiers;
    if (filter) {
        className = filter->className();
        identifiers = EncodeIdentifiers(filter->identifiers());
    }
    // Filter and Description each take the database lock themselves, so both are called before it
    // is taken here. An unknown client makes Description throw before anything is written.
    const ClientDescription description = Description(client);
    auto lock = mDatabase->Lock();
    Database::Transaction transaction(*mDatabase);
    mDatabase->Prepare("UPDATE clients SET filter_class = ?, filter_identifiers = ? WHERE id = ?")
        .Bind(1, className)
        .Bind(2, identifiers)
        .Bind(3, client)
        .Run();
    if (!same) {
        // An entity that already has a row keeps its synced and replace flags; a new row gets 0
        // for both from the schema.
        for (const auto& entity : description) {
            mDatabase
                ->Prepare("INSERT INTO client_entities(client, entity, recheck) VALUES(?, ?, 1) "
                          "ON CONFLICT(client, entity) DO UPDATE SET recheck = 1")
                .Bind(1, client)
                .Bind(2, entity.first)
                .Run();
        }
    }
    transaction.Commit();
}

std::shared_ptr<ISyncFiltering> Engine::Filter(const std::string& client) {
    std::optional<std::string> className;
    std::optional<std::string> identifiers;
    {
        auto lock = mDatabase->Lock();
        Statement& query =
            mDatabase->Prepare("SELECT filter_class, filter_identifiers FROM clients WHERE id = ?");
        query.Bind(1, client);
        if (query.Step()) {
            className = query.OptionalText(0);
            identifiers = query.OptionalText(1);
        }
        query.Reset();
    }
    // SetFilter writes the class and the identifiers together, so a missing class means that no
    // filter is set, or that there is no such client.
    if (!className) {
        return nullptr;
    }
    auto list = DecodeIdentifiers(identifiers.value_or("a:0:"));
    if (!list) {
        throw ISyncException("ISyncStoreCorrupt", "a stored filter is malformed");
    }
    // Runs outside the database lock, which the block above has released. A null result means the
    // class is unknown to this process, which is an error and not the same as having no filter.
    auto filter = ISyncFiltering::makeFilter(*className, *list);
    if (!filter) {
        throw ISyncException("ISyncUnknownFilter",
                             "the client's filter is of a class this program does not know: " +
                                 *className);
    }
    return filter;
}

void Engine::SetReplace(const std::string& client, const std::vector<std::string>& entities,
                        bool replace) {
    auto lock = mDatabase->Lock();
    // The flag changes for all the named entities or for none. An entity without a row gets one,
    // and existing rows keep their other flags.
    Database::Transaction transaction(*mDatabase);
    for (const std::string& entity : entities) {
        mDatabase
            ->Prepare("INSERT INTO client_entities(client, entity, replace) VALUES(?, ?, ?) "
                      "ON CONFLICT(client, entity) DO UPDATE SET replace = excluded.replace")
            .Bind(1, client)
            .Bind(2, entity)
            .Bind(3, std::int64_t{replace ? 1 : 0})
            .Run();
    }
    transaction.Commit();
}

// Returns true when this caller holds both gates and must later call EndSession; on false it holds
// neither. Both gates are needed: flock belongs to the open file, which the threads here share, so
// a second flock from this process would succeed and keep no thread out.
bool Engine::BeginSession(Clock::time_point deadline) {
    std::unique_lock<std::mutex> gate(mGateMutex);
    // Counts only those waiting for the gate inside the process, not a session that is waiting for
    // another process's file lock.
    ++mWaitingSessions;
    // A free gate is taken even when the deadline has already passed, because the condition is
    // tested before the clock counts.
    const bool free = mGateFree.wait_until(gate, deadline, [this] { return !mSessionRunning; });
    --mWaitingSessions;
    if (!free) {
        return false;
    }
    mSessionRunning = true;
    // The flag alone keeps others out from here on. Holding the mutex while polling would block
    // WaitingSessions and keep other waiters from giving up at their deadlines.
    gate.unlock();
    for (;;) {
        // flock has no timeout, so it is tried without blocking and repeated. The clock is read
        // only after a failed try, so there is at least one.
        if (::flock(mLockFile, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        // EWOULDBLOCK means another process holds the lock and EINTR that a signal came in
        // between; both are worth another try, other errors are not.
        if (errno != EINTR && errno != EWOULDBLOCK) {
            break;
        }
        if (Clock::now() >= deadline) {
            break;
        }
        // With 25 ms left, the tries come at about 0, 10, 20 and 30 ms and the last one gives up,
        // so the deadline can be passed by about one sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    gate.lock();
    // The gate inside the process was already taken, so it is handed back and a waiting thread
    // gets its turn.
    mSessionRunning = false;
    mGateFree.notify_one();
    return false;
}

std::size_t Engine::WaitingSessions() {
    std::lock_guard<std::mutex> gate(mGateMutex);
    return mWaitingSessions;
}

// Call once for each BeginSession that returned true. The file lock is given up before the gate
// opens: in the other order the next thread could take the file lock through the shared descriptor
// and then lose it to this call.
void Engine::EndSession() {
    ::flock(mLockFile, LOCK_UN);
    std::lock_guard<std::mutex> gate(mGateMutex);
    mSessionRunning = false;
    mGateFree.notify_one();
}

void Engine::PrepareAlerts() {
    std::lock_guard<std::mutex> lock(mAlertMutex);
    // Later calls do nothing, so there is one source for the life of the engine.
    if (mAlertSource) {
        return;
    }
    CFRunLoopSourceContext context{};
    context.info = this;
    context.perform = &Engine::PerformAlerts;
    // The source fires only when signalled. The alerts run on the main thread, whichever thread
    // called this, and only while its loop runs in the default mode.
    mAlertSource = CFRunLoopSourceCreate(nullptr, 0, &context);
    CFRunLoopAddSource(CFRunLoopGetMain(), mAlertSource, kCFRunLoopDefaultMode);
}

void Engine::PostAlert(const std::string& fromClient, const std::set<std::string>& entities) {
    std::lock_guard<std::mutex> lock(mAlertMutex);
    // Before PrepareAlerts there is nowhere to deliver, so the alert is dropped and not kept for
    // later.
    if (!mAlertSource || entities.empty()) {
        return;
    }
    mPendingAlerts.emplace_back(fromClient, entities);
    // Signals do not add up: several posts before the loop gets round to the source lead to one
    // PerformAlerts, which is why the alerts wait in a list.
    CFRunLoopSourceSignal(mAlertSource);
}

void Engine::PerformAlerts(void* info) {
    auto* engine = static_cast<Engine*>(info);
    std::vector<std::pair<std::string, std::set<std::string>>> alerts;
    {
        std::lock_guard<std::mutex> lock(engine->mAlertMutex);
        // Takes the whole list and frees the mutex, so a handler may post again; its alert goes
        // into the emptied list and signals the source anew.
        alerts.swap(engine->mPendingAlerts);
    }
    for (const auto& [from, entities] : alerts) {
        std::vector<std::shared_ptr<ISyncClient>> clients;
        {
            std::lock_guard<std::mutex> clientsLock(engine->mClientsMutex);
            for (const auto& [identifier, client] : engine->mClients) {
                // The client that caused the alert is not told about its own sync.
                if (identifier != from) {
                    // The shared pointers keep the clients alive even if a handler unregisters
                    // one, and let the mutex go before handlers run, since a handler may call back
                    // into the engine and need it.
                    clients.push_back(client);
                }
            }
        }
        // One array serves all the handlers of this alert, with the names in the set's sorted
        // order. The holder releases it after the last handler, so one that needs it longer must
        // retain it.
        CFHolder names(CreateArrayOfStrings({entities.begin(), entities.end()}));
        for (const auto& client : clients) {
            if (ISyncAlertHandling* handler = client->syncAlertHandler()) {
                // Each handler has its own try block, so one that fails does not keep the alert
                // from the clients after it.
                try {
                    handler->clientWillSyncEntityNames(*client,
                                                       static_cast<CFArrayRef>(names.get()));
                } catch (const std::exception& error) {
                    // The main loop cannot take an exception: the alert is
                    // dropped, and the client syncs when it next would.
                    std::cerr << "SyncServices: an alert handler failed: " << error.what() << '\n';
                }
            }
        }
    }
}

} // namespace SyncServicesEngine
