/*
 * Shows tasks as rows in a scrolling Carbon view and lets the user select, tick, rename, create
 * and delete them. PositionNow walks the cursor, measures the names and stores the bottom edge of
 * each row in mLocator, which drawing, hit testing, scrolling and the placing of the name field
 * then read. A list on a hidden page puts that layout off by setting mPositionsPending, so code
 * that needs rows calls EnsurePositioned first. Clicks and keys become actions on the data set or
 * changes of its selection, and the notification methods lay out or redraw what has changed. Names
 * are typed in one shared text field, moved over the selected task's row. The cursor is shared
 * too, so a walk places it before stepping.
 */
#include "Mac/Interface/WishList/WishList.h"

#include "Engine/Context.h"
#include "Engine/NewWishAction.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishCursor.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Documents/PrintDialog.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Text/TextFit.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Common/MainWindowServices.h"
#include "Mac/Interface/WishList/MyPaginator.h"
#include "Mac/Interface/WishList/UICheckBoxAction.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/HITheme.h>
#include <Carbon/Menus.h>
#include <Carbon/TextEditing.h>

#include <algorithm>
#include <cmath>
#include <utility>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// Half a whole number of pixels, rounded toward zero: positions stay on the
// layout's pixel grid.
constexpr std::int32_t HalfPixels(std::int32_t pixels) {
    return pixels / 2;
}
// The view supports embedding (2) and focus (4).
constexpr UInt32 kListFeatures = 6;
// The theme gives no check-box metrics; these are the box's size.
constexpr std::int32_t kCheckBoxWidth = 16;
constexpr std::int32_t kCheckBoxHeight = 12;
// The colour strip and the space after it.
constexpr CGRect kEmptyRect = {{0, 0}, {0, 0}};
constexpr float kStripWidth = 6.0f;
constexpr float kStripAndSpace = 9.0f;

// Either Shift key counts, so Return with the right one makes a new task just as with the left.
constexpr UInt32 kAnyShift = shiftKey | rightShiftKey;

// The day the date columns are measured on: two-digit day and month, so
// every real date fits. 28 December 2000 is day 35426 after 1 January 1904,
// the origin of LongDateTime seconds.
constexpr long long kSampleDay = 35426LL * 24 * 60 * 60;

// Callers take an empty rectangle to mean that the list has no row for the task, or that a widget
// has no room; one side of zero or less is enough.
bool IsEmpty(const CGRect& rect) {
    return rect.size.width <= 0.0 || rect.size.height <= 0.0;
}

} // namespace

// The constructor passes the length 2 along with this array, so the two must change together.
// HandleEvent deals with the wheel itself and leaves text input to the base class.
const EventTypeSpec WishList::kEventTypes[2] = {
    {kEventClassMouse, kEventMouseWheelMoved},
    {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
};

// ---- ScrollMemento ----

WishList::ScrollMemento::ScrollMemento(WishList& list, std::int32_t offset)
    : mList(list.GetLifetime())
    , mOffset(offset) {}

// The weak pointer lapses when the list is destroyed, so undoing an action after that does nothing
// here. The offset goes through SetScrollOffset because the rows may have changed since it was
// saved, and it must be held within the present ones.
void WishList::ScrollMemento::Restore() {
    if (auto list = mList.lock()) {
        (*list)->SetScrollOffset(mOffset);
    }
}

// ---- Construction ----

WishList::WishList(MacFramework::Control& parent, MerrowDocument& document,
                   MacFramework::ScrollBar& scrollBar, UInt32 features)
    : CustomHIView(parent, features | kListFeatures)
    , Printable(document, parent.GetControlWindowRef())
    , mDocument(document)
    , mLocator(0)
    , mNameEditor(*this, document)
    , mScrollBar(&scrollBar)
    , mRedrawTimer(fastdelegate::FastDelegate0<void>(this, &WishList::RedrawTimerFired))
    , mListEventTypes(*this, 2, kEventTypes)
    , mNameStyle(kThemeApplicationFont, kThemeTextColorBlack)
    , mRowPainter(*this)
    , mRowHeights([this](const String& name, float width) { return MeasureName(name, width); },
                  [this](const String& name) { return float(mNameStyle.TextWidth(name.Get())); })
    , mLifetime(std::make_shared<WishList*>(this)) {
    // This constructor leaves mCursor null until FinishConstruction supplies one, which is why the
    // methods that walk rows test it first.
    Initialize();
}

WishList::WishList(MacFramework::Control& parent, MerrowDocument& document,
                   std::unique_ptr<WishCursor> cursor, MacFramework::ScrollBar& scrollBar)
    : WishList(parent, document, scrollBar, kListFeatures) {
    FinishConstruction(std::move(cursor));
}

// Runs before there is a cursor, so it only subscribes to the channels and sets the fixed sizes.
// The check box's height must be set before mRowHeight, which is never less than it: a text line
// of 10 pixels gives rows of at least 12, a line of 15 gives 15. The width of 10000 keeps the
// measured character on one line.
void WishList::Initialize() {
    DesktopContext& context = GetContext();
    WishMonitor::MonitorChannel(context.GetWishUIChannel());
    // The list has several Monitor parts, so the inner cast names the one that is meant; a direct
    // cast to Monitor would be ambiguous.
    static_cast<Monitor&>(static_cast<MerrowDocumentMonitor&>(*this))
        .MonitorChannel(&static_cast<FocusedChannel<MerrowDocumentMonitor>&>(mDocument));
    ContextMonitor::MonitorChannel(context.GetSelectionChannel());
    mCheckBoxWidth = kCheckBoxWidth;
    mCheckBoxHeight = kCheckBoxHeight;
    mRowHeight = std::max(mCheckBoxHeight, MeasureName(String::Constant("|"), 10000.0f));
    mScrollBar->SetTarget(*this);
    GetTextField().Hide();
}

// Takes ownership of the cursor and registers it with the data set before listening to it. No rows
// are laid out here: that is left to a later frame change or to CursorChanged.
void WishList::FinishConstruction(std::unique_ptr<WishCursor> cursor) {
    mCursor = std::move(cursor);
    if (mCursor != nullptr) {
        mCursorRegistration = GetContext().RegisterListCursor(*mCursor);
    }
    static_cast<Monitor&>(static_cast<WishCursorMonitor&>(*this)).MonitorChannel(mCursor.get());
}

WishList::~WishList() {
    // The cursor goes first; its monitor part must not leave it afterwards.
    static_cast<Monitor&>(static_cast<WishCursorMonitor&>(*this)).MonitorChannel(nullptr);
    mCursorRegistration.Reset();
    mCursor.reset();
    // Scroll mementos hold only weak references to this pointer, so from here on their Restore
    // finds no list. The pointer never owned the list; it only marks it as alive.
    mLifetime.reset();
}

DesktopContext& WishList::GetContext() const {
    return mDocument.GetDataSet();
}

// ---- View ----

OSStatus WishList::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    // A wheel event counts as handled even when its axis or delta cannot be read, so it does not
    // go on to the base class.
    if (GetEventClass(event) == kEventClassMouse && GetEventKind(event) == kEventMouseWheelMoved) {
        UInt16 axis = 0;
        SInt32 delta = 0;
        if (GetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr,
                              sizeof(axis), nullptr, &axis) == noErr &&
            GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof(delta),
                              nullptr, &delta) == noErr) {
            MouseWheelMoved(axis, delta);
        }
        return noErr;
    }
    return CustomHIView::HandleEvent(callRef, event);
}

