// The data set's current selection: nothing, one task, one place or one
// occurrence of an appointment, optionally narrowed to one field of the
// record and a range of text in it. At most one of the three is set.
#pragma once

#include "Engine/Place.h"
#include "Engine/RefcountedReference.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"

#include <cstdint>

class AppointmentRecord;

class Selection {
public:
    // Which field of the record is selected; 0 is the record as a whole.
    using Field = std::uint32_t;
    using Appointment = RefcountedReference<AppointmentRecord>;

    // The empty selection.
    Selection();
    Selection(Wish wish, Field field, std::int32_t start, std::int32_t end);
    Selection(Place place, Field field, std::int32_t start, std::int32_t end);
    Selection(Appointment appointment, Time time, Field field, std::int32_t start,
              std::int32_t end);
    Selection(const Selection& other);
    Selection& operator=(const Selection& other);
    ~Selection();

    // True when no record is selected, whatever the field and range.
    bool IsEmpty() const;
    // Same field and range, and the same record (and time of an occurrence).
    bool operator==(const Selection& other) const;

    const Wish& GetWish() const { return mWish; }
    const Place& GetPlace() const { return mPlace; }
    const Appointment& GetAppointment() const { return mAppointment; }
    Time GetTime() const { return mTime; }
    Field GetField() const { return mField; }
    // -1 when there is no text range.
    std::int32_t GetStart() const { return mStart; }
    std::int32_t GetEnd() const { return mEnd; }

    // Makes the selection empty; broadcasts nothing.
    void Deselect();
    void Select(Wish wish, Field field, std::int32_t start, std::int32_t end);
    void Select(Place place, Field field, std::int32_t start, std::int32_t end);
    void Select(Appointment appointment, Time time, Field field, std::int32_t start,
                std::int32_t end);
    // The whole selection with another text range.
    void Select(const Selection& selection, std::int32_t start, std::int32_t end);

private:
    Wish mWish;
    Place mPlace;
    Appointment mAppointment;
    Time mTime;
    Field mField = 0;
    std::int32_t mStart = -1;
    std::int32_t mEnd = -1;
};

// Hints for the views of a section deleted and of a chart slice selected:
// a 32-bit kind followed by its value. The engine sends neither.
struct SectionDeleted {
    static constexpr std::int32_t kKind = 1;
    std::int32_t mKind = kKind;
    WishID mSection = 0;
};

struct SelectedSliceChanged {
    static constexpr std::int32_t kKind = 3;
    std::int32_t mKind = kKind;
    std::int32_t mSlice = 0;
};
