#include "Mac/Interface/WishList/WishList.h"

#include "Engine/CompletionRecord.h"
#include "Engine/Context.h"
#include "Engine/NewWishAction.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/SyncInfoEnumerator.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishCursor.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Documents/PrintDialog.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Events/CarbonEvent.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Common/MainWindowServices.h"
#include "Mac/Interface/WishList/MyPaginator.h"
#include "Mac/Interface/WishList/UICheckBoxAction.h"
#include "Mac/Sources/HideControlHandler.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionFilter.h"
#include "Platform/ActionQueue.h"
#include "Platform/DateFormatter.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/HIScrollView.h>
#include <Carbon/HITheme.h>
#include <Carbon/Menus.h>

#include <algorithm>
#include <cmath>

using MacFramework::String;

namespace {

// Half a whole number of pixels, rounded toward zero: positions stay on the
// layout's pixel grid.
constexpr std::int32_t HalfPixels(std::int32_t pixels) {
    return pixels / 2;
}
// The view supports embedding (2) and focus (4).
constexpr UInt32 kListFeatures = 6;
// Tab moves the focus out of the name field. The field has no fixed number
// of lines (0): a name may hold line breaks, and the list sizes the field.
constexpr UInt32 kFieldOptions = 8;
// The theme gives no check-box metrics; these are the box's size.
constexpr std::int32_t kCheckBoxWidth = 16;
constexpr std::int32_t kCheckBoxHeight = 12;
// The colour strip and the space after it.
constexpr CGRect kEmptyRect = {{0, 0}, {0, 0}};
constexpr float kStripWidth = 6.0f;
constexpr float kStripAndSpace = 9.0f;

constexpr UInt32 kCommandKey = 0x100;
constexpr UInt32 kShiftKey = 0x200;
constexpr UInt32 kOptionKey = 0x800;
constexpr UInt32 kControlKey = 0x1000;
constexpr UInt32 kRightShiftKey = 0x2000;
constexpr UInt32 kRightOptionKey = 0x4000;
constexpr UInt32 kRightControlKey = 0x8000;
constexpr UInt32 kAnyShift = kShiftKey | kRightShiftKey;
constexpr UInt32 kLineBreakModifiers =
    kOptionKey | kControlKey | kRightOptionKey | kRightControlKey;

constexpr char16_t kEnterKey = 3;
constexpr char16_t kBackspaceKey = 8;
constexpr char16_t kReturnKey = 13;
constexpr char16_t kTabKey = 9;
constexpr char16_t kEscapeKey = 27;
constexpr char16_t kUpArrowKey = 30;
constexpr char16_t kDownArrowKey = 31;
constexpr char16_t kDeleteKey = 127;

// The sample dates the date columns are measured with: two-digit day and
// month, so every real date fits.
// 28 December 2000 is day 35426 after 1 January 1904, the origin of
// LongDateTime seconds.
constexpr long long kSampleDay = 35426LL * 24 * 60 * 60;
Time SampleDueDate() {
    return Time(kSampleDay + 9 * 60 * 60);
}
Time SampleCompletionDate() {
    return Time(kSampleDay + (23 * 60 + 59) * 60);
}

void SetFillColor(CGContextRef context, const RGBColor& color, float alpha = 1.0f) {
    CGContextSetRGBFillColor(context, color.red / 65535.0f, color.green / 65535.0f,
                             color.blue / 65535.0f, alpha);
}

RGBColor ByteColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Vantrell::Graphics::Color(r, g, b);
}

bool IsEmpty(const CGRect& rect) {
    return rect.size.width <= 0.0 || rect.size.height <= 0.0;
}

// The check box is replaced by a glyph for a task that is not done and was
// postponed, skipped or caught up.
bool ShowsGlyph(const Wish& wish) {
    if (wish->IsDone()) {
        return false;
    }
    const DueFlag flag = wish->GetDueFlag();
    return flag == kDueFlagPostponed || flag == kDueFlagSkipped || flag == kDueFlagCaughtUp;
}

// A glyph path: points in 32nds of the rectangle.
class GlyphPath {
public:
    GlyphPath(CGContextRef context, const CGRect& rect, float scale)
        : mContext(context)
        , mRect(rect)
        , mScale(scale) {
        CGContextBeginPath(context);
    }
    void Move(float a, float b) { CGContextMoveToPoint(mContext, X(a), Y(b)); }
    void Line(float a, float b) { CGContextAddLineToPoint(mContext, X(a), Y(b)); }
    void Curve(float a1, float b1, float a2, float b2, float a, float b) {
        CGContextAddCurveToPoint(mContext, X(a1), Y(b1), X(a2), Y(b2), X(a), Y(b));
    }
    void Close() { CGContextClosePath(mContext); }
    void Fill(float alpha) {
        CGContextSetRGBFillColor(mContext, 0, 0, 0, alpha);
        CGContextFillPath(mContext);
    }

private:
    CGFloat X(float a) const { return mRect.origin.x + mRect.size.width * a / mScale; }
    CGFloat Y(float b) const { return mRect.origin.y + mRect.size.height * b / mScale; }

