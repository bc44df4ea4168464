// The Data Browser in list-view mode: a table of items (by ID) in columns
// (by property). The browser keeps only the items' IDs, their order and
// selection; the cells' values come from the owner through the item-data
// callback, the order from the compare callback, and the owner hears of
// selection changes and double clicks through the notification callback.
// A click selects a row (shift extends from the anchor, command toggles),
// the up and down arrows move the selection, a click on the header of a
// sortable column sorts by it (again: the other way round), a click on a
// mutable check box toggles it through the item-data callback, and the
// wheel scrolls.
#pragma once

#include <Carbon/ButtonControls.h>
#include <Carbon/Controls.h>
#include <CoreFoundation/CFBase.h>

struct Rect;

using DataBrowserItemID = UInt32;
using DataBrowserPropertyID = UInt32;
using DataBrowserPropertyType = OSType;
using DataBrowserPropertyFlags = UInt32;
using DataBrowserViewStyle = OSType;
using DataBrowserSortOrder = UInt16;
using DataBrowserTableViewColumnIndex = UInt32;
using DataBrowserItemNotification = UInt32;
using DataBrowserItemState = UInt32;
using DataBrowserSetOption = UInt32;
using DataBrowserSelectionFlags = UInt32;
typedef struct OpaqueDataBrowserItemDataRef* DataBrowserItemDataRef;

enum : OSStatus {
    errDataBrowserItemNotFound = -4971,
    errDataBrowserPropertyNotFound = -4972,
};

enum : DataBrowserItemID { kDataBrowserNoItem = 0 };
enum : DataBrowserPropertyID {
    kDataBrowserItemNoProperty = 0,
    // Asked of the item-data callback for each item (a Boolean, true when
    // the callback does not answer): a disabled item is drawn dimmed and
    // cannot be selected.
    kDataBrowserItemIsEnabledProperty = 'enab',
};
enum : DataBrowserViewStyle { kDataBrowserListView = 'lstv' };
enum : DataBrowserPropertyType {
    kDataBrowserTextType = 'text',
    kDataBrowserDateTimeType = 'date',
    kDataBrowserCheckboxType = 'chbx',
    kDataBrowserRelevanceRankType = 'rank',
};
enum : DataBrowserPropertyFlags {
    kDataBrowserPropertyIsMutable = 1 << 0,
    kDataBrowserListViewSortableColumn = 1 << 18,
};
enum : DataBrowserSortOrder {
    kDataBrowserOrderUndefined = 0,
    kDataBrowserOrderIncreasing = 1,
    kDataBrowserOrderDecreasing = 2,
};
enum : DataBrowserItemNotification {
    kDataBrowserItemAdded = 1,
    kDataBrowserItemRemoved = 2,
    kDataBrowserItemSelected = 5,
    kDataBrowserItemDeselected = 6,
    kDataBrowserItemDoubleClicked = 7,
    kDataBrowserSelectionSetChanged = 14,
};
enum : DataBrowserItemState {
    kDataBrowserItemAnyState = ~0U,
    kDataBrowserItemIsSelected = 1 << 0,
};
enum : DataBrowserSetOption {
    kDataBrowserItemsAdd = 0,
    kDataBrowserItemsAssign = 1,
    kDataBrowserItemsToggle = 2,
    kDataBrowserItemsRemove = 3,
};
// How clicks change the selection. Drag select: dragging from the pressed
// row selects the rows passed over. Only one: never more than one row.
// Command toggles: a command click adds or removes its row (without it, a
// command click only adds). No disjoint: a selection that would come apart
// is filled in from its first to its last row. Always extend: a plain click
// adds its row instead of replacing the selection. Never empty: a click
// that would leave nothing selected changes nothing. Shift extends from the
// last row clicked alone unless only one row may be selected. A new list
// starts with drag select and command toggles.
enum : DataBrowserSelectionFlags {
    kDataBrowserDragSelect = 1 << 0,
    kDataBrowserSelectOnlyOne = 1 << 1,
    kDataBrowserCmdTogglesSelection = 1 << 3,
    kDataBrowserNoDisjointSelection = 1 << 4,
    kDataBrowserAlwaysExtendSelection = 1 << 5,
    kDataBrowserNeverEmptySelectionSet = 1 << 6,
};
// The control data tag of the browser's own frame and focus ring (a
// Boolean, true by default).
enum : ResType { kControlDataBrowserIncludesFrameAndFocusTag = 'brdr' };

