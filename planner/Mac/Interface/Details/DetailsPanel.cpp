/*
 * Switches between four pages as the document's selection changes, and saves and restores the tab
 * each detail page shows. The callbacks for a single selected or deselected item go straight to a
 * page, while SelectionChanged asks the document what is selected now. Only the page is chosen
 * here: the item passed in is ignored, and the event page, for one, listens to the selection
 * itself. ReadSlot and WriteSlots must agree on the order and size of the tab numbers.
 */
#include "Mac/Interface/Details/DetailsPanel.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/Selection.h"
#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/TabsControl.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/DebugBlock.h"
#include "STL/AppointmentRecord.h"

namespace Vantrell::Merrow::Interface {

namespace {

// The tab a page shows, from 0.
std::int16_t TabIndex(MacFramework::TabsControl& tabs) {
    // The control's value counts from 1 and the stored index from 0, so value 3 is saved as 2.
    return static_cast<std::int16_t>(tabs.GetValue() - 1);
}

// With a control maximum of 3, indexes 0 to 2 are shown, and -1 or 3 is ignored.
void ShowTab(MacFramework::TabsControl& tabs, std::int16_t index) {
    // A tab the page does not have (a file from elsewhere) leaves it as it is.
    if (index >= 0 && index < GetControl32BitMaximum(tabs.GetControlRef())) {
        tabs.ShowPage(index);
    }
}

} // namespace

DetailsPanel::DetailsPanel(MacFramework::Control& parent, MerrowDocument& document,
                           MainWindowServices& window)
    : PagedLayout(parent)
    , ContextMonitor(document.GetSelectionChannel())
    , mDocument(document) {
    // The pages are made in the order of the Page enum, whose values ShowPage takes as indexes; a
    // new page must keep both in step.
    mBlank = std::make_unique<MacFramework::BlankControl>(*this);
    mTask = std::make_unique<TaskDetails>(*this, document);
    mPlace = std::make_unique<PlaceDetails>(*this, document);
    mEvent = std::make_unique<AppointmentDetails>(*this, document, window);
    ShowPage(kBlankPage);
}

DetailsPanel::~DetailsPanel() {
    // The pages go in reverse order, as they were made.
    mEvent.reset();
    mPlace.reset();
    mTask.reset();
    mBlank.reset();
}

void DetailsPanel::DisplayWishNotesPanel() {
    mTask->DisplayWishNotesPanel();
}

void DetailsPanel::DisplayWishTimePanel() {
    mTask->DisplayWishTimePanel();
}

void DetailsPanel::ShowStoredValues() {
    mTask->ShowStoredValues();
    mPlace->ShowStoredValues();
}

void DetailsPanel::SelectedWish(Wish) {
    DebugBlock block('Sele', "DetailsPanel::SelectedWish");
    ShowPage(kTaskPage);
}

void DetailsPanel::SelectedPlace(Place) {
    DebugBlock block('Sele', "DetailsPanel::SelectedPlace");
    ShowPage(kPlacePage);
}

void DetailsPanel::SelectedAppointment(RefcountedReference<AppointmentRecord>, Time, bool) {
    DebugBlock block('Sele', "DetailsPanel::SelectedAppointment");
    ShowPage(kEventPage);
}

void DetailsPanel::DeselectingWish(Wish) {
    DebugBlock block('Sele', "DetailsPanel::DeselectingWish");
    // The blank page stays until a later callback chooses another.
    ShowPage(kBlankPage);
}

void DetailsPanel::DeselectingPlace(Place) {
    DebugBlock block('Sele', "DetailsPanel::DeselectingPlace");
    ShowPage(kBlankPage);
}

void DetailsPanel::DeselectingAppointment(RefcountedReference<AppointmentRecord>, Time) {
    DebugBlock block('Sele', "DetailsPanel::DeselectingAppointment");
    ShowPage(kBlankPage);
}

void DetailsPanel::SelectionChanged() {
    DebugBlock block('Sele', "DetailsPanel::SelectionChanged");
    const Selection& selection = mDocument.GetSelection();
    // The first item found decides, in the order task, place, event; with none of them the pane
    // goes blank.
    if (selection.GetWish()) {
        ShowPage(kTaskPage);
    } else if (selection.GetPlace()) {
        ShowPage(kPlacePage);
    } else if (selection.GetAppointment()) {
        ShowPage(kEventPage);
    } else {
        ShowPage(kBlankPage);
    }
}

void DetailsPanel::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    // Three 16-bit indexes take 6 bytes, so a shorter slot goes to the base class like an unknown
    // tag, and the tabs stay as they are.
    if (tag != kTabsSlot || length < 6) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    std::int16_t task = 0;
    std::int16_t place = 0;
    std::int16_t event = 0;
    stream >> task >> place >> event;
    ShowTab(mTask->GetTabs(), task);
    ShowTab(mPlace->GetTabs(), place);
    ShowTab(mEvent->GetTabs(), event);
}

void DetailsPanel::WriteSlots(DataOutputStream& stream) {
    {
        // The inner braces end the slot writer's life before the base class writes its own slots.
        const SlotWriter slot(stream, kTabsSlot);
        // TabIndex returns 16 bits on purpose: a wider type would change the stored layout that
        // ReadSlot expects.
        stream << TabIndex(mTask->GetTabs()) << TabIndex(mPlace->GetTabs())
               << TabIndex(mEvent->GetTabs());
    }
    StorableObject::WriteSlots(stream);
}

} // namespace Vantrell::Merrow::Interface
