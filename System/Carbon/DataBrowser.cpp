// The Data Browser's list view: items in display order with their
// selection, columns with header buttons, sorting through the owner's
// compare callback, selection by mouse and arrow keys, a vertical scroll
// bar of its own, and drawing of the visible rows only (their cells asked
// of the owner as they are drawn).
#include <Carbon/CarbonEvents.h>
#include <Carbon/DataBrowser.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/HITheme.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGContext.h>

#include "HIObjectInternal.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ViewKind;

// Builds a list control on one per-view state object, which the event handler and the public calls
// both reach by way of the view's kind. Input and API calls change rows, selection or scroll
// position, then refit the scroll bar or ask for a redraw as needed; the painting itself waits for
// the view's draw event. Cell contents are not stored: this struct is a short-lived carrier that
// the owner's data callback fills for one item and property, or reads back when a checkbox is
// toggled. Selection changes go through Select, which compares old and new before it notifies the
// owner.
struct OpaqueDataBrowserItemDataRef {
    DataBrowserPropertyID property = kDataBrowserItemNoProperty;
    CFStringRef text = nullptr; // retained
    SInt64 dateTime = 0;
    // A flag of its own, because zero is a valid dateTime (the start of 1904) and cannot stand for
    // "no date given".
    bool hasDateTime = false;
    // 0 is off and 1 is on; 2 is the value in between, which DrawCell shows as a dash.
    UInt16 button = 0;
    SInt32 value = 0;
    // Starts true so that an owner who returns noErr without setting it leaves the item enabled
    // (see IsEnabled).
    bool boolean = true;

    OpaqueDataBrowserItemDataRef() = default;
    // No copies: the destructor releases text, so two copies would release a single retain twice.
    OpaqueDataBrowserItemDataRef(const OpaqueDataBrowserItemDataRef&) = delete;
    OpaqueDataBrowserItemDataRef& operator=(const OpaqueDataBrowserItemDataRef&) = delete;
    ~OpaqueDataBrowserItemDataRef() {
        if (text) {
            CFRelease(text);
        }
    }
};

namespace {

// The arrow keys' codes.
constexpr UInt32 kUpArrowKey = 0x7E;
constexpr UInt32 kDownArrowKey = 0x7D;
// Key accepts these characters as well as the key codes, so a text event that carries no raw
// keyboard event can still move the selection.
constexpr UniChar kUpArrowCharacter = 0x1E;
constexpr UniChar kDownArrowCharacter = 0x1F;
// The part a click in the list hits.
constexpr ControlPartCode kListPart = 1;
constexpr UInt16 kDefaultRowHeight = 18;
constexpr CGFloat kCellInset = 4;
// Seconds from 1904 to 1970.
constexpr SInt64 kEpochDelta = 2082844800;

// A column is known by its property ID, which is unique in a browser. The struct has no
// destructor, so copying it does not touch the title's retain count; the single retain belongs to
// the entry in Browser::columns and is dropped by ~Browser. Code that takes a column out of that
// vector has to release its title.
struct Column {
    DataBrowserPropertyDesc desc{};
    CFStringRef title = nullptr; // retained
    // The limits serve to choose the starting width when the column is added.
    UInt16 minimum = 0;
    UInt16 maximum = 0;
    UInt16 width = 0;
};

// Rules that the functions below keep between them: items holds the same IDs as rows, without
// order, for quick membership tests; selected is a subset of items; top never exceeds MaxTop once
// UpdateBar has run. Whatever changes the number of rows, the row height or the header height must
// therefore call UpdateBar.
struct Browser : Carbon::Internal::KindState {
    ~Browser() override {
        for (Column& c : columns) {
            if (c.title) {
                CFRelease(c.title);
            }
        }
    }

