// What a planner document needs of its main window beyond the framework's
// document window: the window's user-interface state, which the document
// file carries as its 'CXUI' slot, the window's timers, which a calendar
// sync suspends, its To Do list's scripting object and its list cursors.
// The main window implements it beside its document-window base; the
// document finds it from its window.
#pragma once

#include <array>

class AppointmentModificationCheck;
class MerrowPieChart;
class StorableObject;
class Wish;
class WishCursor;

namespace AppleEventWrappers {
class Object;
}

namespace Vantrell {
class Image;
}

class MerrowMainWindow {
public:
    MerrowMainWindow() = default;
    MerrowMainWindow(const MerrowMainWindow&) = delete;
    MerrowMainWindow& operator=(const MerrowMainWindow&) = delete;
    virtual ~MerrowMainWindow() = default;

    // Read from and written to the document file as a nested object.
    virtual StorableObject& GetUIState() = 0;
    virtual void SuspendAllTimers() = 0;
    virtual void ResumeAllTimers() = 0;
    // A scripting object made for one request (its first token reference
    // is the caller's), or null when the window shows no To Do list.
    virtual AppleEventWrappers::Object* GetToDoListObject() = 0;
    // The list cursors a calendar sync keeps in step; each null when absent.
    virtual std::array<WishCursor*, 3> GetWishCursors() = 0;
    // Shows the task's schedule (its time panel) or its notes, from a click
    // on a list's due date or notes icon.
    virtual void DisplayWishTimePanel(const Wish& wish) = 0;
    virtual void DisplayWishNotesPanel(const Wish& wish) = 0;
    // Decides which occurrences an edit of a repeating event applies to, and
    // remembers the choice for the selected occurrence; null when the window
    // edits no events.
    virtual AppointmentModificationCheck* GetAppointmentModificationCheck() = 0;

    // The balance panel's pie charts register here while they live; the
    // window keeps the sections' pictures for them and redraws them when
    // the pictures change.
    virtual void RegisterPieChart(MerrowPieChart* chart) = 0;
    virtual void UnregisterPieChart(MerrowPieChart* chart) = 0;
    // The picture of the index-th existing top-level section, or null.
    virtual Vantrell::Image* GetToplevelGraphic(int index) = 0;
};
