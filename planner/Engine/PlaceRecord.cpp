/*
 * Holds one place's data, edits it and moves it to and from tagged slots in a stream. Edits to the
 * name, notes, hours and included places stamp the record, write through the Store methods and
 * broadcast on the context's place channel, while location and radius edits just store. Deleting
 * or archiving marks the record first and then has the context move references to the substitute.
 * While an action is being performed, mementos of the old stamp or included set are attached to it
 * before the change.
 */
#include "Engine/PlaceRecord.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/PlaceMonitor.h"
#include "Engine/TimeStreaming.h"
#include "Platform/ActionQueue.h"
#include "Platform/DebugBlock.h"
#include "Platform/DualChannel.h"

#include <memory>
#include <string>

namespace {

// ReadSlot and WriteSlots share these tags; with a changed value, slots in existing documents
// would no longer be recognised here and would go to StorableObject.
constexpr std::uint32_t kPlaceDataTag = 'PLda';
constexpr std::uint32_t kIncludedPlacesTag = 'PLip';
constexpr std::uint32_t kLocationTag = 'PLlo';

} // namespace

// Copies the stamp on construction, so it must be made before the new stamp is stored.
PlaceRecord::ModificationStampMemento::ModificationStampMemento(PlaceRecord* place)
    : mPlace(place)
    , mStamp(place->mModificationStamp) {}

void PlaceRecord::ModificationStampMemento::Restore() {
    mPlace->mModificationStamp = mStamp;
}

PlaceRecord::IncludedPlaceMemento::IncludedPlaceMemento(PlaceRecord* place)
    : mPlace(place)
    , mIncludedPlaces(place->mIncludedPlaces) {}

void PlaceRecord::IncludedPlaceMemento::Restore() {
    // The set changed without a stamp (another place's deletion); putting it
    // back stamps nothing either.
    const std::set<PlaceID> copy = mIncludedPlaces;
    mPlace->StoreIncludedPlaces(copy);
    mPlace->BroadcastChange(&PlaceMonitor::ChangedIncludedPlaces);
}

// Both stamps start at the context's current one, so a new record counts as changed since any
// earlier stamp.
PlaceRecord::PlaceRecord(Context& context)
    : mContext(context)
    , mModificationStamp(context.GetCurrentModificationStamp())
    , mCreationStamp(mModificationStamp) {}

PlaceRecord::PlaceRecord(Context& context, PlaceID id, MacFramework::String name)
    : PlaceRecord(context) {
    mPlaceID = id;
    mName = name;
}

// A partner of 0 leaves the existence at its default; any other partner makes the record an
// annotation from the start.
PlaceRecord::PlaceRecord(Context& context, PlaceID id, ContextID partner)
    : PlaceRecord(context) {
    mPlaceID = id;
    mContextID = partner;
    if (partner != 0) {
        mExistence = kRecordAnnotation;
    }
}

// Delegating first sets the stamps, so a creation stamp absent from the stream keeps the context's
// current one.
PlaceRecord::PlaceRecord(Context& context, DataInputStream& stream)
    : PlaceRecord(context) {
    // Handles made while reading must not destroy the half-read record.
    const SelfReference reading(*this);
    Read(stream);
}

PlaceRecord::~PlaceRecord() = default;

void PlaceRecord::BroadcastChange(void (PlaceMonitor::*callback)(PlaceRecord*)) {
    mContext.GetPlaceDualChannel().Broadcast(callback, this);
}

void PlaceRecord::SetName(MacFramework::String name) {
    if (name == mName) {
        return;
    }
    // This has to precede StoreName, because listeners may still need the old name from the
    // record; the new one travels as the argument.
    mContext.GetPlaceDualChannel().Broadcast(&PlaceMonitor::RenamingPlace, this, name);
    UpdateModificationStamp();
    StoreName(name);
    BroadcastChange(&PlaceMonitor::RenamedPlace);
}

void PlaceRecord::SetNotes(MacFramework::String notes) {
    if (notes == mNotes) {
        return;
    }
    UpdateModificationStamp();
    StoreNotes(notes);
    BroadcastChange(&PlaceMonitor::ChangedPlaceNotes);
}

void PlaceRecord::SetHours(const Hours& hours) {
    if (hours == mHours) {
        return;
    }
    UpdateModificationStamp();
    StoreHours(hours);
    BroadcastChange(&PlaceMonitor::ChangedPlaceHours);
}

// There is no equality test here, so storing an identical set still stamps the record and
// broadcasts.
void PlaceRecord::SetIncludedPlaces(const std::set<PlaceID>& places) {
    // A copy: the argument may be a memento's set that the store outlives.
    const std::set<PlaceID> copy = places;
    StoreIncludedPlaces(copy);
    UpdateModificationStamp();
    BroadcastChange(&PlaceMonitor::ChangedIncludedPlaces);
}