    DataBrowserCallbacks callbacks{};
    std::vector<Column> columns;
    std::vector<DataBrowserItemID> rows; // display order
    std::unordered_set<DataBrowserItemID> items;
    std::unordered_set<DataBrowserItemID> selected;
    // The fixed end of a shift-click range. It is stored as an item and not as a row number, so it
    // stays right when sorting moves the rows.
    DataBrowserItemID anchor = kDataBrowserNoItem;
    DataBrowserSelectionFlags selectionFlags =
        kDataBrowserDragSelect | kDataBrowserCmdTogglesSelection;
    // While this names no column, Sort does nothing and the rows stay in the order they were
    // added.
    DataBrowserPropertyID sortProperty = kDataBrowserItemNoProperty;
    DataBrowserSortOrder sortOrder = kDataBrowserOrderIncreasing;
    UInt16 rowHeight = kDefaultRowHeight;
    UInt16 headerHeight = 16;
    UInt32 top = 0; // the first row shown
    bool variableWidth = false;
    bool variableHeight = false;
    bool horizontalBar = false;
    ControlRef bar = nullptr; // the vertical scroll bar, a subview
};

// The kind check is what makes the cast valid, as kindState holds a Browser for this kind of view.
// Null or another kind of view gives null, which the public calls turn into paramErr, or false for
// IsDataBrowserItemSelected.
Browser* StateOf(ControlRef view) {
    if (!view || view->kind != ViewKind::kDataBrowser) {
        return nullptr;
    }
    return static_cast<Browser*>(view->kindState.get());
}

const Column* FindColumn(const Browser& b, DataBrowserPropertyID property) {
    for (const Column& c : b.columns) {
        if (c.desc.propertyID == property) {
            return &c;
        }
    }
    return nullptr;
}

Column* FindColumn(Browser& b, DataBrowserPropertyID property) {
    // The cast only takes back the const added on this line; the browser came in as non-const.
    return const_cast<Column*>(FindColumn(static_cast<const Browser&>(b), property));
}

void Notify(ControlRef view, Browser& b, DataBrowserItemID item,
            DataBrowserItemNotification message) {
    if (b.callbacks.v1.itemNotificationCallback) {
        b.callbacks.v1.itemNotificationCallback(view, item, message);
    }
}

// The list's own frame and focus ring, unless the owner turned them off.
bool HasFrame(ControlRef view) {
    // Preset to true, so the frame is drawn when the tag gives no answer.
    Boolean frame = true;
    GetControlData(view, kControlNoPart, kControlDataBrowserIncludesFrameAndFocusTag, sizeof(frame),
                   &frame, nullptr);
    return frame;
}

// A hidden bar takes no room, so the rows and the last column then reach the view's right edge.
CGFloat BarWidth(const Browser& b) {
    return b.bar && HIViewIsVisible(b.bar) ? CGFloat{kScrollBarWidth} : 0;
}

// The rows' area in the view's coordinates.
CGRect RowsArea(ControlRef view, const Browser& b) {
    // Held at zero, since a view narrower than its bar or shorter than its header would otherwise
    // give a negative size.
    CGFloat width = std::max(0.0, view->frame.size.width - BarWidth(b));
    CGFloat height = std::max(0.0, view->frame.size.height - b.headerHeight);
    return CGRectMake(0, b.headerHeight, width, height);
}

// Rounds up so that a row cut off at the bottom is drawn too. An area 100 high with rows of 18
// gives 100 / 18 = 5.56, so 6 rows are drawn while WholeRows counts 5.
UInt32 VisibleRows(ControlRef view, const Browser& b) {
    CGFloat height = RowsArea(view, b).size.height;
    return b.rowHeight == 0 ? 0 : static_cast<UInt32>(std::ceil(height / b.rowHeight));
}

// Rows that fit whole.
UInt32 WholeRows(ControlRef view, const Browser& b) {
    CGFloat height = RowsArea(view, b).size.height;
    return b.rowHeight == 0 ? 0 : static_cast<UInt32>(std::floor(height / b.rowHeight));
}

// The largest first row that still leaves the view full. With 20 rows and 5 that fit whole it is
// 15, showing rows 15 to 19. At least one row is taken to fit, so in a very low view the last row
// can still be scrolled to.
UInt32 MaxTop(ControlRef view, const Browser& b) {
    UInt32 whole = std::max<UInt32>(1, WholeRows(view, b));
    return b.rows.size() > whole ? static_cast<UInt32>(b.rows.size()) - whole : 0;
}

// Brings the scroll position and the bar back in step after a change in size or row count. The
// position is held to its range first, even if there is no bar yet. The bar's value is the index
// of the top row, so its maximum is MaxTop, and the limits are set before the value so that the
// value is within them when it arrives.
void UpdateBar(ControlRef view, Browser& b) {
    b.top = std::min(b.top, MaxTop(view, b));
    if (!b.bar) {
        return;
    }
    CGFloat width = kScrollBarWidth;
    HIRect frame = CGRectMake(view->frame.size.width - width, 0, width, view->frame.size.height);
    HIViewSetFrame(b.bar, &frame);
    SetControl32BitMinimum(b.bar, 0);
    SetControl32BitMaximum(b.bar, static_cast<SInt32>(MaxTop(view, b)));
    SetControlViewSize(b.bar, static_cast<SInt32>(WholeRows(view, b)));
    SetControl32BitValue(b.bar, static_cast<SInt32>(b.top));
}

// Takes a signed 64-bit position so that callers can subtract freely: going up 3 from row 1
// arrives as -2 and becomes 0, where unsigned arithmetic would wrap to a huge row. The bar is
// updated even if the position stays the same, which puts its indicator back where the list is.
void ScrollTo(ControlRef view, Browser& b, SInt64 top) {
    auto clamped =
        static_cast<UInt32>(std::clamp<SInt64>(top, 0, static_cast<SInt64>(MaxTop(view, b))));
    if (clamped != b.top) {
        b.top = clamped;
        HIViewSetNeedsDisplay(view, true);
    }
    UpdateBar(view, b);
}

// Scrolls so that the row shows whole.
void Reveal(ControlRef view, Browser& b, UInt32 row) {
    UInt32 whole = std::max<UInt32>(1, WholeRows(view, b));
    if (row < b.top) {
        ScrollTo(view, b, row);
    } else if (row >= b.top + whole) {
        ScrollTo(view, b, static_cast<SInt64>(row) - whole + 1);
    }
}

// The action the scroll bar calls while it is used. Its parent is the browser, because AddBar
// makes it a subview.
void BarAction(ControlRef bar, ControlPartCode part) {
    ControlRef view = bar->parent;
    Browser* b = StateOf(view);
    if (!b) {
        return;
    }
    // A page is one row less than fits, so one row stays in sight as a landmark: 5 whole rows move
    // by 4. It is never less than 1, or a low view could not page at all.
    SInt64 page = std::max<SInt64>(1, static_cast<SInt64>(WholeRows(view, *b)) - 1);
    SInt64 top = b->top;
    switch (part) {
    case kControlUpButtonPart:
        --top;
        break;
    case kControlDownButtonPart:
        ++top;
        break;
    case kControlPageUpPart:
        top -= page;
        break;
    case kControlPageDownPart:
        top += page;
        break;
    case kControlIndicatorPart:
        // When the indicator is dragged the bar already holds the new value, which is a row index
        // and can be used as it is.
        top = GetControl32BitValue(bar);
        break;
    default:
        return;
    }
    ScrollTo(view, *b, top);
}

// Orders rows by the owner's callback, where a nonzero answer means that the first item goes
// before the second. Without a callback or a column for the sort property, the order is left
// alone. The callback has to be a consistent strict ordering, as std::stable_sort requires.
// Selection and anchor need no change, since they hold items and not row numbers.
void Sort(ControlRef view, Browser& b) {
    DataBrowserItemCompareUPP compare = b.callbacks.v1.itemCompareCallback;
    if (!compare || !FindColumn(b, b.sortProperty)) {
        return;
    }
    DataBrowserPropertyID property = b.sortProperty;
    // Decreasing order swaps the arguments instead of reversing the result, so items that compare
    // equal keep their present order in both directions.
    if (b.sortOrder == kDataBrowserOrderDecreasing) {
        std::stable_sort(b.rows.begin(), b.rows.end(),
                         [&](DataBrowserItemID x, DataBrowserItemID y) {
                             return compare(view, y, x, property) != 0;
                         });
    } else {
        std::stable_sort(b.rows.begin(), b.rows.end(),
                         [&](DataBrowserItemID x, DataBrowserItemID y) {
                             return compare(view, x, y, property) != 0;
                         });
    }
    HIViewSetNeedsDisplay(view, true);
}

// An item counts as enabled unless the owner says otherwise: with no data callback, or when the
// callback returns an error for this property, the answer is true. The boolean is read after the
// callback has had its chance to set it.
bool IsEnabled(ControlRef view, const Browser& b, DataBrowserItemID item) {
    if (!b.callbacks.v1.itemDataCallback) {
        return true;
    }
    OpaqueDataBrowserItemDataRef cell;
    cell.property = kDataBrowserItemIsEnabledProperty;
    return b.callbacks.v1.itemDataCallback(view, item, kDataBrowserItemIsEnabledProperty, &cell,
                                           false) != noErr ||
           cell.boolean;
}

// Applies a selection change and tells the owner what changed. Disabled
// items stay out of the selection, however it is asked for.
void Select(ControlRef view, Browser& b, std::unordered_set<DataBrowserItemID> now) {
    std::erase_if(now, [&](DataBrowserItemID id) { return !IsEnabled(view, b, id); });
    std::vector<DataBrowserItemID> gone, added;
    // Comparing along rows and not over the sets makes the notifications come in display order.
    for (DataBrowserItemID id : b.rows) {
        bool was = b.selected.count(id) != 0, is = now.count(id) != 0;
        if (was && !is) {
            gone.push_back(id);
        } else if (!was && is) {
            added.push_back(id);
        }
    }
    b.selected.clear();
    // IDs that are not in the list are dropped here, so callers may pass any ID without breaking
    // the rule that the selection is a subset of items.
    for (DataBrowserItemID id : now) {
        if (b.items.count(id)) {
            b.selected.insert(id);
        }
    }
    // An unchanged selection ends here, which keeps a drag within one row from redrawing and
    // notifying at each mouse move.
    if (gone.empty() && added.empty()) {
        return;
    }
    HIViewSetNeedsDisplay(view, true);
    // The owner is told after the new selection is in place, so a callback that asks for it sees
    // the final state. Deselected items come first, then selected ones, then one message for the
    // set as a whole.
    for (DataBrowserItemID id : gone) {
        Notify(view, b, id, kDataBrowserItemDeselected);
    }
    for (DataBrowserItemID id : added) {
        Notify(view, b, id, kDataBrowserItemSelected);
    }
    Notify(view, b, kDataBrowserNoItem, kDataBrowserSelectionSetChanged);
}

// A linear search, as no index from item to row is kept. An item that is not in the list gives
// nullopt.
std::optional<UInt32> RowOf(const Browser& b, DataBrowserItemID item) {
    auto it = std::find(b.rows.begin(), b.rows.end(), item);
    if (it == b.rows.end()) {
        return std::nullopt;
    }
    return static_cast<UInt32>(it - b.rows.begin());
}

// The selection a click would make, held to the flags: filled in when it
// must not come apart; the old one when it must not become empty.
std::unordered_set<DataBrowserItemID> Constrained(const Browser& b,
                                                  std::unordered_set<DataBrowserItemID> now) {
    // Fills the gap between the first and last selected row: with rows 2 and 5 selected, 3 and 4
    // join them. It also means that toggling off a row in the middle of a block brings it straight
    // back. The set holds more than one item taken from the rows, so first and last have values
    // when they are used.
    if ((b.selectionFlags & kDataBrowserNoDisjointSelection) && now.size() > 1) {
        std::optional<std::size_t> first, last;
        for (std::size_t r = 0; r < b.rows.size(); ++r) {
            if (now.count(b.rows[r])) {
                first = first ? first : r;
                last = r;
            }
        }
        for (std::size_t r = *first; r <= *last; ++r) {
            now.insert(b.rows[r]);
        }
    }
    // Falls back to the old selection, so toggling off the one selected row, or clicking below the
    // rows, leaves it as it was. A selection that is already empty may stay empty.
    if ((b.selectionFlags & kDataBrowserNeverEmptySelectionSet) && now.empty() &&
        !b.selected.empty()) {
        return b.selected;
    }
    return now;
}

// The rows from one row to another, both included.
std::unordered_set<DataBrowserItemID> RowRange(const Browser& b, UInt32 from, UInt32 to) {
    // Works with the ends in either order; both must be valid row indexes, as they are used
    // without a check.
    std::unordered_set<DataBrowserItemID> range;
    for (UInt32 r = std::min(from, to); r <= std::max(from, to); ++r) {
        range.insert(b.rows[r]);
    }
    return range;
}

// A click on a row: alone it selects the row, shift extends from the anchor
// to it, command toggles it; the selection flags change each of these.
// Returns the selection that a drag from this row extends.
std::unordered_set<DataBrowserItemID> ClickRow(ControlRef view, Browser& b, UInt32 row,
                                               UInt32 modifiers) {
    const DataBrowserSelectionFlags flags = b.selectionFlags;
    const DataBrowserItemID item = b.rows[row];
    const bool command = (modifiers & cmdKey) != 0;
    const bool onlyOne = (flags & kDataBrowserSelectOnlyOne) != 0;
    std::unordered_set<DataBrowserItemID> now;
    std::unordered_set<DataBrowserItemID> base;
    // The order of the tests decides: command on a selected row takes it out, even with shift held
    // as well. Command on a row that is not selected passes on to the tests below, where it adds
    // the row, or replaces the selection when only one item may be selected.
    if (command && (flags & kDataBrowserCmdTogglesSelection) && b.selected.count(item)) {
        now = b.selected;
        now.erase(item);
        b.anchor = item;
    } else if ((modifiers & shiftKey) && !onlyOne && b.anchor != kDataBrowserNoItem) {
        // The anchor is left where it is, so further shift clicks turn about the same row: with
        // the anchor at row 3, a click on 7 selects 3 to 7 and a following click on 1 selects 1 to
        // 3. If the anchor is no longer in the list, the clicked row alone is selected.
        std::optional<UInt32> from = RowOf(b, b.anchor);
        now = RowRange(b, from ? *from : row, row);
    } else if (!onlyOne && (command || (flags & kDataBrowserAlwaysExtendSelection))) {
        // The one case with a base: the earlier selection is to survive the drag that may follow.
        // In the other cases base stays empty and a drag starts from the pressed row alone.
        base = b.selected;
        now = b.selected;
        now.insert(item);
        b.anchor = item;
    } else {
        now.insert(item);
        b.anchor = item;
    }
    Select(view, b, Constrained(b, std::move(now)));
    return base;
}

// A drag that began on a row, with drag select: the rows from that row to
// the one under the mouse join the selection the press made.
void DragRows(ControlRef view, Browser& b, UInt32 pressed,
              const std::unordered_set<DataBrowserItemID>& base, HIPoint where) {
    if (b.rowHeight == 0 || b.rows.empty()) {
        return;
    }
    // The same sum as in Track: with a header of 16, rows of 18 and top at 10, y = 60 gives
    // floor(44 / 18) = 2, hence row 12. Rounding down also works above the rows, where the result
    // is negative before top is added.
    SInt64 row = static_cast<SInt64>(std::floor((where.y - b.headerHeight) / b.rowHeight)) +
                 static_cast<SInt64>(b.top);
    // A mouse above or below the list counts as being on its first or last row, so the drag goes
    // on outside the rows.
    row = std::clamp<SInt64>(row, 0, static_cast<SInt64>(b.rows.size()) - 1);
    std::unordered_set<DataBrowserItemID> now;
    if (b.selectionFlags & kDataBrowserSelectOnlyOne) {
        now.insert(b.rows[static_cast<std::size_t>(row)]);
    } else {
        // Starts from base each time and not from the current selection, so the drag can shrink
        // again: pressed at row 3, moved to 6 and back to 4, it leaves 3 and 4 selected besides
        // the base.
        now = base;
        for (DataBrowserItemID id : RowRange(b, pressed, static_cast<UInt32>(row))) {
            now.insert(id);
        }
    }
    Select(view, b, Constrained(b, std::move(now)));
}

// The arrows move the selection a row up or down (shift extends it).
void MoveSelection(ControlRef view, Browser& b, bool down, bool extend) {
    if (b.rows.empty()) {
        return;
    }
    std::optional<UInt32> at;
    // Finds the row to move from: the last selected one for down, the first for up. With rows 2
    // and 5 selected, down goes to 6 and up to 1.
    for (UInt32 r = 0; r < b.rows.size(); ++r) {
        if (b.selected.count(b.rows[r])) {
            if (!at || down) {
                at = r;
            }
            if (!down) {
                break;
            }
        }
    }
    // With nothing selected, down starts at the first row and up at the last. At either end of the
    // list the target stays on the end row instead of wrapping round.
    UInt32 target = 0;
    if (!at) {
        target = down ? 0 : static_cast<UInt32>(b.rows.size()) - 1;
    } else if (down) {
        target = std::min<UInt32>(*at + 1, static_cast<UInt32>(b.rows.size()) - 1);
    } else {
        target = *at == 0 ? 0 : *at - 1;
    }
    // Extending adds the one row beyond the edge of the selection and leaves the anchor alone. A
    // plain move replaces the selection and sets the anchor, from which a later shift click
    // extends.
    if (extend && at) {
        std::unordered_set<DataBrowserItemID> now = b.selected;
        now.insert(b.rows[target]);
        Select(view, b, now);
    } else {
        Select(view, b, {b.rows[target]});
        b.anchor = b.rows[target];
    }
    Reveal(view, b, target);
}

// The column under x, with its left edge.
const Column* ColumnAt(const Browser& b, CGFloat x, CGFloat* left) {
    CGFloat at = 0;
    for (std::size_t i = 0; i < b.columns.size(); ++i) {
        const Column& c = b.columns[i];
        bool last = i + 1 == b.columns.size();
        // The last column takes whatever lies to its right, matching Draw, which stretches it to
        // the edge of the area. A null result therefore means a negative x or no columns, and left
        // is then not written.
        if (x >= at && (last || x < at + c.width)) {
            *left = at;
            return &c;
        }
        at += c.width;
    }
    return nullptr;
}

// A click on the header of the sorted column reverses the order; on another column it sorts by
// that one and keeps the present direction. Columns without the sortable flag ignore the click.
void HeaderClick(ControlRef view, Browser& b, const Column& column) {
    if (!(column.desc.propertyFlags & kDataBrowserListViewSortableColumn)) {
        return;
    }
    if (b.sortProperty == column.desc.propertyID) {
        b.sortOrder = b.sortOrder == kDataBrowserOrderDecreasing ? kDataBrowserOrderIncreasing
                                                                 : kDataBrowserOrderDecreasing;
    } else {
        b.sortProperty = column.desc.propertyID;
    }
    Sort(view, b);
}

// Reads the value from the owner, flips it, and hands it back with the last argument true, which
// asks the owner to store it. On becomes off; off and the in-between value both become on. The
// browser keeps no copy, so the redraw asks the owner again.
void ToggleCheckbox(ControlRef view, Browser& b, DataBrowserItemID item, const Column& column) {
    DataBrowserItemDataUPP data = b.callbacks.v1.itemDataCallback;
    if (!data) {
        return;
    }
    OpaqueDataBrowserItemDataRef cell;
    cell.property = column.desc.propertyID;
    data(view, item, column.desc.propertyID, &cell, false);
    cell.button = cell.button == 1 ? 0 : 1;
    data(view, item, column.desc.propertyID, &cell, true);
    HIViewSetNeedsDisplay(view, true);
}

// Handles a whole mouse press, from button down to release, and does not return before the
// release. The press acts at once; the loop at the end then follows the mouse and extends the
// selection if the press allowed a drag.
OSStatus Track(ControlRef view, Browser& b, EventRef event) {
    HIPoint where{0, 0};
    UInt32 modifiers = 0, clicks = 1;
    GetParam(event, kEventParamMouseLocation, typeHIPoint, where);
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    GetParam(event, kEventParamClickCount, typeUInt32, clicks);
    WindowRef window = HIViewGetWindow(view);
    if (window && (view->features & kControlGetsFocusOnClick)) {
        SetKeyboardFocus(window, view, kListPart);
    }
    CGFloat left = 0;
    const Column* column = ColumnAt(b, where.x, &left);
    std::optional<UInt32> pressed;              // the row a drag selects from
    std::unordered_set<DataBrowserItemID> base; // what the drag adds to
    if (where.y < b.headerHeight) {
        if (column) {
            HeaderClick(view, b, *column);
        }
    } else if (b.rowHeight > 0) {
        auto row = static_cast<SInt64>(std::floor((where.y - b.headerHeight) / b.rowHeight)) +
                   static_cast<SInt64>(b.top);
        // The computed row can lie past the end when the list does not fill its area; such a click
        // counts as one on empty space.
        if (row >= 0 && row < static_cast<SInt64>(b.rows.size())) {
            DataBrowserItemID item = b.rows[static_cast<std::size_t>(row)];
            // A checkbox column takes the click for itself, without changing the selection, when
            // its property is mutable. Otherwise the click selects the row like any other.
            bool checkbox = column && column->desc.propertyType == kDataBrowserCheckboxType &&
                            (column->desc.propertyFlags & kDataBrowserPropertyIsMutable);
            if (!IsEnabled(view, b, item)) {
                // A disabled row takes no click.
            } else if (checkbox) {
                ToggleCheckbox(view, b, item, *column);
            } else {
                base = ClickRow(view, b, static_cast<UInt32>(row), modifiers);
                // The row has been selected by ClickRow before the owner hears of the double
                // click, so the callback finds it in the selection. A double click starts no drag.
                if (clicks >= 2 && modifiers == 0) {
                    Notify(view, b, item, kDataBrowserItemDoubleClicked);
                } else if ((b.selectionFlags & kDataBrowserDragSelect) && !(modifiers & shiftKey) &&
                           b.selected.count(item)) {
                    // A drag needs the row to be selected after the press, so a command click that
                    // took the row out does not put it back when the mouse moves.
                    pressed = static_cast<UInt32>(row);
                }
            }
        } else if (!(modifiers & (cmdKey | shiftKey))) {
            // A plain click below the last row clears the selection unless the flags forbid an
            // empty one. With command or shift held it is kept, so a missed click does not lose a
            // selection being built up.
            Select(view, b, Constrained(b, {}));
        }
    }
    // The press acted; a drag from a row may select more, and the release
    // ends it wherever it is.
    HIPoint global{0, 0};
    UInt32 dragModifiers = 0;
    // Runs even when no drag is possible, so that the movements and the release belonging to this
    // press are used up here.
    while (Carbon::Internal::TrackMouse(kEventDurationForever, global, dragModifiers) !=
           kMouseTrackingMouseUp) {
        HIPoint local = global;
        if (pressed && Carbon::Internal::GlobalToView(view, local)) {
            DragRows(view, b, *pressed, base, local);
        }
    }
    return noErr;
}

// Keys other than the up and down arrows are reported as not handled, so that they can go on to
// other handlers.
OSStatus Key(ControlRef view, Browser& b, EventRef event) {
    EventRef raw = nullptr;
    UInt32 code = 0, modifiers = 0;
    if (GetParam(event, kEventParamTextInputSendKeyboardEvent, typeEventRef, raw) && raw) {
        GetParam(raw, kEventParamKeyCode, typeUInt32, code);
    }
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    UniChar character = 0;
    GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr,
                      sizeof(character), nullptr, &character);
    bool up = code == kUpArrowKey || character == kUpArrowCharacter;
    bool down = code == kDownArrowKey || character == kDownArrowCharacter;
    if (!up && !down) {
        return eventNotHandledErr;
    }
    // Shift is ignored when only one item may be selected, because MoveSelection does not look at
    // the flags itself.
    MoveSelection(view, b, down,
                  (modifiers & shiftKey) != 0 && !(b.selectionFlags & kDataBrowserSelectOnlyOne));
    return noErr;
}

