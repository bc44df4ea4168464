#include "Mac/Sources/MacDocument.h"

#include "Mac/Sources/MacDocumentDelegate.h"

#include "Engine/Checkpoint.h"
#include "Engine/SanityChecker.h"
#include "Engine/SyncInfoRecord.h"
#include "Platform/DebugBlock.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"
#include "storage/ICalSyncAggregator.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"
#include "storage/SyncedDocument.h"

namespace http::server {

MacDocument::MacDocument(MacDocumentDelegate& delegate, ContextID contextID, std::string name)
    : mDelegate(delegate)
    , mContextID(contextID)
    , mName(std::move(name)) {}

void MacDocument::SyncWith(const std::filesystem::path& path) {
    mPath = path;
    mDelegate.ProcessOnMainThread([this] { SyncWithInternal(); });
}

void MacDocument::SaveTo(const std::filesystem::path& path) {
    mPath = path;
    mDelegate.ProcessOnMainThread([this] { SaveToInternal(); });
}

Vantrell::Merrow::SyncedDocument& MacDocument::FindDocument() const {
    Vantrell::Merrow::SyncedDocument* document =
        Vantrell::Merrow::SyncedDocument::FindDocument(mContextID);
    if (document == nullptr) {
        throw DocumentClosed();
    }
    // While a calendar sync holds it, the document is half way through the
    // sync's changes: the phone must come again.
    const auto* part = dynamic_cast<Vantrell::Merrow::MerrowDataDocument*>(&document->GetDataSet());
    if (part != nullptr && part->IsHeldBySync()) {
        throw DocumentBusy();
    }
    return *document;
}

void MacDocument::SyncWithInternal() {
    Vantrell::Merrow::SyncedDocument& document = FindDocument();
    DesktopContext& local = document.GetDataSet();

    // Opening checks the file's schema and refuses what a document never
    // holds; the repairs and the consistency check follow. All the file's
    // changes are one transaction, written once.
    const std::unique_ptr<SQLiteContext> file = OpenReceivedFile(mPath);
    SQLiteContext& received = *file;
    Vantrell::SQLite::Transaction transaction(received.GetDatabase());
    received.PerformRepair();
    SanityChecker checker;
    received.SanityCheck(checker);

    // The document changes only when the whole merge reached the file: until
    // the file's transaction is committed, a failure puts the document back
    // (the file's changes roll back with its transaction), and the views
    // hear nothing.
    Vantrell::Merrow::ICalSyncAggregator aggregator(document);
    const std::unique_ptr<Vantrell::Merrow::Checkpoint> checkpoint = local.NewCheckpoint();
    try {
        // Tells the phone which computer and file it met.
        local.LookupSyncInfo(local.GetContextID())
            ->SetRemoteDescription(DesktopContext::GetDocumentDescription(
                MacFramework::String::UTF8(document.GetListedName())));
        local.SyncWith(received);
        local.RemapToplevelColors();
        received.RemapToplevelColors();
        local.ExchangeSyncInfoDescriptions(received);
        received.DestroyUnnecessaryRecords(true);
        received.UpdateToDoList();
        transaction.Commit();
    } catch (...) {
        checkpoint->Rollback();
        aggregator.SyncFailed();
        throw;
    }
    checkpoint->Commit();
    aggregator.SyncSucceeded();
    // The merge is in the document and in the file now: the phone must get
    // the file even when compacting it fails.
    try {
        received.GetDatabase().Vacuum();
    } catch (const std::exception& error) {
        DebugBlock block('ipsy', "SyncWithInternal");
        DebugBlock::Print(error.what());
    }
}

void MacDocument::SaveToInternal() {
    Vantrell::Merrow::SyncedDocument& document = FindDocument();
    DesktopContext& local = document.GetDataSet();

    SQLiteContext file(mPath.c_str(), false);
    Vantrell::SQLite::Transaction transaction(file.GetDatabase());
    file.CopyFrom(local);
    file.RemapToplevelColors();
    local.ExchangeSyncInfoDescriptions(file);
    file.DestroyUnnecessaryRecords(true);
    file.UpdateToDoList();
    transaction.Commit();
    file.GetDatabase().Vacuum();
}

} // namespace http::server
