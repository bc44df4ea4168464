// DetailsPanel: the main window's details pane. It shows the details of
// whatever the document has selected: nothing, a task, a place or an event,
// one page each, and keeps which tab each of the three detail pages shows
// as the 'DPda' slot of the window's state.
#pragma once

#include "Engine/ContextMonitor.h"
#include "Engine/StorableObject.h"
#include "Interface/Layouts/PagedLayout.h"

#include <cstdint>
#include <memory>

class MerrowDocument;

namespace MacFramework {
class BlankControl;
}

namespace Vantrell::Merrow::Interface {

class AppointmentDetails;
class MainWindowServices;
class PlaceDetails;
class TaskDetails;

class DetailsPanel : public MacFramework::PagedLayout,
                     private ContextMonitor,
                     public StorableObject {
public:
    static constexpr std::uint32_t kTabsSlot = 'DPda';
    // The pages, from 0.
    enum Page : int { kBlankPage = 0, kTaskPage, kPlacePage, kEventPage };

    // Shows the blank page; the main window makes it with its document and
    // itself, whose check the event page's edits go through.
    DetailsPanel(MacFramework::Control& parent, MerrowDocument& document,
                 MainWindowServices& window);
    ~DetailsPanel() override;

    // Brings the task page's Note or Time tab forward.
    void DisplayWishNotesPanel();
    void DisplayWishTimePanel();
    // The task and place pages show what their record holds again, shown or
    // hidden, dropping text typed and not committed.
    void ShowStoredValues();

    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

    TaskDetails& GetTaskDetails() { return *mTask; }
    PlaceDetails& GetPlaceDetails() { return *mPlace; }
    AppointmentDetails& GetAppointmentDetails() { return *mEvent; }

private:
    void SelectedWish(Wish wish) override;
    void SelectedPlace(Place place) override;
    void SelectedAppointment(RefcountedReference<AppointmentRecord> appointment, Time time,
                             bool keep) override;
    void DeselectingWish(Wish wish) override;
    void DeselectingPlace(Place place) override;
    void DeselectingAppointment(RefcountedReference<AppointmentRecord> appointment,
                                Time time) override;
    void SelectionChanged() override;

    MerrowDocument& mDocument;
    std::unique_ptr<MacFramework::BlankControl> mBlank;
    std::unique_ptr<TaskDetails> mTask;
    std::unique_ptr<PlaceDetails> mPlace;
    std::unique_ptr<AppointmentDetails> mEvent;
};

} // namespace Vantrell::Merrow::Interface
