/*
 * Carries out a data set's storage operations by passing each one to one of four databases,
 * reached through plain pointers that UseDatabases fills in. Apart from NewTransaction, which
 * touches no database, a forwarding method called before that would go through a null pointer.
 * Results come back as the database gives them: nothing is cached, checked or locked here, so the
 * answer to an unknown ID or a null record is decided in the database.
 * DestroyAnnotationsForContext is the one forwarded operation that spans several databases.
 */
#include "Engine/RecordDatabaseContext.h"

#include "Engine/AppointmentDatabase.h"
#include "Engine/PlaceDatabase.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SyncDatabase.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/Transaction.h"
#include "Engine/WishDatabase.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"

// Keeps only the addresses, so the databases may be members of the subclass, which are built after
// this base. All four pointers are set before the inherited KeepOutlineLinks is called: should it
// come back through one of the forwarding methods, the pointer is already in place.
void RecordDatabaseContext::UseDatabases(WishDatabase& wishes, PlaceDatabase& places,
                                         AppointmentDatabase& appointments, SyncDatabase& syncs) {
    mWishes = &wishes;
    mPlaces = &places;
    mAppointments = &appointments;
    mSyncs = &syncs;
    // FindWish answers from the task database's index, and the database
    // keeps every record it indexes alive.
    KeepOutlineLinks();
}

Wish RecordDatabaseContext::CreateBlankWish(WishID id) {
    return mWishes->Create(id);
}

// Differs from CreateBlankWish only in the overload it picks: the level goes along to the
// database's two-argument Create.
Wish RecordDatabaseContext::CreateBlankWishAtEnd(WishID id, int level) {
    return mWishes->Create(id, level);
}

Wish RecordDatabaseContext::CreateBlankWishOutside(WishID id) {
    return mWishes->CreateOutsideOutline(id);
}

std::uint32_t RecordDatabaseContext::CountWishes() const {
    return mWishes->Count();
}

// The caller owns the enumerator, but not the index it walks. A RangeEnumerator holds just two
// positions in its index, so a loop that creates or destroys tasks has to gather them first and
// change the data set afterwards.
std::unique_ptr<WishEnumerator> RecordDatabaseContext::AllWishes() {
    return mWishes->AllWishes();
}

std::unique_ptr<WishEnumerator> RecordDatabaseContext::AllWishAnnotations() {
    return mWishes->AllAnnotations();
}

Wish RecordDatabaseContext::AddAnnotation(WishRecord* wish, ContextID partner) {
    return mWishes->AddAnnotation(wish, partner);
}

bool RecordDatabaseContext::HasAnnotations(WishID id) {
    return mWishes->HasAnnotations(id);
}

bool RecordDatabaseContext::HasAnyWishAnnotations() {
    return mWishes->HasAnyAnnotations();
}

std::unique_ptr<WishEnumerator> RecordDatabaseContext::FindAnnotations(WishID id) {
    return mWishes->FindAnnotations(id);
}

Wish RecordDatabaseContext::FindAnnotation(WishID id, ContextID partner) {
    return mWishes->FindAnnotation(id, partner);
}

void RecordDatabaseContext::RemoveAllAnnotationsFor(WishRecord* wish) {
    mWishes->RemoveAllAnnotationsFor(wish);
}

void RecordDatabaseContext::RemoveAnnotation(WishRecord* wish, ContextID partner) {
    mWishes->RemoveAnnotation(wish, partner);
}

Wish RecordDatabaseContext::FindWish(WishID id) {
    return mWishes->Find(id);
}

// The address of an index inside the task database, so it is never null, and it must not be kept
// beyond that database's life.
const WishIDIndex* RecordDatabaseContext::GetWishIDIndex() const {
    return &mWishes->GetIDIndex();
}

// The task database itself serves as the channel, and the place and appointment channels work the
// same way. The reference is valid only as long as the database is.
DualChannel<::WishMonitor>& RecordDatabaseContext::GetWishDualChannel() {
    return *mWishes;
}