    CGContextRef mContext;
    CGRect mRect;
    float mScale;
};

void DrawGlyph(CGContextRef context, const CGRect& bounds, DueFlag flag) {
    GlyphPath path(context, CGRectInset(bounds, 1, 1), 32.0f);
    switch (flag) {
    case kDueFlagSkipped: // a curved arrow over the occurrence
        path.Move(0, 16);
        path.Curve(3, 13, 9, 7, 15, 7);
        path.Curve(23, 7, 26, 9, 29, 14);
        path.Line(29, 6);
        path.Line(32, 6);
        path.Line(32, 20);
        path.Line(18, 20);
        path.Line(18, 17);
        path.Line(26, 17);
        path.Curve(22, 13, 19, 12, 15, 12);
        path.Curve(11, 12, 6, 16, 3, 19);
        path.Close();
        path.Fill(0.4f);
        break;
    case kDueFlagCaughtUp: // three chevrons
        for (float x : {0.0f, 10.0f, 20.0f}) {
            path.Move(x + 2, 10);
            path.Line(x + 4, 8);
            path.Line(x + 12, 16);
            path.Line(x + 4, 24);
            path.Line(x + 2, 22);
            path.Line(x + 8, 16);
            path.Close();
        }
        path.Fill(0.5f);
        break;
    case kDueFlagPostponed: // an arrow to a bar
        path.Move(0, 14);
        path.Line(20, 14);
        path.Line(15, 9);
        path.Line(18, 6);
        path.Line(28, 16);
        path.Line(18, 26);
        path.Line(15, 23);
        path.Line(20, 18);
        path.Line(0, 18);
        path.Close();
        path.Move(30, 6);
        path.Line(32, 6);
        path.Line(32, 26);
        path.Line(30, 26);
        path.Close();
        path.Fill(0.4f);
        break;
    default:
        break;
    }
}

// The largest square centred in the rectangle, on whole points.
CGRect SquareIn(const CGRect& bounds) {
    const CGFloat side = std::floor(std::min(bounds.size.width, bounds.size.height));
    return CGRectMake(std::floor(bounds.origin.x + (bounds.size.width - side) / 2),
                      std::floor(bounds.origin.y + (bounds.size.height - side) / 2), side, side);
}

void DrawCheckMark(CGContextRef context, const CGRect& bounds) {
    CGRect mark = CGRectOffset(CGRectInset(bounds, 3, 3), 1, -1);
    GlyphPath path(context, mark, 16.0f);
    path.Move(7, 16);
    path.Curve(7, 16, 0, 14, 0, 9);
    path.Curve(0, 4, 6, 10, 6, 10);
    path.Line(21, -3);
    path.Close();
    path.Fill(0.8f);
}
} // namespace

const EventTypeSpec WishList::kEventTypes[2] = {
    {kEventClassMouse, kEventMouseWheelMoved},
    {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
};

// ---- ScrollMemento ----

WishList::ScrollMemento::ScrollMemento(WishList& list, std::int32_t offset)
    : mList(list.GetLifetime())
    , mOffset(offset) {}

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
    , mTextField(*this, document.GetDataSet().GetActionQueue(),
                 MacFramework::TextFontStyle(kThemeApplicationFont, kThemeTextColorBlack),
                 MWUserPrefs::Get(), kFieldOptions, 0, 0)
    , mScrollBar(&scrollBar)
    , mDueDateFont(kThemeSmallEmphasizedSystemFont, kThemeTextColorBlack)
    , mCompletionDateFont(kThemeSmallEmphasizedSystemFont, kThemeTextColorBlack)
    , mConflictIcon('macs', 'caut')
    , mNotesIcon('macs', 'docu')
    , mRedrawTimer(fastdelegate::FastDelegate0<void>(this, &WishList::RedrawTimerFired))
    , mListEventTypes(*this, 2, kEventTypes)
    , mNameStyle(kThemeApplicationFont, kThemeTextColorBlack)
    , mRowHeights([this](const String& name, float width) { return MeasureName(name, width); },
                  [this](const String& name) { return float(mNameStyle.TextWidth(name.Get())); })
    , mLifetime(std::make_shared<WishList*>(this)) {
    Initialize();
}

WishList::WishList(MacFramework::Control& parent, MerrowDocument& document, WishCursor* cursor,
                   MacFramework::ScrollBar& scrollBar)
    : WishList(parent, document, scrollBar, kListFeatures) {
    FinishConstruction(cursor);
}

void WishList::Initialize() {
    DesktopContext& context = GetContext();
    WishMonitor::MonitorChannel(context.GetWishUIChannel());
    static_cast<Monitor&>(static_cast<MerrowDocumentMonitor&>(*this))
        .MonitorChannel(&static_cast<FocusedChannel<MerrowDocumentMonitor>&>(mDocument));
    ContextMonitor::MonitorChannel(context.GetSelectionChannel());
    mCheckBoxWidth = kCheckBoxWidth;
    mCheckBoxHeight = kCheckBoxHeight;
    mRowHeight = std::max(mCheckBoxHeight, MeasureName(String::Constant("|"), 10000.0f));
    mScrollBar->SetTarget(*this);
    mTextField.Hide();
}

void WishList::FinishConstruction(WishCursor* cursor) {
    mCursor = cursor;
    if (mCursor != nullptr) {
        mCursorRegistration = GetContext().RegisterListCursor(*mCursor);
    }
    static_cast<Monitor&>(static_cast<WishCursorMonitor&>(*this)).MonitorChannel(mCursor);
}

WishList::~WishList() {
    // The cursor goes first; its monitor part must not leave it afterwards.
    static_cast<Monitor&>(static_cast<WishCursorMonitor&>(*this)).MonitorChannel(nullptr);
    mCursorRegistration.Reset();
    delete mCursor;
    mCursor = nullptr;
    mLifetime.reset();
}

DesktopContext& WishList::GetContext() const {
    return mDocument.GetDataSet();
}

// ---- View ----

OSStatus WishList::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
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
    if (mPositionsPending) {
        PositionNow();
        PositionTextField();
    }
    if (mRevealPending != 0) {
        const WishID id = mRevealPending;
        mRevealPending = 0;
        if (const Wish selected = GetContext().GetSelectedWish();
            selected && selected.GetWishID() == id) {
            MakeWishVisible(selected);
        }
    }
}