// Formats seconds counted from 1904 in local time. The shift moves them to the system's count from
// 1970, so 2082844800 becomes 0. A date that localtime_r cannot convert gives an empty string.
std::string DateText(SInt64 dateTime) {
    std::time_t t = static_cast<std::time_t>(dateTime - kEpochDelta);
    std::tm local{};
    if (!localtime_r(&t, &local)) {
        return std::string();
    }
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

void DrawText(CFStringRef text, CGRect box, ThemeDrawState state, CGContextRef context) {
    Carbon::DrawThemeText(text, box, kThemeSmallSystemFont, state, kHIThemeTextHorizontalFlushLeft,
                          context);
}

// Draws one cell with data fetched from the owner at that moment. The selected argument is true
// only in an active list; in an inactive one, selected rows get the usual text states on their
// grey background.
void DrawCell(ControlRef view, Browser& b, DataBrowserItemID item, const Column& column, CGRect box,
              bool selected, CGContextRef context) {
    OpaqueDataBrowserItemDataRef cell;
    cell.property = column.desc.propertyID;
    if (b.callbacks.v1.itemDataCallback) {
        b.callbacks.v1.itemDataCallback(view, item, column.desc.propertyID, &cell, false);
    }
    // A selected cell skips the enabled query, since Select keeps disabled items out. For other
    // cells the owner is called a second time, for the enabled property.
    ThemeDrawState state = selected                   ? kThemeStatePressed
                           : IsEnabled(view, b, item) ? kThemeStateActive
                                                      : kThemeStateInactive;
    CGRect inner = CGRectInset(box, kCellInset, 0);
    // A cell's contents stay inside its column.
    CGContextSaveGState(context);
    CGContextClipToRect(context, box);
    switch (column.desc.propertyType) {
    case kDataBrowserTextType:
        if (cell.text) {
            DrawText(cell.text, inner, state, context);
        }
        break;
    case kDataBrowserDateTimeType:
        if (cell.hasDateTime) {
            std::string text = DateText(cell.dateTime);
            CFStringRef string = CFStringCreateWithBytes(
                nullptr, reinterpret_cast<const UInt8*>(text.data()),
                static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
            DrawText(string, inner, state, context);
            CFRelease(string);
        }
        break;
    case kDataBrowserCheckboxType: {
        // The box shrinks with low rows to keep 2 units free above and below: a row of 18 gives a
        // box of 12, a row of 12 gives one of 8.
        CGFloat side = std::min<CGFloat>(12, box.size.height - 4);
        CGRect check =
            CGRectMake(inner.origin.x, box.origin.y + (box.size.height - side) / 2, side, side);
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
        CGContextFillRect(context, check);
        CGContextSetRGBStrokeColor(context, 0.45, 0.45, 0.45, 1);
        // The inset of half a unit puts the middle of the one-unit line on pixel centres, so it
        // stays sharp and inside the box.
        CGContextStrokeRect(context, CGRectInset(check, 0.5, 0.5));
        if (cell.button != 0) {
            CGContextSetRGBFillColor(context, 0.2, 0.2, 0.2, 1);
            // On is shown as a filled square, the in-between value as a bar 2 high. In a box of 12
            // the square is 6 by 6 and the bar 6 wide.
            CGContextFillRect(context, cell.button == 1 ? CGRectInset(check, 3, 3)
                                                        : CGRectMake(check.origin.x + 3,
                                                                     check.origin.y + side / 2 - 1,
                                                                     side - 6, 2));
        }
        break;
    }
    case kDataBrowserRelevanceRankType: {
        // Values outside 0 to 100 are held to the range before use, so the bar never leaves the
        // cell; 50 fills half the inner width.
        double share = std::clamp(cell.value, 0, 100) / 100.0;
        CGRect bar = CGRectMake(inner.origin.x, box.origin.y + box.size.height / 2 - 3,
                                inner.size.width * share, 6);
        CGContextSetRGBFillColor(context, 0.35, 0.35, 0.35, 1);
        CGContextFillRect(context, bar);
        break;
    }
    default:
        break;
    }
    CGContextRestoreGState(context);
}

// Paints background, header, rows and frame, in that order. The whole view is painted whatever
// part is dirty; the compositor has already clipped the context to the dirty pieces.
void Draw(ControlRef view, Browser& b, CGContextRef context) {
    bool active = IsControlActive(view) && IsControlEnabled(view);
    CGRect bounds = CGRectMake(0, 0, view->frame.size.width, view->frame.size.height);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, bounds);
    CGRect area = RowsArea(view, b);
    // The header buttons.
    if (b.headerHeight > 0) {
        CGContextSetRGBFillColor(context, 0.90, 0.90, 0.90, 1);
        CGContextFillRect(context, CGRectMake(0, 0, area.size.width, b.headerHeight));
        CGContextSetRGBStrokeColor(context, 0.65, 0.65, 0.65, 1);
        CGContextSetLineWidth(context, 1);
        CGFloat x = 0;
        for (std::size_t i = 0; i < b.columns.size(); ++i) {
            const Column& c = b.columns[i];
            // The last column gets the rest of the width: in an area of 300, columns of 100 and 80
            // are drawn 100 and 200 wide. If the earlier columns already use up the area, it gets
            // zero. The same rule is used for the cells below and must agree with ColumnAt, or
            // clicks would land in the wrong column.
            CGFloat w =
                i + 1 == b.columns.size() ? std::max<CGFloat>(0, area.size.width - x) : c.width;
            CGRect header = CGRectMake(x, 0, w, b.headerHeight);
            bool sorted = c.desc.propertyID == b.sortProperty;
            if (sorted) {
                CGContextSetRGBFillColor(context, 0.80, 0.85, 0.95, 1);
                CGContextFillRect(context, header);
            }
            CGContextStrokeRect(context, CGRectInset(header, 0.5, 0.5));
            if (c.title) {
                DrawText(c.title, CGRectInset(header, kCellInset, 0),
                         active ? kThemeStateActive : kThemeStateInactive, context);
            }
            x += w;
        }
    }
    // The rows shown.
    CGContextSaveGState(context);
    // Keeps a row that is cut off at the bottom from painting outside the rows' area.
    CGContextClipToRect(context, area);
    UInt32 shown = VisibleRows(view, b);
    for (UInt32 i = 0; i < shown && b.top + i < b.rows.size(); ++i) {
        DataBrowserItemID item = b.rows[b.top + i];
        CGRect row = CGRectMake(0, area.origin.y + static_cast<CGFloat>(i) * b.rowHeight,
                                area.size.width, b.rowHeight);
        bool selected = b.selected.count(item) != 0;
        if (selected) {
            if (active) {
                CGContextSetRGBFillColor(context, 0.22, 0.46, 0.84, 1);
            } else {
                CGContextSetRGBFillColor(context, 0.80, 0.80, 0.80, 1);
            }
            CGContextFillRect(context, row);
        }
        CGFloat x = 0;
        for (std::size_t c = 0; c < b.columns.size(); ++c) {
            const Column& column = b.columns[c];
            CGFloat w = c + 1 == b.columns.size() ? std::max<CGFloat>(0, area.size.width - x)
                                                  : column.width;
            DrawCell(view, b, item, column, CGRectMake(x, row.origin.y, w, row.size.height),
                     selected && active, context);
            x += w;
        }
    }
    CGContextRestoreGState(context);
    // Drawn after the rows' clip is gone, as the frame and focus ring reach outside the bounds.
    // The room for them comes from the answer to kEventControlGetPartBounds, which the compositor
    // uses as the view's clip.
    if (HasFrame(view)) {
        HIThemeFrameDrawInfo frame{0, kHIThemeFrameListBox,
                                   active ? kThemeStateActive : kThemeStateInactive,
                                   HIViewSubtreeContainsFocus(view)};
        HIThemeDrawFrame(&bounds, &frame, context, kHIThemeOrientationNormal);
    }
}

// Takes the events that the list treats in its own way and passes the rest to the standard view
// handler. A case that ends in break goes there as well, after its own work is done.
OSStatus BrowserHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                        EventRef event) {
    Browser* b = StateOf(view);
    UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
    if (!b) {
        return Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
    }
    if (eventClass == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent) {
        return Key(view, *b, event);
    }
    if (eventClass == kEventClassMouse && kind == kEventMouseWheelMoved) {
        SInt32 delta = 0;
        UInt16 axis = kEventMouseWheelAxisY;
        GetParam(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, axis);
        // Movement along the other axis is left unhandled, as the list scrolls vertically only.
        if (axis != kEventMouseWheelAxisY ||
            !GetParam(event, kEventParamMouseWheelDelta, typeSInt32, delta)) {
            return eventNotHandledErr;
        }
        // A positive delta moves towards the start: from top 10, a delta of 3 gives 7. The
        // subtraction is signed and ScrollTo holds the result to the range.
        ScrollTo(view, *b, static_cast<SInt64>(b->top) - delta);
        return noErr;
    }
    if (eventClass != kEventClassControl) {
        return Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
    }
    switch (kind) {
    case kEventControlDraw: {
        CGContextRef context = nullptr;
        if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
            return eventNotHandledErr;
        }
        CGContextSaveGState(context);
        Draw(view, *b, context);
        CGContextRestoreGState(context);
        return noErr;
    }
    case kEventControlHitTest: {
        Point where{0, 0};
        GetParam(event, kEventParamMouseLocation, typeQDPoint, where);
        // The left and top edges belong to the view, the right and bottom ones do not: in a view
        // 200 wide, 199 is a hit and 200 is not.
        bool inside = where.h >= 0 && where.v >= 0 && where.h < view->frame.size.width &&
                      where.v < view->frame.size.height;
        ControlPartCode part = inside ? kListPart : ControlPartCode{kControlNoPart};
        PutParam(event, kEventParamControlPart, typeControlPartCode, part);
        return noErr;
    }
    case kEventControlClick:
        return Track(view, *b, event);
    case kEventControlGetPartBounds: {
        ControlPartCode part = kControlNoPart;
        GetParam(event, kEventParamControlPart, typeControlPartCode, part);
        if (part != kControlStructureMetaPart) {
            break;
        }
        // The frame and focus ring lie outside the bounds.
        SInt32 outset = 0;
        // The larger of the two outsets is used, so the structure has room for the frame as well
        // as the focus ring. Without a frame it equals the bounds.
        if (HasFrame(view)) {
            SInt32 ring = 3;
            GetThemeMetric(kThemeMetricListBoxFrameOutset, &outset);
            GetThemeMetric(kThemeMetricFocusRectOutset, &ring);
            outset = std::max(outset, ring);
        }
        // A negative inset enlarges: an outset of 3 turns a view of 200 by 100 into a rect from
        // (-3, -3), 206 by 106 in size.
        HIRect bounds = CGRectInset(
            CGRectMake(0, 0, view->frame.size.width, view->frame.size.height), -outset, -outset);
        PutParam(event, kEventParamControlPartBounds, typeHIRect, bounds);
        return noErr;
    }
    // Focus and activation change the look of the list (focus ring, selection colour, header
    // text), so it is redrawn before the standard handler does its part.
    case kEventControlSetFocusPart:
    case kEventControlActivate:
    case kEventControlDeactivate:
        HIViewSetNeedsDisplay(view, true);
        break;
    default:
        break;
    }
    return Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
}

