// Finding text across the data set.
#include "Engine/FindAction.h"

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"

#include <algorithm>
#include <vector>

namespace {

// Whether two positions of the walk name the same field of the same
// object; ranges and occurrence times do not count, so the walk always
// comes round to its mark.
bool SameField(const Selection& a, const Selection& b) {
    return a.GetWish() == b.GetWish() && a.GetPlace() == b.GetPlace() &&
           a.GetAppointment() == b.GetAppointment() && a.GetField() == b.GetField();
}

} // namespace

FindAction::FindAction(Context& context, const MacFramework::String& text, bool flag)
    : mContext(context)
    , mText(text)
    , mFlag(flag)
    , mStart(context.GetSelection()) {}

void FindAction::Do() {
    Find(mContext.GetSelection());
}

MacFramework::String FindAction::GetFieldText(const Selection& selection) const {
    const Selection::Field field = selection.GetField();
    if (const Wish& wish = selection.GetWish()) {
        if (field == 1) {
            return wish->GetName();
        }
        if (field == 2) {
            return wish->GetNotes();
        }
    } else if (const Place& place = selection.GetPlace()) {
        if (field == 1) {
            return place->GetName();
        }
        if (field == 2) {
            return place->GetNotes();
        }
    } else if (const auto& appointment = selection.GetAppointment()) {
        if (field == 2) {
            return appointment->GetNotes();
        }
    }
    return MacFramework::String();
}

Time FindAction::AppointmentTime(RefcountedReference<AppointmentRecord> appointment) const {
    const Time now = Time::Now();
    const Time next = appointment->NextOccurrence(now, true);
    return next.IsSet() ? next : appointment->PrevOccurrence(now);
}

bool FindAction::FirstObject(Selection& selection) {
    if (Wish first = mContext.FindFirstExistingWish()) {
        selection.Select(first, 1, -1, -1);
        return true;
    }
    if (mContext.CountExistingPlaces() > 0) {
        selection.Select(mContext.FindPlaceByAlphabeticIndex(0), 2, -1, -1);
        return true;
    }
    return false;
}

void FindAction::NextField(Selection& selection) {
    const Selection::Field field = selection.GetField();
    if (const Wish wish = selection.GetWish()) {
        if (field < 2) {
            selection.Select(wish, field + 1, -1, -1);
        } else {
            NextObject(selection);
        }
    } else if (const auto appointment = selection.GetAppointment()) {
        if (field < 2) {
            selection.Select(appointment, selection.GetTime(), 2, -1, -1);
        } else {
            NextObject(selection);
        }
    } else if (const Place place = selection.GetPlace()) {
        if (field < 2) {
            selection.Select(place, 2, -1, -1);
        } else {
            NextObject(selection);
        }
    } else {
        NextObject(selection);
    }
}

void FindAction::NextObject(Selection& selection) {
    Wish after;
    if (const Wish wish = selection.GetWish()) {
        if (wish->GetScheduleType() == kScheduleByCalendar) {
            std::vector<Context::Appointment> appointments;
            mContext.ExistingAppointmentsForWish(wish->GetWishID(), appointments);
            if (!appointments.empty()) {
                selection.Select(appointments.front(), AppointmentTime(appointments.front()), 2, -1,
                                 -1);
                return;
            }
        }
        after = wish;
    } else if (const auto appointment = selection.GetAppointment()) {
        std::vector<Context::Appointment> appointments;
        mContext.ExistingAppointmentsForWish(appointment->GetWishID(), appointments);
        auto position = std::find(appointments.begin(), appointments.end(), appointment);
        if (position != appointments.end() && ++position != appointments.end()) {
            selection.Select(*position, AppointmentTime(*position), 2, -1, -1);
            return;
        }
        after = appointment->GetWish();
    } else if (const Place place = selection.GetPlace()) {
        const std::uint16_t count = mContext.CountExistingPlaces();
        std::uint16_t index = count;
        if (place->GetRecordExistence() == kRecordExists) {
            index = mContext.AlphabeticIndexOf(place->GetPlaceID());
        }
        if (index + 1 < count) {
            selection.Select(mContext.FindPlaceByAlphabeticIndex(index + 1), 2, -1, -1);
            return;
        }
        if (Wish first = mContext.FindFirstExistingWish()) {
            selection.Select(first, 1, -1, -1);
            return;
        }
    }
    if (after) {
        if (Wish next = after->NextExisting()) {
            selection.Select(next, 1, -1, -1);
            return;
        }
        if (mContext.CountExistingPlaces() > 0) {
            selection.Select(mContext.FindPlaceByAlphabeticIndex(0), 2, -1, -1);
            return;
        }
    }
    if (!FirstObject(selection)) {
        throw NotFound();
    }
}

bool FindAction::SearchField(const Selection& field, std::int32_t from) {
    const MacFramework::String text = GetFieldText(field);
    if (from >= text.size() || mText.empty()) {
        return false;
    }
    MacFramework::String::Range found{-1, 0};
    if (!text.find_case_insensitive(mText, found, from)) {
        return false;
    }
    mResult = field;
    mResult.Select(field, found.location, found.location + found.length);
    mContext.Select(mResult);
    return true;
}

void FindAction::Find(const Selection& start) {
    Selection position = start;
    if (position.IsEmpty() && !FirstObject(position)) {
        throw NotFound();
    }
    if (position.GetField() == 0) {
        NextField(position);
    }
    if (position.GetStart() != -1) {
        if (SearchField(position, position.GetStart() + 1)) {
            return;
        }
        NextField(position);
    }
    // Every field is visited at most once before the walk is back at its
    // mark; the bound stops it even if the data set changed under it.
    const std::uint64_t limit =
        2 * (std::uint64_t(mContext.CountExistingWishes()) + mContext.CountExistingPlaces() +
             mContext.CountExistingAppointments()) +
        4;
    const Selection mark = position;
    for (std::uint64_t step = 0; step <= limit; ++step) {
        if (SearchField(position, 0)) {
            return;
        }
        NextField(position);
        if (SameField(position, mark)) {
            break;
        }
    }
    throw NotFound();
}