void WishList::Hiding() {
    HideField();
    CustomHIView::Hiding();
}

void WishList::SetHorizontalFrame(float left, float right) {
    CustomHIView::SetHorizontalFrame(left, right);
    PositionWishes();
    PositionTextField();
}

void WishList::SetVerticalFrame(float top, float bottom) {
    CustomHIView::SetVerticalFrame(top, bottom);
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    if (!mPositionsPending && mPositionedWidth == float(bounds.size.width)) {
        // The rows keep their heights: only the visible part changed.
        SetScrollOffset(mScrollOffset);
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

ControlPartCode WishList::GetPartCodeAtLocation(Point) {
    return 1;
}

// ---- Rows ----

std::int32_t WishList::MeasureName(const String& name, float width) {
    return static_cast<std::int32_t>(mTextField.ComputePhantomTextHeight(name.Get(), width));
}

bool WishList::IsOnShownPage() const {
    for (HIViewRef view = GetControlRef(); view != nullptr; view = HIViewGetSuperview(view)) {
        if (!HIViewIsLatentlyVisible(view)) {
            return false;
        }
    }
    return true;
}

void WishList::EnsurePositioned() {
    if (mPositionsPending) {
        PositionNow();
    }
}

void WishList::PositionWishes() {
    mRowHeight = std::max(mCheckBoxHeight, MeasureName(String::Constant("|"), 10000.0f));
    if (!IsOnShownPage()) {
        mPositionsPending = true;
        return;
    }
    PositionNow();
}

void WishList::PositionNow() {
    mPositionsPending = false;
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    mPositionedWidth = float(bounds.size.width);
    mLocator.clear();
    std::size_t rows = 0;
    if (mCursor != nullptr) {
        float y = 0.0f;
        for (mCursor->GotoFirst(); mCursor->IsCursorValid(); mCursor->Next()) {
            const Wish wish = mCursor->GetWish();
            const CGRect row = CGRectMake(bounds.origin.x, y, bounds.size.width, 32767);
            CGRect name = kEmptyRect;
            GetWidgetBounds(wish, row, kName, name);
            std::int32_t height;
            if (wish == mEditingWish && FieldHasFocus()) {
                // The live text, measured as it is typed. The field's own
                // layout counts a line the text ends with, which a
                // measurement of the text alone leaves out.
                height = std::max(MeasureName(GetWishName(wish), float(name.size.width)),
                                  mFieldTextHeight);
            } else {
                height =
                    mRowHeights.Height(wish.GetWishID(), wish->GetName(), float(name.size.width));
            }
            ++rows;
            y += float(std::max(height, mRowHeight));
            mLocator.Add(static_cast<std::int32_t>(y), wish.GetWishID());
        }
    }
    // Entries of deleted tasks are dropped once they outnumber the tasks;
    // those of rows a collapse hides are kept, since an expand brings the
    // rows back and would otherwise measure every name again.
    if (mRowHeights.Size() > 2 * rows + 64) {
        mRowHeights.Trim(2 * std::size_t(GetContext().CountWishes()) + 64);
    }
    mRowCount = rows;
    SetScrollOffset(mScrollOffset);
    UpdateScrollBar();
    InvalidateGeometry();
}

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

CGRect WishList::GetWishBounds(WishID id) {
    EnsurePositioned();
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    const auto [top, bottom] = mLocator.IDToLocation(id);
    return CGRectMake(bounds.origin.x, bounds.origin.y + (top - mScrollOffset), bounds.size.width,
                      bottom - top);
}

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
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
    // A font taller than the view would make the page negative, and paging
    // would then run the wrong way.
    return std::max(static_cast<std::int32_t>(bounds.size.height) - mRowHeight, mRowHeight);
}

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
    const std::int32_t clamped = maximum < 1 || offset < 0 ? 0 : std::min(maximum, offset);
    if (clamped == mScrollOffset) {
        return;
    }
    // Scrolling done by an action is undone with it.
    if (Action* performing = GetContext().GetActionQueue().GetPerformingAction()) {
        performing->AttachMemento(std::make_unique<ScrollMemento>(*this, mScrollOffset));
    }
    mScrollOffset = clamped;
    UpdateScrollBar();
    PositionTextField();
    Invalidate();
}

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
    mScrollOffset = std::max(offset, 0);
    if (part != kControlIndicatorPart) {
        UpdateScrollBar();
    }
    PositionTextField();
    Invalidate();
    UpdateNow();
}

