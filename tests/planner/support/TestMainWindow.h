// The main window that tests of documents and views open a document in: a
// framework document window that answers the document's main-window
// interface, counts its timers' suspensions, carries a state the test may
// replace, and owns the views a test puts in it. It is also what the views
// made in it ask of their window (MainWindowServices).
#pragma once

#include "Engine/StorableObject.h"
#include "Engine/Wish.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Common/MainWindowServices.h"
#include "Mac/Sources/HideControlHandler.h"
#include "Mac/Sources/MerrowMainWindow.h"
#include "Mac/Sources/SectionGraphics.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class MerrowDocument;

namespace Vantrell::Merrow::Interface {
class AppointmentModificationCheck;
class MerrowPieChart;
} // namespace Vantrell::Merrow::Interface

namespace TestSupport {

class TestMainWindow : public MacFramework::DocumentWindow,
                       public MerrowMainWindow,
                       public Vantrell::Merrow::Interface::MainWindowServices {
public:
    // A hidden document window showing the document. When given, *gone
    // becomes true as the window is destroyed (windows delete themselves on
    // closing).
    explicit TestMainWindow(MerrowDocument* document, bool* gone = nullptr);

    StorableObject& GetUIState() override { return *mUIState; }
    void SuspendAllTimers() override { ++mSuspended; }
    void ResumeAllTimers() override { ++mResumed; }
    AppleEventWrappers::Object* GetToDoListObject() override { return nullptr; }
    // The panels a list asked for, remembered for the test.
    void DisplayWishTimePanel(const Wish& wish) override { mTimePanelWish = wish; }
    void DisplayWishNotesPanel(const Wish& wish) override { mNotesPanelWish = wish; }
    void DisplayICalSyncResetAlert() override { ++mResetAlerts; }
    Vantrell::Merrow::Interface::AppointmentModificationCheck*
    GetAppointmentModificationCheck() override {
        return mAppointmentCheck.get();
    }
    bool UIStateIsModified() const override { return mUIStateModified; }
    void ClearUIStateModifications() override { mUIStateModified = false; }
    void RegisterPieChart(Vantrell::Merrow::Interface::MerrowPieChart* chart) override;
    void UnregisterPieChart(Vantrell::Merrow::Interface::MerrowPieChart* chart) override;
    Vantrell::Image* GetToplevelGraphic(int index) override;
    SectionGraphics& GetSectionGraphics() { return mSectionGraphics; }

    // Replaces the window's state, an empty object until then, by one of the
    // test's type; the document reads and writes it inside its file.
    template <typename State>
    State& UseUIState() {
        static_assert(std::is_base_of_v<StorableObject, State>);
        auto state = std::make_unique<State>();
        State& made = *state;
        mUIState = std::move(state);
        return made;
    }

    // A view made in the window's content with the arguments after its
    // parent. The window owns it, as a real window owns its fields (the view
    // tree holds the views, not the framework objects); views go before the
    // window, the last made first.
    template <typename View, typename... Args>
    View& AddView(Args&&... args) {
        auto view = std::make_unique<View>(GetRootControl(), std::forward<Args>(args)...);
        View& made = *view;
        mViews.push_back(std::move(view));
        return made;
    }

    bool mUIStateModified = false;
    int mSuspended = 0;
    int mResumed = 0;
    // How often the calendar sync's reset alert was asked for.
    int mResetAlerts = 0;
    Wish mTimePanelWish;
    Wish mNotesPanelWish;
    // The event edits' check; tests of the views that edit events make one.
    // Shared, so that this library needs no more than its declaration.
    std::shared_ptr<Vantrell::Merrow::Interface::AppointmentModificationCheck> mAppointmentCheck;

protected:
    ~TestMainWindow() override;

private:
    std::unique_ptr<StorableObject> mUIState;
    HideControlHandler mHideControl;
    SectionGraphics mSectionGraphics;
    std::vector<std::unique_ptr<MacFramework::Control>> mViews;
    bool* mGone;
};

} // namespace TestSupport
