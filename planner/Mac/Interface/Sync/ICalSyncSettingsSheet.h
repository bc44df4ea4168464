// The sheet on a document's main window in which the user switches the
// calendar sync on or off, chooses how often it runs, pairs calendars with
// sections of the outline in numbered sync groups, and decides whether task
// numbers go into the calendar's notes. Nothing is stored before OK; when the
// new pairing leaves synced tasks without an obvious place, the user answers
// how to resolve each case first.
#pragma once

#include "Engine/Wish.h"
#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/IndentedLayout.h"
#include "Interface/Layouts/ListBoxFrame.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Windows/SheetWindow.h"
#include "Mac/Interface/Sync/ICalCalendarListView.h"
#include "Mac/Interface/Sync/ICalProjectListView.h"
#include "Mac/Interface/Sync/ICalSyncGroupView.h"

#include <memory>
#include <set>

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class ICalSyncChoices;
class MainWindowServices;

class ICalSyncSettingsSheet : public MacFramework::SheetWindow {
public:
    static constexpr UInt32 kSyncEnabledCommand = 'SEna';
    static constexpr UInt32 kResetCommand = 'Rset';
    // The command of the main window that opens the sheet.
    static constexpr UInt32 kOpenCommand = 'ISet';

    // Builds the sheet hidden, after fetching the calendar list. The fetch
    // runs the event loop: when the document or its window closed meanwhile,
    // WasAbandoned() says so and the caller must not show the sheet (it then
    // closes it). Reset asks the window to offer resetting the sync.
    ICalSyncSettingsSheet(MerrowDocument& document, MainWindowServices& window);

    // Opens the sheet on the document's main window: builds it, sizes it and
    // shows it; null (and nothing shown) when the window went during the
    // calendar fetch.
    static ICalSyncSettingsSheet* Open(MerrowDocument& document, MainWindowServices& window);

    bool WasAbandoned() const { return mAbandoned; }

    void UpdateEnabledState();
    bool ProjectIsGrouped(const Wish& wish);
    void SaveChanges();
    Wish GetCurrentContainingProjectFor(const Wish& wish);
    void MoveToNewProject(Wish wish, Wish project, ICalSyncChoices& choices,
                          std::set<WishID>& moved);
    // Applies the answers, saves and syncs. A sync that fails puts the
    // outline, the bookkeeping and the settings back as they were before
    // the deletions and throws its error code.
    void PerformSpecialSync(ICalSyncChoices& choices);

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    MerrowDocument& GetDocument() const { return mDocument; }
    ICalSyncGroupView& GetGroupView() { return *mGroupView; }
    ICalCalendarListView& GetCalendarList() { return *mCalendarList; }
    ICalProjectListView& GetProjectList() { return *mProjectList; }
    MacFramework::CheckBox& GetSyncCheckBox() { return mSyncCheckBox; }
    MacFramework::CheckBox& GetNumbersCheckBox() { return *mNumbersCheckBox; }
    MacFramework::PopupButton& GetFrequencyPopup() { return mFrequencyPopup; }

protected:
    ~ICalSyncSettingsSheet() override;

private:
    // One titled column: a title over a list-box frame holding a scroll
    // view.
    struct Column {
        Column(MacFramework::Control& parent, const MacFramework::String& title);
        MacFramework::VerticalLayout mLayout;
        MacFramework::StaticText mTitle;
        MacFramework::ListBoxFrame mFrame;
        MacFramework::ScrollView mScroller;
    };

    // The confirmation; false when the sheet stays open.
    void Confirm();
    void Finish();
    // A blocking calendar sync of the document; a failed one throws its
    // code.
    void SyncAndWait(std::int32_t options);

    MerrowDocument& mDocument;
    MainWindowServices& mWindow;
    MacFramework::IndentedLayout mRoot;
    MacFramework::HorizontalLayout mTopRow;
    MacFramework::CheckBox mSyncCheckBox;
    MacFramework::Menu mFrequencyMenu;
    MacFramework::PopupButton mFrequencyPopup;
    MacFramework::StaticText mExplanation;
    MacFramework::HorizontalLayout mColumnsRow;
    std::unique_ptr<Column> mCalendarColumn;
    std::unique_ptr<ICalCalendarListView> mCalendarList;
    std::unique_ptr<Column> mGroupColumn;
    std::unique_ptr<ICalSyncGroupView> mGroupView;
    std::unique_ptr<Column> mProjectColumn;
    std::unique_ptr<ICalProjectListView> mProjectList;
    std::unique_ptr<MacFramework::CheckBox> mNumbersCheckBox;
    std::unique_ptr<MacFramework::HorizontalLayout> mBottomRow;
    std::unique_ptr<MacFramework::PushButton> mResetButton;
    // Takes the row's spare width, so that Cancel and OK sit at the right.
    std::unique_ptr<MacFramework::BlankControl> mBottomSpace;
    std::unique_ptr<MacFramework::PushButtonRowLayout> mButtonRow;
    std::unique_ptr<MacFramework::PushButton> mCancelButton;
    std::unique_ptr<MacFramework::PushButton> mOKButton;
    bool mAbandoned = false;
};

} // namespace Vantrell::Merrow::Interface