// Set as the view's resized hook: a new size changes how many rows fit and where the bar belongs.
void Resized(ControlRef view) {
    if (Browser* b = StateOf(view)) {
        UpdateBar(view, *b);
    }
}

// Creates the vertical bar without a window and with BarAction as its live action. The size given
// here is provisional, as UpdateBar sets the real frame. The reference from the creation call is
// given up once the view holds the bar as its subview, so b.bar does not own it.
void AddBar(ControlRef view, Browser& b) {
    Rect barBounds{0, 0, 100, kScrollBarWidth};
    CreateScrollBarControl(nullptr, &barBounds, 0, 0, 0, 0, true, BarAction, &b.bar);
    HIViewAddSubview(view, b.bar);
    Carbon::ReleaseView(b.bar); // the browser holds it
    UpdateBar(view, b);
}

} // namespace

// The procedure pointer itself serves as the UPP here and in the two functions below, so nothing
// is allocated.
DataBrowserItemDataUPP NewDataBrowserItemDataUPP(DataBrowserItemDataProcPtr proc) {
    return proc;
}

DataBrowserItemCompareUPP NewDataBrowserItemCompareUPP(DataBrowserItemCompareProcPtr proc) {
    return proc;
}

DataBrowserItemNotificationUPP
NewDataBrowserItemNotificationUPP(DataBrowserItemNotificationProcPtr proc) {
    return proc;
}

