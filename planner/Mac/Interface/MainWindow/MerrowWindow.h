// MerrowWindow: the one window of an open document. On the left, tabs with
// the outline, the To Do list, the places and the balance; on the right the
// details of the selection above tabs with the month, week and day. The
// window keeps its layout (chosen tabs, frame, each panel's state) inside
// the document file, saves the document's changes aside every five minutes,
// and answers the document's commands: printing, the sheets, save-as in the
// three formats and the exports.
#pragma once

#include "Conduit/Common/User.h"
#include "Engine/ContextMonitor.h"
#include "Engine/RefcountedReference.h"
#include "Engine/StorableObject.h"
#include "Engine/WishMonitor.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Events/Timer.h"
#include "Interface/Layouts/LeftRightSplitter.h"
#include "Interface/Layouts/TopBottomSplitter.h"
#include "Mac/Interface/Balance/BalancePanel.h"
#include "Mac/Interface/Calendar/DayPanel.h"
#include "Mac/Interface/Calendar/MonthPanel.h"
#include "Mac/Interface/Calendar/WeekPanel.h"
#include "Mac/Interface/Common/AppointmentModificationCheck.h"
#include "Mac/Interface/Common/MainWindowServices.h"
#include "Mac/Interface/Details/DetailsPanel.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Interface/Places/PlacesPanel.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Sources/HideControlHandler.h"
#include "Mac/Sources/MerrowMainWindow.h"
#include "Mac/Sources/SectionGraphics.h"
#include "Platform/ActionQueueMonitor.h"
#include "Platform/FastDelegate.h"
#include "Platform/String.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AppointmentRecord;
class MerrowDocument;
class OpenDocumentInfo;

namespace Vantrell::WebDAV {
class CocoaConnector;
}

namespace VantPlatform {
class FileNameGenerator;
class FileSpecification;
class FileType;
} // namespace VantPlatform

