// The in-memory store of one data set's places: every place by ID, the
// existing places in name order, the per-partner annotations and the recently
// used places. It is also the data set's place channel: every place change is
// broadcast on it. Storage variants supply the record factories.
#pragma once

#include "Engine/MWDatabase.h"
#include "Engine/Place.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceMonitor.h"
#include "Engine/RangeEnumerator.h"
#include "Engine/RecordTypes.h"
#include "Engine/StorableObject.h"
#include "Platform/DualChannel.h"
#include "Platform/String.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Context;
class DataInputStream;
class SanityChecker;

class PlaceDatabase : public MWDatabase, public StorableObject, public DualChannel<PlaceMonitor> {
public:
    static constexpr int kRecentPlaceCount = 5;
    static constexpr std::uint16_t kNotRecent = 0xFFFF;

    using PlacesByIDEnumerator =
        RangeEnumerator<PlaceEnumerator, std::map<PlaceID, Place>::const_iterator>;
    using AnnotationsEnumerator =
        RangeEnumerator<PlaceEnumerator, std::multimap<PlaceID, Place>::const_iterator>;
    using PlacesByNameEnumerator =
        RangeEnumerator<PlaceEnumerator, std::vector<Place>::const_iterator>;

    explicit PlaceDatabase(Context& context);
    ~PlaceDatabase() override;

    // A new place under the ID (a fresh one for 0 and 1), replacing any
    // place the ID index held under it.
    Place Create(MacFramework::String name, PlaceID id);
    // Deleted and archived places too; empty for 0, 1 and unknown IDs.
    Place Find(PlaceID id) const;
    // The first existing place whose name equals the name apart from case.
    Place Find(const MacFramework::String& name) const;
    Place FindByAlphabeticIndex(std::uint16_t index) const;
    // Throws ErrorCodeException 1003 for a place that is not an existing one.
    std::uint16_t AlphabeticIndexOf(PlaceID id) const;
    // The number of existing places.
    std::uint16_t Count() const;
    bool IsInUse(PlaceID id) const;
    virtual bool HasAnnotations(PlaceID id) const;

    [[nodiscard]] std::unique_ptr<PlaceEnumerator> AllPlacesAfter(PlaceID id) const;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> AllPlaces() const;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> AllExistingPlacesByName() const;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> FindAnnotations(PlaceID id) const;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> AllAnnotations() const;

    // Index maintenance.
    // Inserts the place after every place of an equal name and broadcasts
    // CreatedPlace.
    virtual void AddPlaceToIndex(PlaceRecord* place);
    // Moves an indexed place to the position of its new name; a place that
    // is not in the name index stays out of it. Broadcasts nothing.
    void Rename(PlaceRecord* place, const MacFramework::String& newName);
    virtual void AddToPlaceIDIndex(Place place);
    virtual void RemoveFromPlaceIDIndex(PlaceID id);
    // Every annotation of the place, whatever its partner.
    virtual void RemoveFromAnnotationIndex(PlaceRecord* place);

    // Annotations.
    Place AddAnnotation(Place source, ContextID partner);
    Place FindAnnotation(PlaceID id, ContextID partner) const;
    void RemoveAnnotation(Place annotation, ContextID partner);
    void DestroyAnnotationsForContext(ContextID partner);

    // Recent places, most recently used first.
    void TouchPlace(PlaceID id);
    std::uint16_t CountRecentPlaces() const;
    PlaceID GetRecentPlace(std::uint16_t index) const;
    std::uint16_t GetRecentPlaceIndex(PlaceID id) const;

    // The place is being deleted or archived in favour of the substitute.
    virtual void ReplaceReferences(PlaceID oldPlace, PlaceID substitute);
    void DestroyUnnecessaryPlaces(bool force);

    // The indexes as they stand, for a checkpoint to put back.
    struct Indexes {
        std::vector<Place> mNameIndex;
        std::map<PlaceID, Place> mIDIndex;
        std::multimap<PlaceID, Place> mAnnotationIndex;
        std::array<PlaceID, kRecentPlaceCount> mRecentPlaces{};
    };
    Indexes SaveIndexes() const;
    void RestoreIndexes(Indexes&& indexes) noexcept;
    void SanityCheck(SanityChecker& checker);

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

    virtual Place NewPlaceRecord(PlaceID id, MacFramework::String name) = 0;
    virtual Place NewPlaceRecord(DataInputStream& stream) = 0;

private:
    // Sets the ID's entry; a different record it held leaves the name index.
    void SetIDIndexEntry(const Place& place);

    std::vector<Place> mNameIndex;
    std::map<PlaceID, Place> mIDIndex;
    std::multimap<PlaceID, Place> mAnnotationIndex;
    std::array<PlaceID, kRecentPlaceCount> mRecentPlaces{};
};