// The caller sets the version before calling; a version other than the latest is refused and the
// struct is left untouched.
OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks* callbacks) {
    if (!callbacks || callbacks->version != kDataBrowserLatestCallbacks) {
        return paramErr;
    }
    *callbacks = DataBrowserCallbacks{};
    return noErr;
}

// Creates the list view and its state. The window argument is not used, so the view is not placed
// in a window here. Styles other than the list view are refused.
OSStatus CreateDataBrowserControl(WindowRef, const Rect* bounds, DataBrowserViewStyle style,
                                  ControlRef* outControl) {
    if (!bounds || !outControl || style != kDataBrowserListView) {
        return paramErr;
    }
    ControlRef view = Carbon::CreateView();
    // Kind and state are set together, and before anything calls StateOf, which relies on the one
    // matching the other.
    view->kind = ViewKind::kDataBrowser;
    view->kindState = std::make_unique<Browser>();
    view->features |=
        kControlSupportsFocus | kControlGetsFocusOnClick | kHIViewFeatureAllowsSubviews;
    Carbon::SetEventTargetStandardHandler(
        view->target, [view](EventTargetRef t, EventHandlerCallRef callRef, EventRef event) {
            return BrowserHandler(view, t, callRef, event);
        });
    SInt32 header = 16;
    GetThemeMetric(kThemeMetricListHeaderHeight, &header);
    StateOf(view)->headerHeight = static_cast<UInt16>(header);
    HIRect frame = CGRectMake(bounds->left, bounds->top, bounds->right - bounds->left,
                              bounds->bottom - bounds->top);
    // The frame comes before AddBar, because the bar is placed by the view's size. The resized
    // hook is set last, when the bar it refits exists.
    HIViewSetFrame(view, &frame);
    AddBar(view, *StateOf(view));
    view->resized = Resized;
    *outControl = view;
    return noErr;
}