void WishList::MouseWheelMoved(UInt16 axis, SInt32 delta) {
    if (axis != kEventMouseWheelAxisY) {
        return;
    }
    SetScrollOffset(mScrollOffset - delta * mRowHeight);
}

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

void WishList::ReplaceCursor(WishCursor* cursor) {
    static_cast<Monitor&>(static_cast<WishCursorMonitor&>(*this)).MonitorChannel(nullptr);
    mCursorRegistration.Reset();
    delete mCursor;
    FinishConstruction(cursor);
    CursorChanged();
}

void WishList::SetTextFontStyle(const MacFramework::TextFontStyle& style) {
    mTextField.SetTextFontStyle(style);
    mNameStyle = style;
    mRowHeights.Clear();
    mTextColor = style.GetColor();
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
        mDueDateWidth = 0;
        mRedrawTimer.StopTimer();
        mRedrawDelay = -1.0;
        return;
    }
    const String sample = MacFramework::FormatDate(SampleDueDate(), 1, 0);
    mDueDateWidth = mDueDateFont.TextWidth(sample.Get()) + 2;
    mDueDateHeight = mDueDateFont.GetQDAscent() + mDueDateFont.GetQDDescent() + 2;
    mDueDateOffset = (mRowHeight - mDueDateHeight + 1) / 2;
    mRedrawTimer.StartTimer(kEventDurationForever, 0);
}

void WishList::DisplayCompletionDates(bool display) {
    if (!display) {
        mCompletionDateWidth = 0;
        return;
    }
    const String sample = MacFramework::FormatDate(SampleCompletionDate(), 1, 1);
    mCompletionDateWidth = mCompletionDateFont.TextWidth(sample.Get()) + 2;
    mCompletionDateHeight =
        mCompletionDateFont.GetQDAscent() + mCompletionDateFont.GetQDDescent() + 2;
    mCompletionDateOffset = (mRowHeight - mCompletionDateHeight + 1) / 2;
}

void WishList::SuspendAllTimers() {
    mRedrawTimer.Suspend();
}

void WishList::ResumeAllTimers() {
    mRedrawTimer.Resume();
}

void WishList::RedrawTimerFired() {
    Invalidate();
}

// ---- Notifications ----

