/*
 * Shows a document's sync partners in a two-column list and turns the user's selection back into
 * records. The constructor takes a reference to each partner's record once, and from then on an
 * item number finds its record only through that fixed vector. The list's callbacks for cell
 * contents, sorting and selection changes read the held records, so they do not depend on what the
 * document holds later. Only the lookup of the selected records goes back to the document,
 * matching by ContextID. A change of selection goes to the client as a plain yes or no.
 */
#include "Mac/Interface/HotSync/SyncStatusTable.h"

#include "Engine/SyncInfoEnumerator.h"
#include "Engine/SyncInfoRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"

#include <Carbon/HITheme.h>

#include <map>

#include <memory>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// Selection column, movable, sortable.
constexpr DataBrowserPropertyFlags kColumnFlags = 0x70000;
constexpr UInt16 kMinimumColumnWidth = 50;
constexpr UInt16 kMaximumColumnWidth = 300;
constexpr float kWidthBesideScrollBar = 408.0f;
constexpr float kHeight = 200.0f;
// Lies between the two width limits, and leaves 158 of the 408 points beside the scroll bar for
// the date column.
constexpr UInt16 kDescriptionWidth = 250;

} // namespace

SyncStatusTable::SyncStatusTable(MacFramework::Control& parent, MerrowDocument& document,
                                 Client* client)
    : ListView(parent)
    , mDocument(&document)
    , mClient(client) {
    SetHasScrollBars(false, true);
    SetSelectionFlags(kDataBrowserDragSelect | kDataBrowserCmdTogglesSelection |
                      kDataBrowserAlwaysExtendSelection);
    AddTextColumn(kDescriptionProperty,
                  String::Localized("Handheld", "HotSync history column").Get(),
                  kMinimumColumnWidth, kMaximumColumnWidth, 1, kColumnFlags);
    AddDateTimeColumn(kLastSyncProperty,
                      String::Localized("Last HotSync", "HotSync history column").Get(),
                      kMinimumColumnWidth, kMaximumColumnWidth, 2, kColumnFlags);
    // Descriptions are long ("Ann's Tungsten", a WebDAV address): they get
    // the larger share.
    SetDataBrowserTableViewNamedColumnWidth(GetControlRef(), kDescriptionProperty,
                                            kDescriptionWidth);
    // The document keeps a record under its own ContextID too, which is no partner and must not be
    // offered here.
    const ContextID own = document.GetContextID();
    std::unique_ptr<SyncInfoEnumerator> records = document.AllSyncInfo();
    for (; records->IsValid(); records->Next()) {
        SyncInfoRecord* record = records->GetSyncInfo();
        if (record->GetRemoteContextID() != own) {
            mRecords.emplace_back(record);
        }
    }
    std::vector<DataBrowserItemID> items;
    // Items count from 1 because 0 is kDataBrowserNoItem: three records become items 1, 2 and 3.
    for (std::size_t i = 0; i < mRecords.size(); ++i) {
        items.push_back(static_cast<DataBrowserItemID>(i + 1));
    }
    if (!items.empty()) {
        AddItems(static_cast<UInt32>(items.size()), items.data(), kDataBrowserItemNoProperty);
    }
    // Decreasing order puts the latest sync first; Compare itself only ever answers "less than".
    Sort(kLastSyncProperty, kDataBrowserOrderDecreasing);
    InvalidateGeometry();
}

const SyncInfoRecord* SyncStatusTable::ShownRecord(DataBrowserItemID item) const {
    // With three records, item 3 gives mRecords[2], while 0 and 4 give null; callers must check
    // for it.
    if (item == kDataBrowserNoItem || item > mRecords.size()) {
        return nullptr;
    }
    return mRecords[item - 1].Get();
}

