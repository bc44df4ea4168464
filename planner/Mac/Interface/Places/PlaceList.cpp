/*
 * Draws the document's places as rows in alphabetical order and handles scrolling, clicks, keys
 * and commands on them. PositionPlaces measures the rows and records their bottoms in mLocator;
 * drawing and hit testing then read the locator together with mScrollOffset, so it must run again
 * after a change to the names, the number of places or the frame. Commands go to the document as
 * actions, and the notifications that come back lay out and redraw the list. A click on a conflict
 * icon opens a sheet whose answer returns through Reconcile.
 */
#include "Mac/Interface/Places/PlaceList.h"

#include "Engine/Context.h"
#include "Engine/NewPlaceAction.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Events/EventParameter.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Text/TextFit.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Places/PlaceDeletionSheet.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/HIScrollView.h>
#include <Carbon/HITheme.h>
#include <Carbon/TextEditing.h>
#include <Carbon/ThemeCursors.h>
#include <CoreServices/AEDataModel.h>

#include <algorithm>
#include <cmath>
#include <vector>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// Edit > Delete.
constexpr UInt32 kClearCommand = 'clea';
constexpr float kNameIndent = 8;
constexpr float kIconIndent = 4;
// Distance scrolled for an arrow click or for one unit of wheel movement.
constexpr int kLineStep = 14;
constexpr short kScrollUpArrow = 20;
constexpr short kScrollDownArrow = 21;
constexpr short kScrollPageUp = 22;
constexpr short kScrollPageDown = 23;
constexpr short kScrollThumb = 129;

const MacFramework::TextFontStyle& NameStyle() {
    static const MacFramework::TextFontStyle style(kThemeApplicationFont, kThemeTextColorBlack);
    return style;
}

bool IsPlaceSelected(Context& context) {
    return static_cast<bool>(context.GetSelectedPlace());
}

} // namespace

