/*
 * Wraps the toolbox's data browser in list view form and turns its C callbacks into virtual
 * methods. The browser keeps item IDs and columns but no cell contents: it calls ItemDataCallback,
 * which finds the ListView behind the control and asks its GetItemData. Comparisons and
 * notifications take the same path, each run under Guarded. A subclass therefore adds columns,
 * adds items and overrides the virtual methods, with the property ID tying a column to its data.
 * Most of the other methods are thin calls that throw when the toolbox reports an error.
 */
#include "Interface/Controls/ListView.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/HITheme.h>

#include <cstdio>
#include <exception>

namespace MacFramework {
namespace {

// The subclass's operations must not throw into the browser: what escapes is
// logged and the browser goes on.
template <class Operation>
bool Guarded(const char* name, Operation&& operation) {
    // The result tells whether the operation ran to its end. The second handler is there for
    // exceptions not derived from std::exception.
    try {
        operation();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ListView::%s: %s\n", name, e.what());
    } catch (...) {
        std::fprintf(stderr, "ListView::%s: an exception escaped\n", name);
    }
    return false;
}

// Gives null when the control has no framework object or the object is not a ListView, so the
// callbacks check before use.
ListView* ListOf(ControlRef browser) {
    return dynamic_cast<ListView*>(Control::GetControlObject(browser));
}

bool IsUndoOrRedo(UInt32 command) {
    return command == 'undo' || command == 'redo';
}

} // namespace

ControlRef ListView::MakeListView(Control& parent) {
    Rect bounds{0, 0, 100, 100};
    ControlRef browser = nullptr;
    ThrowIfError(CreateDataBrowserControl(parent.GetControlWindowRef(), &bounds,
                                          kDataBrowserListView, &browser));
    return browser;
}

ListView::ListView(Control& parent)
    : Control(parent, MakeListView(parent)) {
    // Function-local statics make one set of callback pointers for all lists. They are never
    // disposed of, so a browser can hold them for as long as it lives.
    static const DataBrowserItemDataUPP sItemData = NewDataBrowserItemDataUPP(ItemDataCallback);
    static const DataBrowserItemCompareUPP sCompare = NewDataBrowserItemCompareUPP(CompareCallback);
    static const DataBrowserItemNotificationUPP sNotification =
        NewDataBrowserItemNotificationUPP(NotificationCallback);
    DataBrowserCallbacks callbacks{};
    // The version must be set before InitDataBrowserCallbacks, which reads it to know which layout
    // to clear. The callbacks are filled in afterwards, since that call would wipe them.
    callbacks.version = kDataBrowserLatestCallbacks;
    ThrowIfError(InitDataBrowserCallbacks(&callbacks));
    callbacks.v1.itemDataCallback = sItemData;
    callbacks.v1.itemCompareCallback = sCompare;
    callbacks.v1.itemNotificationCallback = sNotification;
    ThrowIfError(SetDataBrowserCallbacks(GetControlRef(), &callbacks));
}

ListView::~ListView() = default;

OSStatus ListView::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    UInt32 kind = GetEventKind(event);
    // Undo and redo go to the parent control when they are being carried out, whatever sent them.
    // A status update goes there only if the command came from a menu; other commands, and a list
    // without a parent, take the ordinary route at the end.
    if (GetEventClass(event) == kEventClassCommand &&
        (kind == kEventCommandProcess || kind == kEventCommandUpdateStatus)) {
        HICommand command{};
        if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr,
                              sizeof(command), nullptr, &command) == noErr &&
            IsUndoOrRedo(command.commandID) &&
            (kind == kEventCommandProcess || (command.attributes & kHICommandFromMenu)) &&
            GetParent()) {
            // The document's undo queue, not the browser, undoes.
            SendEventToEventTarget(event, GetControlEventTarget(GetParent()->GetControlRef()));
            // The parent's own result is dropped: noErr marks the event as handled, so the browser
            // does not act on it as well.
            return noErr;
        }
    }
    return Control::HandleEvent(callRef, event);
}

// These defaults do nothing, so a subclass overrides just what it needs. A plain ListView shows
// rows with empty cells.
void ListView::GetItemData(DataBrowserItemID, DataBrowserPropertyID, DataBrowserItemDataRef) {}

void ListView::SetItemData(DataBrowserItemID, DataBrowserPropertyID, DataBrowserItemDataRef) {}

// False for both orders of a pair means the two are equal, so without an override sorting has
// nothing to go by.
bool ListView::Compare(DataBrowserItemID, DataBrowserItemID, DataBrowserPropertyID) {
    return false;
}

void ListView::Notification(DataBrowserItemID, DataBrowserItemNotification) {}