void WishList::CursorChanged() {
    const Wish selected = GetContext().GetSelectedWish();
    if (FieldHasFocus() && !(selected && mCursor->Contains(selected))) {
        HideField();
    }
    PositionWishes();
    SetScrollOffset(mScrollOffset);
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
    if (wish == GetContext().GetSelectedWish() && FieldHasFocus() &&
        !CFEqual(mTextField.GetText().Get(), wish->GetName().Get())) {
        mTextField.SetText(wish->GetName().Get());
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
    if (IsDisplayingDueDates()) {
        Invalidate();
    }
}

void WishList::SelectedWish(Wish wish) {
    InvalidateRow(wish);
    if (HasKeyboardFocus() || mTextField.HasKeyboardFocus()) {
        MakeWishVisible(GetContext().GetSelectedWish());
    }
}

void WishList::DeselectingWish(Wish wish) {
    TakeFocusFromField();
    mTextField.Hide();
    InvalidateRow(wish);
}

void WishList::SelectionChanged() {
    if (const Wish selected = GetContext().GetSelectedWish()) {
        SelectedWish(selected);
    } else {
        TakeFocusFromField();
        mTextField.Hide();
    }
    Invalidate();
}

void WishList::SelectedAppointment(RefcountedReference<AppointmentRecord> appointment, Time, bool) {
    if (appointment) {
        InvalidateRow(GetContext().FindWish(appointment->GetWishID()));
    }
}

void WishList::DeselectedAppointment(RefcountedReference<AppointmentRecord> appointment, Time) {
    if (appointment) {
        InvalidateRow(GetContext().FindWish(appointment->GetWishID()));
    }
}

void WishList::InvalidateRow(const Wish& wish) {
    if (!wish) {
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
    const float x0 = float(row.origin.x);
    const float y0 = float(row.origin.y);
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
        return conflict > 0.0f;
    case kCheckBox:
        bounds = CGRectMake(x0 + kStripAndSpace + conflict,
                            y0 + float(HalfPixels(mRowHeight - mCheckBoxHeight)), mCheckBoxWidth,
                            mCheckBoxHeight);
        return true;
    case kName: {
        const float x = x0 + kStripAndSpace + conflict + float(mCheckBoxWidth + mWidgetGap);
        CGRect limit = kEmptyRect;
        GetWidgetBounds(wish, row, mCompletionDateWidth == 0 ? kDueDate : kCompletionDate, limit);
        bounds =
            CGRectMake(x, y0, std::max(0.0f, float(limit.origin.x) - 3.0f - x), row.size.height);
        return true;
    }
    case kNotesIcon:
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

RGBColor WishList::GetWishColor(const Wish& wish) const {
    if (wish == GetContext().GetSelectedWish()) {
        return mDocument.GetSelectedWishColor(wish);
    }
    return mDocument.GetWishColor(wish);
}

String WishList::FormatInStyles(Time t, std::int32_t dateStyle, std::int32_t timeStyle) {
    std::unique_ptr<Vantrell::CFLocale::DateFormatter>& formatter =
        mDateFormatters[dateStyle * 2 + timeStyle];
    if (formatter == nullptr) {
        formatter = std::make_unique<Vantrell::CFLocale::DateFormatter>(dateStyle, timeStyle);
    }
    return formatter->Format(t.AsAbsoluteTime());
}

String WishList::FormatDueDate(const Wish& governing, Time now) {
    if (!governing) {
        return String();
    }
    switch (governing->GetScheduleType()) {
    case kScheduleByCalendar: {
        RefcountedReference<AppointmentRecord> appointment;
        const Time t = governing->GetContext().NextOccurrence(
            governing.GetWishID(), governing->GetLastDone(), appointment);
        if (t == Time()) {
            return String();
        }
        if (t.DateOnly() == now.DateOnly()) {
            if (appointment && !appointment->IsSpecificTime()) {
                return String::Localized("today", "due text of a task due today");
            }
            return FormatInStyles(t, 0, 1);
        }
        return FormatInStyles(t, 1, 0);
    }
    case kScheduleByDueDate: {
        const Time t = governing->GetScheduledTime();
        if (t == Time()) {
            return String();
        }
        if (t.DateOnly() == now.DateOnly()) {
            return FormatInStyles(t, 0, 1);
        }
        return FormatInStyles(t, 1, 0);
    }
    case kScheduleRoutinely: {
        const Time s = governing->GetScheduledTime();
        const Minutes lead = governing->GetLeadTime();
        if (now >= s) {
            return String::Localized("overdue", "due text of a routine task past its time");
        }
        if (now >= s - lead) {
            return String::Localized("now", "due text of a routine task within its lead time");
        }
        if (now >= s - Minutes(2 * lead)) {
            return String::Localized("soon", "due text of a routine task nearing its lead time");
        }
        return String();
    }
    default:
        return String();
    }
}

String WishList::FormatCompletionDate(const Wish& wish, Time) {
    if (!wish || !wish->IsDone()) {
        return String();
    }
    Time t;
    if (const auto completion = wish->GetContext().FindMostRecentCompletion(wish.GetWishID())) {
        t = completion->GetTime();
    }
    if (t == Time()) {
        t = wish->GetLastDone();
    }
    if (t == Time()) {
        return String();
    }
    return FormatInStyles(t, 1, 1);
}

void WishList::DrawWidget(CGContextRef context, WidgetCode code, const CGRect& bounds,
                          const Wish& wish, const Wish& governing, Time now,
                          RGBColor& /*background: the row filled it already*/) {
    Vantrell::Graphics::Scope scope(context);
    switch (code) {
    case kColorStrip:
        SetFillColor(context, GetWishColor(wish));
        CGContextFillRect(context, bounds);
        break;
    case kName: {
        Rect box;
        box.left = short(std::lround(bounds.origin.x));
        box.top = short(std::lround(bounds.origin.y));
        box.right = short(std::lround(CGRectGetMaxX(bounds)));
        box.bottom = short(std::lround(CGRectGetMaxY(bounds)));
        // The phantom text is drawn in the colour given: the field's own.
        RGBColor color = mTextColor;
        mTextField.DrawPhantomTextBox(context, GetWishName(wish).Get(), box, &color, 0);
        break;
    }
    case kCheckBox:
        if (ShowsGlyph(wish)) {
            DrawGlyph(context, bounds, wish->GetDueFlag());
            break;
        }
        {
            // The box is square, whatever the widget's proportions: a box
            // inset from a wide, low widget would be a flat dash.
            const CGRect square = SquareIn(bounds);
            CGContextSetLineWidth(context, 2);
            CGContextSetRGBStrokeColor(context, 0, 0, 0, 0.3f);
            CGContextStrokeRect(context, CGRectInset(square, 1, 1));
            if (wish->IsDone()) {
                DrawCheckMark(context, CGRectInset(square, -2, -2));
            }
        }
        break;
    case kDueDate: {
        if (!governing) {
            break;
        }
        const Time s = governing->GetScheduledTime();
        if (s == Time()) {
            break;
        }
        const Minutes lead = governing->GetLeadTime();
        const String text = FormatDueDate(governing, now);
        if (text.empty() || IsEmpty(bounds)) {
            break;
        }
        // One boundary for the wording and the colour: "soon" is green from
        // its first minute.
        RGBColor box;
        if (now >= s) {
            box = ByteColor(255, 192, 192);
        } else if (now >= s - lead) {
            box = ByteColor(255, 255, 128);
        } else if (now >= s - Minutes(2 * lead)) {
            box = ByteColor(192, 255, 192);
        } else {
            box = ByteColor(255, 255, 255);
        }
        SetFillColor(context, box);
        CGContextFillRect(context, bounds);
        // Theme text takes the context's fill colour.
        SetFillColor(context, mDueDateFont.GetColor());
        mDueDateFont.DrawTextBox(text.Get(), bounds, context, 1);
        break;
    }
    case kConflictIcon:
        if (wish->HasAnnotation()) {
            mConflictIcon.Draw(
                context,
                CGRectMake(bounds.origin.x, bounds.origin.y, mConflictIconSize, mConflictIconSize),
                kAlignNone, kTransformNone);
        }
        break;
    case kNotesIcon:
        if (!wish->GetNotes().empty()) {
            mNotesIcon.Draw(context, bounds, kAlignNone, kTransformNone);
        }
        break;
    case kCompletionDate:
        if (IsDisplayingCompletionDates() && wish->IsDone()) {
            const String text = FormatCompletionDate(wish, now);
            if (!text.empty()) {
                SetFillColor(context, mCompletionDateFont.GetColor());
                mCompletionDateFont.DrawTextBox(text.Get(), bounds, context, 0);
            }
        }
        break;
    default:
        break;
    }
}

void WishList::DrawWish(CGContextRef context, const Wish& wish, const CGRect& row,
                        const CGRect& clip, const Wish& governing, Time now, bool dragImage) {
    const bool selected = wish == GetContext().GetSelectedWish();
    RGBColor background =
        selected && !dragImage ? RGBColor(mDocument.GetWishColor(wish)) : ByteColor(255, 255, 255);
    {
        Vantrell::Graphics::Scope scope(context);
        SetFillColor(context, background);
        CGContextFillRect(context, row);
    }
    const bool fieldCoversName = selected && IsControlVisible(mTextField.GetControlRef()) &&
                                 !MacFramework::PrintDialog::mIsPrinting;
    for (short code = kColorStrip; code <= kSubclassWidget2; ++code) {
        if (code == kColorStrip && dragImage) {
            continue;
        }
        if (code == kName && fieldCoversName) {
            continue;
        }
        CGRect widget = kEmptyRect;
        if (GetWidgetBounds(wish, row, WidgetCode(code), widget) &&
            CGRectIntersectsRect(widget, clip)) {
            DrawWidget(context, WidgetCode(code), widget, wish, governing, now, background);
        }
    }
    if (const auto& appointment = GetContext().GetSelection().GetAppointment()) {
        if (appointment->GetWishID() == wish.GetWishID()) {
            Vantrell::Graphics::Scope scope(context);
            const RGBColor frame = mDocument.GetWishColor(wish);
            CGContextSetRGBStrokeColor(context, frame.red / 65535.0f, frame.green / 65535.0f,
                                       frame.blue / 65535.0f, 1.0f);
            CGContextSetLineWidth(context, 1);
            CGContextStrokeRect(context, CGRectInset(row, 0.5, 0.5));
        }
    }
}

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
    for (; mCursor->IsCursorValid(); mCursor->Next()) {
        const Wish wish = mCursor->GetWish();
        const auto [top, bottom] = mLocator.IDToLocation(wish.GetWishID());
        const CGRect row = CGRectMake(bounds.origin.x, top + bounds.origin.y - mScrollOffset,
                                      bounds.size.width, bottom - top);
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
                lower(s);
                lower(s - lead);
                lower(s - Minutes(2 * lead));
            }
        }
        if (region(row)) {
            DrawWish(context, wish, row, clip, governing, now, false);
        }
    }
    if (dueDates) {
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
        mTextField.SendControlTrackEvent(GetControlRef(), where, modifiers);
        mTextField.RecordInitialStateForUndo();
        break;
    }
    case kCheckBox:
        if (ShowsGlyph(wish)) {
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
        mReconcileWish = wish;
        std::unique_ptr<WishEnumerator> annotations =
            wish->GetContext().FindAnnotations(wish.GetWishID());
        if (!annotations->IsValid()) {
            break;
        }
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

bool WishList::FieldHasFocus() const {
    return mTextField.HasKeyboardFocus();
}

String WishList::GetWishName(const Wish& wish) {
    if (FieldHasFocus() && wish == GetContext().GetSelectedWish()) {
        return mTextField.GetText();
    }
    return wish->GetName();
}

void WishList::PositionTextField() {
    if (mPositionsPending) {
        return; // placed when the rows are laid out
    }
    const Wish selected = GetContext().GetSelectedWish();
    if (!selected) {
        return;
    }
    const CGRect row = GetWishBounds(selected.GetWishID());
    if (IsEmpty(row)) {
        return;
    }
    CGRect name = kEmptyRect;
    GetWidgetBounds(selected, row, kName, name);
    if (!IsEmpty(name)) {
        mTextField.SetBounds(name);
        // The row holds the whole name: a field that scrolled to its caret
        // while it was a line short shows its first line again.
        HIViewSetBoundsOrigin(mTextField.GetControlRef(), 0, 0);
    }
}

void WishList::ShowField(const Wish& wish) {
    mEditingWish = wish;
    mFieldTextHeight = 0;
    mTextField.Hide();
    mTextField.SetBackgroundColor(ByteColor(255, 255, 255));
    mTextField.SetText(wish->GetName().Get());
    PositionTextField();
    mTextField.SelectAll();
    mTextField.Show();
    if (HasKeyboardFocus()) {
        mTextField.GrabKeyboardFocus();
    }
    InvalidateRow(wish);
    UpdateNow();
    mTextField.RecordInitialStateForUndo();
}

void WishList::SelectAndShowField(const Wish& wish) {
    mTextField.GrabKeyboardFocus();
    GetContext().Select(wish);
    ShowField(wish);
}

void WishList::HideField() {
    if (!mEditingWish) {
        return;
    }
    if (FieldHasFocus()) {
        CommitTyping();
        GetContext().GetActionQueue().FinishPendingAction(nullptr);
        TakeFocusFromField();
    }
    mTextField.Hide();
    InvalidateRow(mEditingWish);
    mEditingWish = Wish();
}

void WishList::SelectAndHideField(const Wish& wish) {
    GrabKeyboardFocus();
    GetContext().Select(wish);
    HideField();
}

void WishList::TakeFocusFromField() {
    if (!FieldHasFocus()) {
        return;
    }
    mChangingFocus = true;
    GrabKeyboardFocus();
    mChangingFocus = false;
}

// The pending actions of the name field: its typing, cut, paste and clear.
class WishList::FieldEditFilter : public ActionFilter {
public:
    explicit FieldEditFilter(MacFramework::TextView& field)
        : mField(field) {}
    bool operator()(Action* action) const override {
        auto* edit = dynamic_cast<MacFramework::TextView::TextViewAction*>(action);
        return edit != nullptr && edit->GetView() == &mField;
    }

private:
    MacFramework::TextView& mField;
};

void WishList::CommitTyping() {
    ActionQueue& queue = GetContext().GetActionQueue();
    const FieldEditFilter filter(mTextField);
    if (filter(queue.GetPendingAction())) {
        FinishAction(queue, mTextField, filter);
    }
}

void WishList::FinishAction(ActionQueue& queue, MacFramework::Control& control,
                            const ActionFilter& filter) {
    const Wish selected = GetContext().GetSelectedWish();
    if (&control == &mTextField && selected) {
        // The field shows the task's own name until typed into: nothing to
        // change then, and the typing simply goes.
        if (CFEqual(mTextField.GetText().Get(), selected->GetName().Get())) {
            queue.RemovePendingAction(filter);
            return;
        }
        queue.ReplacePendingAction(
            String::Localized("Change Name", "undo name of a task's name typed in a list"),
            std::make_unique<SetWishNameAction>(selected, mTextField.GetText()), filter);
        return;
    }
    CustomHIView::FinishAction(queue, control, filter);
}

void WishList::CommitFieldChanges(MacFramework::Control* control) {
    const Wish selected = GetContext().GetSelectedWish();
    if (control == &mTextField && selected && IsControlVisible(mTextField.GetControlRef())) {
        const String text = mTextField.GetText();
        if (!CFEqual(text.Get(), selected->GetName().Get())) {
            GetContext().Perform(std::make_unique<SetWishNameAction>(selected, text));
        }
    }
    CustomHIView::CommitFieldChanges(control);
}

void WishList::LostKeyboardFocus(MacFramework::Control* control) {
    CustomHIView::LostKeyboardFocus(control);
    if (control != &mTextField || mChangingFocus) {
        return;
    }
    // The edit ends with the focus: what was typed becomes the name.
    CommitTyping();
    // The field is hidden once the focus change has finished: the main
    // window answers the event by hiding it.
    WindowRef window = GetControlWindowRef();
    if (window == nullptr) {
        return;
    }
    MacFramework::CarbonEvent hide(HideControlHandler::kEventClass, HideControlHandler::kEventKind);
    hide.AddParameter(kEventParamDirectObject, mTextField.GetControlRef());
    hide.Post(GetWindowEventTarget(window), kEventPriorityHigh);
}

void WishList::DestinationRectChanged(MacFramework::Control*, const CGRect& destination) {
    const Wish selected = GetContext().GetSelectedWish();
    if (!selected) {
        return;
    }
    CGRect row = GetWishBounds(selected.GetWishID());
    mFieldTextHeight = static_cast<std::int32_t>(destination.size.height);
    if (std::lround(row.size.height) !=
        std::max<long>(std::lround(destination.size.height), mRowHeight)) {
        if (selected == mEditingWish && FieldHasFocus() && !IsEmpty(row)) {
            // Typing changed only this row: the rows below move, nothing
            // else needs measuring.
            CGRect name = kEmptyRect;
            GetWidgetBounds(selected, row, kName, name);
            const std::int32_t height =
                std::max({MeasureName(GetWishName(selected), float(name.size.width)),
                          mFieldTextHeight, mRowHeight});
            ResizeRow(selected.GetWishID(), height);
        } else {
            PositionWishes();
        }
        row = GetWishBounds(selected.GetWishID());
    }
    CGRect bounds;
    GetSelfRelativeBounds(bounds);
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
    if (FieldHasFocus() && &target == this) {
        return true;
    }
    if ((modifiers & kCommandKey) != 0) {
        return true;
    }
    if (!CustomHIView::FilterKey(target, keys, modifiers)) {
        return false;
    }
    const Wish selected = GetContext().GetSelectedWish();
    std::u16string left;
    for (char16_t key : keys) {
        if (&target == &mTextField) {
            if (key == kTabKey) {
                // Tab means nothing in the list: it ends the edit as Return
                // does and the keys stay in the list, so that the Task
                // menu goes on acting on it.
                if (FieldHasFocus()) {
                    HideField();
                }
            } else if (key != kReturnKey && key != kEnterKey) {
                left.push_back(key);
            } else if ((modifiers & kAnyShift) != 0) {
                NewTask();
            } else if ((modifiers & kLineBreakModifiers) != 0) {
                // A line break in the name.
                modifiers &= ~kLineBreakModifiers;
                left.push_back(kReturnKey);
            } else if (FieldHasFocus()) {
                HideField();
            }
            continue;
        }
        switch (key) {
        case kReturnKey:
        case kEnterKey:
            if ((modifiers & kAnyShift) != 0) {
                NewTask();
            } else if (selected) {
                ShowField(selected);
            }
            break;
        case kBackspaceKey:
        case kEscapeKey:
        case kDeleteKey:
            DeleteSelectedWish();
            break;
        case kUpArrowKey:
            SelectPreviousWish();
            break;
        case kDownArrowKey:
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

void WishList::NewWish(int levelOffset) {
    DesktopContext& context = GetContext();
    // The name being typed becomes its own step before the new task.
    if (FieldHasFocus()) {
        CommitTyping();
    }
    context.Perform(String::Localized("New task", "name of new task"),
                    std::make_unique<NewWishAction>(
                        context, context.GetSelectedWish(),
                        String::Localized("New task", "name of new task"), levelOffset));
    const Wish created = context.GetSelectedWish();
    if (created && MakeWishVisible(created)) {
        ShowField(created);
        mTextField.GrabKeyboardFocus();
    }
}

void WishList::NewTask() {
    NewWish(0);
}

void WishList::NewSubtask() {
    NewWish(1);
}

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
    // A lookup that creates no partner record.
    for (auto partners = context.AllSyncInfo(); partners->IsValid(); partners->Next()) {
        if (partners->GetSyncInfo()->GetRemoteContextID() == id) {
            return partners->GetSyncInfo()->GetRemoteDescription();
        }
    }
    return String();
}

void WishList::Reconcile(ContextID id) {
    DesktopContext& context = GetContext();
    const Wish wish = mReconcileWish;
    // The task may have gone since the choice was offered.
    if (!wish || !wish->Exists()) {
        return;
    }
    if (id == context.GetContextID()) {
        wish->UpdateModificationStamp();
    } else {
        const Wish version = context.FindAnnotation(wish.GetWishID(), id);
        if (!version) {
            return;
        }
        wish->CopyDataFrom(version);
        context.RemapToplevelColors();
    }
    context.RemoveAllAnnotationsFor(wish.Get());
    context.GetActionQueue().CantUndo();
}

// ---- Check-off and printing ----

void WishList::CheckOff(const Wish& wish) {
    DesktopContext& context = GetContext();
    context.Perform(String::Localized("Check Box", "undo name of ticking a task's check box"),
                    std::make_unique<UICheckBoxAction>(context, wish, *this));
}

MacFramework::Paginator* WishList::CreatePaginator(MacFramework::PrintDialog& dialog) {
    return new MyPaginator(dialog, *this);
}