// The callbacks. Item data: read (setValue false) or write one cell through
// the data reference. Compare: whether item one goes before item two by the
// property. Notification: what happened to the item.
using DataBrowserItemDataProcPtr = OSStatus (*)(ControlRef browser, DataBrowserItemID item,
                                                DataBrowserPropertyID property,
                                                DataBrowserItemDataRef itemData, Boolean setValue);
using DataBrowserItemCompareProcPtr = Boolean (*)(ControlRef browser, DataBrowserItemID itemOne,
                                                  DataBrowserItemID itemTwo,
                                                  DataBrowserPropertyID sortProperty);
using DataBrowserItemNotificationProcPtr = void (*)(ControlRef browser, DataBrowserItemID item,
                                                    DataBrowserItemNotification message);
using DataBrowserItemDataUPP = DataBrowserItemDataProcPtr;
using DataBrowserItemCompareUPP = DataBrowserItemCompareProcPtr;
using DataBrowserItemNotificationUPP = DataBrowserItemNotificationProcPtr;
DataBrowserItemDataUPP NewDataBrowserItemDataUPP(DataBrowserItemDataProcPtr proc);
DataBrowserItemCompareUPP NewDataBrowserItemCompareUPP(DataBrowserItemCompareProcPtr proc);
DataBrowserItemNotificationUPP
NewDataBrowserItemNotificationUPP(DataBrowserItemNotificationProcPtr proc);

enum : UInt32 { kDataBrowserLatestCallbacks = 0 };
struct DataBrowserCallbacks {
    UInt32 version;
    struct {
        DataBrowserItemDataUPP itemDataCallback;
        DataBrowserItemCompareUPP itemCompareCallback;
        DataBrowserItemNotificationUPP itemNotificationCallback;
        void* addDragItemCallback;
        void* acceptDragCallback;
        void* receiveDragCallback;
        void* postProcessDragCallback;
        void* itemHelpContentCallback;
        void* getContextualMenuCallback;
        void* selectContextualMenuCallback;
    } v1;
};
// Sets the version and clears every callback; paramErr for another version.
OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks* callbacks);

struct DataBrowserPropertyDesc {
    DataBrowserPropertyID propertyID;
    DataBrowserPropertyType propertyType;
    DataBrowserPropertyFlags propertyFlags;
};
struct DataBrowserListViewHeaderDesc {
    UInt32 version;
    UInt16 minimumWidth;
    UInt16 maximumWidth;
    SInt16 titleOffset;
    CFStringRef titleString;
    DataBrowserSortOrder initialOrder;
    ControlFontStyleRec btnFontStyle;
    ControlButtonContentInfo btnContentInfo;
};
struct DataBrowserListViewColumnDesc {
    DataBrowserPropertyDesc propertyDesc;
    DataBrowserListViewHeaderDesc headerBtnDesc;
};
enum : DataBrowserTableViewColumnIndex { kDataBrowserListViewAppendColumn = ~0U };

// A list view in the window (which may be null: the caller embeds it).
OSStatus CreateDataBrowserControl(WindowRef window, const Rect* bounds, DataBrowserViewStyle style,
                                  ControlRef* outControl);
OSStatus SetDataBrowserCallbacks(ControlRef browser, const DataBrowserCallbacks* callbacks);
// A column at the position (appended past the end); its property must be
// new and not 0 (paramErr).
OSStatus AddDataBrowserListViewColumn(ControlRef browser, DataBrowserListViewColumnDesc* column,
                                      DataBrowserTableViewColumnIndex position);
OSStatus GetDataBrowserTableViewColumnCount(ControlRef browser, UInt32* outCount);
// errDataBrowserPropertyNotFound past the last column.
OSStatus GetDataBrowserTableViewColumnProperty(ControlRef browser,
                                               DataBrowserTableViewColumnIndex column,
                                               DataBrowserPropertyID* outProperty);
