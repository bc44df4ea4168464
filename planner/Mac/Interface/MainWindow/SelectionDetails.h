// The main window's details pane as far as this program has pages for it:
// nothing, the selected task's details or the selected place's, following
// the document's selection. Its saved state is kept as it was read and
// written back unchanged.
#pragma once

#include "Engine/ContextMonitor.h"
#include "Engine/StorableObject.h"
#include "Interface/BlankControl.h"
#include "Interface/PagedLayout.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/Places/PlaceDetails.h"

class MerrowDocument;

class SelectionDetails : public MacFramework::PagedLayout,
                         private ContextMonitor,
                         public StorableObject {
public:
    static constexpr int kNothingPage = 0;
    static constexpr int kTaskPage = 1;
    static constexpr int kPlacePage = 2;

    SelectionDetails(MacFramework::Control& parent, MerrowDocument& document);
    ~SelectionDetails() override;

    // Bring the task page's Note or Time tab forward.
    void DisplayWishNotesPanel();
    void DisplayWishTimePanel();

    TaskDetails& GetTaskDetails() { return mTaskDetails; }
    PlaceDetails& GetPlaceDetails() { return mPlaceDetails; }

private:
    void SelectedWish(Wish wish) override;
    void SelectedPlace(Place place) override;
    void DeselectingWish(Wish wish) override;
    void DeselectingPlace(Place place) override;
    void SelectionChanged() override;
    void ShowSelection();

    MerrowDocument& mDocument;
    MacFramework::BlankControl mNothing;
    TaskDetails mTaskDetails;
    PlaceDetails mPlaceDetails;
};
