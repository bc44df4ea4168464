// WishList: the owner-drawn, scrolling list of tasks that the To Do list,
// the outline and the accomplishments list are built on. It shows one row per
// task of its cursor, in the cursor's order; a row is a strip of widgets
// (colour strip, check box, name, due or completion date, conflict icon,
// notes icon) whose rectangles come from one virtual call, so a subclass's
// indentation and extra widgets apply alike to layout, drawing, hit testing
// and printing; its WishRowPainter draws the rows. The name is edited in
// place in a text field laid over the row (its WishNameEditor); rows grow to
// fit names that wrap, and the row being edited follows the field's live
// text.
#pragma once

#include "Engine/Context.h"
#include "Engine/ContextMonitor.h"
#include "Engine/RecordTypes.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Engine/WishCursorMonitor.h"
#include "Engine/WishMonitor.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Controls/ObjectLocator.h"
#include "Interface/Controls/Scrollable.h"
#include "Interface/Documents/Printable.h"
#include "Interface/Events/Timer.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Interface/Common/ReconciliationSheet.h"
#include "Mac/Interface/WishList/RowHeightCache.h"
#include "Mac/Interface/WishList/WishNameEditor.h"
#include "Mac/Interface/WishList/WishRowPainter.h"
#include "Mac/Sources/MerrowDocumentMonitor.h"
#include "Platform/Action.h"
#include "Platform/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Context;
class DesktopContext;
class MerrowDocument;
class WishCursor;