void WishList::Shown() {
    CustomHIView::Shown();
    // Catches up on the layout put off while the page was hidden. The rows must be in place before
    // the reveal below can scroll to one of them.
    if (mPositionsPending) {
        PositionNow();
        PositionTextField();
    }
    if (mRevealPending != 0) {
        const WishID id = mRevealPending;
        // Cleared before the attempt, since MakeWishVisible sets it again if the list turns out to
        // be still hidden.
        mRevealPending = 0;
        if (const Wish selected = GetContext().GetSelectedWish();
            selected && selected.GetWishID() == id) {
            MakeWishVisible(selected);
        }
    }
}

void WishList::Hiding() {
    // The name field is put away while the list still counts as shown, before the base class hides
    // the view.
    HideField();
    CustomHIView::Hiding();
}

void WishList::SetHorizontalFrame(float left, float right) {
    CustomHIView::SetHorizontalFrame(left, right);
    // A new width can wrap names differently, so every row height is in doubt and the layout is
    // done afresh.
    PositionWishes();
    PositionTextField();
}

void WishList::SetVerticalFrame(float top, float bottom) {
    CustomHIView::SetVerticalFrame(top, bottom);
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    // Row heights depend on the width alone. If the view goes from 300 by 200 to 300 by 400, the
    // rows stay valid; if the width has changed since PositionNow recorded it, or no layout was
    // done yet, the rows are laid out again.
    if (!mPositionsPending && mPositionedWidth == float(bounds.size.width)) {
        // The rows keep their heights: only the visible part changed.
        SetScrollOffset(mScrollOffset);
        // Needed even though SetScrollOffset updates the bar, because that method returns early
        // when the offset stays the same, and the visible extent has changed all the same.
        UpdateScrollBar();
        InvalidateGeometry();
    } else {
        PositionWishes();
    }
    PositionTextField();
}

void WishList::ComputeGeometry() {
    MacFramework::Geometry geometry;
    geometry.IncreaseSize(64.0f, 64.0f);
    geometry.MakeVariableWidth();
    geometry.MakeVariableHeight();
    mGeometry = geometry;
}

// The whole view is a single part, and a part code other than zero makes a click count as a hit.
// Which widget was hit is worked out later by FindWidget.
ControlPartCode WishList::GetPartCodeAtLocation(Point) {
    return 1;
}

// ---- Rows ----

int WishList::NameLines() {
    // A printed row may run to 200 lines, while on screen a name is cut at the usual limit, so the
    // same name can have different heights in the two cases.
    constexpr int kMostPrintedLines = 200;
    return MacFramework::PrintDialog::mIsPrinting ? kMostPrintedLines : MacFramework::kMostRowLines;
}

// Gives the height a name takes at the given width. The name is first cut to NameLines() lines, so
// a very long one cannot make its row grow without limit. The editing field does the measuring, so
// its current font applies.
std::int32_t WishList::MeasureName(const String& name, float width) {
    MacFramework::TextView& field = GetTextField();
    const String shown = field.FitPhantomText(name, width, NameLines());
    return static_cast<std::int32_t>(field.ComputePhantomTextHeight(shown.Get(), width));
}

// Latent visibility covers only a view's own flag, so each superview is asked as well: a list that
// is itself visible inside a hidden page gives false.
bool WishList::IsOnShownPage() const {
    for (HIViewRef view = GetControlRef(); view != nullptr; view = HIViewGetSuperview(view)) {
        if (!HIViewIsLatentlyVisible(view)) {
            return false;
        }
    }
    return true;
}

// Lays the rows out even when the page is hidden, unlike PositionWishes. Calling it costs a full
// measurement of the list if one is pending, so code that can wait should test mPositionsPending
// instead.
void WishList::EnsurePositioned() {
    if (mPositionsPending) {
        PositionNow();
    }
}

void WishList::PositionWishes() {
    // Refreshed even when the layout is put off, because the font may have changed and scrolling
    // steps use this height.
    mRowHeight = std::max(mCheckBoxHeight, MeasureName(String::Constant("|"), 10000.0f));
    if (!IsOnShownPage()) {
        mPositionsPending = true;
        return;
    }
    PositionNow();
}

void WishList::PositionNow() {
    // Cleared first: while it is set, SetScrollOffset only stores its value and UpdateScrollBar
    // does nothing, so the calls at the end of this method would have no effect.
    mPositionsPending = false;
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    mPositionedWidth = float(bounds.size.width);
    mLocator.clear();
    std::size_t rows = 0;
    if (mCursor != nullptr) {
        float y = 0.0f;
        // A list holds each task once: one met again means links that go
        // round.
        OutlineWalk seen;
        // StepsTo ends the walk at a task already met, so that links which form a ring cannot keep
        // it going for ever.
        for (mCursor->GotoFirst(); mCursor->IsCursorValid() && seen.StepsTo(mCursor->GetWish());
             mCursor->Next()) {
            const Wish wish = mCursor->GetWish();
            // The row's height is not known yet, so 32767 stands in for it. Only the width of the
            // name is read from the result, and that does not depend on the height.
            const CGRect row = CGRectMake(bounds.origin.x, y, bounds.size.width, 32767);
            CGRect name = kEmptyRect;
            GetWidgetBounds(wish, row, kName, name);
            std::int32_t height;
            // The task being edited skips the height cache, whose entry is for the stored name and
            // not for the text in the field.
            if (wish == mNameEditor.GetEditingWish() && FieldHasFocus()) {
                // The live text, measured as it is typed. The field's own
                // layout counts a line the text ends with, which a
                // measurement of the text alone leaves out.
                height = std::max(MeasureName(GetWishName(wish), float(name.size.width)),
                                  mNameEditor.GetTextHeight());
            } else {
                height =
                    mRowHeights.Height(wish.GetWishID(), wish->GetName(), float(name.size.width));
            }
            ++rows;
            y += float(std::max(height, mRowHeight));
            // The locator is given bottom edges, and a row's top is the bottom of the one before.
            // With mRowHeight 16 and measured heights 14 and 30, the edges are 16 and 46. They are
            // counted from the top of the first row, without the scroll offset.
            mLocator.Add(static_cast<std::int32_t>(y), wish.GetWishID());
        }
    }
    // Entries of deleted tasks are dropped once they outnumber the tasks;
    // those of rows a collapse hides are kept, since an expand brings the
    // rows back and would otherwise measure every name again.
    if (mRowHeights.Size() > 2 * rows + 64) {
        // The test counts the rows shown, but the limit passed on counts all tasks. With 10 rows
        // shown out of 100 tasks, a cache of 85 entries exceeds 84 and is trimmed with a limit of
        // 264.
        mRowHeights.Trim(2 * std::size_t(GetContext().CountWishes()) + 64);
    }
    mRowCount = rows;
    // The rows may now be shorter in total than before, so the old offset is held within them
    // again. The scroll bar needs its own update, since an unchanged offset makes SetScrollOffset
    // return early.
    SetScrollOffset(mScrollOffset);
    UpdateScrollBar();
    InvalidateGeometry();
}