const EventTypeSpec PlaceList::kEventTypes[] = {
    {kEventClassMouse, kEventMouseWheelMoved},
    // The keys typed while the list has the focus (Delete).
    {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
};

PlaceList::PlaceList(MacFramework::Control& parent, MerrowDocument& document,
                     MacFramework::ScrollBar& scrollBar)
    : CustomHIView(parent, 6)
    , mEventTypes(*this, static_cast<UInt32>(std::size(kEventTypes)), kEventTypes)
    , mDocument(document)
    , mText(*this, document.GetActionQueue(), NameStyle(), MWUserPrefs::Get(), 0, 1, 10)
    , mScrollBar(scrollBar)
    , mConflictIcon('macs', 'caut') {
    PlaceMonitor::MonitorChannel(document.GetPlaceUIChannel());
    ContextMonitor::MonitorChannel(document.GetSelectionChannel());
    // The text view stays hidden; the list uses it to measure and draw the names in the rows.
    mText.Hide();
    // Height of one line, measured at a width of 10000 so that it can't wrap. PositionPlaces uses
    // it as the least row height, so it has to be set first.
    mMinimumRowHeight = mText.ComputePhantomTextHeight(String::Constant("|").Get(), 10000);
    mScrollBar.SetTarget(*this);
    PositionPlaces();
}

PlaceList::~PlaceList() = default;

CGRect PlaceList::ViewBounds() const {
    HIRect bounds;
    HIViewGetBounds(GetControlRef(), &bounds);
    return bounds;
}

// ---- Geometry ----

CGRect PlaceList::GetPlaceBounds(PlaceID id) const {
    // The locator holds content coordinates; subtracting the scroll offset gives view coordinates.
    // A row from 40 to 60 with an offset of 30 and a view origin of 0 comes out at y 10, height
    // 20. Top and bottom both 0 mean the place has no row, and the result has no height.
    const CGRect view = ViewBounds();
    const auto [top, bottom] = mLocator.IDToLocation(id);
    if (top == 0 && bottom == 0) {
        return CGRectMake(view.origin.x, 0, view.size.width, 0);
    }
    return CGRectMake(view.origin.x, top + view.origin.y - mScrollOffset, view.size.width,
                      bottom - top);
}

CGRect PlaceList::GetPlaceBounds(const Place& place) const {
    return GetPlaceBounds(place.GetPlaceID());
}

// The reverse of GetPlaceBounds: the offset is added, so y 10 with an offset of 30 looks up 40.
// The row is set only for an ID of 2 or more; otherwise the caller's value stays.
PlaceID PlaceList::FindPlace(CGPoint point, CGRect& row) const {
    const CGRect view = ViewBounds();
    if (!CGRectContainsPoint(view, point)) {
        return 0;
    }
    const auto y = static_cast<std::int32_t>(point.y - view.origin.y + mScrollOffset);
    const PlaceID id = mLocator.LocationToID(y);
    if (id >= 2) {
        row = GetPlaceBounds(id);
    }
    return id;
}

PlaceList::WidgetCode PlaceList::FindWidget(CGPoint point, PlaceID& id, CGRect& bounds) const {
    CGRect row = CGRectMake(0, 0, 0, 0);
    id = FindPlace(point, row);
    if (id < 2) {
        return kNoWidget;
    }
    const Place place = mDocument.FindPlace(id);
    // The name is tried first because the conflict bounds run on across it to the row's right
    // edge; in the other order a click on a name would count as a click on the icon.
    for (WidgetCode code : {kNameWidget, kConflictWidget, kLastWidget}) {
        CGRect widget = CGRectMake(0, 0, 0, 0);
        if (GetWidgetBounds(place, row, code, widget) && CGRectContainsPoint(widget, point)) {
            bounds = widget;
            return code;
        }
    }
    return kNoWidget;
}

bool PlaceList::GetWidgetBounds(const Place&, const CGRect& row, WidgetCode code,
                                CGRect& out) const {
    // One annotated place indents every name, so that the names stay in line. If mIconSize were
    // 16, a row 200 wide would give the name x 24 and width 176; without annotations, x 8 and
    // width 192.
    const bool annotations = mDocument.HasAnyPlaceAnnotations();
    const float indent = annotations ? static_cast<float>(mIconSize) : 0.0f;
    switch (code) {
    case kNameWidget:
        out = row;
        out.origin.x += indent + kNameIndent;
        out.size.width -= indent + kNameIndent;
        return true;
    case kConflictWidget:
        if (!annotations) {
            out = CGRectMake(0, 0, 0, 0);
            return false;
        }
        out = row;
        out.origin.x += kIconIndent;
        out.size.width -= kIconIndent;
        return true;
    case kNoWidget:
        out = CGRectMake(0, 0, 0, 0);
        return false;
    default:
        return false;
    }
}

// Lays the rows end to end: heights of 16, 16 and 30 are stored as bottoms 16, 32 and 62. The
// order must be the one DrawCustomControl walks, which stops at the first row below the view.
void PlaceList::PositionPlaces() {
    mLocator.clear();
    const CGRect view = ViewBounds();
    float bottom = 0;
    const std::uint16_t count = mDocument.CountExistingPlaces();
    for (std::uint16_t i = 0; i < count; ++i) {
        const Place place = mDocument.FindPlaceByAlphabeticIndex(i);
        // The height is a placeholder; the name's width is what is wanted from these bounds.
        const CGRect row = CGRectMake(view.origin.x, bottom, view.size.width, 32767);
        CGRect name = CGRectMake(0, 0, 0, 0);
        GetWidgetBounds(place, row, kNameWidget, name);
        // Most names fit on one line, which a width tells more cheaply
        // than a wrapped layout.
        float height = mMinimumRowHeight;
        if (NameStyle().TextWidth(place->GetName().Get()) >= name.size.width) {
            const auto width = static_cast<float>(name.size.width);
            // Shortened to the same number of lines as in DrawWidget, or the row would be too tall
            // for what is drawn.
            const String shown =
                mText.FitPhantomText(place->GetName(), width, MacFramework::kMostRowLines);
            height =
                std::max(mText.ComputePhantomTextHeight(shown.Get(), width), mMinimumRowHeight);
        }
        bottom += height;
        mLocator.Add(static_cast<std::int32_t>(bottom), place.GetPlaceID());
    }
    // Fewer or shorter rows can leave the offset past the end. With 300 of rows in a view of 200
    // the limit is 100, so an offset of 150 drops to 100; when everything fits it becomes 0.
    const int maximum = GetMaximumScrollPosition();
    if (maximum <= 0) {
        mScrollOffset = 0;
    } else if (mScrollOffset > static_cast<float>(maximum)) {
        mScrollOffset = static_cast<float>(maximum);
    }
    UpdateScrollBar();
    InvalidateGeometry();
}

// ---- Scrolling ----

int PlaceList::GetMaximumScrollPosition() const {
    // Zero or negative when the rows fit in the view, which callers must allow for.
    return static_cast<int>(static_cast<float>(mLocator.GetTotalHeight()) -
                            ViewBounds().size.height);
}

int PlaceList::GetScrollPageSize() const {
    // One line step less than the view, so that a strip of the old page stays in sight: 186 for a
    // view of 200.
    return static_cast<int>(ViewBounds().size.height) - kLineStep;
}

void PlaceList::UpdateScrollBar() {
    mScrollBar.SetScrollParameters(0, GetMaximumScrollPosition(),
                                   static_cast<SInt32>(ViewBounds().size.height));
    mScrollBar.SetValue(static_cast<SInt32>(mScrollOffset));
}

int PlaceList::ClampOffset(int offset) const {
    const int maximum = GetMaximumScrollPosition();
    if (maximum < 1 || offset < 0) {
        return 0;
    }
    return std::min(offset, maximum);
}

void PlaceList::SetScrollOffset(int offset) {
    offset = ClampOffset(offset);
    // An unchanged offset costs no redraw, for example when the wheel turns on at either end.
    if (static_cast<float>(offset) != mScrollOffset) {
        mScrollOffset = static_cast<float>(offset);
        UpdateScrollBar();
        Invalidate();
    }
}

// The arrow and page parts compute an offset, clamp it and push it to the bar: an up arrow at 5
// asks for -9 and gets 0.
void PlaceList::HandleScrollAction(MacFramework::ScrollBar& bar, short part) {
    const int offset = static_cast<int>(mScrollOffset);
    switch (part) {
    case kScrollUpArrow:
        mScrollOffset = static_cast<float>(ClampOffset(offset - kLineStep));
        UpdateScrollBar();
        break;
    case kScrollDownArrow:
        mScrollOffset = static_cast<float>(ClampOffset(offset + kLineStep));
        UpdateScrollBar();
        break;
    case kScrollPageUp:
        mScrollOffset = static_cast<float>(ClampOffset(offset - GetScrollPageSize()));
        UpdateScrollBar();
        break;
    case kScrollPageDown:
        mScrollOffset = static_cast<float>(ClampOffset(offset + GetScrollPageSize()));
        UpdateScrollBar();
        break;
    case kScrollThumb:
        // The bar already holds this value, so it is read and not set.
        mScrollOffset = static_cast<float>(bar.GetValue());
        break;
    default:
        break;
    }
    Invalidate();
    UpdateNow();
}

void PlaceList::MouseWheelMoved(UInt16 axis, SInt32 delta) {
    if (axis == kEventMouseWheelAxisY) {
        // A positive delta moves toward the top: 2 takes 28 off the offset.
        SetScrollOffset(static_cast<int>(mScrollOffset - static_cast<float>(delta * kLineStep)));
    }
}

// Scrolls just far enough. In a view from 0 to 100, a row from 90 to 110 adds 10, so that its
// bottom meets the edge. A row above the view, or taller than it, is lined up at the top instead.
// A place without a row has empty bounds and is ignored.
void PlaceList::MakePlaceVisible(const Place& place) {
    const CGRect row = GetPlaceBounds(place);
    const CGRect view = ViewBounds();
    if (CGRectIsEmpty(row) || CGRectContainsRect(view, row)) {
        return;
    }
    if (view.size.height >= row.size.height && CGRectGetMaxY(row) > CGRectGetMaxY(view)) {
        mScrollOffset += static_cast<float>(CGRectGetMaxY(row) - CGRectGetMaxY(view));
    } else {
        mScrollOffset += static_cast<float>(row.origin.y - view.origin.y);
    }
    UpdateScrollBar();
    Invalidate();
}

// ---- Events ----

OSStatus PlaceList::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) == kEventClassMouse && GetEventKind(event) == kEventMouseWheelMoved) {
        SInt32 delta = 0;
        UInt16 axis = kEventMouseWheelAxisY;
        GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof(delta),
                          nullptr, &delta);
        GetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr,
                          sizeof(axis), nullptr, &axis);
        MouseWheelMoved(axis, delta);
        return noErr;
    }
    return CustomHIView::HandleEvent(callRef, event);
}