std::vector<RefcountedReference<SyncInfoRecord>> SyncStatusTable::GetSelectedRecords() const {
    // The partners as the document has them now: one that went since the
    // list was built is left out.
    std::map<ContextID, SyncInfoRecord*> current;
    std::unique_ptr<SyncInfoEnumerator> all = mDocument->AllSyncInfo();
    for (; all->IsValid(); all->Next()) {
        // The document's own record lands in this map as well, but is never looked up, since no
        // item shows it.
        current.emplace(all->GetSyncInfo()->GetRemoteContextID(), all->GetSyncInfo());
    }
    // Keying by ContextID gives the result its order, and two items of one partner yield a single
    // record.
    std::map<ContextID, SyncInfoRecord*> selected;
    for (std::size_t i = 0; i < mRecords.size(); ++i) {
        if (IsDataBrowserItemSelected(GetControlRef(), static_cast<DataBrowserItemID>(i + 1))) {
            const ContextID partner = mRecords[i]->GetRemoteContextID();
            if (const auto found = current.find(partner); found != current.end()) {
                selected.emplace(partner, found->second);
            }
        }
    }
    std::vector<RefcountedReference<SyncInfoRecord>> records;
    for (const auto& [partner, record] : selected) {
        // The references are taken while the enumerator is still alive; the maps hold bare
        // pointers.
        records.emplace_back(record);
    }
    return records;
}

// Counts items in the list, not records still in the document: with three selected and one gone
// since, this gives 3 while GetSelectedRecords returns two.
std::int32_t SyncStatusTable::CountSelected() const {
    std::int32_t count = 0;
    for (std::size_t i = 0; i < mRecords.size(); ++i) {
        if (IsDataBrowserItemSelected(GetControlRef(), static_cast<DataBrowserItemID>(i + 1))) {
            ++count;
        }
    }
    return count;
}

void SyncStatusTable::ComputeGeometry() {
    ListView::ComputeGeometry();
    SInt32 scrollBar = 16;
    // A failed call may have touched the variable, so the fallback is set again. With 16 the width
    // comes to 424.
    if (GetThemeMetric(kThemeMetricScrollBarWidth, &scrollBar) != noErr) {
        scrollBar = 16;
    }
    MacFramework::Geometry& g = mGeometry;
    g.mMinWidth = g.mIdealWidth = static_cast<float>(scrollBar) + kWidthBesideScrollBar;
    g.mMinHeight = g.mIdealHeight = kHeight;
    g.MakeVariableWidth();
    g.MakeVariableHeight();
}

void SyncStatusTable::GetItemData(DataBrowserItemID item, DataBrowserPropertyID property,
                                  DataBrowserItemDataRef data) {
    // An item without a record leaves its cell unset.
    const SyncInfoRecord* record = ShownRecord(item);
    if (record == nullptr) {
        return;
    }
    if (property == kDescriptionProperty) {
        SetDataBrowserItemDataText(data, record->GetRemoteDescription().Get());
    } else if (property == kLastSyncProperty) {
        SetDataBrowserItemDataDateTime(data, record->GetLastSyncTime().AsLongDateTime());
    }
}

bool SyncStatusTable::Compare(DataBrowserItemID a, DataBrowserItemID b,
                              DataBrowserPropertyID sortProperty) {
    const SyncInfoRecord* first = ShownRecord(a);
    const SyncInfoRecord* second = ShownRecord(b);
    // An item with a record sorts before one without, and two without are equal, so the order
    // stays strict: (record, null) is true, (null, record) and (null, null) are false.
    if (first == nullptr || second == nullptr) {
        return first != nullptr && second == nullptr;
    }
    switch (sortProperty) {
    case kDescriptionProperty:
        return first->GetRemoteDescription() < second->GetRemoteDescription();
    case kLastSyncProperty:
        return first->GetLastSyncTime().GetValue() < second->GetLastSyncTime().GetValue();
    default:
        // A strict order: nothing sorts before anything.
        return false;
    }
}

void SyncStatusTable::Notification(DataBrowserItemID, DataBrowserItemNotification message) {
    // The whole selection is counted anew, so the item the message names is not needed.
    if (message == kDataBrowserSelectionSetChanged && mClient != nullptr) {
        mClient->SyncStatusTableSelectionChanged(CountSelected() > 0);
    }
}

} // namespace Vantrell::Merrow::Interface