// Gives one row a new height without measuring any other. Bottom edges add up, so a change moves
// all rows below, and the locator is filled again from a copy taken before it is cleared. With
// rows of 16, 16 and 16 and the middle one set to 32, the edges become 16, 48 and 64. An id
// without a row changes nothing.
void WishList::ResizeRow(WishID id, std::int32_t height) {
    EnsurePositioned();
    std::vector<std::pair<WishID, std::int32_t>> rows;
    rows.reserve(mRowCount);
    for (auto row = mLocator.begin(); row != mLocator.end(); ++row) {
        rows.emplace_back(row.ID(), row.ID() == id ? height : row.High() - row.Low());
    }
    mLocator.clear();
    std::int32_t bottom = 0;
    for (const auto& [rowID, rowHeight] : rows) {
        bottom += rowHeight;
        mLocator.Add(bottom, rowID);
    }
    SetScrollOffset(mScrollOffset);
    UpdateScrollBar();
    InvalidateGeometry();
}

// Turns the locator's position into view coordinates. A row from 100 to 116 with a scroll offset
// of 40 and an origin of 0 starts at 60 and is 16 high. The result may lie above or below the
// visible part, so callers that need it in view must check.
CGRect WishList::GetWishBounds(WishID id) {
    EnsurePositioned();
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    const auto [top, bottom] = mLocator.IDToLocation(id);
    return CGRectMake(bounds.origin.x, bounds.origin.y + (top - mScrollOffset), bounds.size.width,
                      bottom - top);
}

// The reverse of GetWishBounds: a click at 30 with a scroll offset of 40 looks up position 70. It
// returns 0 for a point outside the view or below the last row, and then leaves row unset, so
// callers must test the id before reading it.
WishID WishList::FindWish(const CGPoint& where, CGRect& row) {
    EnsurePositioned();
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    if (!CGRectContainsPoint(bounds, where)) {
        return 0;
    }
    const auto y = static_cast<std::int32_t>(where.y - bounds.origin.y + mScrollOffset);
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    const WishID id = mLocator.LocationToID(y, top, bottom);
    if (id == 0) {
        return 0;
    }
    row = CGRectMake(bounds.origin.x, bounds.origin.y + (top - mScrollOffset), bounds.size.width,
                     bottom - top);
    return id;
}

// ---- Scrolling ----

std::int32_t WishList::GetScrollPageSize() const {
    // Paging moves by the view's height less one row, so that a row of the old page stays in
    // sight: 300 pixels with rows of 16 give 284.
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    // A font taller than the view would make the page negative, and paging
    // would then run the wrong way.
    return std::max(static_cast<std::int32_t>(bounds.size.height) - mRowHeight, mRowHeight);
}

// The result is negative when the rows are shorter than the view, for example -100 for 200 pixels
// of rows in a view of 300, so callers clamp it. The cast is there because a pending layout may
// have to be done first, even from a const method.
std::int32_t WishList::GetMaximumScrollPosition() const {
    const_cast<WishList*>(this)->EnsurePositioned();
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    return mLocator.GetTotalHeight() - static_cast<std::int32_t>(bounds.size.height);
}

void WishList::UpdateScrollBar() {
    if (mPositionsPending) {
        return; // set when the rows are laid out
    }
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    // When every row fits there is nothing to scroll: the bar gets an empty
    // range, not a negative one, which it would draw as a stray thumb.
    mScrollBar->SetScrollParameters(0, std::max(0, GetMaximumScrollPosition()),
                                    static_cast<SInt32>(bounds.size.height));
    mScrollBar->SetValue(mScrollOffset);
}

void WishList::SetScrollOffset(std::int32_t offset) {
    if (mPositionsPending) {
        // Kept, and held within the rows once they are laid out.
        mScrollOffset = std::max(offset, 0);
        return;
    }
    const std::int32_t maximum = GetMaximumScrollPosition();
    // With a maximum of 200, an offset of 250 becomes 200 and one of -5 becomes 0. A maximum below
    // 1 means that everything fits, and the offset is then 0 whatever was asked for.
    const std::int32_t clamped = maximum < 1 || offset < 0 ? 0 : std::min(maximum, offset);
    // Callers that have changed the rows or the view's size cannot rely on this method for the
    // redraw or the scroll bar: with an unchanged offset it does neither.
    if (clamped == mScrollOffset) {
        return;
    }
    // Scrolling done by an action is undone with it.
    if (Action* performing = GetContext().GetActionQueue().GetPerformingAction()) {
        performing->AttachMemento(std::make_unique<ScrollMemento>(*this, mScrollOffset));
    }
    // Assigned only after the memento is made, which has to hold the old offset.
    mScrollOffset = clamped;
    UpdateScrollBar();
    PositionTextField();
    Invalidate();
}

// Answers the scroll bar directly and sets mScrollOffset itself, without SetScrollOffset, so no
// memento is attached for scrolling by the bar.
void WishList::HandleScrollAction(MacFramework::ScrollBar& scrollBar, short part) {
    const std::int32_t maximum = GetMaximumScrollPosition();
    std::int32_t offset = mScrollOffset;
    switch (part) {
    case kControlUpButtonPart:
        offset -= mRowHeight;
        break;
    case kControlDownButtonPart:
        offset += mRowHeight;
        break;
    case kControlPageUpPart:
        offset -= GetScrollPageSize();
        break;
    case kControlPageDownPart:
        offset += GetScrollPageSize();
        break;
    case kControlIndicatorPart:
        offset = scrollBar.GetValue();
        break;
    default:
        return;
    }
    // The offset stays within the rows, whatever part moved it.
    offset = std::min(offset, maximum);
    // The lower limit must come last. When all rows fit, maximum is negative, and the line above
    // may have made the offset negative too; this brings it back to 0.
    mScrollOffset = std::max(offset, 0);
    // While the thumb is dragged the bar already holds the value that was just read from it, so it
    // is not set again.
    if (part != kControlIndicatorPart) {
        UpdateScrollBar();
    }
    PositionTextField();
    Invalidate();
    // Draws at once, so that the rows follow the bar while the mouse button is still held.
    UpdateNow();
}