// New Place needs no selection; the other items are enabled here just when a place is selected,
// and otherwise EventHandler decides. Edit > Delete keeps its menu text.
OSStatus PlaceList::UpdateMenuCommandStatus(const HICommand& command) {
    switch (command.commandID) {
    case 'NewT':
        MacFramework::SetCommandItemText(
            command,
            String::Format(String::Localized("New Place", "menu text for New Place")).Get());
        MacFramework::EnableCommandItem(command, true);
        return noErr;
    case 'Dupl':
        if (IsPlaceSelected(mDocument)) {
            MacFramework::EnableCommandItem(command, true);
            MacFramework::SetCommandItemText(
                command, String::Localized("Duplicate Place", "Duplicate place menu item").Get());
            return noErr;
        }
        break;
    case 'Dele':
        if (IsPlaceSelected(mDocument)) {
            MacFramework::EnableCommandItem(command, true);
            MacFramework::SetCommandItemText(
                command, String::Localized("Delete Place", "Delete place menu item").Get());
            return noErr;
        }
        break;
    // Edit > Delete deletes the selected place as Delete Place does.
    case kClearCommand:
        if (IsPlaceSelected(mDocument)) {
            MacFramework::EnableCommandItem(command, true);
            return noErr;
        }
        break;
    default:
        break;
    }
    return EventHandler::UpdateMenuCommandStatus(command);
}

