// MacFramework::ListView: a table over the Data Browser's list view. The
// framework adds the columns and items and sorts; the data stays with the
// subclass, which the browser asks for cell values, comparisons and
// notifications through four virtual operations. Undo and redo aimed at the
// list go to its parent, so that they reach the document's undo queue.
#pragma once

#include "Interface/Controls/Control.h"

#include <Carbon/DataBrowser.h>

namespace MacFramework {

class ListView : public Control {
public:
    // A list view of 100 by 100 in the parent's window; failure throws.
    static ControlRef MakeListView(Control& parent);
    explicit ListView(Control& parent);
    ~ListView() override;

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;

    // What the browser asks of the subclass. None of them may throw: the
    // callbacks catch and log what escapes (a failed read shows an empty
    // cell, a failed comparison keeps the order).
    virtual void GetItemData(DataBrowserItemID item, DataBrowserPropertyID property,
                             DataBrowserItemDataRef data);
    virtual void SetItemData(DataBrowserItemID item, DataBrowserPropertyID property,
                             DataBrowserItemDataRef data);
    // Whether a goes before b.
    virtual bool Compare(DataBrowserItemID a, DataBrowserItemID b,
                         DataBrowserPropertyID sortProperty);
    virtual void Notification(DataBrowserItemID item, DataBrowserItemNotification message);

    // These throw ErrorCodeException on failure.
    void AddColumn(DataBrowserListViewColumnDesc& column, DataBrowserTableViewColumnIndex position);
    void AddTextColumn(DataBrowserPropertyID property, CFStringRef title, UInt16 minimumWidth,
                       UInt16 maximumWidth, DataBrowserTableViewColumnIndex position,
                       DataBrowserPropertyFlags flags);
    void AddDateTimeColumn(DataBrowserPropertyID property, CFStringRef title, UInt16 minimumWidth,
                           UInt16 maximumWidth, DataBrowserTableViewColumnIndex position,
                           DataBrowserPropertyFlags flags);
    void AddCheckboxColumn(DataBrowserPropertyID property, CFStringRef title, UInt16 minimumWidth,
                           UInt16 maximumWidth, DataBrowserTableViewColumnIndex position,
                           DataBrowserPropertyFlags flags);
    void AddRelevanceRankColumn(DataBrowserPropertyID property, CFStringRef title,
                                UInt16 minimumWidth, UInt16 maximumWidth,
                                DataBrowserTableViewColumnIndex position,
                                DataBrowserPropertyFlags flags);
    void AddItems(UInt32 count, const DataBrowserItemID* items,
                  DataBrowserPropertyID presortProperty,
                  DataBrowserItemID container = kDataBrowserNoItem);
    void RemoveAllItems();
    void UpdateColumn(DataBrowserPropertyID property);
    void Sort(DataBrowserPropertyID property, DataBrowserSortOrder order);
    void SetHasScrollBars(bool horizontal, bool vertical);
    // How clicks change the selection (kDataBrowserDragSelect and the
    // others); the list's parent sets them once, at construction.
    void SetSelectionFlags(DataBrowserSelectionFlags flags);
    void SetVariableSize(bool variableWidthColumns, bool variableHeightRows);
    UInt16 RowHeight() const;
    void SetRowHeight(UInt16 height);
    UInt32 ColumnCount() const;
    UInt16 ColumnWidth(DataBrowserTableViewColumnIndex column) const;
    void HideHeaderButtons();
    void ShowHeaderButtons();
    // The browser's own frame and focus ring go (for a list inside a
    // ListBoxFrame); a failure is ignored.
    void HideFrameAndFocusRing();

private:
    void AddTypedColumn(DataBrowserPropertyType type, DataBrowserPropertyID property,
                        CFStringRef title, UInt16 minimumWidth, UInt16 maximumWidth,
                        DataBrowserTableViewColumnIndex position, DataBrowserPropertyFlags flags);

    static OSStatus ItemDataCallback(ControlRef browser, DataBrowserItemID item,
                                     DataBrowserPropertyID property, DataBrowserItemDataRef data,
                                     Boolean setValue);
    static Boolean CompareCallback(ControlRef browser, DataBrowserItemID a, DataBrowserItemID b,
                                   DataBrowserPropertyID sortProperty);
    static void NotificationCallback(ControlRef browser, DataBrowserItemID item,
                                     DataBrowserItemNotification message);
};

} // namespace MacFramework
