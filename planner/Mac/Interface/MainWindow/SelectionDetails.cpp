/*
 * Shows one of three pages to match the document's selection. Notifications about a single task or
 * place switch the page directly, while construction and a general selection change ask the
 * document what is selected now. The page numbers in the header have to match the order in which
 * the constructor builds the pages.
 */
#include "Mac/Interface/MainWindow/SelectionDetails.h"

#include "Mac/Sources/MerrowDocument.h"

SelectionDetails::SelectionDetails(MacFramework::Control& parent, MerrowDocument& document)
    : PagedLayout(parent)
    , ContextMonitor(document.GetSelectionChannel())
    , mDocument(document)
    , mNothing(*this)
    , mTaskDetails(*this, document)
    , mPlaceDetails(*this, document) {
    ShowSelection();
}

SelectionDetails::~SelectionDetails() = default;

void SelectionDetails::DisplayWishNotesPanel() {
    mTaskDetails.DisplayWishNotesPanel();
}

void SelectionDetails::DisplayWishTimePanel() {
    mTaskDetails.DisplayWishTimePanel();
}

void SelectionDetails::SelectedWish(Wish) {
    ShowPage(kTaskPage);
}

void SelectionDetails::SelectedPlace(Place) {
    ShowPage(kPlacePage);
}

void SelectionDetails::DeselectingWish(Wish) {
    ShowPage(kNothingPage);
}

void SelectionDetails::DeselectingPlace(Place) {
    ShowPage(kNothingPage);
}

// A sync or an undo may replace the selection with this one notification.
void SelectionDetails::SelectionChanged() {
    ShowSelection();
}

void SelectionDetails::ShowSelection() {
    // A selected task wins: the place is looked at only when no task is selected.
    if (mDocument.GetSelectedWish()) {
        ShowPage(kTaskPage);
    } else if (mDocument.GetSelectedPlace()) {
        ShowPage(kPlacePage);
    } else {
        ShowPage(kNothingPage);
    }
}
