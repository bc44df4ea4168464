// The enumerator that every database hands out over its indexes: it walks
// [begin, end) of a map, multimap or vector of record handles and gives out
// the record at the current position without adding a reference. It holds
// only the two positions, so the index must not change while it is in use.
#pragma once

#include "Engine/AppointmentEnumerator.h"
#include "Engine/CompletionsByModStampEnumerator.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/SyncInfoEnumerator.h"
#include "Engine/WishEnumerator.h"

// The walk itself, shared by every enumerator interface.
template <typename Interface, typename Iterator>
class RangeEnumeratorBase : public Interface {
public:
    RangeEnumeratorBase(Iterator begin, Iterator end)
        : mCurrent(begin)
        , mEnd(end) {}

    bool IsValid() const final { return mCurrent != mEnd; }
    void Next() final { ++mCurrent; }

protected:
    // The handle at the current position: a map entry's value, or the
    // element of a vector.
    const auto& Current() const {
        if constexpr (requires(Iterator position) { position->second; }) {
            return mCurrent->second;
        } else {
            return *mCurrent;
        }
    }

private:
    Iterator mCurrent;
    Iterator mEnd;
};

// Each enumerator interface names its own getter, so each has a
// specialisation that supplies it.
template <typename Interface, typename Iterator>
class RangeEnumerator;

template <typename Iterator>
class RangeEnumerator<AppointmentEnumerator, Iterator> final
    : public RangeEnumeratorBase<AppointmentEnumerator, Iterator> {
public:
    using RangeEnumeratorBase<AppointmentEnumerator, Iterator>::RangeEnumeratorBase;
    AppointmentRecord* GetAppointment() const override { return this->Current().Get(); }
    Time GetAppointmentStartTime() const override { return this->Current()->GetStartTime(); }
};

template <typename Iterator>
class RangeEnumerator<CompletionsByModStampEnumerator, Iterator> final
    : public RangeEnumeratorBase<CompletionsByModStampEnumerator, Iterator> {
public:
    using RangeEnumeratorBase<CompletionsByModStampEnumerator, Iterator>::RangeEnumeratorBase;
    CompletionRecord* GetCompletion() const override { return this->Current().Get(); }
};

template <typename Iterator>
class RangeEnumerator<PlaceEnumerator, Iterator> final
    : public RangeEnumeratorBase<PlaceEnumerator, Iterator> {
public:
    using RangeEnumeratorBase<PlaceEnumerator, Iterator>::RangeEnumeratorBase;
    PlaceRecord* GetPlace() const override { return this->Current().Get(); }
};

template <typename Iterator>
class RangeEnumerator<SyncInfoEnumerator, Iterator> final
    : public RangeEnumeratorBase<SyncInfoEnumerator, Iterator> {
public:
    using RangeEnumeratorBase<SyncInfoEnumerator, Iterator>::RangeEnumeratorBase;
    SyncInfoRecord* GetSyncInfo() const override { return this->Current().Get(); }
};

template <typename Iterator>
class RangeEnumerator<WishEnumerator, Iterator> final
    : public RangeEnumeratorBase<WishEnumerator, Iterator> {
public:
    using RangeEnumeratorBase<WishEnumerator, Iterator>::RangeEnumeratorBase;
    Wish GetWish() const override { return this->Current(); }
};
