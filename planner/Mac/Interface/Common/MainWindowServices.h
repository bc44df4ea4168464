// What the panels and sheets of a document's main window ask of the window:
// showing a task's schedule or notes in the details, or its name in the
// outline, the check of edits to repeating events, the section pictures the
// balance charts share, and the calendar sync's reset question. The window
// hands itself to the panels it builds, so that no view has to find it by
// casting the document's window.
#pragma once

class Wish;

namespace Vantrell {
class Image;
}

namespace Vantrell::Merrow::Interface {

class AppointmentModificationCheck;
class MerrowPieChart;

class MainWindowServices {
public:
    MainWindowServices() = default;
    MainWindowServices(const MainWindowServices&) = delete;
    MainWindowServices& operator=(const MainWindowServices&) = delete;

    // Shows the task's schedule (its time panel) or its notes, from a click
    // on a list's due date or notes icon.
    virtual void DisplayWishTimePanel(const Wish& wish) = 0;
    virtual void DisplayWishNotesPanel(const Wish& wish) = 0;
    // Brings the outline forward with the name field open on the task, for
    // a task made from a list that cannot show it. A window without an
    // outline ignores it.
    virtual void EditWishNameInOutline(const Wish&) {}
    // Asks whether to forget the calendar sync's bookkeeping, from the
    // calendar sync settings' Reset button. A window without that alert
    // ignores it.
    virtual void DisplayICalSyncResetAlert() {}
    // Decides which occurrences an edit of a repeating event applies to,
    // asking for each change; null when the window edits no events.
    virtual AppointmentModificationCheck* GetAppointmentModificationCheck() = 0;

    // The balance panel's pie charts register here while they live; the
    // window keeps the sections' pictures for them and redraws them when
    // the pictures change.
    virtual void RegisterPieChart(MerrowPieChart* chart) = 0;
    virtual void UnregisterPieChart(MerrowPieChart* chart) = 0;
    // The picture of the index-th existing top-level section, or null.
    virtual Vantrell::Image* GetToplevelGraphic(int index) = 0;

protected:
    // Not deleted through this interface: the window owns itself.
    ~MainWindowServices() = default;
};

} // namespace Vantrell::Merrow::Interface