// One callback serves both directions: setValue is true when the browser hands over a value the
// user has changed, false when it wants one to draw. The answer is noErr even when the operation
// threw, in which case the cell keeps whatever data had been set by then.
OSStatus ListView::ItemDataCallback(ControlRef browser, DataBrowserItemID item,
                                    DataBrowserPropertyID property, DataBrowserItemDataRef data,
                                    Boolean setValue) {
    ListView* list = ListOf(browser);
    if (!list) {
        return noErr;
    }
    Guarded(setValue ? "SetItemData" : "GetItemData", [&] {
        if (setValue) {
            list->SetItemData(item, property, data);
        } else {
            list->GetItemData(item, property, data);
        }
    });
    return noErr;
}

Boolean ListView::CompareCallback(ControlRef browser, DataBrowserItemID a, DataBrowserItemID b,
                                  DataBrowserPropertyID sortProperty) {
    ListView* list = ListOf(browser);
    // Stays false if there is no list or Compare throws, so a failed comparison reads as "a does
    // not come before b".
    bool before = false;
    if (list) {
        Guarded("Compare", [&] { before = list->Compare(a, b, sortProperty); });
    }
    return before;
}

void ListView::NotificationCallback(ControlRef browser, DataBrowserItemID item,
                                    DataBrowserItemNotification message) {
    if (ListView* list = ListOf(browser)) {
        Guarded("Notification", [&] { list->Notification(item, message); });
    }
}

void ListView::AddColumn(DataBrowserListViewColumnDesc& column,
                         DataBrowserTableViewColumnIndex position) {
    ThrowIfError(AddDataBrowserListViewColumn(GetControlRef(), &column, position));
}

// Fills in the description shared by the typed methods below, which differ only in the property
// type they pass. The property ID given here is the one that later arrives in GetItemData,
// SetItemData and Compare, and the one to pass to Sort and UpdateColumn, so it must be unique
// within the list.
void ListView::AddTypedColumn(DataBrowserPropertyType type, DataBrowserPropertyID property,
                              CFStringRef title, UInt16 minimumWidth, UInt16 maximumWidth,
                              DataBrowserTableViewColumnIndex position,
                              DataBrowserPropertyFlags flags) {
    DataBrowserListViewColumnDesc column{};
    column.propertyDesc.propertyID = property;
    column.propertyDesc.propertyType = type;
    column.propertyDesc.propertyFlags = flags;
    column.headerBtnDesc.version = 0;
    column.headerBtnDesc.minimumWidth = minimumWidth;
    column.headerBtnDesc.maximumWidth = maximumWidth;
    column.headerBtnDesc.titleOffset = 0;
    column.headerBtnDesc.titleString = title;
    column.headerBtnDesc.initialOrder = 0;
    column.headerBtnDesc.btnFontStyle = ControlFontStyleRec{};
    column.headerBtnDesc.btnContentInfo = ControlButtonContentInfo{};
    column.headerBtnDesc.btnContentInfo.contentType = kControlContentTextOnly;
    AddColumn(column, position);
}

// GetItemData answers for such a column with a CFStringRef.
void ListView::AddTextColumn(DataBrowserPropertyID property, CFStringRef title, UInt16 minimumWidth,
                             UInt16 maximumWidth, DataBrowserTableViewColumnIndex position,
                             DataBrowserPropertyFlags flags) {
    AddTypedColumn(kDataBrowserTextType, property, title, minimumWidth, maximumWidth, position,
                   flags);
}

void ListView::AddDateTimeColumn(DataBrowserPropertyID property, CFStringRef title,
                                 UInt16 minimumWidth, UInt16 maximumWidth,
                                 DataBrowserTableViewColumnIndex position,
                                 DataBrowserPropertyFlags flags) {
    AddTypedColumn(kDataBrowserDateTimeType, property, title, minimumWidth, maximumWidth, position,
                   flags);
}

// GetItemData answers with a button value, on or off. The user can change the box only if the
// flags include kDataBrowserPropertyIsMutable, and the change then arrives through SetItemData.
void ListView::AddCheckboxColumn(DataBrowserPropertyID property, CFStringRef title,
                                 UInt16 minimumWidth, UInt16 maximumWidth,
                                 DataBrowserTableViewColumnIndex position,
                                 DataBrowserPropertyFlags flags) {
    AddTypedColumn(kDataBrowserCheckboxType, property, title, minimumWidth, maximumWidth, position,
                   flags);
}