OSStatus GetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserPropertyID column,
                                                 UInt16* outWidth);
OSStatus SetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserPropertyID column,
                                                 UInt16 width);

// Items live in the root container (kDataBrowserNoItem) only. Adding skips
// IDs of 0 and IDs already there, then sorts by the sort property; removing
// with no items removes them all. Updating redraws the property's cells
// (all with property kDataBrowserItemNoProperty).
OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount count,
                             const DataBrowserItemID* items, DataBrowserPropertyID preSortProperty);
OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount count,
                                const DataBrowserItemID* items,
                                DataBrowserPropertyID preSortProperty);
OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount count,
                                const DataBrowserItemID* items,
                                DataBrowserPropertyID preSortProperty,
                                DataBrowserPropertyID property);
OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, Boolean recurse,
                                 DataBrowserItemState state, UInt32* outCount);
// Rows count from 0, in display order; errDataBrowserItemNotFound outside.
OSStatus GetDataBrowserTableViewItemID(ControlRef browser, UInt32 row, DataBrowserItemID* outItem);
OSStatus GetDataBrowserTableViewItemRow(ControlRef browser, DataBrowserItemID item, UInt32* outRow);

OSStatus SetDataBrowserSelectedItems(ControlRef browser, ItemCount count,
                                     const DataBrowserItemID* items,
                                     DataBrowserSetOption operation);
Boolean IsDataBrowserItemSelected(ControlRef browser, DataBrowserItemID item);
// They act on the next click; the selection as it stands is kept.
OSStatus SetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags flags);
OSStatus GetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags* outFlags);

// Sorting: the property must be a column's (errDataBrowserPropertyNotFound).
OSStatus SetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID property);
OSStatus GetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID* outProperty);
OSStatus SetDataBrowserSortOrder(ControlRef browser, DataBrowserSortOrder order);
OSStatus GetDataBrowserSortOrder(ControlRef browser, DataBrowserSortOrder* outOrder);

OSStatus SetDataBrowserHasScrollBars(ControlRef browser, Boolean horizontal, Boolean vertical);
OSStatus GetDataBrowserHasScrollBars(ControlRef browser, Boolean* outHorizontal,
                                     Boolean* outVertical);
OSStatus SetDataBrowserTableViewGeometry(ControlRef browser, Boolean variableWidthColumns,
                                         Boolean variableHeightRows);
OSStatus GetDataBrowserTableViewRowHeight(ControlRef browser, UInt16* outHeight);
OSStatus SetDataBrowserTableViewRowHeight(ControlRef browser, UInt16 height);
OSStatus GetDataBrowserListViewHeaderBtnHeight(ControlRef browser, UInt16* outHeight);
OSStatus SetDataBrowserListViewHeaderBtnHeight(ControlRef browser, UInt16 height);
// The first row shown (scrolled to with the wheel, the arrows and the bar).
OSStatus GetDataBrowserScrollPosition(ControlRef browser, UInt32* outTop, UInt32* outLeft);

// Cell values, inside the item-data callback.
OSStatus GetDataBrowserItemDataProperty(DataBrowserItemDataRef itemData,
                                        DataBrowserPropertyID* outProperty);
OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef itemData, CFStringRef text);
// Seconds since 1904, shown in local time.
OSStatus SetDataBrowserItemDataDateTime(DataBrowserItemDataRef itemData, SInt64 dateTime);
// A check box: 0 off, 1 on, 2 mixed.
OSStatus SetDataBrowserItemDataButtonValue(DataBrowserItemDataRef itemData, UInt16 value);
OSStatus GetDataBrowserItemDataButtonValue(DataBrowserItemDataRef itemData, UInt16* outValue);
OSStatus SetDataBrowserItemDataBooleanValue(DataBrowserItemDataRef itemData, Boolean value);
// A relevance rank, 0 to 100.
OSStatus SetDataBrowserItemDataValue(DataBrowserItemDataRef itemData, SInt32 value);