// The struct is copied, so the caller need not keep it. Nothing is sorted or redrawn here; the new
// callbacks are used from the next sort, query or drawing on.
OSStatus SetDataBrowserCallbacks(ControlRef browser, const DataBrowserCallbacks* callbacks) {
    Browser* b = StateOf(browser);
    if (!b || !callbacks || callbacks->version != kDataBrowserLatestCallbacks) {
        return paramErr;
    }
    b->callbacks = *callbacks;
    return noErr;
}

// Inserts a column before the given position. A property that already has a column is refused,
// because columns are looked up by property alone.
OSStatus AddDataBrowserListViewColumn(ControlRef browser, DataBrowserListViewColumnDesc* column,
                                      DataBrowserTableViewColumnIndex position) {
    Browser* b = StateOf(browser);
    if (!b || !column || column->propertyDesc.propertyID == kDataBrowserItemNoProperty ||
        FindColumn(*b, column->propertyDesc.propertyID)) {
        return paramErr;
    }
    Column c;
    c.desc = column->propertyDesc;
    const DataBrowserListViewHeaderDesc& header = column->headerBtnDesc;
    if (header.titleString) {
        c.title = static_cast<CFStringRef>(CFRetain(header.titleString));
    }
    c.minimum = header.minimumWidth;
    // The maximum is raised to the minimum if it is lower, since std::clamp needs its limits in
    // order. The width starts at 100 within them: limits of 120 and 200 give 120, limits of 20 and
    // 60 give 60.
    c.maximum = std::max(header.minimumWidth, header.maximumWidth);
    c.width = std::clamp<UInt16>(100, c.minimum, c.maximum);
    // A position past the end appends: position 10 with 2 columns becomes 2.
    std::size_t at = std::min<std::size_t>(position, b->columns.size());
    b->columns.insert(b->columns.begin() + static_cast<std::ptrdiff_t>(at), c);
    HIViewSetNeedsDisplay(browser, true);
    return noErr;
}

OSStatus GetDataBrowserTableViewColumnCount(ControlRef browser, UInt32* outCount) {
    Browser* b = StateOf(browser);
    if (!b || !outCount) {
        return paramErr;
    }
    *outCount = static_cast<UInt32>(b->columns.size());
    return noErr;
}

