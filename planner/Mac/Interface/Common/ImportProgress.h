// ImportProgress: while a file is read into a document, shows that the
// program is at work and how far it is, and lets the person stop it, as
// WorkProgress shows long work. The reading runs the whole event loop at
// each look (between one task and the next), so that the menu bar and the
// windows paint and a click, a key, a quit or an end of the session is
// heard. Stop, Escape, the window's close box or a quit end the reading
// there, keeping what was read, as Stop in the reading's alerts does
// (standard error says so); a quit then goes on. Stopped, the window leaves
// the screen at once, and the keys typed while the program finishes go to
// the document's window. What the file holds that cannot be read goes on
// to the handler given.
#pragma once

#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Mac/Interface/Common/WorkProgress.h"
#include "Platform/String.h"

#include <cstdint>

namespace MacFramework {
class Window;
}

namespace Vantrell::Merrow::Interface {

class ImportProgress : public InsertExchangeFileErrorHandler {
public:
    // After how long reading the window shows, and how often the reading
    // lets the event loop run.
    static constexpr double kShownAfter = WorkProgress::kShownAfter;
    static constexpr double kLooksEvery = WorkProgress::kLooksEvery;

    // title: what is going on, as the window's title says it ("Opening
    // “Week.mwe”").
    ImportProgress(InsertExchangeFileErrorHandler& handler, MacFramework::String title);
    ~ImportProgress() override;
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

    void XCalError(const MacFramework::String& wishName, const MacFramework::String& elementName,
                   const MacFramework::String& text, const MacFramework::String& message) override;
    void EventLeftOut(const MacFramework::String& wishName, const MacFramework::String& elementName,
                      const MacFramework::String& text,
                      const MacFramework::String& message) override;
    void ValueRounded(const MacFramework::String& wishName, const MacFramework::String& elementName,
                      const MacFramework::String& text,
                      const MacFramework::String& message) override;
    void PlacesJoined(const MacFramework::String& placeName) override;
    void NameCut(const MacFramework::String& name) override;
    void TasksMovedUp(std::uint32_t count) override;
    void ReadingEnded() override;
    void ReadingFile(std::uint64_t bytes) override;
    // Now and then: the window shows or says how far the reading is, the
    // event loop runs, and a stop asked for meanwhile ends the reading
    // (StopInsertingExchangeFile).
    void TaskRead(std::uint64_t bytesTaken) override;

    // Whether the person stopped the reading, and whether that was to quit.
    bool WasStopped() const { return mStopped; }
    bool StoppedForQuit() const { return mStoppedForQuit; }
    std::uint32_t CountTasksRead() const { return mTasks; }
    // The window while it shows; null before and after.
    MacFramework::Window* GetWindow() const;

private:
    InsertExchangeFileErrorHandler& mHandler;
    MacFramework::String mTitle;
    WorkProgress mWork;
    std::uint64_t mFileBytes = 0;
    std::uint32_t mTasks = 0;
    bool mStopped = false;
    bool mStoppedForQuit = false;
};

} // namespace Vantrell::Merrow::Interface
