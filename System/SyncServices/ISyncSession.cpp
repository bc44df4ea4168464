/*
 * Runs a sync session for a client, turning CF arguments into C++ strings and leaving the work to
 * SessionState. beginSessionWithClient checks the requested entities, waits at the engine's gate
 * and only then builds the state that the later calls share. Pushes, resets and deletions go into
 * that state, prepareToPullChangesForEntityNames turns it towards pulling, and an enumerator then
 * reads changes for the client to accept or refuse. finishSyncing and cancelSyncing pass on the
 * end of the session.
 */
#include <SyncServices/ISyncSession.h>

#include "CFHelpers.h"
#include "Engine.h"
#include "SessionState.h"

#include <SyncServices/ISyncClient.h>
#include <SyncServices/ISyncException.h>
#include <SyncServices/ISyncManager.h>

#include <CoreFoundation/CFDate.h>

#include <cmath>

using namespace SyncServicesEngine;

namespace {

// Turns a CF date into the engine's clock; a null date means now, leaving no time to wait.
// Absolute time 0 becomes Unix second 978307200.
Clock::time_point Deadline(CFDateRef date) {
    if (!date) {
        return Clock::now();
    }
    // Absolute times count from 2001-01-01 00:00:00 GMT.
    constexpr double kUnixOffset = 978307200.0;
    const double unixSeconds = CFDateGetAbsoluteTime(date) + kUnixOffset;
    // A date far in the future waits as long as it takes, within reason.
    const double bounded = std::fmin(unixSeconds, 8.0e9);
    // The bounds are applied before the cast, since a clock that counts nanoseconds in 64 bits
    // overflows past about 9.22e9 seconds. A Unix time of 1e11 is cut to 8.0e9, and one before
    // 1970 becomes 0, a deadline long past.
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::fmax(bounded, 0.0))));
}

// Used for identifiers that must be there: a null one throws, naming the argument, before the
// session state is called.
std::string Text(CFStringRef string, const char* what) {
    if (!string) {
        throw ISyncException("ISyncInvalidArgument", std::string(what) + " is missing");
    }
    return ToUTF8(string);
}

// Borrows the session's state, so it must not outlive the session. Each enumerator keeps its own
// entity list and position.
class Enumerator : public ISyncSession::ChangeEnumerator {
public:
    Enumerator(SessionState& state, std::vector<std::string> entities)
        : mState(state)
        , mEntities(std::move(entities)) {}

    std::unique_ptr<ISyncChange> nextObject() override {
        return mState.NextChange(mEntities, mEntityIndex, mCandidateIndex);
    }

private:
    SessionState& mState;
    std::vector<std::string> mEntities;
    std::size_t mEntityIndex = 0;
    std::size_t mCandidateIndex = 0;
};

} // namespace

std::unique_ptr<ISyncSession>
ISyncSession::beginSessionWithClient(const std::shared_ptr<ISyncClient>& client,
                                     CFArrayRef entityNames, CFDateRef beforeDate) {
    if (!client) {
        throw ISyncException("ISyncInvalidArgument", "a session needs a client");
    }
    ISyncManager* manager = ISyncManager::sharedManager();
    if (!manager) {
        throw ISyncException("ISyncStoreError", "the sync store cannot be opened");
    }
    std::vector<std::string> entities = StringsOfArray(entityNames, "the entity names");
    Engine& engine = manager->engine();
    // Fails for an entity the client does not sync, before waiting.
    const ClientDescription description = engine.Description(client->identifier());
    for (const std::string& entity : entities) {
        if (description.count(entity) == 0) {
            throw ISyncException("ISyncSessionMisuse",
                                 "the client's description does not name the entity " + entity);
        }
    }
    // Running out of time gives null, not an exception, so callers must check the result. With a
    // null beforeDate the deadline has already come when the wait would begin.
    if (!engine.BeginSession(Deadline(beforeDate))) {
        return nullptr;
    }
    auto state = std::make_unique<SessionState>(engine, client, std::move(entities));
    return std::unique_ptr<ISyncSession>(new ISyncSession(std::move(state)));
}

ISyncSession::ISyncSession(std::unique_ptr<SessionState> state)
    : mState(std::move(state)) {}

ISyncSession::~ISyncSession() = default;

void ISyncSession::clientDidResetEntityNames(CFArrayRef entityNames) {
    mState->Reset(StringsOfArray(entityNames, "the entity names"));
}

bool ISyncSession::shouldPushChangesForEntityName(CFStringRef entityName) const {
    return mState->ShouldPush(ToUTF8(entityName));
}

bool ISyncSession::shouldPushAllRecordsForEntityName(CFStringRef entityName) const {
    return mState->ShouldPushAll(ToUTF8(entityName));
}

void ISyncSession::pushChangesFromRecord(CFDictionaryRef record, CFStringRef recordIdentifier) {
    mState->Push(record, Text(recordIdentifier, "the record identifier"));
}

void ISyncSession::deleteRecordWithIdentifier(CFStringRef recordIdentifier) {
    mState->Delete(Text(recordIdentifier, "the record identifier"));
}

// Checks every name before PrepareToPull, so an entity outside the session throws with the pull
// not yet prepared. An entity counts as part of the session when ShouldPush or ShouldReplace is
// true for it. The date is ignored, and the result is true whenever nothing throws.
bool ISyncSession::prepareToPullChangesForEntityNames(CFArrayRef entityNames, CFDateRef) {
    for (const std::string& entity : StringsOfArray(entityNames, "the entity names")) {
        if (!mState->ShouldPush(entity) && !mState->ShouldReplace(entity)) {
            throw ISyncException("ISyncSessionMisuse",
                                 "the entity is not part of the session: " + entity);
        }
    }
    mState->PrepareToPull();
    return true;
}

bool ISyncSession::shouldPullChangesForEntityName(CFStringRef entityName) const {
    return mState->ShouldPull(ToUTF8(entityName));
}

bool ISyncSession::shouldReplaceAllRecordsOnClientForEntityName(CFStringRef entityName) const {
    return mState->ShouldReplace(ToUTF8(entityName));
}

std::unique_ptr<ISyncSession::ChangeEnumerator>
ISyncSession::changeEnumeratorForEntityNames(CFArrayRef entityNames) {
    return std::make_unique<Enumerator>(*mState, StringsOfArray(entityNames, "the entity names"));
}

void ISyncSession::clientAcceptedChangesForRecordWithIdentifier(CFStringRef recordIdentifier,
                                                                CFDictionaryRef formattedRecord,
                                                                CFStringRef newRecordIdentifier) {
    // A null newRecordIdentifier reaches the state as nullopt, which stays distinct from an empty
    // identifier.
    std::optional<std::string> newLocal;
    if (newRecordIdentifier) {
        newLocal = ToUTF8(newRecordIdentifier);
    }
    mState->Accept(Text(recordIdentifier, "the record identifier"), formattedRecord, newLocal);
}

void ISyncSession::clientRefusedChangesForRecordWithIdentifier(CFStringRef recordIdentifier) {
    mState->Refuse(Text(recordIdentifier, "the record identifier"));
}

// Changes nothing: acceptances reach the state one record at a time through
// clientAcceptedChangesForRecordWithIdentifier.
void ISyncSession::clientCommittedAcceptedChanges() {}

void ISyncSession::finishSyncing() {
    mState->Finish();
}

void ISyncSession::cancelSyncing() {
    mState->Cancel();
}