// IncludesPlace already answers true for kPlaceAnywhere and the place's own ID, so neither is
// added to the set. Place 12 adding 12 returns without a stamp or a broadcast.
void PlaceRecord::AddIncludedPlace(PlaceID id) {
    if (id == kPlaceAnywhere || id == mPlaceID || mIncludedPlaces.contains(id)) {
        return;
    }
    UpdateModificationStamp();
    StoreAdditionalIncludedPlace(id);
    BroadcastChange(&PlaceMonitor::ChangedIncludedPlaces);
}

void PlaceRecord::RemoveIncludedPlace(PlaceID id) {
    if (id == kPlaceAnywhere || id == mPlaceID || !mIncludedPlaces.contains(id)) {
        return;
    }
    UpdateModificationStamp();
    StoreRemovedIncludedPlace(id);
    BroadcastChange(&PlaceMonitor::ChangedIncludedPlaces);
}

// A new location is stored without a stamp or broadcast, so ContainsModificationsSince does not
// report it.
void PlaceRecord::SetLocation(double latitude, double longitude) {
    if (latitude != mLatitude || longitude != mLongitude) {
        StoreLocation(latitude, longitude);
    }
}

void PlaceRecord::SetRadius(double radius) {
    if (radius != mRadius) {
        StoreRadius(radius);
    }
}

// Absence is expressed by the two sentinel coordinates, which HasLocation tests for.
void PlaceRecord::ClearLocation() {
    if (mLatitude != kNoLatitude || mLongitude != kNoLongitude) {
        StoreLocation(kNoLatitude, kNoLongitude);
    }
}

// Changes the state alone; the substitute, the deletion stamp and the references are the caller's
// business.
void PlaceRecord::SetRecordExistence(RecordExistence existence) {
    StoreExistence(existence);
}

void PlaceRecord::Destroy() {
    SetRecordExistence(kRecordDestroyed);
}

// Clearing the deletion stamp stops the deletion from counting as a change. The stored substitute
// stays, and references already moved to it are not moved back here.
void PlaceRecord::Undelete() {
    SetRecordExistence(kRecordExists);
    StoreDeletionStamp(0);
}

void PlaceRecord::Delete(PlaceID substitute) {
    // The handle keeps the record alive while the references move.
    Place self(this);
    // State, substitute and stamp are all set before the references move, so code reached from
    // ReplaceReferences already sees a deleted record and its substitute.
    SetRecordExistence(kRecordDeleted);
    StoreSubstitutePlace(substitute);
    StoreDeletionStamp(mContext.GetCurrentModificationStamp());
    mContext.ReplaceReferences(mPlaceID, substitute);
}

// Takes the same steps as Delete and differs in the state, which GetSyncStatus reports with its
// own pair of codes.
void PlaceRecord::Archive(PlaceID substitute) {
    Place self(this);
    SetRecordExistence(kRecordArchived);
    StoreSubstitutePlace(substitute);
    StoreDeletionStamp(mContext.GetCurrentModificationStamp());
    mContext.ReplaceReferences(mPlaceID, substitute);
}

void PlaceRecord::MakeAnnotation(ContextID partner) {
    SetRecordExistence(kRecordAnnotation);
    StoreContextID(partner);
}

// The context decides from the state and stamps; Destroy then just marks the record and frees
// nothing.
void PlaceRecord::DestroyIfPossible(bool force) {
    if (mContext.CanBeDestroyed(mExistence, mCreationStamp, mDeletionStamp, force)) {
        Destroy();
    }
}

// Swaps a disappearing place for its substitute in this record's included set, without a stamp or
// broadcast. With {12, 15}, replacing 12 by 20 gives {15, 20}.
void PlaceRecord::ReplaceReferences(PlaceID oldPlace, PlaceID substitute) {
    if (oldPlace == mPlaceID || !mIncludedPlaces.contains(oldPlace)) {
        return;
    }
    // The memento copies the set, so it must be attached before the removal below.
    if (Action* action = mContext.GetActionQueue().GetPerformingAction()) {
        action->AttachMemento(std::make_unique<IncludedPlaceMemento>(this));
    }
    StoreRemovedIncludedPlace(oldPlace);
    // A substitute up to kPlaceAnyOpen is not added, so the old place simply drops out: {12, 15}
    // becomes {15}.
    if (substitute > kPlaceAnyOpen) {
        StoreAdditionalIncludedPlace(substitute);
    }
}

bool PlaceRecord::NameIsMaximumLength() const {
    return false;
}

bool PlaceRecord::NoteIsMaximumLength() const {
    return false;
}

bool PlaceRecord::IncludesPlace(PlaceID id) const {
    return id == kPlaceAnywhere || id == mPlaceID || mIncludedPlaces.contains(id);
}

