// What a planner document needs of its main window beyond the framework's
// document window: the window's user-interface state, which the document
// file carries as its 'CXUI' slot, the window's timers, which a calendar
// sync suspends, and its To Do list's scripting object.
// The main window implements it beside its document-window base; the
// document finds it from its window. What the panels ask of their window is
// the views' own business (MainWindowServices).
#pragma once

class StorableObject;

namespace AppleEventWrappers {
class Object;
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
};
