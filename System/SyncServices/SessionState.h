// What one running session holds: the client's pushes, the changes offered
// to it and its answers, all in memory until the session finishes and
// stores them in one transaction.
#pragma once

#include "Engine.h"

#include <SyncServices/ISyncChange.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class ISyncClient;
class ISyncFiltering;

namespace SyncServicesEngine {

using Properties = std::map<std::string, std::optional<std::string>>;

class SessionState {
public:
    // The caller holds the engine's session gate; the state gives it back
    // when it ends or is destroyed.
    SessionState(Engine& engine, std::shared_ptr<ISyncClient> client,
                 std::vector<std::string> entities);
    ~SessionState();
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;

    void Reset(const std::vector<std::string>& entities);
    bool ShouldPush(const std::string& entity) const;
    bool ShouldPushAll(const std::string& entity) const;
    bool ShouldPull(const std::string& entity) const;
    bool ShouldReplace(const std::string& entity) const;

    void Push(CFDictionaryRef record, const std::string& local);
    void Delete(const std::string& local);

    void PrepareToPull();
    // The next change of the entities, or null.
    [[nodiscard]] std::unique_ptr<ISyncChange> NextChange(const std::vector<std::string>& entities,
                                                          std::size_t& entityIndex,
                                                          std::size_t& candidateIndex);
    void Accept(const std::string& local, CFDictionaryRef formatted,
                const std::optional<std::string>& newLocal);
    void Refuse(const std::string& local);

    void Finish();
    void Cancel();

private:
    struct EntityState {
        bool synced = false;
        bool replace = false;
        bool recheck = false;
    };
    struct PendingPush {
        std::string entity;
        Properties properties; // relations in the truth's identifiers
    };
    struct Candidate {
        std::string truth;
        std::int64_t version = 0;
        bool deleted = false;
        std::optional<std::int64_t> seen;
    };
    struct Offer {
        std::string truth;
        std::string entity;
        ISyncChangeType type = 0;
    };
    struct Answer {
        std::string truth;
        std::string entity;
        ISyncChangeType type = 0;
        Properties formatted;
    };

    void CheckActive() const;
    const EntityDescription& DescriptionOf(const std::string& entity) const;
    bool Slow(const std::string& entity) const;
    bool IsEntity(const std::string& entity) const;
    std::vector<Candidate>& CandidatesOf(const std::string& entity);

    std::string LocalOf(const std::string& truth);
    std::string TruthOf(const std::string& local);
    std::optional<std::string> ExplicitTruthOf(const std::string& local) const;
    void SetMapping(const std::string& truth, const std::string& local);
    void ForgetMapping(const std::string& truth);
    std::optional<std::string> RecordEntity(const std::string& truth);
    std::string TranslateToTruth(const std::string& value);
    std::string SubstituteMerged(const std::string& value) const;

    void Commit();
    // Whether the value changed. A new record has no properties yet.
    bool WriteProperty(const std::string& truth, const std::string& name,
                       const std::optional<std::string>& value, std::int64_t generation,
                       bool newRecord = false);
    void End();

    Engine& mEngine;
    std::shared_ptr<ISyncClient> mClient;
    std::string mClientID;
    std::vector<std::string> mEntities;
    ClientDescription mDescription;
    std::map<std::string, EntityState> mStates;
    std::set<std::string> mReset;
    bool mActive = true;
    bool mPrepared = false;

    // The client's identifiers where they differ from the truth's.
    std::unordered_map<std::string, std::string> mTruthToLocal;
    std::unordered_map<std::string, std::string> mLocalToTruth;
    std::set<std::string> mMappingsChanged;

    std::map<std::string, PendingPush> mPushes;
    std::set<std::string> mDeletes;
    // Records the client said are one with another record (by a new
    // identifier it already used): they leave the truth for it.
    std::map<std::string, std::string> mMergedInto;

    std::shared_ptr<ISyncFiltering> mFilter;
    std::set<std::string> mFilteredEntities;
    std::map<std::string, std::vector<Candidate>> mCandidates;
    std::set<std::string> mPulled;
    std::map<std::string, Offer> mOffers;
    std::vector<Answer> mAnswers;
    std::vector<std::pair<std::string, std::int64_t>> mSilentlySeen;
};

// A new record identifier: a random UUID in its 36-character text form.
std::string NewIdentifier();

} // namespace SyncServicesEngine