// Both coordinates must lie below their sentinels; after ClearLocation they equal them, so the
// result is false.
bool PlaceRecord::HasLocation() const {
    return mLatitude < kNoLatitude && mLongitude < kNoLongitude;
}

bool PlaceRecord::HasAnnotations() const {
    return mContext.HasPlaceAnnotations(mPlaceID);
}

// An annotation carries the ID of the place it annotates, so looking up its own ID leads to that
// place.
Place PlaceRecord::GetAnnotatedPlace() const {
    return mContext.FindPlace(mPlaceID);
}

// The comparison is strict: with stamps of 8 for modification, 5 for creation and 0 for deletion,
// the answer is true for 7 and false for 8.
bool PlaceRecord::ContainsModificationsSince(std::uint32_t stamp) const {
    return stamp < mModificationStamp || stamp < mCreationStamp || stamp < mDeletionStamp;
}

// In each pair the unmodified code is one higher. A deleted place modified at 8 gives 9 for stamp
// 7 and 10 for stamp 8. Deletion alone does not count as modified, since Delete leaves the
// modification stamp as it is.
std::int32_t PlaceRecord::GetSyncStatus(std::uint32_t stamp) const {
    const bool modified = stamp < mModificationStamp;
    switch (mExistence) {
    case kRecordDeleted:
        return modified ? 9 : 10;
    case kRecordArchived:
        return modified ? 17 : 18;
    default:
        return modified ? 5 : 6;
    }
}

// Repeated edits under one current stamp do the work once. For a record at 8 with a current stamp
// of 9, the first edit saves 8 in a memento and stores 9; the next returns early.
void PlaceRecord::UpdateModificationStamp() {
    const std::uint32_t current = mContext.GetCurrentModificationStamp();
    if (current == mModificationStamp) {
        return;
    }
    if (Action* action = mContext.GetActionQueue().GetPerformingAction()) {
        action->AttachMemento(std::make_unique<ModificationStampMemento>(this));
    }
    StoreModificationStamp(current);
}

// The setters stamp and broadcast as for a direct edit, and SetIncludedPlaces does so even when
// nothing differs. The ID, existence, stamps and context ID are not copied. The source must hold a
// record.
void PlaceRecord::CopyFrom(Place source) {
    SetHours(source->mHours);
    SetIncludedPlaces(source->mIncludedPlaces);
    SetName(source->mName);
    SetNotes(source->mNotes);
    if (source->mLatitude != mLatitude || source->mLongitude != mLongitude) {
        StoreLocation(source->mLatitude, source->mLongitude);
    }
    if (source->mRadius != mRadius) {
        StoreRadius(source->mRadius);
    }
}

bool PlaceRecord::SyncIfNeeded(Place other) {
    const bool differ = mHours != other->mHours || mIncludedPlaces != other->mIncludedPlaces ||
                        Context::StringsDifferForSync(mName, NameIsMaximumLength(), other->mName,
                                                      other->NameIsMaximumLength()) ||
                        Context::StringsDifferForSync(mNotes, NoteIsMaximumLength(), other->mNotes,
                                                      other->NoteIsMaximumLength()) ||
                        mLatitude != other->mLatitude || mLongitude != other->mLongitude ||
                        mRadius != other->mRadius;
    if (!differ) {
        return false;
    }
    // Neither record's own data is overwritten: each context receives the other side's record as
    // an annotation under the other context's ID.
    mContext.AddAnnotation(other.Get(), other->mContext.GetContextID());
    other->mContext.AddAnnotation(this, mContext.GetContextID());
    return true;
}

// For stamp 5, a place created at 6 and modified at 8 prints as: Place "Office" (12): created,
// changed.
void PlaceRecord::DescribeChangesSince(std::uint32_t stamp) const {
    if (!ContainsModificationsSince(stamp)) {
        return;
    }
    std::string line = "Place \"" + mName.to_utf8() + "\" (" + std::to_string(mPlaceID) + "): ";
    std::string changes;
    auto add = [&changes](const std::string& change) {
        if (!changes.empty()) {
            changes += ", ";
        }
        changes += change;
    };
    if (stamp < mCreationStamp) {
        add("created");
    }
    if (stamp < mModificationStamp) {
        add("changed");
    }
    if (stamp < mDeletionStamp) {
        add("deleted, substituting " + std::to_string(mSubstitutePlace));
    }
    line += changes;
    switch (mExistence) {
    case kRecordDeleted:
        line += " [deleted]";
        break;
    case kRecordArchived:
        line += " [archived]";
        break;
    case kRecordDestroyed:
        line += " [missing]";
        break;
    case kRecordAnnotation:
        line += " [annotation]";
        break;
    default:
        break;
    }
    DebugBlock::Print(line.c_str());
}

// The Store methods set their fields without comparing, stamping or broadcasting; callers do that
// where it is wanted.
void PlaceRecord::StoreName(MacFramework::String name) {
    mName = name;
}

