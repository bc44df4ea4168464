// One sync session of a client with the engine. Sessions run one at a time
// (in this process and across processes sharing the store): beginning one
// waits until the running one ends or the date passes. The session first
// takes the client's pushed changes, then offers the changes the client
// has not seen, entity by entity, and the client accepts (possibly with
// formatted values and a new identifier of its own) or refuses each. Until
// finishSyncing nothing reaches the store, and nothing of the store is
// locked while the client works: finishing stores everything in one
// transaction, cancelling (or destroying an unfinished session) drops it.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <memory>

class ISyncChange;
class ISyncClient;

namespace SyncServicesEngine {
class Engine;
class SessionState;
} // namespace SyncServicesEngine

class ISyncSession {
public:
    // Null when no session could begin before the date (another session
    // runs). Throws for an entity the client's description does not name.
    [[nodiscard]] static std::unique_ptr<ISyncSession>
    beginSessionWithClient(const std::shared_ptr<ISyncClient>& client, CFArrayRef entityNames,
                           CFDateRef beforeDate);
    ~ISyncSession();
    ISyncSession(const ISyncSession&) = delete;
    ISyncSession& operator=(const ISyncSession&) = delete;

    // The client lost its records of these entities, or its anchors do not
    // match: they sync slowly (the client pushes all it has).
    void clientDidResetEntityNames(CFArrayRef entityNames);

    bool shouldPushChangesForEntityName(CFStringRef entityName) const;
    bool shouldPushAllRecordsForEntityName(CFStringRef entityName) const;
    // The record carries its entity under "com.apple.syncservices.RecordEntityName".
    // It replaces the properties the client's description lists for the
    // entity; a listed property that is absent or null is cleared.
    void pushChangesFromRecord(CFDictionaryRef record, CFStringRef recordIdentifier);
    void deleteRecordWithIdentifier(CFStringRef recordIdentifier);

    bool prepareToPullChangesForEntityNames(CFArrayRef entityNames, CFDateRef beforeDate);
    bool shouldPullChangesForEntityName(CFStringRef entityName) const;
    bool shouldReplaceAllRecordsOnClientForEntityName(CFStringRef entityName) const;
    // The changes of the entities, one at a time; null after the last.
    class ChangeEnumerator {
    public:
        virtual ~ChangeEnumerator() = default;
        [[nodiscard]] virtual std::unique_ptr<ISyncChange> nextObject() = 0;
    };
    [[nodiscard]] std::unique_ptr<ChangeEnumerator>
    changeEnumeratorForEntityNames(CFArrayRef entityNames);
    // Marks the record seen. Formatted values (a record of the entity's
    // properties; null for none) enter the truth without coming back to
    // this client; a new identifier (null for none) is the client's own for
    // the record from now on, in the record and in every relation to it.
    void clientAcceptedChangesForRecordWithIdentifier(CFStringRef recordIdentifier,
                                                      CFDictionaryRef formattedRecord,
                                                      CFStringRef newRecordIdentifier);
    // The change comes again next session.
    void clientRefusedChangesForRecordWithIdentifier(CFStringRef recordIdentifier);
    void clientCommittedAcceptedChanges();

    void finishSyncing();
    void cancelSyncing();

private:
    explicit ISyncSession(std::unique_ptr<SyncServicesEngine::SessionState> state);

    std::unique_ptr<SyncServicesEngine::SessionState> mState;
};
