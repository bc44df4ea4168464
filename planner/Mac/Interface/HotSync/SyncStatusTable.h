// SyncStatusTable: the partners a document has synchronised with (handhelds,
// phones, WebDAV copies, other files), each with the time of its last sync,
// newest first. The document's own record is not listed.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"
#include "Interface/Controls/ListView.h"

#include <vector>

class MerrowDocument;
class SyncInfoRecord;

namespace Vantrell::Merrow::Interface {

class SyncStatusTable : public MacFramework::ListView {
public:
    static constexpr DataBrowserPropertyID kDescriptionProperty = 1024;
    static constexpr DataBrowserPropertyID kLastSyncProperty = 1025;

    // Told when the selection changes.
    class Client {
    public:
        virtual ~Client() = default;
        virtual void SyncStatusTableSelectionChanged(bool anySelected) = 0;
    };

    // Lists the partners the document has now; client may be null.
    SyncStatusTable(MacFramework::Control& parent, MerrowDocument& document, Client* client);

    // The records of the selected partners in ContextID order; a partner
    // whose record went since the list was built is left out.
    std::vector<RefcountedReference<SyncInfoRecord>> GetSelectedRecords() const;
    // How many items are selected.
    std::int32_t CountSelected() const;

    void ComputeGeometry() override;
    void GetItemData(DataBrowserItemID item, DataBrowserPropertyID property,
                     DataBrowserItemDataRef data) override;
    bool Compare(DataBrowserItemID a, DataBrowserItemID b,
                 DataBrowserPropertyID sortProperty) override;
    void Notification(DataBrowserItemID item, DataBrowserItemNotification message) override;

private:
    // The record item shows, held since the list was built, or null.
    const SyncInfoRecord* ShownRecord(DataBrowserItemID item) const;

    MerrowDocument* mDocument;
    Client* mClient;
    // The record of item i + 1, as the list was built. Items name partners
    // rather than positions in the database, so a partner added or removed
    // by another sync while the list shows never shifts them.
    std::vector<RefcountedReference<SyncInfoRecord>> mRecords;
};

} // namespace Vantrell::Merrow::Interface
