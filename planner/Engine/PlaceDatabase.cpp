/*
 * Keeps the place records under several indexes at once: by ID for places in whatever state of
 * existence, by name for the existing ones, and a separate multimap for the annotations, which
 * share the ID of the place they were copied from. A short array lists recently used places,
 * newest first. Creating or reading a place enters it by ID first and by name second. Name lookups
 * use binary search, so each change of a name has to go through Rename to keep that index sorted.
 */
#include "Engine/PlaceDatabase.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/PlaceNameLessThan.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SanityChecker.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

#include <algorithm>

using Vantrell::Merrow::CaseInsensitiveUnicodeCompare;
using Vantrell::Merrow::PlaceNameLessThan;

namespace {

constexpr std::uint32_t kRecentPlacesTag = 'PDrp';
constexpr std::uint32_t kPlaceTag = 'PDPL';
constexpr std::uint32_t kAnnotationTag = 'PDAN';

// The line reported with a missing place, as the engine's sources number it.
constexpr std::int32_t kAlphabeticIndexLine = 223;

} // namespace

PlaceDatabase::PlaceDatabase(Context& context)
    : MWDatabase(context) {}

PlaceDatabase::~PlaceDatabase() = default;

Place PlaceDatabase::Create(MacFramework::String name, PlaceID id) {
    // The two reserved IDs name no record, so they ask for a fresh one; another ID is used as
    // given.
    if (id == kPlaceAnywhere || id == kPlaceAnyOpen) {
        id = GetContext().NewPlaceID();
    }
    Place place = NewPlaceRecord(id, name);
    // Entered by ID before the names, because AddPlaceToIndex broadcasts and a monitor may look
    // the new place up by its ID.
    SetIDIndexEntry(place);
    AddPlaceToIndex(place.Get());
    return place;
}

void PlaceDatabase::SetIDIndexEntry(const Place& place) {
    // Creates an empty entry if the ID is new, which is why the entry is tested before it is
    // compared.
    Place& entry = mIDIndex[place->GetPlaceID()];
    // The record it replaces leaves the names too, so that the names never
    // list a place that its ID no longer finds.
    if (entry && entry != place) {
        auto found = std::find(mNameIndex.begin(), mNameIndex.end(), entry);
        if (found != mNameIndex.end()) {
            mNameIndex.erase(found);
        }
    }
    entry = place;
}

Place PlaceDatabase::Find(PlaceID id) const {
    if (id == kPlaceAnywhere || id == kPlaceAnyOpen) {
        return Place();
    }
    auto found = mIDIndex.find(id);
    return found == mIDIndex.end() ? Place() : found->second;
}

Place PlaceDatabase::Find(const MacFramework::String& name) const {
    // Finds the first place not less than the name, which may be a different one, hence the
    // comparison after it. Deleted and archived places are not found this way, as they are not in
    // the name index.
    auto found = std::lower_bound(mNameIndex.begin(), mNameIndex.end(), name, PlaceNameLessThan());
    if (found != mNameIndex.end() &&
        CaseInsensitiveUnicodeCompare((*found)->GetName(), name) == 0) {
        return *found;
    }
    return Place();
}

Place PlaceDatabase::FindByAlphabeticIndex(std::uint16_t index) const {
    // An empty handle past the end is what tells PlaceCursor that it is no longer valid.
    return index < mNameIndex.size() ? mNameIndex[index] : Place();
}

std::uint16_t PlaceDatabase::AlphabeticIndexOf(PlaceID id) const {
    // A linear search, as the index is sorted by name and not by ID.
    for (std::size_t i = 0; i < mNameIndex.size(); ++i) {
        if (mNameIndex[i]->GetPlaceID() == id) {
            return static_cast<std::uint16_t>(i);
        }
    }
    ThrowErrorCodeException(ErrorCodeException::kUnknown, 1003, "Engine/PlaceDatabase",
                            kAlphabeticIndexLine);
}

std::uint16_t PlaceDatabase::Count() const {
    return static_cast<std::uint16_t>(mNameIndex.size());
}

