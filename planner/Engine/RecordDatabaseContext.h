// RecordDatabaseContext: a data set whose storage is four record databases
// (tasks, places, appointments, sync partners). It answers Context's
// storage operations by forwarding them to those databases, once for every
// data set built that way; the subclass owns the databases and names them
// with UseDatabases before anything reaches them.
#pragma once

#include "Engine/Context.h"

#include <cstdint>
#include <memory>

// Declarations are enough for the pointers and references below, so code that includes this header
// does not depend on the databases' own headers.
class AppointmentDatabase;
class PlaceDatabase;
class SyncDatabase;
class WishDatabase;

// The operations are public, while the constructor and UseDatabases are protected, so only a
// subclass can set up such a data set. Each method that returns a unique_ptr passes ownership to
// the caller and is marked nodiscard, since a result left unused would be destroyed at once.
class RecordDatabaseContext : public Context {
public:
    Wish CreateBlankWish(WishID id) override;
    Wish CreateBlankWishAtEnd(WishID id, int level) override;
    Wish CreateBlankWishOutside(WishID id) override;
    std::uint32_t CountWishes() const override;
    [[nodiscard]] std::unique_ptr<WishEnumerator> AllWishes() override;
    [[nodiscard]] std::unique_ptr<WishEnumerator> AllWishAnnotations() override;
    // One of three overloads told apart by the record's pointer type, as are those of
    // RemoveAnnotation. A literal nullptr would fit all three and not compile.
    Wish AddAnnotation(WishRecord* wish, ContextID partner) override;
    bool HasAnnotations(WishID id) override;
    bool HasAnyWishAnnotations() override;
    [[nodiscard]] std::unique_ptr<WishEnumerator> FindAnnotations(WishID id) override;
    Wish FindAnnotation(WishID id, ContextID partner) override;
    void RemoveAllAnnotationsFor(WishRecord* wish) override;
    void RemoveAnnotation(WishRecord* wish, ContextID partner) override;
    Wish FindWish(WishID id) override;
    const WishIDIndex* GetWishIDIndex() const override;
    DualChannel<::WishMonitor>& GetWishDualChannel() override;
    void RemoveReferencesTo(WishRecord* wish) override;
    void CheckOutlineLinks() override;
    // Place counts and alphabetic positions are 16 bits wide, so no value above 65535 can pass
    // through here; tasks and appointments are counted in 32 bits.
    std::uint16_t CountExistingPlaces() const override;
    std::uint16_t AlphabeticIndexOf(PlaceID id) override;
    Place CreatePlace(const MacFramework::String& name, PlaceID id) override;
    // Both forms are declared, because overriding just one would hide the other from callers that
    // use this class or a subclass directly.
    Place FindPlace(PlaceID id) override;
    Place FindPlace(const MacFramework::String& name) override;
    Place FindPlaceByAlphabeticIndex(std::uint16_t index) override;
    Place FindPlaceAnnotation(PlaceID id, ContextID partner) override;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> AllPlaces() override;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> FindPlaceAnnotations(PlaceID id) override;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> AllPlaceAnnotations() override;
    DualChannel<PlaceMonitor>& GetPlaceDualChannel() override;
    [[nodiscard]] std::unique_ptr<PlaceEnumerator> AllExistingPlacesByName() override;
    void RemoveAllAnnotationsForPlace(PlaceRecord* place) override;
    Place AddAnnotation(PlaceRecord* place, ContextID partner) override;
    void RemoveAnnotation(PlaceRecord* place, ContextID partner) override;
    void ReplaceDatabaseReferences(PlaceID from, PlaceID to) override;
    void RemoveFromAnnotationIndex(PlaceRecord* place) override;
    bool HasPlaceAnnotations(PlaceID id) override;
    // The stamp is kept by the sync database and not copied here, so GetCurrentModificationStamp
    // asks for it afresh each time.
    void IncrementCurrentModificationStamp() override;
    std::uint32_t GetCurrentModificationStamp() const override;
    // Returns a counted handle, unlike the enumerators' getters for places, appointments and
    // partners, which give a bare pointer without adding a reference.
    RefcountedReference<SyncInfoRecord> LookupSyncInfo(ContextID partner) override;
    [[nodiscard]] std::unique_ptr<SyncInfoEnumerator> AllSyncInfo() override;
    void DestroySyncInfo(ContextID partner) override;
    // The first and last IDs are held by the task database and pass through unchanged in both
    // directions; 0 is the ID that means no task.
    WishID GetFirstWishID() override;
    WishID GetLastWishID() override;
    void SetFirstWishID(WishID id) override;
    void SetLastWishID(WishID id) override;
    [[nodiscard]] std::unique_ptr<Vantrell::Merrow::Transaction> NewTransaction() override;
    void DestroyAnnotationsForContext(ContextID partner) override;
    Appointment CreateAppointment(WishID wish, Time start, bool specificTime,
                                  AppointmentID id) override;
    Appointment FindAppointment(AppointmentID id) override;
    UIChannel<AppointmentMonitor>& GetAppointmentUIChannel() override;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator> AppointmentsForWish(WishID wish) override;
    Appointment FindAppointmentAnnotation(AppointmentID id, ContextID partner) override;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator>
    FindAppointmentAnnotations(AppointmentID id) override;
    void RemoveAllAnnotationsForAppointment(AppointmentRecord* appointment) override;
    Appointment AddAnnotation(AppointmentRecord* appointment, ContextID partner) override;
    bool HasAppointmentAnnotations(AppointmentID id) override;
    void RemoveAnnotation(AppointmentRecord* appointment, ContextID partner) override;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator> AllAppointmentAnnotations() override;
    void Undestroy(AppointmentRecord* appointment) override;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator>
    AllAppointmentsAfter(AppointmentID id) override;
    std::uint32_t CountAllAppointments() override;

protected:
    // Leaves the four pointers null, because the subclass's own members do not exist yet while
    // this base is being built.
    RecordDatabaseContext() = default;
    // The databases stay the subclass's; they must outlive every call made
    // through this data set.
    void UseDatabases(WishDatabase& wishes, PlaceDatabase& places,
                      AppointmentDatabase& appointments, SyncDatabase& syncs);

private:
    // Not owned, and pointers instead of references so that they can be filled in after
    // construction. Databases that are members of the subclass are destroyed before this base, so
    // no base destructor may use these.
    WishDatabase* mWishes = nullptr;
    PlaceDatabase* mPlaces = nullptr;
    AppointmentDatabase* mAppointments = nullptr;
    SyncDatabase* mSyncs = nullptr;
};