void WishList::MouseWheelMoved(UInt16 axis, SInt32 delta) {
    if (axis != kEventMouseWheelAxisY) {
        return;
    }
    // A positive delta moves toward the top of the list, hence the minus sign. A delta of 3 with
    // rows of 16 lowers the offset by 48, and SetScrollOffset stops it at 0.
    SetScrollOffset(mScrollOffset - delta * mRowHeight);
}

// Scrolls as little as needed to show the task's row. True means that the row is in view, or will
// be scrolled to once the page is shown; false means that the list has no row for the task, which
// NewWish uses to send the typing elsewhere.
bool WishList::MakeWishVisible(Wish wish) {
    if (!wish) {
        return false;
    }
    if (!IsOnShownPage()) {
        // Scrolled to when shown, if still selected then.
        if (mCursor == nullptr || !mCursor->Contains(wish)) {
            return false;
        }
        mRevealPending = wish.GetWishID();
        return true;
    }
    const CGRect row = GetWishBounds(wish.GetWishID());
    if (IsEmpty(row)) {
        return false;
    }
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    if (CGRectContainsRect(bounds, row)) {
        return true;
    }
    double offset;
    // A row that fits and reaches below the view is brought up by its bottom edge: in a view of
    // 300, a row from 310 to 330 adds 30 to the offset. Any other row is aligned by its top, so a
    // row taller than the view shows its beginning.
    if (bounds.size.height >= row.size.height && CGRectGetMaxY(row) > CGRectGetMaxY(bounds)) {
        offset = mScrollOffset + (CGRectGetMaxY(row) - CGRectGetMaxY(bounds));
    } else {
        offset = mScrollOffset - (CGRectGetMinY(bounds) - CGRectGetMinY(row));
    }
    SetScrollOffset(static_cast<std::int32_t>(offset));
    UpdateScrollBar();
    Invalidate();
    return true;
}

// ---- Cursor, font, columns, timers ----

void WishList::ReplaceCursor(std::unique_ptr<WishCursor> cursor) {
    // The old cursor is left, unregistered and destroyed in that order before the new one is taken
    // over, as in the destructor. CursorChanged then lays out the new rows.
    static_cast<Monitor&>(static_cast<WishCursorMonitor&>(*this)).MonitorChannel(nullptr);
    mCursorRegistration.Reset();
    mCursor.reset();
    FinishConstruction(std::move(cursor));
    CursorChanged();
}

void WishList::SetTextFontStyle(const MacFramework::TextFontStyle& style) {
    GetTextField().SetTextFontStyle(style);
    mNameStyle = style;
    // The cached heights belong to the old font. They must go before PositionWishes, which would
    // otherwise reuse them for the same names.
    mRowHeights.Clear();
    mRowPainter.SetTextColor(style.GetColor());
    PositionWishes();
    PositionTextField();
    if (const Wish selected = GetContext().GetSelectedWish()) {
        MakeWishVisible(selected);
    }
    UpdateScrollBar();
    Invalidate();
}

void WishList::ChangedDocumentFont(const MacFramework::TextFontStyle* font) {
    if (font != nullptr) {
        SetTextFontStyle(*font);
    }
}

void WishList::DisplayDueDates(bool display) {
    if (!display) {
        // A width of zero is what marks the column as off: GetWidgetBounds then gives it no room,
        // and the name runs on up to the notes icon.
        mDueDateWidth = 0;
        mRedrawTimer.StopTimer();
        mRedrawDelay = -1.0;
        return;
    }
    mDueDateWidth = mRowPainter.WidestDueText(Time(kSampleDay)) + 2;
    mDueDateHeight = mRowPainter.GetDueDateFont().GetQDAscent() +
                     mRowPainter.GetDueDateFont().GetQDDescent() + 2;
    // Centres the text on the first line of the row, with an odd pixel going above it. A row
    // height of 20 and a text height of 15 leave 5 pixels: (20 - 15 + 1) / 2 puts 3 above and 2
    // below.
    mDueDateOffset = (mRowHeight - mDueDateHeight + 1) / 2;
    // The timer is started without a time to fire. Drawing knows when the due texts next change
    // and sets the real delay in DrawCustomControl.
    mRedrawTimer.StartTimer(kEventDurationForever, 0);
}

void WishList::DisplayCompletionDates(bool display) {
    if (!display) {
        mCompletionDateWidth = 0;
        return;
    }
    mCompletionDateWidth = mRowPainter.WidestCompletionText(Time(kSampleDay)) + 2;
    mCompletionDateHeight = mRowPainter.GetCompletionDateFont().GetQDAscent() +
                            mRowPainter.GetCompletionDateFont().GetQDDescent() + 2;
    mCompletionDateOffset = (mRowHeight - mCompletionDateHeight + 1) / 2;
}

void WishList::SuspendAllTimers() {
    mRedrawTimer.Suspend();
}

void WishList::ResumeAllTimers() {
    mRedrawTimer.Resume();
}

// The redraw asked for here runs DrawCustomControl, which sets the delay for the next change, so
// each firing leads to the next.
void WishList::RedrawTimerFired() {
    Invalidate();
}

// ---- Notifications ----

void WishList::CursorChanged() {
    // While the data set's views are held back (an import, its undo, a
    // sync), a cursor that is no part of the holding (made meanwhile) has
    // its rows laid out when next drawn or when the holding's end tells the
    // list of the changes: laid out at each of many changes, they would
    // take the square of the changes.
    if (GetContext().GetWishUIChannel().GetAggregator() != nullptr) {
        mPositionsPending = true;
        Invalidate();
        return;
    }
    const Wish selected = GetContext().GetSelectedWish();
    // The field is closed when the new rows do not include the selected task. This comes before
    // the layout, because PositionNow measures the live text for as long as the field has focus.
    if (FieldHasFocus() && !(selected && mCursor->Contains(selected))) {
        HideField();
    }
    PositionWishes();
    SetScrollOffset(mScrollOffset);
    // While mSuppressReveal is set, the rows may change without the list jumping to the selected
    // task.
    if (!mSuppressReveal && selected && mCursor->Contains(selected)) {
        MakeWishVisible(selected);
    }
    PositionTextField();
    UpdateScrollBar();
    Invalidate();
}

void WishList::ChangedWishes() {
    PositionWishes();
    PositionTextField();
    UpdateScrollBar();
    Invalidate();
}