// The browser draws a bar from a minimum, a maximum and a value, so GetItemData has three numbers
// to supply.
void ListView::AddRelevanceRankColumn(DataBrowserPropertyID property, CFStringRef title,
                                      UInt16 minimumWidth, UInt16 maximumWidth,
                                      DataBrowserTableViewColumnIndex position,
                                      DataBrowserPropertyFlags flags) {
    AddTypedColumn(kDataBrowserRelevanceRankType, property, title, minimumWidth, maximumWidth,
                   position, flags);
}

// The presort property tells the browser by which column the IDs are already sorted; pass
// kDataBrowserItemNoProperty when they are in no such order. No ID may equal kDataBrowserNoItem,
// which stands for the root or for no item at all.
void ListView::AddItems(UInt32 count, const DataBrowserItemID* items,
                        DataBrowserPropertyID presortProperty, DataBrowserItemID container) {
    ThrowIfError(AddDataBrowserItems(GetControlRef(), container, count, items, presortProperty));
}

void ListView::RemoveAllItems() {
    // No container means the root, and a count of 0 with a null array means everything in it.
    // Columns stay.
    ThrowIfError(RemoveDataBrowserItems(GetControlRef(), kDataBrowserNoItem, 0, nullptr,
                                        kDataBrowserItemNoProperty));
}

void ListView::UpdateColumn(DataBrowserPropertyID property) {
    // Again the root and all its items, but limited to one property: the browser asks GetItemData
    // afresh for that column only. Call it after the data behind the column has changed.
    ThrowIfError(UpdateDataBrowserItems(GetControlRef(), kDataBrowserNoItem, 0, nullptr,
                                        kDataBrowserItemNoProperty, property));
}

void ListView::Sort(DataBrowserPropertyID property, DataBrowserSortOrder order) {
    // Two separate steps: if the order is refused, the new sort property is already in place.
    ThrowIfError(SetDataBrowserSortProperty(GetControlRef(), property));
    ThrowIfError(SetDataBrowserSortOrder(GetControlRef(), order));
}

void ListView::SetSelectionFlags(DataBrowserSelectionFlags flags) {
    ThrowIfError(SetDataBrowserSelectionFlags(GetControlRef(), flags));
}

void ListView::SetHasScrollBars(bool horizontal, bool vertical) {
    ThrowIfError(SetDataBrowserHasScrollBars(GetControlRef(), horizontal, vertical));
}

void ListView::SetVariableSize(bool variableWidthColumns, bool variableHeightRows) {
    ThrowIfError(
        SetDataBrowserTableViewGeometry(GetControlRef(), variableWidthColumns, variableHeightRows));
}

UInt16 ListView::RowHeight() const {
    UInt16 height = 0;
    ThrowIfError(GetDataBrowserTableViewRowHeight(GetControlRef(), &height));
    return height;
}

void ListView::SetRowHeight(UInt16 height) {
    ThrowIfError(SetDataBrowserTableViewRowHeight(GetControlRef(), height));
}

UInt32 ListView::ColumnCount() const {
    UInt32 count = 0;
    ThrowIfError(GetDataBrowserTableViewColumnCount(GetControlRef(), &count));
    return count;
}

UInt16 ListView::ColumnWidth(DataBrowserTableViewColumnIndex column) const {
    DataBrowserPropertyID property = kDataBrowserItemNoProperty;
    // The browser gives widths by property ID, not by position, so the index is first turned into
    // the property of the column now at that place. The user may have moved columns, so the same
    // index can mean another column later.
    ThrowIfError(GetDataBrowserTableViewColumnProperty(GetControlRef(), column, &property));
    UInt16 width = 0;
    ThrowIfError(GetDataBrowserTableViewNamedColumnWidth(GetControlRef(), property, &width));
    return width;
}

void ListView::HideHeaderButtons() {
    // A height of 0 is what hides the header; ShowHeaderButtons brings it back by setting a height
    // again.
    ThrowIfError(SetDataBrowserListViewHeaderBtnHeight(GetControlRef(), 0));
}

void ListView::ShowHeaderButtons() {
    SInt32 height = 16;
    if (GetThemeMetric(kThemeMetricListHeaderHeight, &height) != noErr) {
        // Sets the fallback again, in case the failed call has written to height.
        height = 16;
    }
    ThrowIfError(
        SetDataBrowserListViewHeaderBtnHeight(GetControlRef(), static_cast<UInt16>(height)));
}

void ListView::HideFrameAndFocusRing() {
    Boolean frame = false;
    // The status is not checked, unlike in the other setters, so a browser that refuses the tag
    // keeps its frame and nothing is thrown.
    SetControlData(GetControlRef(), kControlNoPart, kControlDataBrowserIncludesFrameAndFocusTag,
                   sizeof(frame), &frame);
}

} // namespace MacFramework
