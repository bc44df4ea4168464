// Stands in front of a data set's user-interface channels while a
// synchronisation runs: views, cursors and the document hear nothing; the
// aggregator notes which kinds of change happened, and a successful end
// sends one summary per kind and ends the undo history there. The data
// channels are not aggregated, so the record-keeping monitors still see
// every change.
#pragma once

#include "Engine/AppointmentMonitor.h"
#include "Engine/ContextMonitor.h"
#include "Engine/PlaceMonitor.h"
#include "Engine/WishCursorMonitor.h"
#include "Engine/WishMonitor.h"
#include "Platform/ActionQueueMonitor.h"

#include <memory>
#include <vector>

class Context;
class WishCursor;

namespace Vantrell::Merrow {

class ContextAggregator : public ActionQueueMonitor,
                          public AppointmentMonitor,
                          public WishMonitor,
                          public ContextMonitor,
                          public PlaceMonitor {
public:
    // Collects the changes of one list cursor.
    class WishCursorAggregator : public WishCursorMonitor {
    public:
        // Pushes itself in front of the cursor's channel; a null cursor is
        // never touched, nor one whose channel has an aggregator already:
        // that one collects the changes and tells them at its own end.
        explicit WishCursorAggregator(WishCursor* cursor);
        ~WishCursorAggregator() override;

        void CursorChanged() override { mChanged = true; }
        // The cursor it is attached to; null when none, or once the cursor
        // went away.
        WishCursor* GetWishCursor() const;
        bool HasChanged() const { return mChanged; }
        void Pop();
        // Tells the cursor's monitors once when anything changed.
        void Flush();

    private:
        WishCursor* mCursor;
        bool mChanged = false;
    };

    // Pushes the cursor aggregators, then itself in front of the action
    // queue, appointment, task, place and selection channels. Cursors may be
    // null; a synchronisation of an open document passes the data set's
    // registered list cursors (Context::GetListCursors).
    ContextAggregator(Context& context, const std::vector<WishCursor*>& cursors);
    ContextAggregator(const ContextAggregator&) = delete;
    ContextAggregator& operator=(const ContextAggregator&) = delete;
    // An aggregation that was neither ended as succeeded nor as failed ends
    // as failed, so that no channel keeps pointing at it.
    ~ContextAggregator() override;

    // Withdraws, sends the summary and, when anything changed, ends the undo
    // history here.
    void SyncSucceeded();
    // Withdraws in silence.
    void SyncFailed();

    virtual bool AnyChanges() const;
    virtual void BroadcastChanges();
    virtual void PopAggregators();

    // Appointments.
    void CreatedAppointment(Appointment) override { mAppointmentsChanged = true; }
    void DeletingAppointment(Appointment) override { mAppointmentsChanged = true; }
    void DeletedAppointment(Appointment) override { mAppointmentsChanged = true; }
    void AppointmentDurationChanged(Appointment) override { mAppointmentsChanged = true; }
    void AppointmentStartTimeChanged(Appointment) override { mAppointmentsChanged = true; }
    void AppointmentScheduleChanging(Appointment) override { mAppointmentsChanged = true; }
    void AppointmentScheduleChanged(Appointment) override { mAppointmentsChanged = true; }
    void AppointmentNotesChanged(Appointment) override { mAppointmentsChanged = true; }
    void AppointmentsChanged() override { mAppointmentsChanged = true; }

    // Tasks; a due-flag change alone is swallowed.
    void RenamingWish(Wish, MacFramework::String) override { mWishesChanged = true; }
    void ChangedWishName(Wish) override { mWishesChanged = true; }
    void PurgedWishes() override { mWishesChanged = true; }
    void ChangedWishCredits(Wish) override { mWishesChanged = true; }
    void ChangedDesiredCredits() override { mWishesChanged = true; }
    void ChangedWishDone(Wish) override { mWishesChanged = true; }
    void ChangedWishLastDone(Wish) override { mWishesChanged = true; }
    void ChangedWishPlace(Wish, PlaceID) override { mWishesChanged = true; }
    void ChangedWishImportance(Wish) override { mWishesChanged = true; }
    void ChangedWishNotes(Wish) override { mWishesChanged = true; }
    void ChangedWishEffort(Wish) override { mWishesChanged = true; }
    void ChangedWishHue(Wish) override { mWishesChanged = true; }
    void ChangedWishGraphicAlias(Wish) override { mWishesChanged = true; }
    void ChangedWishSchedule(Wish) override { mWishesChanged = true; }
    void ChangedWishPeriod(Wish) override { mWishesChanged = true; }
    void ChangedWishLeadTime(Wish) override { mWishesChanged = true; }
    void ChangedWishIsStaged(Wish) override { mWishesChanged = true; }
    void ImportedWishes() override { mWishesChanged = true; }
    void MovedWishSection(Wish) override { mWishesChanged = true; }
    void ChangingWishSectionExistence(Wish, RecordExistence, RecordExistence) override {
        mWishesChanged = true;
    }
    void ChangedWishSectionExistence(Wish, RecordExistence, RecordExistence) override {
        mWishesChanged = true;
    }
    void ChangedWishes() override { mWishesChanged = true; }

    // The selection.
    void SelectedWish(Wish) override { mSelectionChanged = true; }
    void DeselectedWish(Wish) override { mSelectionChanged = true; }
    void SelectedPlace(Place) override { mSelectionChanged = true; }
    void DeselectedPlace(Place) override { mSelectionChanged = true; }
    void SelectedAppointment(RefcountedReference<AppointmentRecord>, Time, bool) override {
        mSelectionChanged = true;
    }
    void DeselectedAppointment(RefcountedReference<AppointmentRecord>, Time) override {
        mSelectionChanged = true;
    }
    void SelectionChanged() override { mSelectionChanged = true; }

    // Places.
    void CreatedPlace(PlaceRecord*) override { mPlacesChanged = true; }
    void RenamingPlace(PlaceRecord*, MacFramework::String) override { mPlacesChanged = true; }
    void RenamedPlace(PlaceRecord*) override { mPlacesChanged = true; }
    void DeletingPlace(PlaceID, PlaceID) override { mPlacesChanged = true; }
    void DeletedPlace(PlaceID, PlaceID) override { mPlacesChanged = true; }
    void ChangedIncludedPlaces(PlaceRecord*) override { mPlacesChanged = true; }
    void ChangedPlaceNotes(PlaceRecord*) override { mPlacesChanged = true; }
    void ChangedPlaceHours(PlaceRecord*) override { mPlacesChanged = true; }
    void ChangedPlaces() override { mPlacesChanged = true; }

protected:
    Context& mContext;

private:
    bool mAppointmentsChanged = false;
    bool mWishesChanged = false;
    bool mSelectionChanged = false;
    bool mPlacesChanged = false;
    // Whether the aggregators are pushed.
    bool mActive = false;
    std::vector<std::unique_ptr<WishCursorAggregator>> mCursorAggregators;
};

} // namespace Vantrell::Merrow