namespace Vantrell::Merrow::Interface {

class FindSheet;
class FindString;

class MerrowWindow : public MacFramework::DocumentWindow,
                     public MerrowMainWindow,
                     public MainWindowServices,
                     private ContextMonitor,
                     private WishMonitor,
                     private ActionQueueMonitor,
                     public StorableObject {
public:
    // The slots of the window's saved state, in the order written.
    static constexpr std::uint32_t kTabsSlot = 'UIda';
    static constexpr std::uint32_t kFrameSlot = 'UIma';
    // Where the two dividers are: the share of the width that goes to the
    // left pane, and of the right pane's height that goes to the details.
    static constexpr std::uint32_t kDividersSlot = 'UIdv';
    static constexpr std::uint32_t kToDoListSlot = 'UITD';
    static constexpr std::uint32_t kDetailsSlot = 'UIDP';
    static constexpr std::uint32_t kOutlineSlot = 'UIOL';
    static constexpr std::uint32_t kBalanceSlot = 'UIBA';
    static constexpr std::uint32_t kMonthSlot = 'UIMO';
    static constexpr std::uint32_t kWeekSlot = 'UIWE';
    static constexpr std::uint32_t kDaySlot = 'UIDA';

    // The left tabs' pages, counted from 0.
    enum LeftPage { kOutlinePage = 0, kToDoListPage, kPlacesPage, kBalancePage };
    enum CalendarPage { kMonthPage = 0, kWeekPage, kDayPage };

    static constexpr double kAutoSaveInterval = 300.0;
    // kAutoSaveInterval, unless the environment asks for a shorter one.
    static double AutoSaveInterval();

    // The window's commands.
    static constexpr UInt32 kPrintOutlineCommand = 'PrOl';
    static constexpr UInt32 kPrintToDoListCommand = 'PrTD';
    static constexpr UInt32 kPrintBalanceCommand = 'PrAc';
    static constexpr UInt32 kPrintMonthCommand = 'PrMo';
    static constexpr UInt32 kPrintWeekCommand = 'PrWe';
    static constexpr UInt32 kPrintDayCommand = 'PrDa';
    static constexpr UInt32 kSetupOutlineCommand = 'SuOl';
    static constexpr UInt32 kSetupToDoListCommand = 'SuTD';
    static constexpr UInt32 kSetupBalanceCommand = 'SuAc';
    static constexpr UInt32 kSetupMonthCommand = 'SuMo';
    static constexpr UInt32 kSetupWeekCommand = 'SuWe';
    static constexpr UInt32 kSetupDayCommand = 'SuDa';
    static constexpr UInt32 kNewTaskCommand = 'NewT';
    static constexpr UInt32 kShowTaskCommand = 'ShwT';
    static constexpr UInt32 kCalendarLookCommand = 'CaLk';
    static constexpr UInt32 kCompleteCommand = 'Comp';
    static constexpr UInt32 kSkipCommand = 'Skip';
    static constexpr UInt32 kCatchUpCommand = 'CatU';
    static constexpr UInt32 kPostponeCommand = 'Post';
    static constexpr UInt32 kDeleteCommand = 'Dele';
    static constexpr UInt32 kDuplicateCommand = 'Dupl';
    static constexpr UInt32 kFindCommand = 'Find';
    static constexpr UInt32 kFindNextCommand = 'FndN';
    static constexpr UInt32 kPreferencesCommand = 'pref';
    static constexpr UInt32 kBalanceSettingsCommand = 'BSet';
    static constexpr UInt32 kAlarmSettingsCommand = 'ASet';
    static constexpr UInt32 kPurgeCommand = 'Purg';
    static constexpr UInt32 kFontCommand = 'FntD';
    static constexpr UInt32 kShowRemindersCommand = 'SRem';
    static constexpr UInt32 kICalSettingsCommand = 'ISet';
    static constexpr UInt32 kICalSyncCommand = 'Sync';
    static constexpr UInt32 kHotSyncHistoryCommand = 'HSed';
    static constexpr UInt32 kHotSyncUserCommand = 'Husr';
    static constexpr UInt32 kOpenAutomaticallyCommand = 'OpAu';
    static constexpr UInt32 kSyncWithFileCommand = 'SyCh';
    static constexpr UInt32 kSyncWithWebDAVCommand = 'SyWD';
    static constexpr UInt32 kExportExchangeCommand = 'ExEx';
    static constexpr UInt32 kExportSQLiteCommand = 'ExSQ';
    static constexpr UInt32 kExportXMLCommand = 'Sxml';
    static constexpr UInt32 kImportExchangeCommand = 'ImEx';
    // Print and Page Setup of the panel shown in front.
    static constexpr UInt32 kPrintCommand = 'prnt';
    static constexpr UInt32 kPageSetupCommand = 'page';
    static constexpr UInt32 kLockToDoListCommand = 'LToo';
    static constexpr UInt32 kSyncLaunchBarCommand = 'SyLB';
    static constexpr UInt32 kOKCommand = 'ok  ';
    static constexpr UInt32 kCancelCommand = 'not!';

    // The window of the document, hidden, filled by the document's read and
    // shown by InitialDisplay. With modified, the window's state counts as
    // changed from the start.
    MerrowWindow(MerrowDocument* document, bool modified);

    // The find string that Find and Find Next share with the find sheets of
    // every window; the application sets its own before opening a window,
    // else one of the process is used.
    static void SetFindString(FindString* findString);
    static FindString& GetFindString();

    // Shows the window: at its saved frame when one was read, else at its
    // ideal size placed by the method; the page on view is told so.
    void InitialDisplay(UInt32 positionMethod, bool resizeToIdeal) override;
    // The document's data were replaced.
    void UpdatedContext();

    // ---- The main-window interface ----

    StorableObject& GetUIState() override { return *this; }
    void SuspendAllTimers() override;
    void ResumeAllTimers() override;
    AppleEventWrappers::Object* GetToDoListObject() override;

    // ---- What the panels ask of the window ----

    void DisplayWishTimePanel(const Wish& wish) override;
    void DisplayWishNotesPanel(const Wish& wish) override;
    void EditWishNameInOutline(const Wish& wish) override;
    AppointmentModificationCheck* GetAppointmentModificationCheck() override {
        return &mAppointmentCheck;
    }
    void RegisterPieChart(MerrowPieChart* chart) override;
    void UnregisterPieChart(MerrowPieChart* chart) override;
    Vantrell::Image* GetToplevelGraphic(int index) override;

    // ---- Window ----

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    // A move or a resize changes what the document holds: the window's
    // mark follows.
    void BoundsChanged(UInt32 attributes, const Rect& previous, const Rect& current) override;
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void WindowDeactivated() override;
    void SheetOpening() override;
    void SheetOpened() override;
    bool AcceptDragToTextView(DragRef drag, MacFramework::TextView& view) override;

    // ---- Document bookkeeping ----

    // Reverting closes the window without saving and opens the document's
    // file again in a new window at this one's frame, by the opener the
    // application sets (else the file is read into a new document here).
    using Reopener = std::function<MerrowWindow*(const VantPlatform::FileSpecification&)>;
    static void SetReopener(Reopener reopener);
    bool CanRevertToSaved() const override { return true; }
    void RevertToSaved() override;
    // Puts the window at the frame, which it keeps when shown.
    void PlaceAt(const Rect& frame);

    bool AutoSaveOnClose() const override { return true; }
    // An auto-save failure's sheet is answered first: it never stands in
    // the way of the question about saving, or of a quit.
    void HandleCloseRequest(OSType saving, CFURLRef saveIn) override;
    bool UIStateIsModified() const override;
    void ClearUIStateModifications() override;
    void SavedDocument() override;
    void MovedDocument() override;
    void SaveAs(NavReplyRecord& reply) override;

    // Saves the document's changes into the auto-save file, when it changed
    // since the last time.
    void AutoSave();
    // The same at once, for a program about to end without asking (a
    // logout, a shutdown): a failure goes to the log, no sheet shows.
    void SaveChangesAside();
    // Deletes the auto-save file, when there is one, and forgets it.
    void DeleteAutoSaveFile();
    // Makes the file (one recovered from a crash) the window's auto-save
    // file: later auto-saves rewrite it, and a save or closing deletes it.
    void AdoptAutoSaveFile(const VantPlatform::FileSpecification& file);
    // Writes the exchange file: the whole document, or the selected task's
    // section and the places it uses.
    void ExportExchangeFile(const VantPlatform::FileSpecification& file, bool wholeDocument);
    // Copies the document into a new SQLite database at the path; the
    // path's file, if any, is replaced only once the copy is complete.
    void ExportSQLiteFile(const std::string& path);
    // Synchronises the document with the document in the file (not its own
    // file): a document open in a window is synced in memory, any other is
    // read and written back safely. Failures throw.
    void SyncWithFile(const VantPlatform::FileSpecification& file);

    // The connector of the window's WebDAV syncs, answering the server with
    // the user name and password; made anew when they changed.
    Vantrell::WebDAV::CocoaConnector& GetWebDAVConnector(const std::string& user,
                                                         const std::string& password);
    // Cancels the WebDAV request under way, if any: its sync ends there,
    // releasing its lock.
    void CancelWebDAVSync();

    // Asks whether to reset the calendar sync's history; Reset does it.
    void DisplayICalSyncResetAlert() override;
    void ResetICalSyncClient();

    // ---- What tests and the application look at ----

    MerrowDocument& GetMerrowDocument() const { return *mDocument; }
    OpenDocumentInfo* GetOpenDocumentInfo() const { return mOpenDocumentInfo; }
    MacFramework::LeftRightSplitter& GetSplitter() { return mSplitter; }
    MacFramework::TopBottomSplitter& GetRightSplitter() { return mRightSplitter; }
    MacFramework::TabsControl& GetLeftTabs() { return mLeftTabs; }
    MacFramework::TabsControl& GetCalendarTabs() { return mCalendarTabs; }
    OutlinePanel& GetOutlinePanel() { return mOutlinePanel; }
    ToDoListPanel& GetToDoListPanel() { return mToDoListPanel; }
    PlacesPanel& GetPlacesPanel() { return mPlacesPanel; }
    BalancePanel& GetBalancePanel() { return mBalancePanel; }
    SectionGraphics& GetSectionGraphics() { return mSectionGraphics; }
    DetailsPanel& GetDetailsPanel() { return mDetailsPanel; }
    MonthPanel& GetMonthPanel() { return mMonthPanel; }
    WeekPanel& GetWeekPanel() { return mWeekPanel; }
    DayPanel& GetDayPanel() { return mDayPanel; }
    // The page a tab control shows, counted from 0.
    static int GetShownPage(MacFramework::TabsControl& tabs);
    bool HasOKAction() const { return !mOKDelegate.empty(); }

protected:
    ~MerrowWindow() override;

    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    // ---- Monitors ----

    void PurgedWishes() override;
    void ImportedWishes() override;
    void MovedWishSection(Wish wish) override;
    void ChangedWishes() override;
    // After an undo or a redo the details show what the data holds, with
    // nothing half typed left to commit, and the keys go to the list on
    // view: a field the change hid or refilled keeps no keys.
    void ActionQueueUndidOrRedid() override;

    // Gives the keyboard focus to the list of the left page on view.
    void FocusShownList();

    // ---- Saved state ----

    void ReadTabs(DataInputStream& stream, std::uint32_t length);
    void ReadFrame(DataInputStream& stream, std::uint32_t length);
    void ReadDividers(DataInputStream& stream, std::uint32_t length);
    // The frame and the dividers as the document holds them: after the
    // window was first shown, and after each save.
    struct Layout {
        Rect frame{};
        double leftShare = 0;
        double detailsShare = 0;
        bool operator==(const Layout& other) const;
    };
    Layout CurrentLayout() const;
    // Whether the person moved, resized or zoomed the window or dragged a
    // divider since. Only a document with a file counts it a change: the
    // layout alone is no reason to ask about saving an untitled one.
    bool LayoutChanged() const;
    static void ShowSavedPage(MacFramework::TabsControl& tabs, std::int16_t page, int pageCount);

    // ---- Commands ----

    // A command the window answers itself, on one of its panels or with a
    // sheet of its own.
    struct Command {
        UInt32 commandID;
        void (*handle)(MerrowWindow& window, const HICommand& command);
    };
    // The command's entry of the window's table; null when the window
    // leaves it to the document window.
    static const Command* FindCommand(UInt32 commandID);
    // A printable panel with its print and page setup commands and the
    // list's name its print jobs take.
    struct PanelCommands {
        PrintingPanel& panel;
        UInt32 print;
        UInt32 setup;
        MacFramework::String name;
    };
    std::array<PanelCommands, 6> PrintingPanels();
    void ShowSelectedTask();
    // New Task from where no list answers for it (the calendars, the
    // details): the task is made in the outline, brought forward with the
    // new task's name open for typing.
    void NewTaskInOutline();
    void DeleteSelectedAppointment();
    RefcountedReference<AppointmentRecord> GetSelectedAppointment() const;
    // The print (or page setup) command of the printable panel the window
    // shows in front: the one holding the keyboard focus, else the left
    // page on view, else the calendar page on view.
    UInt32 FrontPanelCommand(bool print);
    // Names the panel's print job after the document and the list.
    void NamePrintJob(PrintingPanel& panel, const MacFramework::String& listName);
    void FindNext();
    void UpdateOpenAutomaticallyItem(const HICommand& command);
    void ToggleFavorite();
    // The HotSync user items: marked when the user's settings pair the user
    // with this document (a dash when the next HotSync does nothing); the
    // command opens the user's settings for this document, after a warning
    // when the user is paired with another document.
    void UpdateHotSyncUserItem(const HICommand& command);
    void ChooseHotSyncUser(const HICommand& command);
    void OpenHotSyncSettingsSheet();
    // A caution alert sheet over the window; its OK runs the action, once.
    void ShowAlert(const MacFramework::String& title, const MacFramework::String& message,
                   fastdelegate::FastDelegate0<void> onOK);

    // ---- Saving, exports, sync ----

    // Save As offers the document's own format, the exchange file and
    // SQLite.
    void HandleSaveAs() override;
    void ShowSaveDialog(UInt32 command, const MacFramework::String& defaultName,
                        const VantPlatform::FileType& type, bool withTypeMenu);
    void SaveAsExchangeFile(NavReplyRecord& reply, bool wholeDocument);
    void SaveAsSQLiteFile(NavReplyRecord& reply);
    void ChooseFile(NavReplyRecord& reply) override;
    void SyncContexts(MerrowDocument& other, const std::string& otherName);
    // Writes the changes into the remembered auto-save file, or into a new
    // one (beside the document, else in the data folder) that it remembers.
    void WriteAutoSaveFile();
    // AutoSave's work; a failure is shown in a sheet when asked, else only
    // logged.
    void SaveChangesAside(bool showFailure);
    // The focused field's text stored quietly for the auto-save's copy, and
    // what puts the document back; empty when there is nothing to store.
    std::function<void()> StoreFieldEditForCopy();
    // The remembered auto-save file while it is there.
    std::optional<VantPlatform::FileSpecification> ExistingAutoSaveFile();
    // $XDG_DATA_HOME/Merrow, made when missing, private to the user.
    static VantPlatform::FileSpecification DataFolder();
    // The generator's first name that nothing in the folder has, its base
    // name shortened where the number would make it too long.
    static MacFramework::String FreeName(const VantPlatform::FileSpecification& folder,
                                         VantPlatform::FileNameGenerator& generator);
    // Logs the failure and shows it in words in a sheet, unless it was the
    // last one shown or the window already shows a sheet.
    void ShowAutoSaveError(const std::exception& error);
    // Answers the auto-save failure's sheet when it shows.
    void DismissAutoSaveAlert();
    void RecordDocumentFile();
    void SavePreferences();

    MerrowDocument* mDocument;
    OpenDocumentInfo* mOpenDocumentInfo;
    EventTypes mEventTypes;
    HideControlHandler mHideControl;
    bool mUIStateModified;
    MacFramework::Timer mAutoSaveTimer;
    std::uint32_t mLastAutoSaveSerial = 0;
    // Before the panels: the pie charts register in their constructors.
    SectionGraphics mSectionGraphics;
    AppointmentModificationCheck mAppointmentCheck;
    MacFramework::LeftRightSplitter mSplitter;
    MacFramework::TabsControl mLeftTabs;
    OutlinePanel mOutlinePanel;
    ToDoListPanel mToDoListPanel;
    PlacesPanel mPlacesPanel;
    BalancePanel mBalancePanel;
    MacFramework::TopBottomSplitter mRightSplitter;
    DetailsPanel mDetailsPanel;
    MacFramework::TabsControl mCalendarTabs;
    MonthPanel mMonthPanel;
    WeekPanel mWeekPanel;
    DayPanel mDayPanel;
    bool mTabsRestored = false;
    bool mBoundsRestored = false;
    // Empty until the window is shown.
    std::optional<Layout> mSavedLayout;
    // What the window's mark last showed of a layout change.
    bool mLayoutChangeMarked = false;
    FindSheet* mFindSheet;
    // Closing the window may close the find sheet before the window's
    // destructor does: the reference keeps it until then.
    AppleEventWrappers::ObjectReference mFindSheetHold;
    // The message of the last auto-save failure shown; a failure with the
    // same message is not shown again.
    std::optional<std::string> mLastAutoSaveError;
    // That failure's sheet shows.
    bool mAutoSaveAlertShowing = false;
    bool mSheetOpening = false;
    fastdelegate::FastDelegate0<void> mOKDelegate;
    // The user whose settings the OK of the pairing warning opens.
    Vantrell::Palm::User mHotSyncUser;
    std::unique_ptr<Vantrell::WebDAV::CocoaConnector> mWebDAVConnector;
};

} // namespace Vantrell::Merrow::Interface