void RecordDatabaseContext::RemoveReferencesTo(WishRecord* wish) {
    mWishes->RemoveReferencesTo(wish);
}

void RecordDatabaseContext::CheckOutlineLinks() {
    mWishes->CheckOutlineLinks();
}

std::uint16_t RecordDatabaseContext::CountExistingPlaces() const {
    return mPlaces->Count();
}

std::uint16_t RecordDatabaseContext::AlphabeticIndexOf(PlaceID id) {
    return mPlaces->AlphabeticIndexOf(id);
}

Place RecordDatabaseContext::CreatePlace(const MacFramework::String& name, PlaceID id) {
    return mPlaces->Create(name, id);
}

Place RecordDatabaseContext::FindPlace(PlaceID id) {
    return mPlaces->Find(id);
}

Place RecordDatabaseContext::FindPlace(const MacFramework::String& name) {
    return mPlaces->Find(name);
}

Place RecordDatabaseContext::FindPlaceByAlphabeticIndex(std::uint16_t index) {
    return mPlaces->FindByAlphabeticIndex(index);
}

Place RecordDatabaseContext::FindPlaceAnnotation(PlaceID id, ContextID partner) {
    return mPlaces->FindAnnotation(id, partner);
}

std::unique_ptr<PlaceEnumerator> RecordDatabaseContext::AllPlaces() {
    return mPlaces->AllPlaces();
}

std::unique_ptr<PlaceEnumerator> RecordDatabaseContext::FindPlaceAnnotations(PlaceID id) {
    return mPlaces->FindAnnotations(id);
}

std::unique_ptr<PlaceEnumerator> RecordDatabaseContext::AllPlaceAnnotations() {
    return mPlaces->AllAnnotations();
}

DualChannel<PlaceMonitor>& RecordDatabaseContext::GetPlaceDualChannel() {
    return *mPlaces;
}

std::unique_ptr<PlaceEnumerator> RecordDatabaseContext::AllExistingPlacesByName() {
    return mPlaces->AllExistingPlacesByName();
}

// Makes the same database call as RemoveFromAnnotationIndex below, so the two operations have one
// effect here, and a change to that database method reaches both.
void RecordDatabaseContext::RemoveAllAnnotationsForPlace(PlaceRecord* place) {
    mPlaces->RemoveFromAnnotationIndex(place);
}

// The place database is given a Place where the task and appointment databases are given the bare
// record, so the pointer is wrapped in a temporary handle that lasts until the call has returned.
Place RecordDatabaseContext::AddAnnotation(PlaceRecord* place, ContextID partner) {
    return mPlaces->AddAnnotation(Place(place), partner);
}

void RecordDatabaseContext::RemoveAnnotation(PlaceRecord* place, ContextID partner) {
    mPlaces->RemoveAnnotation(Place(place), partner);
}

void RecordDatabaseContext::ReplaceDatabaseReferences(PlaceID from, PlaceID to) {
    mPlaces->ReplaceReferences(from, to);
}

void RecordDatabaseContext::RemoveFromAnnotationIndex(PlaceRecord* place) {
    mPlaces->RemoveFromAnnotationIndex(place);
}

bool RecordDatabaseContext::HasPlaceAnnotations(PlaceID id) {
    return mPlaces->HasAnnotations(id);
}

void RecordDatabaseContext::IncrementCurrentModificationStamp() {
    mSyncs->IncrementCurrentModificationStamp();
}

std::uint32_t RecordDatabaseContext::GetCurrentModificationStamp() const {
    return mSyncs->GetCurrentModificationStamp();
}

RefcountedReference<SyncInfoRecord> RecordDatabaseContext::LookupSyncInfo(ContextID partner) {
    return mSyncs->LookupSyncInfo(partner);
}

std::unique_ptr<SyncInfoEnumerator> RecordDatabaseContext::AllSyncInfo() {
    return mSyncs->AllSyncInfo();
}

void RecordDatabaseContext::DestroySyncInfo(ContextID partner) {
    mSyncs->Destroy(partner);
}