OSStatus PlaceList::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case 'NewT':
        mDocument.Perform(String::Localized("New Place"),
                          std::make_unique<NewPlaceAction>(mDocument));
        return noErr;
    case 'Dupl':
        if (const Place selected = mDocument.GetSelectedPlace()) {
            mDocument.Perform(String::Localized("Duplicate Place", "Duplicate place menu item"),
                              std::make_unique<DuplicatePlaceAction>(mDocument, selected));
            return noErr;
        }
        break;
    case 'Dele':
    case kClearCommand:
        if (IsPlaceSelected(mDocument) && GetWindow()) {
            // Nothing is deleted yet: the sheet asks first, performs the action itself and frees
            // itself when answered.
            new PlaceDeletionSheet(*GetWindow(), mDocument);
            return noErr;
        }
        break;
    default:
        break;
    }
    return EventHandler::ProcessCommand(command, modifiers);
}

// Returns whether keys are left to handle. Delete arriving together with x leaves x and gives
// true; Delete alone leaves nothing and gives false. Keys typed with Command, or meant for another
// control, are not changed here.
bool PlaceList::FilterKey(MacFramework::Control& target, std::u16string& keys, UInt32& modifiers) {
    if (!CustomHIView::FilterKey(target, keys, modifiers)) {
        return false;
    }
    if (&target != this || (modifiers & cmdKey) != 0) {
        return true;
    }
    // The Delete keys ask to delete the selected place, as Delete Place does.
    const auto isDelete = [](char16_t key) {
        return key == kBackspaceCharCode || key == kDeleteCharCode;
    };
    if (std::ranges::any_of(keys, isDelete)) {
        // Removed even when no place is selected; several in one event open one sheet.
        std::erase_if(keys, isDelete);
        if (IsPlaceSelected(mDocument) && GetWindow() != nullptr) {
            new PlaceDeletionSheet(*GetWindow(), mDocument);
        }
    }
    return !keys.empty();
}