bool PlaceDatabase::IsInUse(PlaceID id) const {
    return mIDIndex.contains(id);
}

bool PlaceDatabase::HasAnnotations(PlaceID id) const {
    return mAnnotationIndex.contains(id);
}

std::unique_ptr<PlaceEnumerator> PlaceDatabase::AllPlacesAfter(PlaceID id) const {
    // The given ID itself is left out, so a caller can continue from the last place it handled,
    // even if that place has since gone.
    return std::make_unique<PlacesByIDEnumerator>(mIDIndex.upper_bound(id), mIDIndex.end());
}

std::unique_ptr<PlaceEnumerator> PlaceDatabase::AllPlaces() const {
    return AllPlacesAfter(0);
}

std::unique_ptr<PlaceEnumerator> PlaceDatabase::AllExistingPlacesByName() const {
    return std::make_unique<PlacesByNameEnumerator>(mNameIndex.begin(), mNameIndex.end());
}

std::unique_ptr<PlaceEnumerator> PlaceDatabase::FindAnnotations(PlaceID id) const {
    auto range = mAnnotationIndex.equal_range(id);
    return std::make_unique<AnnotationsEnumerator>(range.first, range.second);
}

std::unique_ptr<PlaceEnumerator> PlaceDatabase::AllAnnotations() const {
    return std::make_unique<AnnotationsEnumerator>(mAnnotationIndex.begin(),
                                                   mAnnotationIndex.end());
}

void PlaceDatabase::AddPlaceToIndex(PlaceRecord* place) {
    // Goes after places of an equal name, so Find by name keeps returning the one that was there
    // first.
    auto position = std::upper_bound(mNameIndex.begin(), mNameIndex.end(), place->GetName(),
                                     PlaceNameLessThan());
    mNameIndex.insert(position, Place(place));
    // Sent after the insertion, so monitors already see the place in the name order.
    Broadcast(&PlaceMonitor::CreatedPlace, place);
}

void PlaceDatabase::Rename(PlaceRecord* place, const MacFramework::String& newName) {
    // Found by record and not by name, so it works whether or not the record already carries the
    // new name.
    auto found = std::find(mNameIndex.begin(), mNameIndex.end(), place);
    if (found == mNameIndex.end()) {
        // Deleted, archived and annotation places stay out of the index.
        return;
    }
    // Held while it is out of the index.
    Place held = *found;
    // The old entry must be out before the search below: if the record already has its new name,
    // the entry would stand out of order and mislead the binary search.
    mNameIndex.erase(found);
    auto position =
        std::upper_bound(mNameIndex.begin(), mNameIndex.end(), newName, PlaceNameLessThan());
    mNameIndex.insert(position, held);
}

void PlaceDatabase::AddToPlaceIDIndex(Place place) {
    mIDIndex[place->GetPlaceID()] = place;
}

void PlaceDatabase::RemoveFromPlaceIDIndex(PlaceID id) {
    mIDIndex.erase(id);
}

void PlaceDatabase::RemoveFromAnnotationIndex(PlaceRecord* place) {
    mAnnotationIndex.erase(place->GetPlaceID());
}

PlaceDatabase::Indexes PlaceDatabase::SaveIndexes() const {
    // Copies the handles, not the records: the records stay alive while the copy exists, but edits
    // to their contents are not undone by restoring it.
    return Indexes{mNameIndex, mIDIndex, mAnnotationIndex, mRecentPlaces};
}

// The maps and the vector are moved, not copied, so that restoring needs no allocation that could
// fail; the saved indexes are used up by it.
void PlaceDatabase::RestoreIndexes(Indexes&& indexes) noexcept {
    mNameIndex = std::move(indexes.mNameIndex);
    mIDIndex = std::move(indexes.mIDIndex);
    mAnnotationIndex = std::move(indexes.mAnnotationIndex);
    mRecentPlaces = indexes.mRecentPlaces;
}

