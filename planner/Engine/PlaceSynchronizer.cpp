/*
 * Supplies the steps that a merge of two data sets needs for places: registering the places and
 * annotations of both sides, then copying, comparing, archiving, deleting or undeleting single
 * places. A place is matched across the two sides by its ID alone, so each step takes an ID and
 * looks the records up afresh. Which step a place gets is not decided here; the registered
 * statuses and annotations are what these methods contribute to that. Local and remote methods
 * mirror each other with the two contexts exchanged.
 */
#include "Engine/PlaceSynchronizer.h"

#include "Engine/Context.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Platform/String.h"

#include <cstdio>

namespace Vantrell::Merrow {

namespace {

// A place whose identity finds no place (0 and 1 name no place record; a
// file from elsewhere may still hold one under them, which the data set's
// check gives a new identity) takes no part: every step of the merge finds
// the places it works on by their identity.
template <typename Register>
void RegisterPlaces(Context& context, std::uint32_t stamp, Register registerRecord) {
    for (auto places = context.AllPlaces(); places->IsValid(); places->Next()) {
        PlaceRecord* place = places->GetPlace();
        if (!context.FindPlace(place->GetPlaceID())) {
            std::fprintf(stderr,
                         "Merrow: the place \u201C%s\u201D was left out of the merge: its "
                         "identity (%llu) names no place\n",
                         place->GetName().to_utf8().c_str(),
                         static_cast<unsigned long long>(place->GetPlaceID()));
            continue;
        }
        // GetSyncStatus returns a plain integer, so its values have to stay in step with the
        // SyncStatus enumeration.
        registerRecord(place->GetPlaceID(), static_cast<SyncStatus>(place->GetSyncStatus(stamp)));
    }
}

// A data set can hold annotations for several partners, and those of others are passed over. An
// annotation also counts only while the place it describes is found and exists, so one left on a
// deleted or archived place is not registered.
template <typename Register>
void RegisterAnnotations(Context& context, ContextID partner, Register registerAnnotation) {
    for (auto annotations = context.AllPlaceAnnotations(); annotations->IsValid();
         annotations->Next()) {
        PlaceRecord* annotation = annotations->GetPlace();
        if (annotation->GetContextID() != partner) {
            continue;
        }
        const Place place = annotation->GetAnnotatedPlace();
        if (place && place->GetRecordExistence() == kRecordExists) {
            registerAnnotation(annotation->GetPlaceID());
        }
    }
}

// Copies one place in either direction. A missing source leaves the target side untouched.
void CopyPlace(Context& from, Context& to, PlaceID id) {
    const Place source = from.FindPlace(id);
    if (!source) {
        return;
    }
    Place target = to.FindPlace(id);
    if (!target) {
        // The new place gets the source's ID, not one of its own; otherwise the next lookup by ID
        // would not pair the two records.
        target = to.CreatePlace(source->GetName(), id);
    }
    target->CopyFrom(source);
}

} // namespace

void PlaceSynchronizer::RegisterModifiedLocalRecords() {
    // Each side is measured against its own stamp, so the local context must go with the local
    // stamp. The lambda lets the free helper pass its results back to this object.
    RegisterPlaces(mLocalContext, mLocalStamp,
                   [this](RecordID id, SyncStatus status) { RegisterLocalRecord(id, status); });
}

void PlaceSynchronizer::RegisterModifiedRemoteRecords() {
    RegisterPlaces(mRemoteContext, mRemoteStamp,
                   [this](RecordID id, SyncStatus status) { RegisterRemoteRecord(id, status); });
}

// Annotations are filed under the other side's context ID: those in the local data set carry the
// remote ID and the reverse.
void PlaceSynchronizer::RegisterAllAnnotations() {
    RegisterAnnotations(mLocalContext, GetRemoteContextID(),
                        [this](RecordID id) { RegisterLocalAnnotation(id); });
    RegisterAnnotations(mRemoteContext, GetLocalContextID(),
                        [this](RecordID id) { RegisterRemoteAnnotation(id); });
}

void PlaceSynchronizer::CopyRemoteToLocal(RecordID id) {
    CopyPlace(mRemoteContext, mLocalContext, id);
}

void PlaceSynchronizer::CopyLocalToRemote(RecordID id) {
    CopyPlace(mLocalContext, mRemoteContext, id);
}

// A place missing on either side is no conflict, as there is nothing to compare. Names and notes
// are compared together with each side's maximum-length answer, since a storage may have cut the
// text.
bool PlaceSynchronizer::RecordsConflict(RecordID id) {
    const Place local = mLocalContext.FindPlace(id);
    const Place remote = mRemoteContext.FindPlace(id);
    if (!local || !remote) {
        return false;
    }
    return local->GetHours() != remote->GetHours() ||
           local->GetIncludedPlaces() != remote->GetIncludedPlaces() ||
           Context::StringsDifferForSync(local->GetName(), local->NameIsMaximumLength(),
                                         remote->GetName(), remote->NameIsMaximumLength()) ||
           Context::StringsDifferForSync(local->GetNotes(), local->NoteIsMaximumLength(),
                                         remote->GetNotes(), remote->NoteIsMaximumLength());
}

// The substitute comes from the side that is already archived and is an ID, so it is applied here
// unchanged. Both data sets must hold the place, because both lookups are dereferenced directly;
// the same holds for the three methods that follow.
void PlaceSynchronizer::ArchiveLocalRecord(RecordID id) {
    mLocalContext.FindPlace(id)->Archive(mRemoteContext.FindPlace(id)->GetSubstitutePlace());
}

void PlaceSynchronizer::ArchiveRemoteRecord(RecordID id) {
    mRemoteContext.FindPlace(id)->Archive(mLocalContext.FindPlace(id)->GetSubstitutePlace());
}

void PlaceSynchronizer::DeleteLocalRecord(RecordID id) {
    mLocalContext.FindPlace(id)->Delete(mRemoteContext.FindPlace(id)->GetSubstitutePlace());
}

void PlaceSynchronizer::DeleteRemoteRecord(RecordID id) {
    mRemoteContext.FindPlace(id)->Delete(mLocalContext.FindPlace(id)->GetSubstitutePlace());
}

// Only the side being restored is looked up, so the partner need not hold the place.
void PlaceSynchronizer::UndeleteLocalRecord(RecordID id) {
    mLocalContext.FindPlace(id)->Undelete();
}

void PlaceSynchronizer::UndeleteRemoteRecord(RecordID id) {
    mRemoteContext.FindPlace(id)->Undelete();
}

// Each side keeps the other's record as it stands now, so this belongs after the copying that
// makes the two agree. A side that does not support annotations is left out.
void PlaceSynchronizer::CreateAnnotations(RecordID id) {
    const Place local = mLocalContext.FindPlace(id);
    const Place remote = mRemoteContext.FindPlace(id);
    if (SupportsLocalAnnotations()) {
        mLocalContext.AddAnnotation(remote.Get(), GetRemoteContextID());
    }
    if (SupportsRemoteAnnotations()) {
        mRemoteContext.AddAnnotation(local.Get(), GetLocalContextID());
    }
}

// Unlike AddAnnotation, which is given the partner's record, RemoveAnnotation is given the data
// set's own. The sides are handled separately, so a place gone from one does not keep the other's
// annotation alive.
void PlaceSynchronizer::RemoveAnnotations(RecordID id) {
    if (const Place local = mLocalContext.FindPlace(id)) {
        mLocalContext.RemoveAnnotation(local.Get(), GetRemoteContextID());
    }
    if (const Place remote = mRemoteContext.FindPlace(id)) {
        mRemoteContext.RemoveAnnotation(remote.Get(), GetLocalContextID());
    }
}

// The lookup needs both the place and the partner, so an annotation kept for another partner does
// not count.
bool PlaceSynchronizer::IsAnnotatedLocally(RecordID id) {
    return static_cast<bool>(mLocalContext.FindPlaceAnnotation(id, GetRemoteContextID()));
}

bool PlaceSynchronizer::IsAnnotatedRemotely(RecordID id) {
    return static_cast<bool>(mRemoteContext.FindPlaceAnnotation(id, GetLocalContextID()));
}

} // namespace Vantrell::Merrow