void WishList::ChangedWishName(Wish wish) {
    if (mCursor == nullptr || !mCursor->Contains(wish)) {
        return;
    }
    // The field is rewritten only if it differs from the new name. When the change came from
    // typing in it, the texts agree and the field is left alone.
    if (wish == GetContext().GetSelectedWish() && FieldHasFocus() &&
        !CFEqual(GetTextField().GetText().Get(), wish->GetName().Get())) {
        GetTextField().SetText(wish->GetName().Get());
    }
    PositionWishes();
    PositionTextField();
    UpdateScrollBar();
    Invalidate();
}

void WishList::ChangedWishDone(Wish wish) {
    InvalidateWidget(wish, kCheckBox);
}

void WishList::ChangedWishDueFlag(Wish wish) {
    if (mCursor != nullptr && mCursor->Contains(wish)) {
        InvalidateWidget(wish, kCheckBox);
    }
}

void WishList::ChangedWishNotes(Wish wish) {
    InvalidateWidget(wish, kNotesIcon);
}

void WishList::ChangedWishSchedule(Wish) {
    // The whole view is redrawn, not just this task's row, because other rows may take their due
    // date from this task through GetWishGoverningSchedule.
    if (IsDisplayingDueDates()) {
        Invalidate();
    }
}

void WishList::SelectedWish(Wish wish) {
    InvalidateRow(wish);
    // Only a list in use scrolls to the new selection. One without the keyboard focus, in itself
    // or in its field, keeps its place when the task is selected elsewhere.
    if (HasKeyboardFocus() || GetTextField().HasKeyboardFocus()) {
        MakeWishVisible(GetContext().GetSelectedWish());
    }
}

void WishList::DeselectingWish(Wish wish) {
    // A name being typed is the deselected task's.
    mNameEditor.CommitTyping();
    mNameEditor.TakeFocus();
    GetTextField().Hide();
    InvalidateRow(wish);
}

void WishList::SelectionChanged() {
    if (const Wish selected = GetContext().GetSelectedWish()) {
        SelectedWish(selected);
    } else {
        // With nothing selected the field has no row to belong to. What was typed is stored first,
        // and only then does the field lose focus and disappear.
        mNameEditor.CommitTyping();
        mNameEditor.TakeFocus();
        GetTextField().Hide();
    }
    Invalidate();
}

void WishList::SelectedAppointment(RefcountedReference<AppointmentRecord> appointment, Time, bool) {
    if (appointment) {
        // The appointment's task may no longer be found; InvalidateRow ignores an empty one.
        InvalidateRow(GetContext().FindWish(appointment->GetWishID()));
    }
}

void WishList::DeselectedAppointment(RefcountedReference<AppointmentRecord> appointment, Time) {
    if (appointment) {
        InvalidateRow(GetContext().FindWish(appointment->GetWishID()));
    }
}

void WishList::InvalidateRow(const Wish& wish) {
    // A list waiting for its layout (one on a page not shown) is drawn whole
    // once laid out: laying out every row only to find one would make the
    // first selection in a large document wait for every hidden list.
    if (!wish || mPositionsPending) {
        return;
    }
    const CGRect row = GetWishBounds(wish.GetWishID());
    if (!IsEmpty(row)) {
        Invalidate(row);
    }
}

void WishList::InvalidateWidget(const Wish& wish, WidgetCode code) {
    // Rows waiting for their layout are drawn whole once laid out.
    if (!wish || mPositionsPending) {
        return;
    }
    const CGRect row = GetWishBounds(wish.GetWishID());
    CGRect widget = kEmptyRect;
    if (!IsEmpty(row) && GetWidgetBounds(wish, row, code, widget) && !IsEmpty(widget)) {
        Invalidate(widget);
    }
}

// ---- Widgets ----

bool WishList::GetWidgetBounds(const Wish& wish, const CGRect& row, WidgetCode code,
                               CGRect& bounds) {
    // The strip, conflict icon, check box and name are placed from the left, the notes icon and
    // the date column from the right, and the name gets what remains. The result tells whether the
    // widget is present in this row. The bounds are mostly filled in even when it is false,
    // because the name and the dates use them to find where their own space ends.
    const float x0 = float(row.origin.x);
    const float y0 = float(row.origin.y);
    // Asks about the whole data set, not this task, so that one conflict moves the boxes and names
    // of all rows alike and they stay lined up.
    const float conflict =
        wish->GetContext().HasAnyWishAnnotations() ? float(mConflictIconSize) : 0.0f;
    switch (code) {
    case kNoWidget:
        bounds = kEmptyRect;
        return false;
    case kColorStrip:
        bounds = CGRectMake(x0, y0, kStripWidth, row.size.height);
        return true;
    case kConflictIcon:
        bounds = CGRectMake(x0 + kStripAndSpace, y0 + float(HalfPixels(int(mRowHeight - conflict))),
                            conflict, conflict);
        // True for each row as soon as any task has a conflict, so a click here does not prove
        // that this task has one. TrackMouse looks for annotations before it offers a choice.
        return conflict > 0.0f;
    case kCheckBox:
        // Centred in the height of a single line, not in the whole row, so the box stays beside
        // the first line of a wrapped name. With mRowHeight 16 and a box of 12 it sits 2 pixels
        // down.
        bounds = CGRectMake(x0 + kStripAndSpace + conflict,
                            y0 + float(HalfPixels(mRowHeight - mCheckBoxHeight)), mCheckBoxWidth,
                            mCheckBoxHeight);
        return true;
    case kName: {
        const float x = x0 + kStripAndSpace + conflict + float(mCheckBoxWidth + mWidgetGap);
        CGRect limit = kEmptyRect;
        // Only one date column limits the name, and completion dates take precedence over due
        // dates. In a row 300 wide with a notes icon of 16 and a due column of 50, the column
        // starts at 300 - 16 - 2 - 50 = 232 and the name ends at 229. In a very narrow view the
        // width stops at 0.
        GetWidgetBounds(wish, row, mCompletionDateWidth == 0 ? kDueDate : kCompletionDate, limit);
        bounds =
            CGRectMake(x, y0, std::max(0.0f, float(limit.origin.x) - 3.0f - x), row.size.height);
        return true;
    }
    case kNotesIcon:
        // The icon's place is kept free even in rows without notes, so the date columns line up
        // from row to row.
        bounds =
            CGRectMake(CGRectGetMaxX(row) - mNotesIconSize, y0, mNotesIconSize, mNotesIconSize);
        return !wish->GetNotes().empty();
    case kDueDate:
    case kCompletionDate: {
        CGRect notes = kEmptyRect;
        GetWidgetBounds(wish, row, kNotesIcon, notes);
        const bool due = code == kDueDate;
        const std::int32_t width = due ? mDueDateWidth : mCompletionDateWidth;
        bool valid = width != 0;
        if (valid && due) {
            Time start;
            Time end;
            wish->GetEffectiveDueDate(start, end);
            valid = end != Time();
        } else if (valid) {
            valid = wish->IsDone();
        }
        if (!valid) {
            // A date that is not shown becomes an empty box at the left edge of the notes icon,
            // which lets the name use the column's space in this row.
            bounds = CGRectMake(notes.origin.x, notes.origin.y, 0, notes.size.height);
            return false;
        }
        bounds = CGRectMake(notes.origin.x - 2 - width,
                            y0 + (due ? mDueDateOffset : mCompletionDateOffset), width,
                            due ? mDueDateHeight : mCompletionDateHeight);
        return true;
    }
    default:
        return false;
    }
}