void PlaceRecord::StoreNotes(MacFramework::String notes) {
    mNotes = notes;
}

void PlaceRecord::StorePlaceID(PlaceID id) {
    mPlaceID = id;
}

void PlaceRecord::StoreHours(const Hours& hours) {
    mHours = hours;
}

void PlaceRecord::StoreModificationStamp(std::uint32_t stamp) {
    mModificationStamp = stamp;
}

void PlaceRecord::StoreExistence(RecordExistence existence) {
    mExistence = existence;
}

void PlaceRecord::StoreSubstitutePlace(PlaceID id) {
    mSubstitutePlace = id;
}

void PlaceRecord::StoreCreationStamp(std::uint32_t stamp) {
    mCreationStamp = stamp;
}

void PlaceRecord::StoreDeletionStamp(std::uint32_t stamp) {
    mDeletionStamp = stamp;
}

void PlaceRecord::StoreContextID(ContextID id) {
    mContextID = id;
}

// Adding an ID already in the set has no effect, nor has removing an absent one below.
void PlaceRecord::StoreAdditionalIncludedPlace(PlaceID id) {
    mIncludedPlaces.insert(id);
}

void PlaceRecord::StoreRemovedIncludedPlace(PlaceID id) {
    mIncludedPlaces.erase(id);
}

void PlaceRecord::StoreIncludedPlaces(const std::set<PlaceID>& places) {
    mIncludedPlaces = places;
}

void PlaceRecord::StoreLocation(double latitude, double longitude) {
    mLatitude = latitude;
    mLongitude = longitude;
}

void PlaceRecord::StoreRadius(double radius) {
    mRadius = radius;
}

void PlaceRecord::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    switch (tag) {
    case kIncludedPlacesTag: {
        // Clearing first makes the slot replace the set instead of adding to it. Each ID takes 8
        // bytes, so a length of 24 yields three.
        mIncludedPlaces.clear();
        for (std::uint32_t i = 0; i < length / 8; ++i) {
            PlaceID id = 0;
            stream >> id;
            mIncludedPlaces.insert(id);
        }
        break;
    }
    case kLocationTag:
        stream >> mLatitude >> mLongitude;
        break;
    case kPlaceDataTag: {
        // Taken before any field is read, because the checks for optional fields measure against
        // this end.
        const std::uint32_t end = stream.GetMarker() + length;
        std::uint16_t existence = 0;
        stream >> mPlaceID >> mName >> mNotes >> mHours >> mModificationStamp >> existence;
        switch (existence) {
        case kRecordDeleted:
        case kRecordArchived:
        case kRecordAnnotation:
            mExistence = static_cast<RecordExistence>(existence);
            break;
        // Any other stored value is read as an existing place, so an unknown number never reaches
        // the enum.
        default:
            mExistence = kRecordExists;
            break;
        }
        stream >> mSubstitutePlace;
        // Documents from before these fields existed end the slot here.
        auto left = [&stream, end] {
            const std::uint32_t position = stream.GetMarker();
            // The positions are unsigned, so without this test a marker past the end would wrap to
            // a huge remainder.
            return position < end ? end - position : 0;
        };
        // With 16 bytes left all three fields are read; with 8, the two stamps are read and the
        // context ID keeps its value.
        if (left() >= 4) {
            stream >> mCreationStamp;
        }
        if (left() >= 4) {
            stream >> mDeletionStamp;
        }
        if (left() >= 8) {
            stream >> mContextID;
        }
        break;
    }
    default:
        StorableObject::ReadSlot(stream, tag, length);
        break;
    }
}

// Each block closes its slot before the next one opens. The field order must match ReadSlot.
void PlaceRecord::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kPlaceDataTag);
        // A destroyed place is written as deleted.
        std::uint16_t existence = static_cast<std::uint16_t>(mExistence);
        if (mExistence != kRecordExists && mExistence != kRecordDeleted &&
            mExistence != kRecordArchived && mExistence != kRecordAnnotation) {
            // Written unchanged, the destroyed state would fall to the default case in ReadSlot
            // and come back as an existing place.
            existence = kRecordDeleted;
        }
        stream << mPlaceID << mName << mNotes << mHours << mModificationStamp << existence
               << mSubstitutePlace << mCreationStamp << mDeletionStamp << mContextID;
    }
    {
        SlotWriter slot(stream, kIncludedPlacesTag);
        for (PlaceID id : mIncludedPlaces) {
            stream << id;
        }
    }
    {
        SlotWriter slot(stream, kLocationTag);
        stream << mLatitude << mLongitude;
    }
    StorableObject::WriteSlots(stream);
}

// An empty handle yields 0 instead of dereferencing a null record.
PlaceID Place::GetPlaceID() const {
    return Get() ? Get()->GetPlaceID() : 0;
}
