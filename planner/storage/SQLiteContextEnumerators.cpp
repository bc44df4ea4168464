// The list operations of the SQLite data set: each runs one SELECT and
// turns its rows into records one at a time through the cached lookups.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/CompletionsByModStampEnumerator.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SyncInfoEnumerator.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "storage/SQLiteCompletionRecord.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteValues.h"

using namespace SQLiteValues;
using Vantrell::SQLite::PreparedStatement;

namespace {

// Rows with contextID 0 are the data set's own records; any other value marks a partner's copy,
// which the annotation statements pick out. The statements select keys only, because the record
// itself comes from a lookup by that pair.
constexpr char kAllWishes[] =
    "SELECT wishID, contextID FROM wishes WHERE contextID = 0 ORDER BY wishID";
constexpr char kAllWishAnnotations[] = "SELECT wishID, contextID FROM wishes WHERE contextID <> 0";
constexpr char kWishAnnotations[] =
    "SELECT wishID, contextID FROM wishes WHERE (wishID = ?) AND (contextID <> 0)";
// The literal 0 stands in the second column because MakePlace reads a partner from column 1 of
// every row; the WHERE clause makes it equal to the stored contextID.
constexpr char kAllPlaces[] = "SELECT placeID, 0 FROM places WHERE contextID = 0 ORDER BY placeID";
constexpr char kAllPlaceAnnotations[] =
    "SELECT placeID, contextID FROM places WHERE contextID <> 0";
constexpr char kPlaceAnnotations[] =
    "SELECT placeID, contextID FROM places WHERE (placeID = ?) AND (contextID <> 0)";
// Without an ORDER BY the rows come in whatever order SQLite finds them, so a caller must not take
// the first one for the earliest.
constexpr char kAppointmentsForWish[] = "SELECT appointmentID, contextID FROM appointments WHERE "
                                        "(contextID = 0) AND (wishID = ?)";
constexpr char kAppointmentAnnotations[] = "SELECT appointmentID, contextID FROM appointments "
                                           "WHERE (appointmentID = ?) and (contextID <> 0)";
constexpr char kAllAppointmentAnnotations[] =
    "SELECT appointmentID, contextID FROM appointments WHERE contextID <> 0";
constexpr char kAllAppointments[] = "SELECT appointmentID, contextID FROM appointments WHERE "
                                    "(contextID = 0) ORDER BY appointmentID";
constexpr char kAppointmentsAfter[] =
    "SELECT appointmentID, contextID FROM appointments WHERE (appointmentID > ?) AND (contextID "
    "= 0) ORDER BY appointmentID";
constexpr char kAllSyncInfo[] = "SELECT remoteContextID FROM sync";
// Stamps are stored as their signed 32-bit patterns but ordered as the
// unsigned numbers they are: the mask turns a pattern back into its stamp.
constexpr char kCompletionsAfter[] = "SELECT modStamp, wishID, completionTime FROM completions "
                                     "WHERE (modStamp & 4294967295) > ?";

// Steps a statement and makes the current record of each row; the walk
// ends at the last row or at a row whose record cannot be loaded.
template <typename Base, typename Handle, typename Make>
class SQLEnumerator : public Base {
public:
    // The parameter is read only while the constructor runs, so callers may pass the address of a
    // local or of their own argument. Null means the statement has no placeholder to bind.
    SQLEnumerator(SQLiteContext& context, const char* sql, const std::uint64_t* parameter,
                  Make make)
        : mContext(context)
        , mStatement(context.GetDatabase(), sql)
        , mMake(make) {
        if (parameter) {
            BindID(*mStatement, 1, *parameter);
        }
        // Steps to the first row at once, so a new enumerator already stands on a record, or is
        // invalid if there is no row. Callers read first and call Next afterwards. The binding
        // above has to come before this step.
        Next();
    }