// The id is set whenever the point lies in a row, even if no widget is hit, so a click on the free
// part of a row can still select its task. The bounds are written only when a widget is found.
WishList::WidgetCode WishList::FindWidget(const CGPoint& where, WishID& id, CGRect& bounds) {
    CGRect row;
    id = FindWish(where, row);
    if (id == 0) {
        return kNoWidget;
    }
    const Wish wish = GetContext().FindWish(id);
    if (!wish) {
        return kNoWidget;
    }
    // Relies on the codes from kColorStrip to kCompletionDate having no gaps. Where widgets
    // overlap, the lowest code wins.
    for (short code = kColorStrip; code <= kCompletionDate; ++code) {
        CGRect widget = kEmptyRect;
        if (GetWidgetBounds(wish, row, WidgetCode(code), widget) &&
            CGRectContainsPoint(widget, where)) {
            bounds = widget;
            return WidgetCode(code);
        }
    }
    return kNoWidget;
}

// ---- Drawing ----

void WishList::DrawWidget(CGContextRef context, WidgetCode code, const CGRect& bounds,
                          const Wish& wish, const Wish& governing, Time now,
                          RGBColor& /*background: the row filled it already*/) {
    Vantrell::Graphics::Scope scope(context);
    switch (code) {
    case kColorStrip:
        mRowPainter.DrawColorStrip(context, bounds, wish);
        break;
    case kName:
        mRowPainter.DrawName(context, bounds, wish);
        break;
    case kCheckBox:
        mRowPainter.DrawCheckBox(context, bounds, wish);
        break;
    case kDueDate:
        // The due date comes from the governing task, which may be another than the row's own; the
        // other widgets show the row's task itself.
        mRowPainter.DrawDueDate(context, bounds, governing, now);
        break;
    case kConflictIcon:
        mRowPainter.DrawConflictIcon(context, bounds, wish, mConflictIconSize);
        break;
    case kNotesIcon:
        mRowPainter.DrawNotesIcon(context, bounds, wish);
        break;
    case kCompletionDate:
        mRowPainter.DrawCompletionDate(context, bounds, wish, now);
        break;
    default:
        break;
    }
}

void WishList::DrawWish(CGContextRef context, const Wish& wish, const CGRect& row,
                        const CGRect& clip, const Wish& governing, Time now, bool dragImage) {
    mRowPainter.DrawRow(context, wish, row, clip, governing, now, dragImage);
}

// Draws the rows that are in view and need it. When due dates are shown, it also works out when
// one of their texts will next change and sets the redraw timer to that moment.
void WishList::DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                                 MacFramework::RedrawRegion& region) {
    if (mCursor == nullptr) {
        return;
    }
    EnsurePositioned();
    Vantrell::Graphics::Scope scope(context);
    CGRect clip;
    GetSelfRelativeBounds(clip);
    const Time now = Time::Now();
    const bool dueDates = IsDisplayingDueDates();
    // The next midnight is the latest time for a redraw, since the day changes then even if no
    // task is due; lower() only ever moves the time forward from there to an earlier one still to
    // come.
    Time next = now.DateOnly() + Minutes(1440);
    auto lower = [&](Time t) {
        if (t > now && t < next) {
            next = t;
        }
    };
    // The rows above the view are not visited: the walk starts at the row at
    // the view's top.
    const WishID first = mLocator.LocationToID(mScrollOffset);
    if (first != 0) {
        mCursor->Goto(first);
    } else {
        mCursor->GotoFirst();
    }
    OutlineWalk seen;
    for (; mCursor->IsCursorValid() && seen.StepsTo(mCursor->GetWish()); mCursor->Next()) {
        const Wish wish = mCursor->GetWish();
        const auto [top, bottom] = mLocator.IDToLocation(wish.GetWishID());
        const CGRect row = CGRectMake(bounds.origin.x, top + bounds.origin.y - mScrollOffset,
                                      bounds.size.width, bottom - top);
        // The rows come in order from top to bottom, so the first one below the view ends the
        // walk.
        if (CGRectGetMinY(row) >= CGRectGetMaxY(bounds)) {
            break;
        }
        if (CGRectGetMaxY(row) <= CGRectGetMinY(bounds)) {
            continue;
        }
        Wish governing;
        if (dueDates) {
            governing = wish->GetWishGoverningSchedule();
            if (governing && governing->GetScheduledTime() != Time()) {
                const Time s = governing->GetScheduledTime();
                const Minutes lead = governing->GetLeadTime();
                // The text can change at the scheduled time and at one and two lead times before
                // it. At 10:00, with a task set for 12:00 and a lead of 30 minutes, the times are
                // 12:00, 11:30 and 11:00, so next becomes 11:00.
                lower(s);
                lower(s - lead);
                lower(s - Minutes(2 * lead));
            }
        }
        // Tested only after the times above are taken. The timer is reset at the end of each draw,
        // so a partial redraw that skipped the other rows in view would lose their earlier times.
        if (region(row)) {
            DrawWish(context, wish, row, clip, governing, now, false);
        }
    }
    if (dueDates) {
        // The difference is in minutes and the timer takes seconds: from 10:00 to 11:00 gives 60 *
        // 60.0 = 3600.
        mRedrawDelay = double(next - now) * 60.0;
        mRedrawTimer.ResetTimer(mRedrawDelay);
    }
}

// ---- Mouse ----