Place PlaceDatabase::AddAnnotation(Place source, ContextID partner) {
    Place annotation = NewPlaceRecord(source->GetPlaceID(), source->GetName());
    annotation->CopyFrom(source);
    // Marked after CopyFrom, so that the copy cannot overwrite the partner.
    annotation->MakeAnnotation(partner);
    // Several partners can each have an annotation of one place, so an ID may occur more than once
    // here. The annotation enters neither the ID index nor the name index.
    mAnnotationIndex.emplace(annotation->GetPlaceID(), annotation);
    return annotation;
}

Place PlaceDatabase::FindAnnotation(PlaceID id, ContextID partner) const {
    auto range = mAnnotationIndex.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->GetContextID() == partner) {
            return it->second;
        }
    }
    return Place();
}

void PlaceDatabase::RemoveAnnotation(Place annotation, ContextID partner) {
    auto range = mAnnotationIndex.equal_range(annotation->GetPlaceID());
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->GetContextID() == partner) {
            mAnnotationIndex.erase(it);
            // Stops at the first match, since the erased iterator must not be advanced.
            return;
        }
    }
}

void PlaceDatabase::DestroyAnnotationsForContext(ContextID partner) {
    std::multimap<PlaceID, Place> kept;
    for (const auto& [id, annotation] : mAnnotationIndex) {
        if (annotation->GetContextID() != partner) {
            // The entries arrive in ID order, so hinting at the end makes each insertion cheap and
            // keeps the order of annotations with equal IDs.
            kept.emplace_hint(kept.end(), id, annotation);
        }
    }
    mAnnotationIndex.swap(kept);
}

void PlaceDatabase::TouchPlace(PlaceID id) {
    if (mRecentPlaces[0] == id) {
        return;
    }
    // A place not yet listed counts as standing last, so the oldest entry falls off the end. A
    // listed one only moves to the front: with 5, 7, 9 in the list, touching 9 shifts 5 and 7 down
    // and gives 9, 5, 7.
    int position = kRecentPlaceCount - 1;
    for (int i = 1; i < kRecentPlaceCount; ++i) {
        if (mRecentPlaces[i] == id) {
            position = i;
            break;
        }
    }
    for (int i = position; i > 0; --i) {
        mRecentPlaces[i] = mRecentPlaces[i - 1];
    }
    mRecentPlaces[0] = id;
}

std::uint16_t PlaceDatabase::CountRecentPlaces() const {
    std::uint16_t count = 0;
    // Counts from the front up to the first unused entry or reserved ID; this relies on the gaps
    // being closed in ReplaceReferences.
    while (count < kRecentPlaceCount && mRecentPlaces[count] > kPlaceAnyOpen) {
        ++count;
    }
    return count;
}

PlaceID PlaceDatabase::GetRecentPlace(std::uint16_t index) const {
    return index < kRecentPlaceCount ? mRecentPlaces[index] : 0;
}

std::uint16_t PlaceDatabase::GetRecentPlaceIndex(PlaceID id) const {
    for (int i = 0; i < kRecentPlaceCount; ++i) {
        if (mRecentPlaces[i] == id) {
            return static_cast<std::uint16_t>(i);
        }
    }
    return kNotRecent;
}

void PlaceDatabase::ReplaceReferences(PlaceID oldPlace, PlaceID substitute) {
    // Monitors hear of the deletion twice: here while the place is still in the name index, and at
    // the end once the references are replaced.
    Broadcast(&PlaceMonitor::DeletingPlace, oldPlace, substitute);
    auto found = std::find_if(mNameIndex.begin(), mNameIndex.end(), [oldPlace](const Place& place) {
        return place.GetPlaceID() == oldPlace;
    });
    if (found != mNameIndex.end()) {
        mNameIndex.erase(found);
    }
    // Deleted and archived places are in this index too, so their references are replaced as well
    // and do not point to the old place if they are undeleted.
    for (const auto& [id, place] : mIDIndex) {
        place->ReplaceReferences(oldPlace, substitute);
    }
    for (int i = 0; i < kRecentPlaceCount; ++i) {
        if (mRecentPlaces[i] == oldPlace) {
            // Closes the gap and clears the last entry: 5, 7, 9 without 7 becomes 5, 9, and the
            // tail ends in 0.
            for (int j = i; j < kRecentPlaceCount - 1; ++j) {
                mRecentPlaces[j] = mRecentPlaces[j + 1];
            }
            mRecentPlaces[kRecentPlaceCount - 1] = 0;
        }
    }
    Broadcast(&PlaceMonitor::DeletedPlace, oldPlace, substitute);
}

