#include "Mac/Sources/MacDocument.h"

#include "Mac/Sources/MacDocumentDelegate.h"

#include "Engine/SyncInfoRecord.h"
#include "Platform/DebugBlock.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"
#include "storage/ICalSyncAggregator.h"
#include "storage/MerrowDataDocument.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"
#include "storage/SyncedDocument.h"

namespace http::server {

MacDocument::MacDocument(MacDocumentDelegate& delegate, ContextID contextID, std::string name,
                         bool open)
    : mDelegate(delegate)
    , mContextID(contextID)
    , mName(std::move(name))
    , mOpen(open) {}

void MacDocument::SyncWith(const std::filesystem::path& path) {
    mDelegate.ProcessOnMainThread([this, path] { SyncWithInternal(path); });
}

void MacDocument::SaveTo(const std::filesystem::path& path) {
    mDelegate.ProcessOnMainThread([this, path] { SaveToInternal(path); });
}

Vantrell::Merrow::SyncedDocument& MacDocument::FindDocument() const {
    Vantrell::Merrow::SyncedDocument* document =
        Vantrell::Merrow::SyncedDocument::FindDocument(mContextID);
    if (document == nullptr) {
        throw DocumentClosed();
    }
    // While it opens, the document may hold nothing yet, or what no check
    // has mended; while a calendar sync holds it, it is half way through the
    // sync's changes. Either way the phone must come again.
    if (document->IsOpening()) {
        throw DocumentBusy();
    }
    const auto* part = dynamic_cast<Vantrell::Merrow::MerrowDataDocument*>(&document->GetDataSet());
    if (part != nullptr && part->IsHeldBySync()) {
        throw DocumentBusy();
    }
    return *document;
}

namespace {

// The document's aggregator, which tells the progress when the merge is
// kept: the views follow it then, and nothing can stop any more.
class KeptMergeAggregator : public Vantrell::Merrow::ICalSyncAggregator {
public:
    KeptMergeAggregator(Vantrell::Merrow::SyncedDocument& document, PhoneWorkProgress& progress)
        : ICalSyncAggregator(document)
        , mProgress(progress) {}

    void BroadcastChanges() override {
        mProgress.WorkKept();
        ICalSyncAggregator::BroadcastChanges();
    }

private:
    PhoneWorkProgress& mProgress;
};

} // namespace

void MacDocument::SyncWithInternal(const std::filesystem::path& path) {
    Vantrell::Merrow::SyncedDocument& document = FindDocument();
    DesktopContext& local = document.GetDataSet();
    const std::unique_ptr<PhoneWorkProgress> progress =
        mDelegate.NewWorkProgress(PhoneWork::kMerge, document);

    Vantrell::Merrow::ReceivedFile file(OpenReceivedFile(path));
    SQLiteContext& received = file.GetData();
    KeptMergeAggregator aggregator(document, *progress);
    const LooksDuringStatements looks(received.GetDatabase(), *progress);
    StopInWords(*progress, [&] {
        file.MergeInto(local, &aggregator, [&] {
            // Tells the phone which computer and file it met.
            local.LookupSyncInfo(local.GetContextID())
                ->SetRemoteDescription(DesktopContext::GetDocumentDescription(
                    MacFramework::String::UTF8(document.GetListedName())));
            local.SyncWith(received, *progress, file.GetMovedUpTasks());
            progress->Step();
            local.RemapToplevelColors();
            received.RemapToplevelColors();
            progress->Step();
            local.ExchangeSyncInfoDescriptions(received);
            received.DestroyUnnecessaryRecords(true);
            progress->Step();
            received.UpdateToDoList();
            progress->Step();
        });
    });
    // The merge is in the document, and in the file the phone gets back,
    // compacted.
    TellReceivedFileMends(file);
}

void MacDocument::SaveToInternal(const std::filesystem::path& path) {
    Vantrell::Merrow::SyncedDocument& document = FindDocument();
    DesktopContext& local = document.GetDataSet();

    SQLiteContext file(path.c_str(), false);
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