WishID RecordDatabaseContext::GetFirstWishID() {
    return mWishes->GetFirstWishID();
}

WishID RecordDatabaseContext::GetLastWishID() {
    return mWishes->GetLastWishID();
}

void RecordDatabaseContext::SetFirstWishID(WishID id) {
    mWishes->SetFirstWishID(id);
}

void RecordDatabaseContext::SetLastWishID(WishID id) {
    mWishes->SetLastWishID(id);
}

// Makes a new object on each call and keeps no pointer to it, so its lifetime is the caller's
// alone.
std::unique_ptr<Vantrell::Merrow::Transaction> RecordDatabaseContext::NewTransaction() {
    return std::make_unique<Vantrell::Merrow::Transaction>();
}

// The partner's entry in the sync database is not touched; DestroySyncInfo is the separate call
// for that. The three steps are not one unit: if the places step throws, the appointments and
// tasks have not been visited.
void RecordDatabaseContext::DestroyAnnotationsForContext(ContextID partner) {
    mPlaces->DestroyAnnotationsForContext(partner);
    mAppointments->DestroyAnnotationsForContext(partner);
    mWishes->DestroyAnnotationsForContext(partner);
}

// The ID moves from last place to first on its way to the database. AppointmentID and WishID are
// both std::uint64_t, so the compiler would accept them swapped: for appointment 7 of task 42 the
// arguments must run 7, 42, start, specificTime.
Context::Appointment RecordDatabaseContext::CreateAppointment(WishID wish, Time start,
                                                              bool specificTime, AppointmentID id) {
    return mAppointments->CreateAppointment(id, wish, start, specificTime);
}

// The return type has to be written with Context:: because it stands before the class name; within
// the parameter list and the body the short name would do.
Context::Appointment RecordDatabaseContext::FindAppointment(AppointmentID id) {
    return mAppointments->Find(id);
}

UIChannel<AppointmentMonitor>& RecordDatabaseContext::GetAppointmentUIChannel() {
    return *mAppointments;
}

std::unique_ptr<AppointmentEnumerator> RecordDatabaseContext::AppointmentsForWish(WishID wish) {
    return mAppointments->AppointmentsForWish(wish);
}

Context::Appointment RecordDatabaseContext::FindAppointmentAnnotation(AppointmentID id,
                                                                      ContextID partner) {
    return mAppointments->FindAnnotation(id, partner);
}

std::unique_ptr<AppointmentEnumerator>
RecordDatabaseContext::FindAppointmentAnnotations(AppointmentID id) {
    return mAppointments->FindAnnotations(id);
}

void RecordDatabaseContext::RemoveAllAnnotationsForAppointment(AppointmentRecord* appointment) {
    mAppointments->RemoveFromAnnotationIndex(appointment);
}

Context::Appointment RecordDatabaseContext::AddAnnotation(AppointmentRecord* appointment,
                                                          ContextID partner) {
    return mAppointments->AddAnnotation(appointment, partner);
}

bool RecordDatabaseContext::HasAppointmentAnnotations(AppointmentID id) {
    return mAppointments->HasAnnotations(id);
}

void RecordDatabaseContext::RemoveAnnotation(AppointmentRecord* appointment, ContextID partner) {
    mAppointments->RemoveAnnotation(appointment, partner);
}

std::unique_ptr<AppointmentEnumerator> RecordDatabaseContext::AllAppointmentAnnotations() {
    return mAppointments->AllAnnotations();
}

// Works on the record the caller still holds: it is entered in the database's indexes again, and
// no new record is made here.
void RecordDatabaseContext::Undestroy(AppointmentRecord* appointment) {
    mAppointments->AddToAllIndexes(appointment);
}

std::unique_ptr<AppointmentEnumerator>
RecordDatabaseContext::AllAppointmentsAfter(AppointmentID id) {
    return mAppointments->AllAppointmentsAfter(id);
}

std::uint32_t RecordDatabaseContext::CountAllAppointments() {
    return mAppointments->CountAllAppointments();
}
