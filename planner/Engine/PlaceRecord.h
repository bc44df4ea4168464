// A place where tasks can be done: a name, notes, weekly opening hours, the
// places it includes and an optional position. The record keeps its data in
// memory, writes it as slots, broadcasts every change to the data set's place
// monitors and leaves undo mementos with the action being performed. Storage
// variants override the raw Store operations to write through. The same
// record, marked as an annotation, is a sync partner's last view of a place.
#pragma once

#include "Engine/Hours.h"
#include "Engine/Place.h"
#include "Engine/RecordTypes.h"
#include "Engine/RefcountedObject.h"
#include "Engine/StorableObject.h"
#include "Platform/Action.h"
#include "Platform/String.h"

#include <cstdint>
#include <set>
#include <vector>

class Context;
class DataInputStream;
class DataOutputStream;
class PlaceMonitor;
namespace VantXML {
class XMLReader;
class XMLWriter;
} // namespace VantXML

class PlaceRecord : public RefcountedObject, public StorableObject {
public:
    static constexpr double kNoLatitude = 1000.0;
    static constexpr double kNoLongitude = 1000.0;
    static constexpr double kDefaultRadius = 50.0;

    // Puts the record's modification stamp back as it was, without a store
    // or a broadcast.
    class ModificationStampMemento : public Action::Memento {
    public:
        explicit ModificationStampMemento(PlaceRecord* place);
        void Restore() override;

    private:
        Place mPlace;
        std::uint32_t mStamp;
    };

    // Sets the included places back through the notifying setter.
    class IncludedPlaceMemento : public Action::Memento {
    public:
        explicit IncludedPlaceMemento(PlaceRecord* place);
        void Restore() override;

    private:
        Place mPlace;
        std::set<PlaceID> mIncludedPlaces;
    };

    explicit PlaceRecord(Context& context);
    PlaceRecord(Context& context, PlaceID id, MacFramework::String name);
    // An annotation for the partner when it is not 0, else an existing place.
    PlaceRecord(Context& context, PlaceID id, ContextID partner);
    PlaceRecord(Context& context, DataInputStream& stream);
    ~PlaceRecord() override;

    Context& GetContext() const { return mContext; }
    PlaceID GetPlaceID() const { return mPlaceID; }
    const MacFramework::String& GetName() const { return mName; }
    const MacFramework::String& GetNotes() const { return mNotes; }
    const Hours& GetHours() const { return mHours; }
    const std::set<PlaceID>& GetIncludedPlaces() const { return mIncludedPlaces; }
    std::uint32_t GetModificationStamp() const { return mModificationStamp; }
    RecordExistence GetRecordExistence() const { return mExistence; }
    PlaceID GetSubstitutePlace() const { return mSubstitutePlace; }
    std::uint32_t GetCreationStamp() const { return mCreationStamp; }
    std::uint32_t GetDeletionStamp() const { return mDeletionStamp; }
    ContextID GetContextID() const { return mContextID; }
    double GetLatitude() const { return mLatitude; }
    double GetLongitude() const { return mLongitude; }
    double GetRadius() const { return mRadius; }

    // Notifying setters: each does nothing for an unchanged value; otherwise
    // it updates the stamp, stores and broadcasts on the place channel.
    void SetName(MacFramework::String name);
    void SetNotes(MacFramework::String notes);
    void SetHours(const Hours& hours);
    // Always stores, stamps and broadcasts.
    void SetIncludedPlaces(const std::set<PlaceID>& places);
    // Nothing for 0, the place's own ID or an ID already included.
    void AddIncludedPlace(PlaceID id);
    // Nothing for 0, the place's own ID or an ID not included.
    void RemoveIncludedPlace(PlaceID id);
    // The position changes neither the stamp nor the observers.
    void SetLocation(double latitude, double longitude);
    void SetRadius(double radius);
    void ClearLocation();

    virtual void SetRecordExistence(RecordExistence existence);
    virtual void Destroy();
    virtual void Undelete();
    // Deleting and archiving move every reference to the substitute.
    void Delete(PlaceID substitute);
    void Archive(PlaceID substitute);
    void MakeAnnotation(ContextID partner);
    void DestroyIfPossible(bool force);

    // Removes oldPlace from the included set and includes the substitute
    // instead when it names a place; no stamp, no broadcast.
    virtual void ReplaceReferences(PlaceID oldPlace, PlaceID substitute);
    // Whether the storage may have cut the text; this record never does.
    virtual bool NameIsMaximumLength() const;
    virtual bool NoteIsMaximumLength() const;

    // True for 0 (anywhere) and for the place's own ID.
    bool IncludesPlace(PlaceID id) const;
    bool HasLocation() const;
    bool HasAnnotations() const;
    Place GetAnnotatedPlace() const;
    bool ContainsModificationsSince(std::uint32_t stamp) const;
    std::int32_t GetSyncStatus(std::uint32_t stamp) const;

    void UpdateModificationStamp();
    // Copies what the user sees (hours, included places, name, notes,
    // position, radius); identity, existence and stamps stay.
    void CopyFrom(Place source);
    // When the two differ, each data set keeps an annotation of the other's
    // record; returns whether they differed.
    bool SyncIfNeeded(Place other);
    void DescribeChangesSince(std::uint32_t stamp) const;

    // The exchange file's "place" element. Only included places among the
    // written ones are named, in name order.
    void WriteXML(VantXML::XMLWriter& writer, std::uint32_t flags,
                  const std::vector<Place>& writtenPlaces) const;
    // Reads the element the reader stands on (its name already taken) into
    // this place; places named by "includes" that do not exist are created
    // and appended; one of this program's files (`ownFile`) also names a
    // place that has no name. A location that is not a pair of finite
    // numbers throws StorableObject::DataFormatError.
    void ReadXML(VantXML::XMLReader& reader, std::vector<Place>& createdPlaces,
                 bool ownFile = false);
    // Raw stores: only write the field (storage variants write through).
    virtual void StoreName(MacFramework::String name);
    virtual void StoreNotes(MacFramework::String notes);
    virtual void StorePlaceID(PlaceID id);
    virtual void StoreHours(const Hours& hours);
    virtual void StoreModificationStamp(std::uint32_t stamp);
    virtual void StoreExistence(RecordExistence existence);
    virtual void StoreSubstitutePlace(PlaceID id);
    virtual void StoreCreationStamp(std::uint32_t stamp);
    virtual void StoreDeletionStamp(std::uint32_t stamp);
    virtual void StoreContextID(ContextID id);
    virtual void StoreAdditionalIncludedPlace(PlaceID id);
    virtual void StoreRemovedIncludedPlace(PlaceID id);
    virtual void StoreIncludedPlaces(const std::set<PlaceID>& places);
    virtual void StoreLocation(double latitude, double longitude);
    virtual void StoreRadius(double radius);

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    void BroadcastChange(void (PlaceMonitor::*callback)(PlaceRecord*));

    Context& mContext;
    std::set<PlaceID> mIncludedPlaces;
    MacFramework::String mName;
    MacFramework::String mNotes;
    PlaceID mPlaceID = 0;
    Hours mHours;
    std::uint32_t mModificationStamp;
    RecordExistence mExistence = kRecordExists;
    PlaceID mSubstitutePlace = 0;
    std::uint32_t mCreationStamp;
    std::uint32_t mDeletionStamp = 0;
    ContextID mContextID = 0;
    double mLatitude = kNoLatitude;
    double mLongitude = kNoLongitude;
    double mRadius = kDefaultRadius;
};