OSStatus GetDataBrowserTableViewColumnProperty(ControlRef browser,
                                               DataBrowserTableViewColumnIndex column,
                                               DataBrowserPropertyID* outProperty) {
    Browser* b = StateOf(browser);
    if (!b || !outProperty) {
        return paramErr;
    }
    // Column positions count from zero, in the order the columns are drawn.
    if (column >= b->columns.size()) {
        return errDataBrowserPropertyNotFound;
    }
    *outProperty = b->columns[column].desc.propertyID;
    return noErr;
}

OSStatus GetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserPropertyID column,
                                                 UInt16* outWidth) {
    Browser* b = StateOf(browser);
    if (!b || !outWidth) {
        return paramErr;
    }
    const Column* c = FindColumn(*b, column);
    if (!c) {
        return errDataBrowserPropertyNotFound;
    }
    *outWidth = c->width;
    return noErr;
}

OSStatus SetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserPropertyID column,
                                                 UInt16 width) {
    Browser* b = StateOf(browser);
    if (!b) {
        return paramErr;
    }
    Column* c = FindColumn(*b, column);
    if (!c) {
        return errDataBrowserPropertyNotFound;
    }
    // The last column is drawn over the remaining width, so a width set for it shows once another
    // column follows it.
    c->width = width;
    HIViewSetNeedsDisplay(browser, true);
    return noErr;
}

// Adds items to the flat list; a container other than kDataBrowserNoItem is refused, as there are
// no nested items. The rows are complete and sorted before the owner is notified.
OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount count,
                             const DataBrowserItemID* items, DataBrowserPropertyID) {
    Browser* b = StateOf(browser);
    if (!b || container != kDataBrowserNoItem || (count > 0 && !items)) {
        return paramErr;
    }
    std::vector<DataBrowserItemID> added;
    added.reserve(count);
    b->rows.reserve(b->rows.size() + count);
    for (ItemCount i = 0; i < count; ++i) {
        DataBrowserItemID id = items[i];
        // The set's insert reports whether the ID was new, so duplicates, within the call or with
        // the list, are skipped without an error. They get no row and no notification.
        if (id != kDataBrowserNoItem && b->items.insert(id).second) {
            b->rows.push_back(id);
            added.push_back(id);
        }
    }
    // Sorts the whole list again. If there is nothing to sort by, the new items stay at the end in
    // the order given.
    Sort(browser, *b);
    UpdateBar(browser, *b);
    HIViewSetNeedsDisplay(browser, true);
    // Runs over a local list, so a callback that adds or removes items does not disturb the loop.
    for (DataBrowserItemID id : added) {
        Notify(browser, *b, id, kDataBrowserItemAdded);
    }
    return noErr;
}

OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount count,
                                const DataBrowserItemID* items, DataBrowserPropertyID) {
    Browser* b = StateOf(browser);
    if (!b || container != kDataBrowserNoItem || (count > 0 && !items)) {
        return paramErr;
    }
    std::vector<DataBrowserItemID> removed;
    bool selectionChanged = false;
    // A count of zero means the whole list, not nothing, so a caller with an empty array must not
    // make this call unless it wants the list emptied.
    if (count == 0) {
        selectionChanged = !b->selected.empty();
        removed = b->rows;
        b->rows.clear();
        b->items.clear();
        b->selected.clear();
    } else {
        std::unordered_set<DataBrowserItemID> gone;
        for (ItemCount i = 0; i < count; ++i) {
            // IDs that are not in the list are passed over without an error, and a repeated ID is
            // reported once, as the second erase finds nothing.
            if (b->items.erase(items[i])) {
                gone.insert(items[i]);
                // The erase stands first on purpose: with the flag in front, the short circuit
                // would skip the erase once the flag is true and leave removed items selected.
                selectionChanged = b->selected.erase(items[i]) > 0 || selectionChanged;
                removed.push_back(items[i]);
            }
        }
        // One pass over the rows for the whole batch, instead of a search through them for each
        // removed item.
        std::erase_if(b->rows, [&gone](DataBrowserItemID id) { return gone.count(id) != 0; });
    }
    if (b->items.count(b->anchor) == 0) {
        b->anchor = kDataBrowserNoItem;
    }
    // Fewer rows may leave the list scrolled too far. With 5 whole rows and top at 15, going from
    // 20 rows to 10 brings top back to 5.
    UpdateBar(browser, *b);
    HIViewSetNeedsDisplay(browser, true);
    for (DataBrowserItemID id : removed) {
        Notify(browser, *b, id, kDataBrowserItemRemoved);
    }
    // Selected items that are removed get no deselected message of their own; the owner hears of
    // them through the removal and this one message.
    if (selectionChanged) {
        Notify(browser, *b, kDataBrowserNoItem, kDataBrowserSelectionSetChanged);
    }
    return noErr;
}

// Cell contents are not kept, so a redraw is enough to fetch new values from the owner. The whole
// view is redrawn whichever items and properties are named.
OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount,
                                const DataBrowserItemID*, DataBrowserPropertyID,
                                DataBrowserPropertyID) {
    Browser* b = StateOf(browser);
    if (!b || container != kDataBrowserNoItem) {
        return paramErr;
    }
    HIViewSetNeedsDisplay(browser, true);
    return noErr;
}

OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, Boolean,
                                 DataBrowserItemState state, UInt32* outCount) {
    Browser* b = StateOf(browser);
    if (!b || !outCount || container != kDataBrowserNoItem) {
        return paramErr;
    }
    *outCount = static_cast<UInt32>(state == kDataBrowserItemIsSelected ? b->selected.size()
                                                                        : b->rows.size());
    return noErr;
}

OSStatus GetDataBrowserTableViewItemID(ControlRef browser, UInt32 row, DataBrowserItemID* outItem) {
    Browser* b = StateOf(browser);
    if (!b || !outItem) {
        return paramErr;
    }
    if (row >= b->rows.size()) {
        return errDataBrowserItemNotFound;
    }
    *outItem = b->rows[row];
    return noErr;
}

OSStatus GetDataBrowserTableViewItemRow(ControlRef browser, DataBrowserItemID item,
                                        UInt32* outRow) {
    Browser* b = StateOf(browser);
    if (!b || !outRow) {
        return paramErr;
    }
    std::optional<UInt32> row = RowOf(*b, item);
    if (!row) {
        return errDataBrowserItemNotFound;
    }
    *outRow = *row;
    return noErr;
}

// Builds the new selection from the old one, or from nothing for an assignment, and leaves the
// rest to Select, which drops unknown and disabled items. The selection flags are not applied
// here; they shape what the user does with mouse and keys.
OSStatus SetDataBrowserSelectedItems(ControlRef browser, ItemCount count,
                                     const DataBrowserItemID* items,
                                     DataBrowserSetOption operation) {
    Browser* b = StateOf(browser);
    if (!b || (count > 0 && !items) || operation > kDataBrowserItemsRemove) {
        return paramErr;
    }
    std::unordered_set<DataBrowserItemID> now = operation == kDataBrowserItemsAssign
                                                    ? std::unordered_set<DataBrowserItemID>{}
                                                    : b->selected;
    for (ItemCount i = 0; i < count; ++i) {
        DataBrowserItemID id = items[i];
        // Items are treated one after the other, so an ID listed twice in a toggle ends up as it
        // began.
        if (operation == kDataBrowserItemsRemove ||
            (operation == kDataBrowserItemsToggle && now.count(id))) {
            now.erase(id);
        } else {
            now.insert(id);
        }
    }
    Select(browser, *b, now);
    // The last item named becomes the anchor for shift clicks. It need not be in the list:
    // ClickRow then falls back to the clicked row.
    if (count > 0) {
        b->anchor = items[count - 1];
    }
    return noErr;
}

