// WorkProgress: while long work runs on the main thread, shows that the
// program is at work, what it does and how far it is, and lets the person
// stop it where stopping loses nothing. After a moment of work, a small
// window modal to the program says so, with a Stop button; from then on
// the work looks now and then (some ten times a second, between two of its
// steps) at what the person does. Stop, Escape, command-period, the
// window's close box or a quit ask the work to stop at its next look. The
// keys typed meanwhile wait for the window that takes the keys once the
// work is done: the window the person turns to comes forward and keeps
// them, and the work raises no window again.
#pragma once

#include "Platform/String.h"

#include <Carbon/CarbonEvents.h>

#include <functional>

namespace MacFramework {
class Window;
}

namespace Vantrell::Merrow::Interface {

class ProgressWindow;

class WorkProgress {
public:
    // After how long work the window shows, and how often the work looks.
    static constexpr double kShownAfter = 0.5;
    static constexpr double kLooksEvery = 0.1;

    // What a look runs.
    enum class Looks {
        // The whole event loop: the menu bar and the windows paint, and
        // timers, scripts and other requests are answered. For work whose
        // data is whole at each look (a file read before its tasks go into
        // a document).
        kWholeLoop,
        // The progress window alone: its input and its painting, the
        // program's other windows holding their picture, and everything
        // else waiting in the queue until the work is done. For work whose
        // looks come half way through a change of what the windows show
        // (a merge into a shown document).
        kProgressWindowOnly,
    };

    // title: what goes on, as the window's title says it ("Opening
    // “Week.mwe”"); message: what the work does, and what a stop keeps.
    WorkProgress(MacFramework::String title, MacFramework::String message, Looks looks);
    // Takes the window down, the keys typed into it kept for the window
    // that takes the keys next.
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // Whether the next look is due; cheap, for every step of the work.
    bool LookDue() const;
    // When a look is due: the window shows (once the work has taken a
    // moment) and says how far the work is, and the person is heard.
    // Whether a stop is asked for (by the person, or by a quit) while the
    // window shows.
    bool Look(const std::function<MacFramework::String()>& howFar);
    // From now on the work cannot stop without losing what it did: the
    // Stop button goes, and the message says why the window stays.
    void CannotStop(const MacFramework::String& message);

    bool StopAsked() const;
    // Whether the stop asked for is a quit's.
    bool StopIsQuit() const;
    // The window while it shows; null before and after.
    MacFramework::Window* GetWindow() const;
    // Closes the window and takes it off the screen at once.
    void TakeDownWindow();

private:
    friend class ProgressWindow;
    // The window's Stop, Escape or close box.
    void Stop();
    // Takes in the keys typed into the window before it goes.
    static void TakeInTypedKeys();

    MacFramework::String mTitle;
    MacFramework::String mMessage;
    Looks mLooks;
    EventTime mStart;
    EventTime mNextLook;
    ProgressWindow* mWindow = nullptr;
    bool mCanStop = true;
    bool mStopAsked = false;
};

} // namespace Vantrell::Merrow::Interface