void PlaceList::SetHorizontalFrame(float min, float max) {
    CustomHIView::SetHorizontalFrame(min, max);
    PositionPlaces();
}

void PlaceList::SetVerticalFrame(float min, float max) {
    CustomHIView::SetVerticalFrame(min, max);
    // The rows keep their heights, but the scroll limit depends on the height of the view.
    PositionPlaces();
}

bool PlaceList::SetCursor(Point, UInt32) {
    SetThemeCursor(kThemeArrowCursor);
    return true;
}

void PlaceList::ComputeGeometry() {
    mGeometry = MacFramework::Geometry(64.0f, 64.0f);
    mGeometry.GrowIdealSizeTo(64.0f, 64.0f);
    mGeometry.mMaxWidth = MacFramework::Geometry::kMaxCoord;
    mGeometry.mMaxHeight = MacFramework::Geometry::kMaxCoord;
    mGeometry.mBaseline = MacFramework::Geometry::kNoBaseline;
    mGeometry.EraseAllMargins();
}

ControlPartCode PlaceList::GetPartCodeAtLocation(Point) {
    // Part 0 would mean that no part was hit. Answering 1 everywhere lets a click below the last
    // row reach TrackMouse, which then deselects.
    return 1;
}

// ---- Drawing ----

void PlaceList::DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                                  MacFramework::RedrawRegion&) {
    CGContextSaveGState(context);
    // Rows above the view are skipped, and the first one at or below its bottom edge ends the
    // loop, as later rows lie lower still.
    const std::uint16_t count = mDocument.CountExistingPlaces();
    for (std::uint16_t i = 0; i < count; ++i) {
        const Place place = mDocument.FindPlaceByAlphabeticIndex(i);
        const auto [top, bottom] = mLocator.IDToLocation(place.GetPlaceID());
        const CGRect row = CGRectMake(bounds.origin.x, top + bounds.origin.y - mScrollOffset,
                                      bounds.size.width, bottom - top);
        if (row.origin.y >= CGRectGetMaxY(bounds)) {
            break;
        }
        if (CGRectGetMaxY(row) > bounds.origin.y) {
            DrawPlace(context, place, row);
        }
    }
    CGContextRestoreGState(context);
}

void PlaceList::DrawPlace(CGContextRef context, const Place& place, const CGRect& row) {
    RGBColor background{65535, 65535, 65535};
    if (mDocument.GetSelectedPlace().GetPlaceID() == place.GetPlaceID()) {
        GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 24, true, &background);
    }
    CGContextSetRGBFillColor(context, background.red / 65535.0, background.green / 65535.0,
                             background.blue / 65535.0, 1.0);
    CGContextFillRect(context, row);
    for (WidgetCode code : {kNameWidget, kConflictWidget, kLastWidget}) {
        CGRect widget = CGRectMake(0, 0, 0, 0);
        if (GetWidgetBounds(place, row, code, widget)) {
            DrawWidget(context, code, widget, place);
        }
    }
}

void PlaceList::DrawWidget(CGContextRef context, WidgetCode code, const CGRect& bounds,
                           const Place& place) {
    if (code == kNameWidget) {
        // The row is already filled; theme text takes the fill colour, so
        // the name is drawn over the row in the text view's black.
        RGBColor black{0, 0, 0};
        // Carbon's Rect holds whole numbers as top, left, bottom, right, so the box is rounded
        // outward first and casting to short cuts nothing off its far edges.
        const CGRect whole = CGRectIntegral(bounds);
        const Rect box{static_cast<short>(whole.origin.y), static_cast<short>(whole.origin.x),
                       static_cast<short>(CGRectGetMaxY(whole)),
                       static_cast<short>(CGRectGetMaxX(whole))};
        const String shown = mText.FitPhantomText(
            place->GetName(), static_cast<float>(bounds.size.width), MacFramework::kMostRowLines);
        mText.DrawPhantomTextBox(context, shown.Get(), box, &black, 0);
    } else if (code == kConflictWidget && place->HasAnnotations()) {
        mConflictIcon.Draw(context,
                           CGRectMake(bounds.origin.x, bounds.origin.y, mIconSize, mIconSize),
                           kAlignNone, kTransformNone);
    }
}