OSStatus SetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags flags) {
    Browser* b = StateOf(browser);
    if (!b) {
        return paramErr;
    }
    // Applies to later input; the present selection is not adjusted to the new flags.
    b->selectionFlags = flags;
    return noErr;
}

OSStatus GetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags* outFlags) {
    Browser* b = StateOf(browser);
    if (!b || !outFlags) {
        return paramErr;
    }
    *outFlags = b->selectionFlags;
    return noErr;
}

Boolean IsDataBrowserItemSelected(ControlRef browser, DataBrowserItemID item) {
    Browser* b = StateOf(browser);
    return b && b->selected.count(item) != 0;
}

OSStatus SetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID property) {
    Browser* b = StateOf(browser);
    if (!b) {
        return paramErr;
    }
    // The property needs a column of its own, so columns have to be added before the sort property
    // is set.
    if (!FindColumn(*b, property)) {
        return errDataBrowserPropertyNotFound;
    }
    if (property != b->sortProperty) {
        b->sortProperty = property;
        Sort(browser, *b);
    }
    return noErr;
}

OSStatus GetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID* outProperty) {
    Browser* b = StateOf(browser);
    if (!b || !outProperty) {
        return paramErr;
    }
    *outProperty = b->sortProperty;
    return noErr;
}

OSStatus SetDataBrowserSortOrder(ControlRef browser, DataBrowserSortOrder order) {
    Browser* b = StateOf(browser);
    if (!b || order > kDataBrowserOrderDecreasing) {
        return paramErr;
    }
    // An undefined order is stored as increasing, so the getter reports increasing afterwards.
    DataBrowserSortOrder wanted = order == kDataBrowserOrderUndefined
                                      ? DataBrowserSortOrder{kDataBrowserOrderIncreasing}
                                      : order;
    // The order is kept even if no sort property is set yet; Sort then changes nothing, and the
    // order takes effect once a property is chosen.
    if (wanted != b->sortOrder) {
        b->sortOrder = wanted;
        Sort(browser, *b);
    }
    return noErr;
}

OSStatus GetDataBrowserSortOrder(ControlRef browser, DataBrowserSortOrder* outOrder) {
    Browser* b = StateOf(browser);
    if (!b || !outOrder) {
        return paramErr;
    }
    *outOrder = b->sortOrder;
    return noErr;
}

OSStatus SetDataBrowserHasScrollBars(ControlRef browser, Boolean horizontal, Boolean vertical) {
    Browser* b = StateOf(browser);
    if (!b) {
        return paramErr;
    }
    b->horizontalBar = horizontal;
    HIViewSetVisible(b->bar, vertical);
    // Showing or hiding the bar changes the width left for the rows, hence the full redraw below.
    UpdateBar(browser, *b);
    HIViewSetNeedsDisplay(browser, true);
    return noErr;
}

OSStatus GetDataBrowserHasScrollBars(ControlRef browser, Boolean* outHorizontal,
                                     Boolean* outVertical) {
    Browser* b = StateOf(browser);
    if (!b) {
        return paramErr;
    }
    if (outHorizontal) {
        *outHorizontal = b->horizontalBar;
    }
    if (outVertical) {
        *outVertical = HIViewIsVisible(b->bar);
    }
    return noErr;
}

OSStatus SetDataBrowserTableViewGeometry(ControlRef browser, Boolean variableWidthColumns,
                                         Boolean variableHeightRows) {
    Browser* b = StateOf(browser);
    if (!b) {
        return paramErr;
    }
    b->variableWidth = variableWidthColumns;
    b->variableHeight = variableHeightRows;
    return noErr;
}

OSStatus GetDataBrowserTableViewRowHeight(ControlRef browser, UInt16* outHeight) {
    Browser* b = StateOf(browser);
    if (!b || !outHeight) {
        return paramErr;
    }
    *outHeight = b->rowHeight;
    return noErr;
}

OSStatus SetDataBrowserTableViewRowHeight(ControlRef browser, UInt16 height) {
    Browser* b = StateOf(browser);
    // Zero is refused because the height is a divisor in the row calculations.
    if (!b || height == 0) {
        return paramErr;
    }
    b->rowHeight = height;
    UpdateBar(browser, *b);
    HIViewSetNeedsDisplay(browser, true);
    return noErr;
}

OSStatus GetDataBrowserListViewHeaderBtnHeight(ControlRef browser, UInt16* outHeight) {
    Browser* b = StateOf(browser);
    if (!b || !outHeight) {
        return paramErr;
    }
    *outHeight = b->headerHeight;
    return noErr;
}

// Zero is allowed and removes the header: Draw skips it and the rows start at the top of the view.
OSStatus SetDataBrowserListViewHeaderBtnHeight(ControlRef browser, UInt16 height) {
    Browser* b = StateOf(browser);
    if (!b) {
        return paramErr;
    }
    b->headerHeight = height;
    UpdateBar(browser, *b);
    HIViewSetNeedsDisplay(browser, true);
    return noErr;
}

// Either output may be null. The vertical position is counted in rows, not in pixels.
OSStatus GetDataBrowserScrollPosition(ControlRef browser, UInt32* outTop, UInt32* outLeft) {
    Browser* b = StateOf(browser);
    if (!b) {
        return paramErr;
    }
    if (outTop) {
        *outTop = b->top;
    }
    if (outLeft) {
        *outLeft = 0;
    }
    return noErr;
}

OSStatus GetDataBrowserItemDataProperty(DataBrowserItemDataRef itemData,
                                        DataBrowserPropertyID* outProperty) {
    if (!itemData || !outProperty) {
        return paramErr;
    }
    *outProperty = itemData->property;
    return noErr;
}

OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef itemData, CFStringRef text) {
    if (!itemData) {
        return paramErr;
    }
    // The new string is retained before the old one is released, so setting the same string again
    // cannot free it in between. Null clears the text, and the cell is then drawn empty.
    if (text) {
        CFRetain(text);
    }
    if (itemData->text) {
        CFRelease(itemData->text);
    }
    itemData->text = text;
    return noErr;
}

OSStatus SetDataBrowserItemDataDateTime(DataBrowserItemDataRef itemData, SInt64 dateTime) {
    if (!itemData) {
        return paramErr;
    }
    itemData->dateTime = dateTime;
    itemData->hasDateTime = true;
    return noErr;
}

OSStatus SetDataBrowserItemDataButtonValue(DataBrowserItemDataRef itemData, UInt16 value) {
    if (!itemData || value > 2) {
        return paramErr;
    }
    itemData->button = value;
    return noErr;
}

// IsEnabled reads this value back when it asks for kDataBrowserItemIsEnabledProperty.
OSStatus SetDataBrowserItemDataBooleanValue(DataBrowserItemDataRef itemData, Boolean value) {
    if (!itemData) {
        return paramErr;
    }
    itemData->boolean = value != 0;
    return noErr;
}

// Lets the owner read the flipped value when ToggleCheckbox calls it to store one.
OSStatus GetDataBrowserItemDataButtonValue(DataBrowserItemDataRef itemData, UInt16* outValue) {
    if (!itemData || !outValue) {
        return paramErr;
    }
    *outValue = itemData->button;
    return noErr;
}

OSStatus SetDataBrowserItemDataValue(DataBrowserItemDataRef itemData, SInt32 value) {
    if (!itemData) {
        return paramErr;
    }
    // Stored as given; DrawCell holds it to 0 to 100 when it draws the bar.
    itemData->value = value;
    return noErr;
}