namespace MacFramework {
class Paginator;
class PrintDialog;
class RedrawRegion;
class ScrollBar;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class MainWindowServices;

class WishList : public MacFramework::CustomHIView,
                 private WishMonitor,
                 private WishCursorMonitor,
                 public MacFramework::Scrollable,
                 private MerrowDocumentMonitor,
                 private ContextMonitor,
                 public MacFramework::Printable,
                 public ReconciliationSheet::Target {
public:
    // The widgets of a row, in the order a row is drawn and hit-tested.
    enum WidgetCode : short {
        kNoWidget = 0,
        kColorStrip = 1,
        kName = 2,
        // Reserved for a subclass (the outline's disclosure triangle).
        kSubclassWidget = 3,
        kCheckBox = 4,
        kDueDate = 5,
        kConflictIcon = 6,
        kNotesIcon = 7,
        kCompletionDate = 8,
        // Reserved for a subclass.
        kSubclassWidget2 = 9,
    };

    // Puts a scroll offset back when the action it is attached to is undone.
    // It holds the list weakly: once the list is gone it does nothing.
    class ScrollMemento : public Action::Memento {
    public:
        ScrollMemento(WishList& list, std::int32_t offset);
        void Restore() override;

    private:
        std::weak_ptr<WishList*> mList;
        std::int32_t mOffset;
    };

    // The check-off of a task with the user's completed-task hook; defined
    // in its own header.
    class UICheckBoxAction;

    // The list's printed pages; defined in its own header.
    class MyPaginator;

    // For a subclass, which then calls FinishConstruction: the features are
    // or-ed with embedding and focus.
    WishList(MacFramework::Control& parent, MerrowDocument& document,
             MacFramework::ScrollBar& scrollBar, UInt32 features);
    // For direct use; the list owns the cursor (not null).
    WishList(MacFramework::Control& parent, MerrowDocument& document,
             std::unique_ptr<WishCursor> cursor, MacFramework::ScrollBar& scrollBar);
    ~WishList() override;

    // ---- View ----

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void Shown() override;
    void Hiding() override;
    bool FilterKey(MacFramework::Control& target, std::u16string& keys, UInt32& modifiers) override;
    void SetHorizontalFrame(float left, float right) override;
    void SetVerticalFrame(float top, float bottom) override;
    std::function<void()> StoreFieldEditForCopy(MacFramework::Control* control) override;
    void ComputeGeometry() override;
    void LostKeyboardFocus(MacFramework::Control* control) override;
    void DestinationRectChanged(MacFramework::Control* control, const CGRect& rect) override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;

    // ---- Notifications ----

    void CursorChanged() override;
    void ChangedWishDone(Wish wish) override;
    void ChangedWishName(Wish wish) override;
    void ChangedWishNotes(Wish wish) override;
    void ChangedWishSchedule(Wish wish) override;
    void ChangedWishes() override;
    void ChangedWishDueFlag(Wish wish) override;
    void HandleScrollAction(MacFramework::ScrollBar& scrollBar, short part) override;
    // Axis 1 is vertical; the horizontal axis is ignored.
    void MouseWheelMoved(UInt16 axis, SInt32 delta) override;
    // Takes ownership of the cursor (not null) and lays the rows out again.
    virtual void ReplaceCursor(std::unique_ptr<WishCursor> cursor);
    void SelectedWish(Wish wish) override;
    void DeselectingWish(Wish wish) override;
    void SelectionChanged() override;
    void ChangedDocumentFont(const MacFramework::TextFontStyle* font) override;
    // Scrolls the task's row into view; false when it has no row.
    virtual bool MakeWishVisible(Wish wish);
    // Resolves the conflict of the task whose conflict icon was clicked in
    // favour of the version of the given data set (its own or a partner's).
    void Reconcile(ContextID id) override;
    // The label of a version in the choice of versions: the document's name
    // for its own, the partner's description for a partner's.
    MacFramework::String GetContextString(ContextID id) override;
    void SelectedAppointment(RefcountedReference<AppointmentRecord> appointment, Time time,
                             bool keep) override;
    void DeselectedAppointment(RefcountedReference<AppointmentRecord> appointment,
                               Time time) override;
    // The widget's rectangle inside the row rectangle; false when the
    // widget is not there (not drawn, not clickable).
    virtual bool GetWidgetBounds(const Wish& wish, const CGRect& row, WidgetCode code,
                                 CGRect& bounds);
    // Draws one widget: its rectangle, the row's task, the task whose
    // schedule governs the row's due date, now, the row's background.
    virtual void DrawWidget(CGContextRef context, WidgetCode code, const CGRect& bounds,
                            const Wish& wish, const Wish& governing, Time now,
                            RGBColor& background);
    MacFramework::Paginator* CreatePaginator(MacFramework::PrintDialog& dialog) override;

    // ---- Rows and scrolling ----

    // Lays the rows out. A list on a page that is not shown (a tab not
    // chosen) only notes that its rows need laying out: that is done when
    // it is shown or when something asks where a row is.
    void PositionWishes();
    // The row's rectangle in view coordinates; empty for a task without one.
    CGRect GetWishBounds(WishID id);
    // The task whose row holds the point (its rectangle in row), 0 outside
    // the view or below the last row.
    WishID FindWish(const CGPoint& where, CGRect& row);
    // The widget under the point, with the row's task ID and the widget's
    // rectangle; kNoWidget when none.
    WidgetCode FindWidget(const CGPoint& where, WishID& id, CGRect& bounds);

    std::int32_t GetScrollLineSize() const { return mRowHeight; }
    // At least one row, however large the font.
    std::int32_t GetScrollPageSize() const;
    // Negative when every row fits.
    std::int32_t GetMaximumScrollPosition() const;
    std::int32_t GetScrollOffset() const { return mScrollOffset; }
    void SetScrollOffset(std::int32_t offset);
    void UpdateScrollBar();
    std::int32_t GetTotalHeight() const {
        const_cast<WishList*>(this)->EnsurePositioned();
        return mLocator.GetTotalHeight();
    }
    std::int32_t GetRowHeight() const { return mRowHeight; }
    // How many rows' measured heights the list keeps, shown or not.
    std::size_t CountRememberedRowHeights() const { return mRowHeights.Size(); }

    void SetTextFontStyle(const MacFramework::TextFontStyle& style);
    void DisplayDueDates(bool display);
    void DisplayCompletionDates(bool display);
    void SuspendAllTimers();
    void ResumeAllTimers();

    // ---- Drawing ----

    void DrawWish(CGContextRef context, const Wish& wish, const CGRect& row, const CGRect& clip,
                  const Wish& governing, Time now, bool dragImage);
    // Redraws the task's row, when it has one. A list waiting for its
    // layout is left waiting: it is drawn whole once laid out.
    void InvalidateRow(const Wish& wish);
    // What draws the rows: the due texts and the tasks' colours too.
    WishRowPainter& GetRowPainter() { return mRowPainter; }

    // ---- Editing and commands ----

    void NewTask();
    void NewSubtask();
    void SelectNextWish();
    void SelectPreviousWish();
    // The name's editing, done by the list's name editor.
    void ShowField(const Wish& wish) { mNameEditor.Show(wish); }
    // Opens the name of a task made just now for it to be typed: giving the
    // edit up (Escape) takes the task again.
    void ShowNewWishField(const Wish& wish) { mNameEditor.Show(wish, true); }
    void HideField() { mNameEditor.Hide(); }
    // A command was given: Escape no longer takes the task whose name is
    // open for it (see WishNameEditor::EndNewTaskClaim).
    void EndNewTaskClaim() { mNameEditor.EndNewTaskClaim(); }
    void SelectAndShowField(const Wish& wish) { mNameEditor.SelectAndShow(wish); }
    void SelectAndHideField(const Wish& wish) { mNameEditor.SelectAndHide(wish); }
    // Lays the name field over the selected task's name.
    void PositionTextField();
    // The field's live text while the selected task is edited, else the
    // task's name.
    MacFramework::String GetWishName(const Wish& wish) { return mNameEditor.GetWishName(wish); }
    // The most lines a row shows of its name: a few on the screen; on
    // paper more than a page holds, so that a longer name fills its page.
    static int NameLines();

    // ---- Access ----

    MerrowDocument& GetDocument() const { return mDocument; }
    // The document's data set: the tasks, the selection and the undo queue.
    DesktopContext& GetContext() const;
    WishCursor* GetCursor() const { return mCursor.get(); }
    // The window that shows a task's schedule or notes when the due date or
    // the notes icon is clicked, and the outline where the name of a task
    // made here is typed when this list cannot show it; set once by the
    // panel that holds the list. Without one those clicks only select.
    void SetMainWindowServices(MainWindowServices* window) { mWindow = window; }
    // Puts a task just made from the list among its rows, for a list whose
    // cursor does not take new tasks by itself (the To Do list's stored
    // order): called with the new task and the task selected before, none
    // when nothing was. Set once by the panel that holds the list.
    using NewWishPlacer = std::function<void(const Wish& made, const Wish& after)>;
    void SetNewWishPlacer(NewWishPlacer placer) { mNewWishPlacer = std::move(placer); }
    // Told when the name field gives the keys up: a name's typing is over.
    void SetNameTypingEnded(std::function<void()> ended) { mNameTypingEnded = std::move(ended); }
    // Whether a name is being typed in the list's field.
    bool IsTypingName() const { return FieldHasFocus(); }
    MacFramework::TextView& GetTextField() { return mNameEditor.GetField(); }
    WishNameEditor& GetNameEditor() { return mNameEditor; }
    MacFramework::ScrollBar& GetScrollBar() const { return *mScrollBar; }
    const Wish& GetEditingWish() const { return mNameEditor.GetEditingWish(); }
    const Wish& GetReconcileWish() const { return mReconcileWish; }
    bool IsDisplayingDueDates() const { return mDueDateWidth != 0; }
    bool IsDisplayingCompletionDates() const { return mCompletionDateWidth != 0; }
    // When the redraw timer fires next, in event-loop seconds from now; -1
    // when it is not armed.
    double GetRedrawDelay() const { return mRedrawDelay; }
    // What the list's weak holders (its mementos, its actions) watch.
    std::weak_ptr<WishList*> GetLifetime() const { return mLifetime; }

    // The Carbon events the list registers beyond a custom view's: the
    // mouse wheel and text input.
    static const EventTypeSpec kEventTypes[2];

protected:
    // Stores the cursor (the list owns it) and observes it; no layout yet.
    void FinishConstruction(std::unique_ptr<WishCursor> cursor);
    // Whether the list and every view above it are shown (the window aside).
    bool IsOnShownPage() const;
    void EnsurePositioned();
    void PositionNow();
    // Opens the choice of versions for the task's conflict: its own data set
    // first, then each partner holding an annotation.
    void BeginReconciliation(const Wish& wish, const std::vector<ContextID>& versions);
    // Whether the name editor has the keyboard focus.
    bool FieldHasFocus() const { return mNameEditor.HasFocus(); }

    MerrowDocument& mDocument;
    std::unique_ptr<WishCursor> mCursor;
    // The cursor on its data set's list, for a synchronisation to hold back.
    Context::ListCursorRegistration mCursorRegistration;
    ObjectLocator<WishID> mLocator;
    WishNameEditor mNameEditor;
    std::int32_t mScrollOffset = 0;
    std::int32_t mCheckBoxWidth = 16;
    std::int32_t mCheckBoxHeight = 12;
    std::int32_t mWidgetGap = 4;
    std::int32_t mRowHeight = 0;
    MacFramework::ScrollBar* mScrollBar;
    bool mSuppressReveal = false;
    std::int32_t mDueDateWidth = 0;
    std::int32_t mDueDateHeight = 0;
    std::int32_t mDueDateOffset = 0;
    std::int32_t mCompletionDateWidth = 0;
    std::int32_t mCompletionDateHeight = 0;
    std::int32_t mCompletionDateOffset = 0;
    std::int32_t mConflictIconSize = 16;
    Wish mReconcileWish;
    std::int16_t mNotesIconSize = 16;
    MacFramework::Timer mRedrawTimer;

private:
    void Initialize();
    void RedrawTimerFired();
    // The text field's height for the text wrapped at the width.
    std::int32_t MeasureName(const MacFramework::String& name, float width);
    void InvalidateWidget(const Wish& wish, WidgetCode code);
    void DeleteSelectedWish();
    // Gives one row a new height and moves the rows below it.
    void ResizeRow(WishID id, std::int32_t height);
    void NewWish(int levelOffset);
    void CheckOff(const Wish& wish);
    // Whether the cursor has a task after (or before) the selected one.
    bool CanSelectAdjacent(bool next) const;
    MainWindowServices* mWindow = nullptr;
    NewWishPlacer mNewWishPlacer;
    std::function<void()> mNameTypingEnded;

    MacFramework::EventHandler::EventTypes mListEventTypes;
    double mRedrawDelay = -1.0;
    // The field's font, which names are measured and drawn in.
    MacFramework::TextFontStyle mNameStyle;
    WishRowPainter mRowPainter;
    RowHeightCache mRowHeights;
    // The rows of the last layout.
    std::size_t mRowCount = 0;
    // The rows need laying out (changed while the list was not shown).
    bool mPositionsPending = false;
    // The width the rows were last laid out at: heights depend on it only.
    float mPositionedWidth = -1.0f;
    // A task to scroll into view once the list is shown.
    WishID mRevealPending = 0;
    std::shared_ptr<WishList*> mLifetime;
};

} // namespace Vantrell::Merrow::Interface