void PlaceDatabase::DestroyUnnecessaryPlaces(bool force) {
    // Collected first: a destroyed place leaves the ID index.
    std::vector<Place> candidates;
    for (const auto& [id, place] : mIDIndex) {
        const RecordExistence existence = place->GetRecordExistence();
        // Existing places are never candidates; archived ones are only when forced.
        if (existence == kRecordDeleted || (force && existence == kRecordArchived)) {
            candidates.push_back(place);
        }
    }
    for (const Place& place : candidates) {
        place->DestroyIfPossible(force);
    }
}

void PlaceDatabase::SanityCheck(SanityChecker& checker) {
    std::vector<Place> repairs;
    for (auto places = GetContext().AllPlaces(); places->IsValid(); places->Next()) {
        PlaceRecord* place = places->GetPlace();
        // The checker is asked only about destroyed places, and the place is repaired only if it
        // answers true. Repairs wait until the walk is over, so that destroying a place cannot
        // disturb the enumeration.
        if (place->GetRecordExistence() == kRecordDestroyed &&
            checker.RepairProblem("Destroyed place still in database")) {
            repairs.push_back(Place(place));
        }
    }
    for (const Place& place : repairs) {
        place->Destroy();
    }
}

void PlaceDatabase::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    switch (tag) {
    case kPlaceTag: {
        Place place = NewPlaceRecord(stream);
        // Under an identity that names no place, nothing could find it; under
        // one an earlier place holds, it would take that one's place. Either
        // way it takes a new one, and both stay.
        const PlaceID id = place->GetPlaceID();
        if (id == kPlaceAnywhere || id == kPlaceAnyOpen || mIDIndex.contains(id)) {
            // The new ID must be stored before SetIDIndexEntry, which files the place under the ID
            // it has and would otherwise push out the earlier holder.
            place->StorePlaceID(GetContext().NewPlaceID());
            IdentityGivenOnRead("place", place->GetName().to_utf8(), id);
        }
        SetIDIndexEntry(place);
        // Places in other states can be found by ID only.
        if (place->GetRecordExistence() == kRecordExists) {
            AddPlaceToIndex(place.Get());
        }
        break;
    }
    case kRecentPlacesTag:
        // An ID takes 8 bytes, so a length of 24 holds three. IDs beyond the array are still read,
        // so that the stream moves past them, but are dropped; a shorter list leaves the remaining
        // entries as they were.
        for (std::uint32_t i = 0; i < length / 8; ++i) {
            PlaceID id = 0;
            stream >> id;
            if (i < kRecentPlaceCount) {
                mRecentPlaces[i] = id;
            }
        }
        break;
    case kAnnotationTag: {
        Place annotation = NewPlaceRecord(stream);
        mAnnotationIndex.emplace(annotation->GetPlaceID(), annotation);
        break;
    }
    default:
        // Tags not known here are left to the base class.
        StorableObject::ReadSlot(stream, tag, length);
        break;
    }
}

void PlaceDatabase::WriteSlots(DataOutputStream& stream) {
    {
        // The braces end the slot writer's life before the first place begins its own slot.
        SlotWriter slot(stream, kRecentPlacesTag);
        for (PlaceID id : mRecentPlaces) {
            stream << id;
        }
    }
    // Written in ID order whatever their existence, so deleted and archived places survive a save.
    for (const auto& [id, place] : mIDIndex) {
        place->WriteObject(stream, kPlaceTag);
    }
    for (const auto& [id, annotation] : mAnnotationIndex) {
        annotation->WriteObject(stream, kAnnotationTag);
    }
    StorableObject::WriteSlots(stream);
}