// ---- Clicks ----

OSStatus PlaceList::TrackMouse(const CGPoint& where, UInt32) {
    PlaceID id = 0;
    CGRect bounds = CGRectMake(0, 0, 0, 0);
    // The hit is found before the focus moves and is kept as an ID, so the place is looked up
    // afresh for the action.
    const WidgetCode code = FindWidget(where, id, bounds);
    GrabKeyboardFocus();
    switch (code) {
    case kNameWidget:
        mDocument.Select(mDocument.FindPlace(id));
        UpdateNow();
        break;
    case kConflictWidget:
        OpenReconciliation(mDocument.FindPlace(id));
        break;
    default:
        // Reached by a click below the rows, or in the margin left of the name or the icon.
        mDocument.Deselect();
        break;
    }
    return noErr;
}

void PlaceList::OpenReconciliation(const Place& place) {
    mReconciling = place;
    if (!place || !place->HasAnnotations() || !GetWindow()) {
        return;
    }
    // The document's own version comes first, then one for each annotation: two annotations make
    // three choices.
    std::vector<ContextID> versions{mDocument.GetContextID()};
    for (auto annotations = mDocument.FindPlaceAnnotations(place.GetPlaceID());
         annotations->IsValid(); annotations->Next()) {
        versions.push_back(annotations->GetPlace()->GetContextID());
    }
    new ReconciliationSheet(*GetWindow(), *this,
                            String::Localized("Place", "type of object in Places list"),
                            place->GetName(), versions);
}

// ---- Reconciliation ----

void PlaceList::Reconcile(ContextID version) {
    if (!mReconciling) {
        return;
    }
    const Place annotation =
        version == mDocument.GetContextID()
            ? Place()
            : mDocument.FindPlaceAnnotation(mReconciling.GetPlaceID(), version);
    if (annotation) {
        mReconciling->CopyFrom(annotation);
    } else {
        // The document's own version, or a partner's that a sync removed
        // while the sheet showed: the local data stays, stamped as changed.
        mReconciling->UpdateModificationStamp();
    }
    // Done after CopyFrom, since the annotation copied from is among those removed.
    mDocument.RemoveAllAnnotationsForPlace(mReconciling.Get());
    // The result is written straight to the record and not as an action, so the undo queue has no
    // step that could take it back.
    mDocument.GetActionQueue().CantUndo();
    // The name may have changed, and with the last annotation in the document gone the icon column
    // closes up.
    PositionPlaces();
    Invalidate();
}

String PlaceList::GetContextString(ContextID version) {
    if (version == mDocument.GetContextID()) {
        return String::UTF8(mDocument.GetListedName());
    }
    return ReconciliationSheet::DescribePartner(mDocument, version);
}

// ---- Notifications ----

void PlaceList::CreatedPlace(PlaceRecord*) {
    PositionPlaces();
    Invalidate();
}

void PlaceList::DeletedPlace(PlaceID, PlaceID) {
    PositionPlaces();
    Invalidate();
}

void PlaceList::RenamedPlace(PlaceRecord*) {
    // A new name can change both the place's position in the order and the height of its row.
    PositionPlaces();
    Invalidate();
}

void PlaceList::ChangedPlaces() {
    PositionPlaces();
    Invalidate();
}

void PlaceList::SelectedPlace(Place place) {
    // Rows do not move with the selection, so redrawing this one is enough; DeselectedPlace does
    // the same for the old one.
    Invalidate(GetPlaceBounds(place));
    if (mDocument.GetSelection().GetField() == 2) {
        Reveal();
    }
}

void PlaceList::DeselectedPlace(Place place) {
    Invalidate(GetPlaceBounds(place));
}

void PlaceList::SelectionChanged() {
    Invalidate();
}

} // namespace Vantrell::Merrow::Interface