OSStatus WishList::TrackMouse(const CGPoint& where, UInt32 modifiers) {
    DesktopContext& context = GetContext();
    WishID id = 0;
    CGRect bounds = kEmptyRect;
    const WidgetCode code = FindWidget(where, id, bounds);
    const Wish wish = id != 0 ? context.FindWish(id) : Wish();
    switch (code) {
    case kName: {
        // A click inside the name already being edited only moves within the text. Any other click
        // first stores what is being typed in whichever field of the window has focus, before the
        // selection changes.
        const bool editingThis = wish == context.GetSelectedWish() && FieldHasFocus();
        if (!editingThis) {
            if (MacFramework::Window* window = Control::GetWindow()) {
                if (MacFramework::Control* focused = window->GetControlWithKeyboardFocus()) {
                    focused->CommitFieldChanges(focused);
                }
            }
        }
        SelectAndShowField(wish);
        UpdateNow();
        // The field now lies under the mouse and is drawn, so the same click is passed on to it
        // and the user need not click again to work in the text.
        GetTextField().SendControlTrackEvent(GetControlRef(), where, modifiers);
        GetTextField().RecordInitialStateForUndo();
        break;
    }
    case kCheckBox:
        // A box that shows a glyph in place of a tick mark does not respond to clicks.
        if (WishRowPainter::ShowsGlyph(wish)) {
            break;
        }
        GrabKeyboardFocus();
        CheckOff(wish);
        break;
    case kDueDate:
        SelectAndHideField(wish);
        if (mWindow != nullptr) {
            mWindow->DisplayWishTimePanel(wish);
        }
        break;
    case kConflictIcon: {
        // Kept for Reconcile, which is told only the context chosen and not the task.
        mReconcileWish = wish;
        std::unique_ptr<WishEnumerator> annotations =
            wish->GetContext().FindAnnotations(wish.GetWishID());
        if (!annotations->IsValid()) {
            break;
        }
        // The document's own version comes first among the choices; GetContextString and Reconcile
        // recognise it by this id.
        std::vector<ContextID> versions{context.GetContextID()};
        for (; annotations->IsValid(); annotations->Next()) {
            versions.push_back(annotations->GetWish()->GetContextID());
        }
        BeginReconciliation(wish, versions);
        break;
    }
    case kNotesIcon:
        SelectAndHideField(wish);
        if (mWindow != nullptr) {
            mWindow->DisplayWishNotesPanel(wish);
        }
        break;
    // The strip, the completion date and the free part of a row only select the task. Below the
    // last row there is no task, and the click clears the selection.
    default:
        if (wish) {
            if (FieldHasFocus()) {
                HideField();
            }
            SelectAndHideField(wish);
        } else {
            context.Deselect();
        }
        break;
    }
    return noErr;
}

// ---- Editing ----

void WishList::PositionTextField() {
    if (mPositionsPending) {
        return; // placed when the rows are laid out
    }
    const Wish selected = GetContext().GetSelectedWish();
    if (!selected) {
        return;
    }
    // A selected task without a row in this list leaves the field where it is.
    const CGRect row = GetWishBounds(selected.GetWishID());
    if (IsEmpty(row)) {
        return;
    }
    CGRect name = kEmptyRect;
    GetWidgetBounds(selected, row, kName, name);
    if (!IsEmpty(name)) {
        GetTextField().SetBounds(name);
        // The row holds the whole name: a field that scrolled to its caret
        // while it was a line short shows its first line again.
        HIViewSetBoundsOrigin(GetTextField().GetControlRef(), 0, 0);
    }
}

std::function<void()> WishList::StoreFieldEditForCopy(MacFramework::Control* control) {
    // The name editor is asked first. An empty function means that it has nothing to restore for
    // this control, and the base class answers instead.
    if (std::function<void()> restore = mNameEditor.StoreFieldEditForCopy(control)) {
        return restore;
    }
    return CustomHIView::StoreFieldEditForCopy(control);
}

void WishList::LostKeyboardFocus(MacFramework::Control* control) {
    CustomHIView::LostKeyboardFocus(control);
    mNameEditor.LostFocus(control);
    // Called only for the name field, and only after the name editor has dealt with the loss of
    // focus.
    if (control == &GetTextField() && mNameTypingEnded) {
        mNameTypingEnded();
    }
}

// Runs when the text in the name field changes its height, so that the row grows or shrinks as the
// user types and the end of the text stays in view.
void WishList::DestinationRectChanged(MacFramework::Control*, const CGRect& destination) {
    const Wish selected = GetContext().GetSelectedWish();
    if (!selected) {
        return;
    }
    CGRect row = GetWishBounds(selected.GetWishID());
    // Stored before any measuring, because ResizeRow's new height below and PositionNow both read
    // it back from the name editor.
    mNameEditor.SetTextHeight(static_cast<std::int32_t>(destination.size.height));
    // A row is as high as its text but never below mRowHeight. With rows of at least 16 and a row
    // now 16 high, a text of 30 calls for a new height, while a text of 14 changes nothing.
    if (std::lround(row.size.height) !=
        std::max<long>(std::lround(destination.size.height), mRowHeight)) {
        if (selected == mNameEditor.GetEditingWish() && FieldHasFocus() && !IsEmpty(row)) {
            // Typing changed only this row: the rows below move, nothing
            // else needs measuring.
            CGRect name = kEmptyRect;
            GetWidgetBounds(selected, row, kName, name);
            const std::int32_t height =
                std::max({MeasureName(GetWishName(selected), float(name.size.width)),
                          mNameEditor.GetTextHeight(), mRowHeight});
            ResizeRow(selected.GetWishID(), height);
        } else {
            PositionWishes();
        }
        row = GetWishBounds(selected.GetWishID());
    }
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    // Positive when the text reaches past the lower edge of the view: a row at 280 with text 32
    // high in a view of 300 gives 12, and the list scrolls on by that much.
    const auto below = static_cast<std::int32_t>(row.origin.y + destination.size.height -
                                                 static_cast<std::int32_t>(bounds.size.height));
    if (below > 0) {
        SetScrollOffset(mScrollOffset + below);
    }
    PositionTextField();
    UpdateScrollBar();
    Invalidate();
    UpdateNow();
}

// ---- Keys and commands ----

bool WishList::FilterKey(MacFramework::Control& target, std::u16string& keys, UInt32& modifiers) {
    // The result tells whether any keys are left to handle. While a name is being typed, keys that
    // reach the list pass through untouched, so that Delete or an arrow cannot act on the task
    // itself.
    if (FieldHasFocus() && &target == this) {
        return true;
    }
    if ((modifiers & cmdKey) != 0) {
        return true;
    }
    if (!CustomHIView::FilterKey(target, keys, modifiers)) {
        return false;
    }
    // Keys meant for the field are filtered by the name editor, which may take some of them out of
    // the string.
    if (&target == &GetTextField()) {
        mNameEditor.FilterKeys(keys, modifiers);
        return !keys.empty();
    }
    const Wish selected = GetContext().GetSelectedWish();
    std::u16string left;
    // Keys that the list acts on are dropped from the string; the others are kept in order for the
    // next handler.
    for (char16_t key : keys) {
        switch (key) {
        case kReturnCharCode:
        case kEnterCharCode:
            if ((modifiers & kAnyShift) != 0) {
                NewTask();
            } else if (selected) {
                ShowField(selected);
            }
            break;
        case kBackspaceCharCode:
        case kDeleteCharCode:
            DeleteSelectedWish();
            break;
        case kUpArrowCharCode:
            SelectPreviousWish();
            break;
        case kDownArrowCharCode:
            SelectNextWish();
            break;
        default:
            left.push_back(key);
            break;
        }
    }
    keys = left;
    return !keys.empty();
}