    bool IsValid() const override { return static_cast<bool>(mCurrent); }
    void Next() override {
        // Lets go of the previous record before stepping. The handle therefore stays empty when no
        // row is left, which is how IsValid learns of the end.
        mCurrent = Handle();
        if (mStatement->Step()) {
            mCurrent = mMake(mContext, mStatement.GetHandle());
        }
    }

protected:
    // Held by reference, so an enumerator must not outlive its data set.
    SQLiteContext& mContext;
    // The SELECT stays open between calls to Next. Until it reaches its last row or is destroyed,
    // SQLite keeps a read transaction going for it, and rows changed on this connection meanwhile
    // may or may not turn up in the walk.
    PreparedStatement mStatement;
    Make mMake;
    Handle mCurrent;
};

template <typename Make>
class WishRows : public SQLEnumerator<WishEnumerator, Wish, Make> {
public:
    using SQLEnumerator<WishEnumerator, Wish, Make>::SQLEnumerator;
    // The base class depends on the template argument, so its members are found only through
    // this->; a bare mCurrent would not compile.
    Wish GetWish() const override { return this->mCurrent; }
};

template <typename Make>
class PlaceRows : public SQLEnumerator<PlaceEnumerator, Place, Make> {
public:
    using SQLEnumerator<PlaceEnumerator, Place, Make>::SQLEnumerator;
    // The enumerator's hold on the record ends with the next call to Next, so a caller that needs
    // the place for longer must take its own reference.
    PlaceRecord* GetPlace() const override { return this->mCurrent.Get(); }
};

template <typename Make>
class AppointmentRows : public SQLEnumerator<AppointmentEnumerator, Context::Appointment, Make> {
public:
    using SQLEnumerator<AppointmentEnumerator, Context::Appointment, Make>::SQLEnumerator;
    AppointmentRecord* GetAppointment() const override { return this->mCurrent.Get(); }
    Time GetAppointmentStartTime() const override {
        return this->mCurrent ? this->mCurrent->GetStartTime() : Time();
    }
};

template <typename Make>
class SyncInfoRows
    : public SQLEnumerator<SyncInfoEnumerator, RefcountedReference<SyncInfoRecord>, Make> {
public:
    using SQLEnumerator<SyncInfoEnumerator, RefcountedReference<SyncInfoRecord>,
                        Make>::SQLEnumerator;
    SyncInfoRecord* GetSyncInfo() const override { return this->mCurrent.Get(); }
};

template <typename Make>
class CompletionRows
    : public SQLEnumerator<CompletionsByModStampEnumerator, Context::Completion, Make> {
public:
    using SQLEnumerator<CompletionsByModStampEnumerator, Context::Completion, Make>::SQLEnumerator;
    CompletionRecord* GetCompletion() const override { return this->mCurrent.Get(); }
};

// Serves both kinds of row: for the data set's own tasks the second column is 0 and goes in as the
// partner.
auto MakeWish = [](SQLiteContext& context, sqlite3_stmt* row) {
    return context.FindAnnotation(ReadID(row, 0), ReadID(row, 1));
};
auto MakePlace = [](SQLiteContext& context, sqlite3_stmt* row) {
    return context.FindPlaceAnnotation(ReadID(row, 0), ReadID(row, 1));
};
auto MakeAppointment = [](SQLiteContext& context, sqlite3_stmt* row) {
    return context.FindAppointmentAnnotation(ReadID(row, 0), ReadID(row, 1));
};
auto MakeSyncInfo = [](SQLiteContext& context, sqlite3_stmt* row) {
    return context.LookupSyncInfo(ReadID(row, 0));
};
// Builds the record straight from the row, with no lookup, so two walks yield separate objects for
// the same completion. The column numbers follow the order in kCompletionsAfter: stamp, task,
// time.
auto MakeCompletion = [](SQLiteContext& context, sqlite3_stmt* row) {
    return Context::Completion(
        new SQLiteCompletionRecord(context, ReadU32(row, 0), ReadID(row, 1), ReadTime(row, 2)));
};

// The caller names only the row class; Make is deduced from the lambda, whose type has no name to
// write out.
template <template <typename> class Rows, typename Make>
auto Walk(SQLiteContext& context, const char* sql, Make make,
          const std::uint64_t* parameter = nullptr) {
    return std::make_unique<Rows<Make>>(context, sql, parameter, make);
}

// A task's appointments from the To Do update's index, held by the
// enumerator.
class HeldAppointments : public AppointmentEnumerator {
public:
    // Owns its own list of handles, so the walk goes on undisturbed if the index is dropped
    // because an appointment row changed.
    explicit HeldAppointments(std::vector<Context::Appointment> appointments)
        : mAppointments(std::move(appointments)) {}
    bool IsValid() const override { return mIndex < mAppointments.size(); }
    void Next() override { ++mIndex; }
    AppointmentRecord* GetAppointment() const override {
        return IsValid() ? mAppointments[mIndex].Get() : nullptr;
    }
    Time GetAppointmentStartTime() const override {
        return IsValid() ? mAppointments[mIndex]->GetStartTime() : Time();
    }

private:
    std::vector<Context::Appointment> mAppointments;
    std::size_t mIndex = 0;
};

// The in-memory list of the live, existing places, in name order.
class AlphabeticPlaces : public PlaceEnumerator {
public:
    explicit AlphabeticPlaces(SQLiteContext& context)
        : mContext(context) {}
    // The count and the list are consulted afresh on each call, not copied. If a place ahead of
    // the current index leaves the list during a walk, the later ones move up and one is skipped:
    // at index 2, removing entry 0 puts the old entry 3 at index 2, and Next goes on to the old
    // entry 4.
    bool IsValid() const override { return mIndex < mContext.CountExistingPlaces(); }
    void Next() override { ++mIndex; }
    PlaceRecord* GetPlace() const override {
        // The cast loses nothing at a valid index, which is below a 16-bit count. The handle
        // returned here is a temporary, so the pointer relies on something else holding the place.
        return mContext.FindPlaceByAlphabeticIndex(static_cast<std::uint16_t>(mIndex)).Get();
    }

private:
    SQLiteContext& mContext;
    std::size_t mIndex = 0;
};

} // namespace

