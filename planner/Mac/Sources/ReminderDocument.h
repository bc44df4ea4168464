// What the reminder window needs of the document whose reminders it shows:
// the data set (its reminder database, its tasks and places, its reminder
// settings), the reminder update, the notice that the window goes away, and
// where commands the window does not handle go: the document's main window
// when it has one, else the document itself. The planner's document class
// derives from it. Main thread only.
#pragma once

#include "storage/OpenDocument.h"

#include <MacTypes.h>

struct HICommand;

namespace MacFramework {
class Window;
}

namespace Vantrell::Merrow {

class ReminderDocument : public virtual OpenDocument {
public:
    // GetDataSet() comes from OpenDocument.

    // Recomputes the reminders, then shows or refreshes the reminder window.
    virtual void UpdateReminders() = 0;
    // The reminder window is being destroyed; the document forgets it.
    virtual void ReminderWindowIsClosing() = 0;
    // The window that shows the document, or null (a document kept open
    // without a window).
    virtual MacFramework::Window* GetMainWindow() const = 0;
    // Commands of the document's own; eventNotHandledErr (-9874) for others.
    virtual OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) = 0;
    virtual OSStatus UpdateMenuCommandStatus(const HICommand& command) = 0;

protected:
    ReminderDocument() = default;
    ~ReminderDocument() override = default;
};

} // namespace Vantrell::Merrow
