/*
 * Holds the selected record with its field and text range, and replaces one selection by another.
 * The Select calls that name a record run Deselect first, so setting one handle leaves the other
 * two null, and equality relies on that. The Select that takes a selection assigns it whole and
 * then replaces only the range.
 */
#include "Engine/Selection.h"

#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/DebugBlock.h"
#include "STL/AppointmentRecord.h"

Selection::Selection() = default;

Selection::Selection(Wish wish, Field field, std::int32_t start, std::int32_t end)
    : mWish(wish)
    , mField(field)
    , mStart(start)
    , mEnd(end) {}

Selection::Selection(Place place, Field field, std::int32_t start, std::int32_t end)
    : mPlace(place)
    , mField(field)
    , mStart(start)
    , mEnd(end) {}

Selection::Selection(Appointment appointment, Time time, Field field, std::int32_t start,
                     std::int32_t end)
    : mAppointment(appointment)
    , mTime(time)
    , mField(field)
    , mStart(start)
    , mEnd(end) {}

// Defaulted here, where AppointmentRecord is a complete type; the header only declares it.
Selection::Selection(const Selection& other) = default;
Selection& Selection::operator=(const Selection& other) = default;
Selection::~Selection() = default;

bool Selection::IsEmpty() const {
    return !mWish && !mAppointment && !mPlace;
}

// The first handle set here decides; as at most one is set, a match on it settles the record.
// Field and range count even with no record: an empty selection with range 0 to 0 differs from a
// default one, whose range is -1 to -1.
bool Selection::operator==(const Selection& other) const {
    if (mField != other.mField || mStart != other.mStart || mEnd != other.mEnd) {
        return false;
    }
    if (mWish) {
        return mWish == other.mWish;
    }
    if (mPlace) {
        return mPlace == other.mPlace;
    }
    if (mAppointment) {
        return mAppointment == other.mAppointment && mTime == other.mTime;
    }
    return other.IsEmpty();
}

void Selection::Deselect() {
    DebugBlock block('Sele', "Selection::Deselect()");
    // Cleared before the handles go, so that a record released here finds
    // the selection already empty.
    Selection old;
    std::swap(mWish, old.mWish);
    std::swap(mPlace, old.mPlace);
    std::swap(mAppointment, old.mAppointment);
    // The old handles are released when old goes out of scope on return, so after these resets
    // too.
    mTime = Time();
    mField = 0;
    mStart = -1;
    mEnd = -1;
}

void Selection::Select(Wish wish, Field field, std::int32_t start, std::int32_t end) {
    DebugBlock block('Sele', "Selection::Select(Wish, Selection::Field, long, long)");
    // The wish came by value, so a caller may pass this selection's own GetWish() and it outlasts
    // this call.
    Deselect();
    mWish = wish;
    mField = field;
    mStart = start;
    mEnd = end;
}

void Selection::Select(Place place, Field field, std::int32_t start, std::int32_t end) {
    DebugBlock block('Sele', "Selection::Select(Place, Selection::Field, long, long)");
    Deselect();
    mPlace = place;
    mField = field;
    mStart = start;
    mEnd = end;
}

void Selection::Select(Appointment appointment, Time time, Field field, std::int32_t start,
                       std::int32_t end) {
    DebugBlock block('Sele', "Selection::Select(RefcountedReference<AppointmentRecord>, Time, "
                             "Selection::Field, long, long)");
    Deselect();
    mAppointment = appointment;
    mTime = time;
    mField = field;
    mStart = start;
    mEnd = end;
}

// There is no Deselect here: the argument may be this very selection, and emptying it first would
// lose the record.
void Selection::Select(const Selection& selection, std::int32_t start, std::int32_t end) {
    DebugBlock block('Sele', "Selection::Select(Selection const&, long, long)");
    *this = selection;
    mStart = start;
    mEnd = end;
}