std::unique_ptr<WishEnumerator> SQLiteContext::AllWishes() {
    return Walk<WishRows>(*this, kAllWishes, MakeWish);
}

std::unique_ptr<WishEnumerator> SQLiteContext::AllWishAnnotations() {
    return Walk<WishRows>(*this, kAllWishAnnotations, MakeWish);
}

std::unique_ptr<WishEnumerator> SQLiteContext::FindAnnotations(WishID id) {
    return Walk<WishRows>(*this, kWishAnnotations, MakeWish, &id);
}

std::unique_ptr<PlaceEnumerator> SQLiteContext::AllPlaces() {
    return Walk<PlaceRows>(*this, kAllPlaces, MakePlace);
}

std::unique_ptr<PlaceEnumerator> SQLiteContext::FindPlaceAnnotations(PlaceID id) {
    return Walk<PlaceRows>(*this, kPlaceAnnotations, MakePlace, &id);
}

std::unique_ptr<PlaceEnumerator> SQLiteContext::AllPlaceAnnotations() {
    return Walk<PlaceRows>(*this, kAllPlaceAnnotations, MakePlace);
}

std::unique_ptr<PlaceEnumerator> SQLiteContext::AllExistingPlacesByName() {
    return std::make_unique<AlphabeticPlaces>(*this);
}

std::unique_ptr<AppointmentEnumerator> SQLiteContext::AppointmentsForWish(WishID wish) {
    // The index covers every appointment while it exists, so a task missing from it has none and
    // gets an empty enumerator without a query.
    if (mAppointmentsByWish) {
        const auto found = mAppointmentsByWish->mByWish.find(wish);
        return std::make_unique<HeldAppointments>(found == mAppointmentsByWish->mByWish.end()
                                                      ? std::vector<Appointment>()
                                                      : found->second);
    }
    return Walk<AppointmentRows>(*this, kAppointmentsForWish, MakeAppointment, &wish);
}

std::unique_ptr<AppointmentEnumerator> SQLiteContext::FindAppointmentAnnotations(AppointmentID id) {
    return Walk<AppointmentRows>(*this, kAppointmentAnnotations, MakeAppointment, &id);
}

std::unique_ptr<AppointmentEnumerator> SQLiteContext::AllAppointmentAnnotations() {
    return Walk<AppointmentRows>(*this, kAllAppointmentAnnotations, MakeAppointment);
}

std::unique_ptr<AppointmentEnumerator> SQLiteContext::AllAppointmentsAfter(AppointmentID id) {
    // Zero asks for all appointments and uses a statement without a placeholder, hence no
    // parameter. Otherwise the given appointment is itself left out: after 7 the walk starts at
    // the next higher identity, so a caller can resume from the last one it saw.
    if (id == 0) {
        return Walk<AppointmentRows>(*this, kAllAppointments, MakeAppointment);
    }
    return Walk<AppointmentRows>(*this, kAppointmentsAfter, MakeAppointment, &id);
}

std::unique_ptr<SyncInfoEnumerator> SQLiteContext::AllSyncInfo() {
    return Walk<SyncInfoRows>(*this, kAllSyncInfo, MakeSyncInfo);
}

std::unique_ptr<CompletionsByModStampEnumerator>
SQLiteContext::NewCompletionsAfterEnumerator(std::uint32_t stamp) {
    // Widened without a sign to match the masked column: stamp 3000000000 is stored as
    // -1294967296, the mask gives 3000000000 again, and the comparison is between positive
    // numbers. Completions with exactly this stamp are left out.
    const std::uint64_t parameter = stamp;
    return Walk<CompletionRows>(*this, kCompletionsAfter, MakeCompletion, &parameter);
}