void WishList::DeleteSelectedWish() {
    const Wish selected = GetContext().GetSelectedWish();
    if (!selected) {
        return;
    }
    GetContext().Perform(String::Localized("Delete Task", "Delete task menu item"),
                         std::make_unique<DeleteWishSectionAction>(GetContext(), selected));
}

// Makes a task after the selected one and opens its name for typing. A levelOffset of 0 gives a
// task on the same level, 1 a subtask.
void WishList::NewWish(int levelOffset) {
    DesktopContext& context = GetContext();
    // The name being typed becomes its own step before the new task.
    if (FieldHasFocus()) {
        mNameEditor.CommitTyping();
    }
    const Wish after = context.GetSelectedWish();
    context.Perform(
        String::Localized("New task", "name of new task"),
        std::make_unique<NewWishAction>(
            context, after, String::Localized("New task", "name of new task"), levelOffset));
    // The new task is learned through the selection, which the action is expected to move to it.
    // If the selection is empty or has not moved, there is no new task to name.
    const Wish created = context.GetSelectedWish();
    if (!created || created == after) {
        return;
    }
    // A list whose rows are a stored order (the To Do list) has no row for
    // the task yet: its holder gives it one, after the task it was made
    // from, so that its name is typed there.
    if (mNewWishPlacer && mCursor != nullptr && !mCursor->Contains(created)) {
        mNewWishPlacer(created, after);
    }
    if (MakeWishVisible(created)) {
        ShowNewWishField(created);
        GetTextField().GrabKeyboardFocus();
    } else if (mWindow != nullptr) {
        // A list that cannot show the task (the accomplishments, a place
        // the task is not at): its name is typed in the outline.
        mWindow->EditWishNameInOutline(created);
    }
}

void WishList::NewTask() {
    NewWish(0);
}

void WishList::NewSubtask() {
    NewWish(1);
}

// Besides answering, this leaves the cursor on the neighbour, and SelectNextWish and
// SelectPreviousWish read it from there. The menu check moves the cursor as well, which does no
// harm because layout and drawing place it themselves first. At either end of the list the cursor
// becomes invalid and the answer is false.
bool WishList::CanSelectAdjacent(bool next) const {
    const Wish selected = GetContext().GetSelectedWish();
    if (!selected || mCursor == nullptr || !mCursor->Contains(selected)) {
        return false;
    }
    mCursor->Goto(selected.GetWishID());
    if (next) {
        mCursor->Next();
    } else {
        mCursor->Prev();
    }
    return mCursor->IsCursorValid();
}

void WishList::SelectNextWish() {
    if (CanSelectAdjacent(true)) {
        GetContext().Select(Wish(mCursor->GetWish()));
    }
}

void WishList::SelectPreviousWish() {
    if (CanSelectAdjacent(false)) {
        GetContext().Select(Wish(mCursor->GetWish()));
    }
}

OSStatus WishList::UpdateMenuCommandStatus(const HICommand& command) {
    switch (command.commandID) {
    case 'NewT':
        SetMenuItemTextWithCFString(command.menu.menuRef, command.menu.menuItemIndex,
                                    String::Localized("New Task", "menu text for New Task").Get());
        EnableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
        return noErr;
    case 'NewS':
        EnableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
        return noErr;
    case 'SelN':
    case 'SelP':
        if (CanSelectAdjacent(command.commandID == 'SelN')) {
            EnableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
        } else {
            DisableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
        }
        return noErr;
    case 'Dele':
        // Without a selected task the base class decides about the item; ProcessCommand passes the
        // command on in the same case.
        if (!GetContext().GetSelectedWish()) {
            break;
        }
        SetMenuItemTextWithCFString(
            command.menu.menuRef, command.menu.menuItemIndex,
            String::Localized("Delete Task", "Delete Task menu item").Get());
        EnableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
        return noErr;
    default:
        break;
    }
    return CustomHIView::UpdateMenuCommandStatus(command);
}

OSStatus WishList::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    // Every command given while a name is open passes here on its way out
    // from the field; New Task below makes a claim of its own again.
    EndNewTaskClaim();
    switch (command.commandID) {
    case 'NewT':
        NewTask();
        return noErr;
    case 'NewS':
        NewSubtask();
        return noErr;
    case 'SelN':
        SelectNextWish();
        return noErr;
    case 'SelP':
        SelectPreviousWish();
        return noErr;
    case 'Dele':
        if (!GetContext().GetSelectedWish()) {
            break;
        }
        DeleteSelectedWish();
        return noErr;
    default:
        break;
    }
    return CustomHIView::ProcessCommand(command, modifiers);
}

// ---- Conflicts ----

void WishList::BeginReconciliation(const Wish& wish, const std::vector<ContextID>& versions) {
    // The list hands itself to the sheet: GetContextString supplies the wording for a version, and
    // Reconcile carries out the choice.
    MacFramework::Window* window = Control::GetWindow();
    if (window == nullptr) {
        return;
    }
    // The sheet closes itself once answered.
    new ReconciliationSheet(*window, *this, String::Localized("Task", "type of objects in outline"),
                            wish->GetName(), versions);
}

String WishList::GetContextString(ContextID id) {
    DesktopContext& context = GetContext();
    if (id == context.GetContextID()) {
        return mDocument.GetDisplayName();
    }
    return ReconciliationSheet::DescribePartner(context, id);
}

void WishList::Reconcile(ContextID id) {
    DesktopContext& context = GetContext();
    const Wish wish = mReconcileWish;
    // The task may have gone since the choice was offered.
    if (!wish || !wish->Exists()) {
        return;
    }
    if (id == context.GetContextID()) {
        // Keeping the document's own version leaves the task's data as it is and renews only its
        // modification stamp.
        wish->UpdateModificationStamp();
    } else {
        // If the chosen version is gone, nothing is changed and the other versions stay available
        // for a later choice.
        const Wish version = context.FindAnnotation(wish.GetWishID(), id);
        if (!version) {
            return;
        }
        wish->CopyDataFrom(version);
        context.RemapToplevelColors();
    }
    // Either choice settles the conflict for good, so all other versions of the task are dropped,
    // not just the chosen one.
    context.RemoveAllAnnotationsFor(wish.Get());
    // The changes above were made directly and not through an action, so the queue has no step
    // that could take them back.
    context.GetActionQueue().CantUndo();
}

// ---- Check-off and printing ----

void WishList::CheckOff(const Wish& wish) {
    DesktopContext& context = GetContext();
    context.Perform(String::Localized("Check Box", "undo name of ticking a task's check box"),
                    std::make_unique<UICheckBoxAction>(context, wish, *this));
}

MacFramework::Paginator* WishList::CreatePaginator(MacFramework::PrintDialog& dialog) {
    // The caller takes over the new paginator; the list keeps no pointer to it.
    return new MyPaginator(dialog, *this);
}

} // namespace Vantrell::Merrow::Interface
