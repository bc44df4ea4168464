/*
 * Runs one client's sync session against the engine's store. Pushes, deletes and answers to
 * offered changes gather in memory under the truth's identifiers, and Commit writes them in one
 * transaction under one new generation number. The client's own identifiers are translated on the
 * way in by TruthOf and on the way out by LocalOf, through a pair of maps that record just the
 * cases where the two differ. Changes can be pulled once PrepareToPull has run: NextChange makes
 * offers, and Accept or Refuse answers them by local identifier. Finish commits and Cancel
 * discards; after either, CheckActive turns further calls away.
 */
#include "SessionState.h"

#include "CFHelpers.h"
#include "PropertyValue.h"

#include <SyncServices/ISyncClient.h>
#include <SyncServices/ISyncException.h>
#include <SyncServices/ISyncFiltering.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <algorithm>

#include <uuid.h>

namespace SyncServicesEngine {
namespace {

// Read from pushed records to learn their entity and set in offered ones, so both directions use
// the same key.
constexpr const char* kEntityNameKey = "com.apple.syncservices.RecordEntityName";

// Does not return, so callers may use a lookup's result right after the failing branch, as
// DescriptionOf does with its iterator.
[[noreturn]] void Misuse(const std::string& reason) {
    throw ISyncException("ISyncSessionMisuse", reason);
}

// The result is borrowed from the dictionary and must not outlive it. An absent key gives null,
// which EncodeValue turns into a cleared value.
CFTypeRef ValueOf(CFDictionaryRef dictionary, const std::string& key) {
    CFHolder name(CreateString(key));
    return CFDictionaryGetValue(dictionary, name.get());
}

} // namespace

std::string NewIdentifier() {
    // The text form takes 36 characters and a closing null, hence the 37 below.
    uuid_t bytes;
    uuid_generate_random(bytes);
    char text[37];
    uuid_unparse_upper(bytes, text);
    return text;
}

// Loads what the engine knows of the client: the descriptions of the session's entities, their
// sync state and the identifier mappings. The later decisions (slow, replace, mapping) work on
// these copies, so changes made to the state rows during the session are not noticed.
SessionState::SessionState(Engine& engine, std::shared_ptr<ISyncClient> client,
                           std::vector<std::string> entities)
    : mEngine(engine)
    , mClient(std::move(client))
    , mClientID(mClient->identifier())
    , mEntities(std::move(entities)) {
    try {
        const ClientDescription description = mEngine.Description(mClientID);
        for (const std::string& entity : mEntities) {
            auto found = description.find(entity);
            if (found == description.end()) {
                Misuse("the client's description does not name the entity " + entity);
            }
            // Holds the session's entities alone, so that a lookup here doubles as the test of
            // membership in IsEntity and DescriptionOf.
            mDescription[entity] = found->second;
        }
        Database& store = mEngine.Store();
        auto lock = store.Lock();
        Statement& states = store.Prepare(
            "SELECT entity, synced, replace, recheck FROM client_entities WHERE client = ?");
        states.Bind(1, mClientID);
        while (states.Step()) {
            // An entity with no row gets no entry, which Slow reads as never synced.
            mStates[states.Text(0)] =
                EntityState{states.Int(1) != 0, states.Int(2) != 0, states.Int(3) != 0};
        }
        Statement& identifiers =
            store.Prepare("SELECT record, local FROM identifiers WHERE client = ?");
        identifiers.Bind(1, mClientID);
        while (identifiers.Step()) {
            std::string truth = identifiers.Text(0);
            std::string local = identifiers.Text(1);
            // The two maps are inverses of each other. A pair whose identifiers are equal is not
            // kept, so a missing entry normally means that both sides use the same one.
            mLocalToTruth[local] = truth;
            mTruthToLocal[std::move(truth)] = std::move(local);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the engine must
        // be told here that the session is over.
        mEngine.EndSession();
        throw;
    }
}

// A session dropped without Finish or Cancel ends here, and what it gathered is not written.
SessionState::~SessionState() {
    if (mActive) {
        End();
    }
}

void SessionState::End() {
    // Cleared first, so that the destructor does not end the session a second time.
    mActive = false;
    mEngine.EndSession();
}

void SessionState::CheckActive() const {
    if (!mActive) {
        Misuse("the session has ended");
    }
}

bool SessionState::IsEntity(const std::string& entity) const {
    return mDescription.count(entity) != 0;
}

// The reference stays good for the session's life, because the descriptions are not changed after
// construction.
const EntityDescription& SessionState::DescriptionOf(const std::string& entity) const {
    auto found = mDescription.find(entity);
    if (found == mDescription.end()) {
        Misuse("the entity is not part of the session: " + entity);
    }
    return found->second;
}

// Makes the entities slow: Slow then answers true even where the entity has synced before, unless
// the engine asks for a replacement.
void SessionState::Reset(const std::vector<std::string>& entities) {
    CheckActive();
    for (const std::string& entity : entities) {
        DescriptionOf(entity);
        mReset.insert(entity);
    }
}

bool SessionState::ShouldReplace(const std::string& entity) const {
    auto found = mStates.find(entity);
    return IsEntity(entity) && found != mStates.end() && found->second.replace;
}

// True when the client must push all its records and be offered the whole entity. A replacement
// takes precedence: an entity with replace set is not slow, even if it was reset or has not
// synced.
bool SessionState::Slow(const std::string& entity) const {
    auto found = mStates.find(entity);
    const bool synced = found != mStates.end() && found->second.synced;
    return IsEntity(entity) && !ShouldReplace(entity) && (mReset.count(entity) != 0 || !synced);
}

// In a replacement the truth overrides the client's records, so nothing is taken from it and Push
// refuses the entity.
bool SessionState::ShouldPush(const std::string& entity) const {
    return IsEntity(entity) && !ShouldReplace(entity);
}

bool SessionState::ShouldPushAll(const std::string& entity) const {
    return Slow(entity);
}

bool SessionState::ShouldPull(const std::string& entity) const {
    return mPrepared && IsEntity(entity);
}

// Gives just a recorded mapping. Nothing means that none is kept, which TruthOf resolves and
// Delete takes as the same identifier on both sides.
std::optional<std::string> SessionState::ExplicitTruthOf(const std::string& local) const {
    auto found = mLocalToTruth.find(local);
    if (found == mLocalToTruth.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Finds the name under which the client knows a record, and may record a new mapping on the way.
// Say the client's "A" already stands for truth "B": truth "A" cannot be offered as "A" too, so it
// gets a fresh identifier.
std::string SessionState::LocalOf(const std::string& truth) {
    auto found = mTruthToLocal.find(truth);
    if (found != mTruthToLocal.end()) {
        return found->second;
    }
    // The truth's identifier, unless the client already names another
    // record so.
    if (mLocalToTruth.count(truth) != 0) {
        const std::string fresh = NewIdentifier();
        // Recorded at once, so that later calls for this truth give the same identifier and Commit
        // stores it.
        SetMapping(truth, fresh);
        return fresh;
    }
    return truth;
}

// The mirror of LocalOf. If truth "A" is known to the client as "B", then the client's own "A"
// must be a different record and gets a fresh truth.
std::string SessionState::TruthOf(const std::string& local) {
    if (auto truth = ExplicitTruthOf(local)) {
        return *truth;
    }
    // The client's identifier, unless the truth's record of that
    // identifier is known to the client under another.
    if (mTruthToLocal.count(local) != 0) {
        const std::string fresh = NewIdentifier();
        SetMapping(fresh, local);
        return fresh;
    }
    return local;
}

// Replaces the truth's pair in both maps. The local identifier must not still belong to another
// truth, or that truth's entry would go on leading to it; Accept therefore calls ForgetMapping on
// the other record first.
void SessionState::SetMapping(const std::string& truth, const std::string& local) {
    ForgetMapping(truth);
    // Equal identifiers need no entry, since LocalOf and TruthOf fall back to the identifier they
    // were given.
    if (truth != local) {
        mTruthToLocal[truth] = local;
        mLocalToTruth[local] = truth;
    }
    // Commit rewrites the stored rows of the truths named here and leaves the others alone.
    mMappingsChanged.insert(truth);
}

void SessionState::ForgetMapping(const std::string& truth) {
    auto found = mTruthToLocal.find(truth);
    if (found != mTruthToLocal.end()) {
        // The reverse entry goes first, because its key is read from the entry erased next.
        mLocalToTruth.erase(found->second);
        mTruthToLocal.erase(found);
    }
    // Noted even when no pair is left, so that Commit deletes the stored row.
    mMappingsChanged.insert(truth);
}

// Finds deleted records as well, since their rows stay in the table. An identifier once used for
// one entity is thus not taken over by another in Push.
std::optional<std::string> SessionState::RecordEntity(const std::string& truth) {
    Database& store = mEngine.Store();
    auto lock = store.Lock();
    Statement& query = store.Prepare("SELECT entity FROM records WHERE id = ?");
    query.Bind(1, truth);
    std::optional<std::string> entity;
    if (query.Step()) {
        entity = query.Text(0);
    }
    query.Reset();
    return entity;
}

// Takes the record as a whole, not as a patch, and encodes it at once, so the dictionary is not
// needed afterwards. A second push of the same record replaces the first.
void SessionState::Push(CFDictionaryRef record, const std::string& local) {
    CheckActive();
    if (!record || CFGetTypeID(record) != CFDictionaryGetTypeID() || local.empty()) {
        Misuse("a pushed record needs a dictionary and an identifier");
    }
    CFTypeRef entityName = ValueOf(record, kEntityNameKey);
    if (!entityName || CFGetTypeID(entityName) != CFStringGetTypeID()) {
        Misuse("a pushed record names no entity");
    }
    const std::string entity = ToUTF8(static_cast<CFStringRef>(entityName));
    const EntityDescription& description = DescriptionOf(entity);
    if (!ShouldPush(entity)) {
        Misuse("the client may not push records of " + entity + " in this session");
    }
    Properties properties;
    for (const std::string& name : description.attributes) {
        // A pull-only property is left out altogether. Entering it as empty would clear the stored
        // value.
        if (!description.pullOnly.count(name)) {
            // A described attribute missing from the dictionary becomes a cleared value, and
            // Commit then clears it in the store.
            properties[name] = EncodeValue(ValueOf(record, name));
        }
    }
    for (const std::string& name : description.relationships) {
        if (description.pullOnly.count(name)) {
            continue;
        }
        properties[name] = EncodeValue(ValueOf(record, name));
        if (properties[name]) {
            // Must come before the translation, which hands back unchanged a value that is not a
            // list of identifiers.
            if (!DecodeIdentifiers(*properties[name])) {
                Misuse("the relationship " + name + " is not an array of identifiers");
            }
            // In the identifiers the client means now.
            properties[name] = TranslateToTruth(*properties[name]);
        }
    }
    std::string truth;
    // A mapping already known settles which record is meant; the check of the entity below is for
    // identifiers without one.
    if (auto mapped = ExplicitTruthOf(local)) {
        truth = *mapped;
    } else {
        truth = TruthOf(local);
        // A record of another entity under the same identifier is another
        // record.
        auto existing = RecordEntity(truth);
        if (existing && *existing != entity) {
            truth = NewIdentifier();
            SetMapping(truth, local);
        }
    }
    // The last word counts: a push undoes an earlier delete and Delete drops an earlier push, so a
    // record is never in both sets.
    mDeletes.erase(truth);
    mPushes[truth] = {entity, std::move(properties)};
}

void SessionState::Delete(const std::string& local) {
    CheckActive();
    // Does not go through TruthOf, which could record a new mapping for a record that is about to
    // go.
    const std::string truth = ExplicitTruthOf(local).value_or(local);
    mPushes.erase(truth);
    mDeletes.insert(truth);
}

// Must run before NextChange, as a filter decides which records are offered and as what. The flag
// is set last, so a failure while asking the filter leaves the session unprepared.
void SessionState::PrepareToPull() {
    CheckActive();
    mFilter = mEngine.Filter(mClientID);
    if (mFilter) {
        for (const std::string& entity : mFilter->supportedEntityNames()) {
            mFilteredEntities.insert(entity);
        }
    }
    mPrepared = true;
}

// Built at the first request and then kept, because callers of NextChange hold an index into the
// list between calls.
std::vector<SessionState::Candidate>& SessionState::CandidatesOf(const std::string& entity) {
    auto found = mCandidates.find(entity);
    if (found != mCandidates.end()) {
        return found->second;
    }
    std::vector<Candidate>& candidates = mCandidates[entity];
    Database& store = mEngine.Store();
    auto lock = store.Lock();
    if (ShouldReplace(entity) || Slow(entity)) {
        // Everything the client did not push this session.
        Statement& query = store.Prepare(
            "SELECT id, version FROM records WHERE entity = ? AND deleted = 0 ORDER BY id");
        query.Bind(1, entity);
        while (query.Step()) {
            // The seen version stays empty even if the client has seen the record, so NextChange
            // offers an add. Pushed records are in the list too and are passed over there.
            candidates.push_back({query.Text(0), query.Int(1), false, std::nullopt});
        }
    } else {
        auto state = mStates.find(entity);
        const bool recheck = state != mStates.end() && state->second.recheck;
        // Picks live records the client has not seen, records changed since it saw them and, on a
        // recheck, those it has seen whether changed or not. Seen at 5 and now at 8 is picked;
        // seen at 5 and still at 5 is picked just on a recheck; deleted and not seen is left out.
        Statement& query = store.Prepare(
            "SELECT r.id, r.version, r.deleted, s.version FROM records r "
            "LEFT JOIN seen s ON s.client = ? AND s.record = r.id WHERE r.entity = ? AND "
            "((s.version IS NULL AND r.deleted = 0) OR r.version > s.version OR "
            "(? AND s.version IS NOT NULL)) ORDER BY r.id");
        query.Bind(1, mClientID).Bind(2, entity).Bind(3, std::int64_t{recheck ? 1 : 0});
        while (query.Step()) {
            Candidate candidate{query.Text(0), query.Int(1), query.Int(2) != 0, std::nullopt};
            // No seen row means that the record is new to the client, which an empty value tells
            // NextChange.
            if (!query.IsNull(3)) {
                candidate.seen = query.Int(3);
            }
            candidates.push_back(std::move(candidate));
        }
    }
    // Set even when the list is empty: Commit ends a replacement or recheck for entities that were
    // pulled, whatever they held.
    mPulled.insert(entity);
    return candidates;
}

// Gives one change per call. The caller keeps the two indexes between calls, so the search goes on
// where it stopped; null means that all the entities are used up.
std::unique_ptr<ISyncChange> SessionState::NextChange(const std::vector<std::string>& entities,
                                                      std::size_t& entityIndex,
                                                      std::size_t& candidateIndex) {
    CheckActive();
    if (!mPrepared) {
        Misuse("changes are pulled only after prepareToPullChangesForEntityNames");
    }
    Database& store = mEngine.Store();
    // The candidate index returns to 0 only in the step to the next entity, so the first round
    // continues within the current one.
    for (; entityIndex < entities.size(); ++entityIndex, candidateIndex = 0) {
        const std::string& entity = entities[entityIndex];
        const EntityDescription& description = DescriptionOf(entity);
        const bool everything = ShouldReplace(entity) || Slow(entity);
        std::vector<Candidate>& candidates = CandidatesOf(entity);
        while (candidateIndex < candidates.size()) {
            // The index moves on before the candidate is judged, so one that is offered or skipped
            // does not come up again.
            const Candidate candidate = candidates[candidateIndex++];
            const std::string& truth = candidate.truth;
            // What the client said of a record this session stands over the store's copy, and a
            // merged record is about to leave the truth.
            if (mPushes.count(truth) || mDeletes.count(truth) || mMergedInto.count(truth)) {
                continue;
            }
            // Remembers the offer under the identifier the client is given, the one it answers
            // with in Accept or Refuse.
            auto offer = [&](ISyncChangeType type, CFDictionaryRef record) {
                const std::string local = LocalOf(truth);
                mOffers[local] = Offer{truth, entity, type};
                return std::make_unique<ISyncChange>(type, CreateString(local), record);
            };
            // Decided before the properties are read, since a deleted record has none left.
            if (candidate.seen && candidate.deleted) {
                return offer(ISyncChangeTypeDelete, nullptr);
            }
            // The record as the client sees it.
            bool changedForClient = false;
            CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
                nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
            CFHolder record(dictionary);
            // Gathered first so that the lock is given back before the filter, which is the
            // client's code, is called.
            std::vector<std::tuple<std::string, std::string, bool>> values;
            {
                auto lock = store.Lock();
                Statement& query = store.Prepare(
                    "SELECT name, value, version FROM properties WHERE record = ? ORDER BY name");
                query.Bind(1, truth);
                while (query.Step()) {
                    const std::string name = query.Text(0);
                    if (!description.Has(name)) {
                        continue;
                    }
                    // Compares versions per property, since the record's own version also rises
                    // for properties this client does not sync.
                    if (candidate.seen && query.Int(2) > *candidate.seen) {
                        changedForClient = true;
                    }
                    // A cleared property has a row without a value. It has already counted as a
                    // change above, and the client sees it as a missing key.
                    if (!query.IsNull(1)) {
                        values.emplace_back(name, query.Text(1), description.IsRelationship(name));
                    }
                }
            }
            for (auto& [name, value, relation] : values) {
                if (relation) {
                    if (auto identifiers = DecodeIdentifiers(value)) {
                        for (std::string& identifier : *identifiers) {
                            // May give a related record a fresh local identifier before that
                            // record is itself offered; the mapping makes both agree.
                            identifier = LocalOf(identifier);
                        }
                        value = EncodeIdentifiers(*identifiers);
                    }
                }
                CFHolder key(CreateString(name));
                CFHolder object(CreateValue(value));
                // The dictionary retains the key and the value, so the holders may let go of
                // theirs.
                CFDictionarySetValue(dictionary, key.get(), object.get());
            }
            {
                CFHolder key(CreateString(kEntityNameKey));
                CFHolder name(CreateString(entity));
                CFDictionarySetValue(dictionary, key.get(), name.get());
            }
            bool passes = true;
            // Entities the filter does not support pass unasked.
            if (mFilter && mFilteredEntities.count(entity)) {
                CFHolder local(CreateString(LocalOf(truth)));
                passes =
                    mFilter->shouldApplyRecord(dictionary, static_cast<CFStringRef>(local.get()));
            }
            // A record that fails the filter here is skipped without being marked as seen, so a
            // later session considers it again.
            if (everything || !candidate.seen) {
                if (passes) {
                    return offer(ISyncChangeTypeAdd,
                                 static_cast<CFDictionaryRef>(record.release()));
                }
                continue;
            }
            if (!passes) {
                // The record left the client's filter.
                return offer(ISyncChangeTypeDelete, nullptr);
            }
            if (changedForClient) {
                return offer(ISyncChangeTypeModify, static_cast<CFDictionaryRef>(record.release()));
            }
            if (candidate.version > *candidate.seen) {
                // Only properties the client does not sync changed.
                mSilentlySeen.emplace_back(truth, candidate.version);
            }
        }
    }
    return nullptr;
}

// Records that the client took a change, with any properties it altered and any identifier it
// chose. An offer left unanswered or refused is not marked as seen, so it can be made again in a
// later session.
void SessionState::Accept(const std::string& local, CFDictionaryRef formatted,
                          const std::optional<std::string>& newLocal) {
    CheckActive();
    auto found = mOffers.find(local);
    if (found == mOffers.end()) {
        Misuse("no change was offered under the identifier " + local);
    }
    // Copied because the entry is erased next; an offer can be answered once.
    const Offer offer = found->second;
    mOffers.erase(found);
    Answer answer{offer.truth, offer.entity, offer.type, {}};
    if (offer.type != ISyncChangeTypeDelete) {
        if (formatted) {
            const EntityDescription& description = DescriptionOf(offer.entity);
            const CFIndex count = CFDictionaryGetCount(formatted);
            std::vector<const void*> keys(static_cast<std::size_t>(count));
            std::vector<const void*> values(static_cast<std::size_t>(count));
            CFDictionaryGetKeysAndValues(formatted, keys.data(), values.data());
            for (CFIndex i = 0; i < count; ++i) {
                if (CFGetTypeID(keys[i]) != CFStringGetTypeID()) {
                    continue;
                }
                const std::string name = ToUTF8(static_cast<CFStringRef>(keys[i]));
                if (description.Has(name)) {
                    // Unlike a push, this touches just the properties that are present. One given
                    // as kCFNull is cleared.
                    answer.formatted[name] = EncodeValue(values[i]);
                    if (answer.formatted[name] && description.IsRelationship(name)) {
                        answer.formatted[name] = TranslateToTruth(*answer.formatted[name]);
                    }
                }
            }
        }
        if (newLocal && !newLocal->empty() && *newLocal != local) {
            // The client keeps the record under an identifier of its own.
            std::optional<std::string> other = ExplicitTruthOf(*newLocal);
            // Without a mapping on either side the identifier is the truth's own, provided a
            // record of that name was pushed or is stored.
            if (!other && mTruthToLocal.count(*newLocal) == 0 &&
                (mPushes.count(*newLocal) || RecordEntity(*newLocal))) {
                other = *newLocal;
            }
            if (other && *other != offer.truth) {
                // It already has a record so named: the two are one.
                mMergedInto[*other] = offer.truth;
                mPushes.erase(*other);
                mDeletes.erase(*other);
                // Frees the local identifier before SetMapping below gives it to the offered
                // record.
                ForgetMapping(*other);
            }
            SetMapping(offer.truth, *newLocal);
        }
    }
    mAnswers.push_back(std::move(answer));
}

// Nothing is written for a refused change, so the client's seen version does not move up to it.
void SessionState::Refuse(const std::string& local) {
    CheckActive();
    if (mOffers.erase(local) == 0) {
        Misuse("no change was offered under the identifier " + local);
    }
}

void SessionState::Cancel() {
    CheckActive();
    End();
}

// The session ends whether or not the commit succeeds, so a failed Finish cannot be tried again on
// the same object.
void SessionState::Finish() {
    CheckActive();
    try {
        Commit();
    } catch (...) {
        End();
        throw;
    }
    End();
}

// May record new mappings through TruthOf, so it is meant for values that come from the client,
// not for those already in the truth's identifiers.
std::string SessionState::TranslateToTruth(const std::string& value) {
    auto identifiers = DecodeIdentifiers(value);
    if (!identifiers) {
        return value;
    }
    for (std::string& identifier : *identifiers) {
        identifier = TruthOf(identifier);
    }
    return EncodeIdentifiers(*identifiers);
}

// With "B" merged into "A", the list [B, C] becomes [A, C]. It works on the truth's identifiers
// and makes no mappings.
std::string SessionState::SubstituteMerged(const std::string& value) const {
    auto identifiers = DecodeIdentifiers(value);
    if (!identifiers || mMergedInto.empty()) {
        return value;
    }
    for (std::string& identifier : *identifiers) {
        auto merged = mMergedInto.find(identifier);
        if (merged != mMergedInto.end()) {
            identifier = merged->second;
        }
    }
    return EncodeIdentifiers(*identifiers);
}

// Tells whether the stored value changed, so that the caller knows to raise the record's version.
// Set newRecord only when the record has no property rows, being absent or deleted: the plain
// insert relies on that.
bool SessionState::WriteProperty(const std::string& truth, const std::string& name,
                                 const std::optional<std::string>& value, std::int64_t generation,
                                 bool newRecord) {
    Database& store = mEngine.Store();
    if (newRecord && !value) {
        return false;
    }
    if (newRecord) {
        store.Prepare("INSERT INTO properties(record, name, value, version) VALUES(?, ?, ?, ?)")
            .Bind(1, truth)
            .Bind(2, name)
            .Bind(3, value)
            .Bind(4, generation)
            .Run();
        return true;
    }
    Statement& query = store.Prepare("SELECT value FROM properties WHERE record = ? AND name = ?");
    query.Bind(1, truth).Bind(2, name);
    if (query.Step()) {
        const std::optional<std::string> old = query.OptionalText(0);
        query.Reset();
        // Writing the same value again leaves its version alone, so other clients are not offered
        // a change that is none.
        if (old == value) {
            return false;
        }
    } else {
        query.Reset();
        if (!value) {
            return false;
        }
    }
    // Clearing an existing property keeps its row, with no value and the new version; that is how
    // other clients learn of the clearing.
    store
        .Prepare("INSERT INTO properties(record, name, value, version) VALUES(?, ?, ?, ?) "
                 "ON CONFLICT(record, name) DO UPDATE SET value = excluded.value, "
                 "version = excluded.version")
        .Bind(1, truth)
        .Bind(2, name)
        .Bind(3, value)
        .Bind(4, generation)
        .Run();
    return true;
}

// Writes the session in a fixed order: merges, pushes, deletes, answers, then mappings and entity
// states. Mappings come after the steps that may still forget some.
void SessionState::Commit() {
    // Relations to records the client merged into others lead to those.
    for (auto& [truth, push] : mPushes) {
        const EntityDescription& description = DescriptionOf(push.entity);
        for (auto& [name, value] : push.properties) {
            if (value && description.IsRelationship(name)) {
                value = SubstituteMerged(*value);
            }
        }
    }
    for (Answer& answer : mAnswers) {
        const EntityDescription& description = DescriptionOf(answer.entity);
        for (auto& [name, value] : answer.formatted) {
            if (value && description.IsRelationship(name)) {
                value = SubstituteMerged(*value);
            }
        }
    }

    Database& store = mEngine.Store();
    std::set<std::string> changed;
    auto lock = store.Lock();
    Database::Transaction transaction(store);
    Statement& generationQuery = store.Prepare("SELECT value FROM meta WHERE key = 'generation'");
    // One number marks all that this commit writes: with 7 stored it is 8. It is read under the
    // same lock and transaction that store it again at the end.
    const std::int64_t generation = (generationQuery.Step() ? generationQuery.Int(0) : 0) + 1;
    generationQuery.Reset();

    // Nothing for a record the store does not know; otherwise its entity and whether it is
    // deleted. Callers ask before they write, since touch changes the answer.
    auto recordState =
        [&](const std::string& truth) -> std::optional<std::pair<std::string, bool>> {
        Statement& query = store.Prepare("SELECT entity, deleted FROM records WHERE id = ?");
        query.Bind(1, truth);
        std::optional<std::pair<std::string, bool>> state;
        if (query.Step()) {
            state.emplace(query.Text(0), query.Int(1) != 0);
        }
        query.Reset();
        return state;
    };
    // Raises the record's version, creating the row if need be, and notes the entity for the
    // alert. An existing row keeps its entity.
    auto touch = [&](const std::string& truth, const std::string& entity, bool deleted) {
        store
            .Prepare("INSERT INTO records(id, entity, version, deleted) VALUES(?, ?, ?, ?) "
                     "ON CONFLICT(id) DO UPDATE SET version = excluded.version, "
                     "deleted = excluded.deleted")
            .Bind(1, truth)
            .Bind(2, entity)
            .Bind(3, generation)
            .Bind(4, std::int64_t{deleted ? 1 : 0})
            .Run();
        if (deleted) {
            // A deleted record keeps only its identity.
            store.Prepare("DELETE FROM properties WHERE record = ?").Bind(1, truth).Run();
        }
        changed.insert(entity);
    };
    // The seen version equals the version touch gives in this commit, so the client is not offered
    // its own change back.
    auto markSeen = [&](const std::string& truth) {
        store
            .Prepare("INSERT INTO seen(client, record, version) VALUES(?, ?, ?) "
                     "ON CONFLICT(client, record) DO UPDATE SET version = excluded.version")
            .Bind(1, mClientID)
            .Bind(2, truth)
            .Bind(3, generation)
            .Run();
    };
    auto forgetSeen = [&](const std::string& truth) {
        store.Prepare("DELETE FROM seen WHERE client = ? AND record = ?")
            .Bind(1, mClientID)
            .Bind(2, truth)
            .Run();
    };

    // A slow or replacing session starts the client's view of the entity
    // afresh.
    for (const std::string& entity : mEntities) {
        // Must precede the marks set below, which it would otherwise erase. A replacement that was
        // not pulled keeps the old view, since the client has not yet received the new one.
        if (Slow(entity) || (ShouldReplace(entity) && mPulled.count(entity))) {
            store
                .Prepare("DELETE FROM seen WHERE client = ? AND record IN "
                         "(SELECT id FROM records WHERE entity = ?)")
                .Bind(1, mClientID)
                .Bind(2, entity)
                .Run();
        }
    }

    // Records merged into another leave the truth; relations to them lead
    // to the one they joined.
    for (const auto& [merged, into] : mMergedInto) {
        auto state = recordState(merged);
        // The record stays as a deleted row, from which other clients that have seen it learn to
        // delete theirs.
        if (state && !state->second) {
            touch(merged, state->first, true);
        }
        forgetSeen(merged);
        // Collected before the updates, which change the table being read.
        std::vector<std::tuple<std::string, std::string, std::string>> relations;
        Statement& query =
            store.Prepare("SELECT record, name, value FROM properties WHERE instr(value, ?) > 0");
        query.Bind(1, merged);
        while (query.Step()) {
            relations.emplace_back(query.Text(0), query.Text(1), query.Text(2));
        }
        for (const auto& [record, name, value] : relations) {
            // The query finds mere substrings: "12" also occurs in "a:1:5:s:123", the list holding
            // just "123". Decoding keeps the true matches.
            auto identifiers = DecodeIdentifiers(value);
            if (!identifiers ||
                std::find(identifiers->begin(), identifiers->end(), merged) == identifiers->end()) {
                continue;
            }
            std::replace(identifiers->begin(), identifiers->end(), merged, into);
            // The client that merged sees no change in a record it was up
            // to date with: its identifier for the relation stays.
            Statement& seen =
                store.Prepare("SELECT 1 FROM seen s JOIN records r ON r.id = s.record "
                              "WHERE s.client = ? AND s.record = ? AND s.version >= r.version");
            seen.Bind(1, mClientID).Bind(2, record);
            // Must be read before the record is touched. At seen 5 and version 5 the client is up
            // to date; once touch sets the version to 8, the comparison would fail.
            const bool upToDate = seen.Step();
            seen.Reset();
            WriteProperty(record, name, EncodeIdentifiers(*identifiers), generation);
            if (auto owner = recordState(record)) {
                touch(record, owner->first, owner->second);
            }
            if (upToDate) {
                markSeen(record);
            }
        }
    }

    for (const auto& [truth, push] : mPushes) {
        auto state = recordState(truth);
        // A record that is new or comes back from deletion counts as changed even if it has no
        // properties.
        bool recordChanged = !state || state->second;
        for (const auto& [name, value] : push.properties) {
            // The write stands on the left of the "or" so that it runs for each property; the
            // other way round, the first change would skip the rest.
            recordChanged =
                WriteProperty(truth, name, value, generation, !state || state->second) ||
                recordChanged;
        }
        if (recordChanged) {
            touch(truth, state ? state->first : push.entity, false);
        }
        // Marked even when nothing changed, since the client evidently has the record.
        markSeen(truth);
    }

    for (const std::string& truth : mDeletes) {
        auto state = recordState(truth);
        // A record that is unknown or already deleted gets no new version, so other clients are
        // not told twice.
        if (state && !state->second) {
            touch(truth, state->first, true);
        }
        forgetSeen(truth);
        ForgetMapping(truth);
    }

    for (const Answer& answer : mAnswers) {
        // The client has followed a deletion, or the record left its filter. The truth is not
        // altered; only the client's view and mapping go.
        if (answer.type == ISyncChangeTypeDelete) {
            forgetSeen(answer.truth);
            ForgetMapping(answer.truth);
            continue;
        }
        auto state = recordState(answer.truth);
        bool recordChanged = false;
        // Changes to a record that has since been deleted are dropped, as writing them would give
        // a deleted record properties.
        if (state && !state->second) {
            for (const auto& [name, value] : answer.formatted) {
                recordChanged =
                    WriteProperty(answer.truth, name, value, generation) || recordChanged;
            }
        }
        if (recordChanged) {
            // The client's own formatting becomes a change for other clients, while the mark below
            // spares this one.
            touch(answer.truth, state->first, false);
        }
        markSeen(answer.truth);
    }

    for (const auto& [truth, version] : mSilentlySeen) {
        // Uses the version found while pulling, not the new generation, so a change made since
        // then is still offered. The last condition keeps a higher mark from being lowered, and a
        // seen row that is gone is not created again.
        store.Prepare("UPDATE seen SET version = ? WHERE client = ? AND record = ? AND version < ?")
            .Bind(1, version)
            .Bind(2, mClientID)
            .Bind(3, truth)
            .Bind(4, version)
            .Run();
    }

    // The old rows all go before new ones are written, so that two records exchanging local
    // identifiers do not collide.
    for (const std::string& truth : mMappingsChanged) {
        store.Prepare("DELETE FROM identifiers WHERE client = ? AND record = ?")
            .Bind(1, mClientID)
            .Bind(2, truth)
            .Run();
    }
    for (const std::string& truth : mMappingsChanged) {
        auto found = mTruthToLocal.find(truth);
        // No pair means that the mapping was forgotten or the identifiers are equal; neither needs
        // a row.
        if (found == mTruthToLocal.end()) {
            continue;
        }
        store.Prepare("DELETE FROM identifiers WHERE client = ? AND local = ?")
            .Bind(1, mClientID)
            .Bind(2, found->second)
            .Run();
        store.Prepare("INSERT INTO identifiers(client, record, local) VALUES(?, ?, ?)")
            .Bind(1, mClientID)
            .Bind(2, truth)
            .Bind(3, found->second)
            .Run();
    }

    for (const std::string& entity : mEntities) {
        // A pull of the entity ends a replacement and a filter's recheck.
        const bool pulled = mPulled.count(entity) != 0;
        // Each entity of the session counts as synced from now on, so the next session is not slow
        // unless reset. The flags for replacement and recheck stay if the entity was not pulled.
        store
            .Prepare("INSERT INTO client_entities(client, entity, synced) VALUES(?1, ?2, 1) "
                     "ON CONFLICT(client, entity) DO UPDATE SET synced = 1, "
                     "replace = CASE WHEN ?3 THEN 0 ELSE replace END, "
                     "recheck = CASE WHEN ?3 THEN 0 ELSE recheck END")
            .Bind(1, mClientID)
            .Bind(2, entity)
            .Bind(3, std::int64_t{pulled ? 1 : 0})
            .Run();
    }

    store.Prepare("UPDATE meta SET value = ? WHERE key = 'generation'").Bind(1, generation).Run();
    transaction.Commit();
    // The alert goes out after the commit and with the lock free, so whoever it reaches can
    // already read the changes.
    lock.unlock();
    mEngine.PostAlert(mClientID, changed);
}

} // namespace SyncServicesEngine
