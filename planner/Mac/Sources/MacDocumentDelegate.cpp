#include "Mac/Sources/MacDocumentDelegate.h"

#include "Mac/Sources/MacDocumentEnumerator.h"

#include "Interface/MainThreadHandOff.h"
#include "Platform/DebuggingHooks.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"
#include "storage/ICalSyncAggregator.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"
#include "storage/SyncedDocument.h"

#include "Engine/SanityChecker.h"
#include "Engine/StorableObject.h"

namespace http::server {

namespace {

// Shows on the main thread what failed, as a failure that escapes an event
// handler is shown; the phone gets the same text in its reply.
void ShowFailure(const char* text) {
    const MacFramework::String title = MacFramework::String::Localized("Unhandled exception", "");
    const MacFramework::String message = MacFramework::String::Format(
        MacFramework::String::Localized(
            "An uncaught exception was thrown while handling an event: %s", ""),
        text);
    DebuggingHooks::DisplayAlert(title.to_utf8().c_str(), message.to_utf8().c_str(),
                                 DebuggingHooks::kStopAlert);
}

} // namespace

std::unique_ptr<SQLiteContext> OpenReceivedFile(const std::filesystem::path& path) {
    try {
        return std::make_unique<SQLiteContext>(path.c_str(), false);
    } catch (const StorableObject::DataFormatError&) {
        throw BadDocument();
    } catch (const Vantrell::SQLite::Exception&) {
        throw BadDocument();
    }
}

MacDocumentDelegate::MacDocumentDelegate(DocumentFactory factory)
    : mFactory(std::move(factory))
    , mHandOff(std::make_unique<MacFramework::MainThreadHandOff>()) {}

MacDocumentDelegate::~MacDocumentDelegate() = default;

std::unique_ptr<DocumentEnumerator> MacDocumentDelegate::AllDocuments() {
    std::vector<MacDocumentEnumerator::Entry> documents;
    ProcessOnMainThread([&documents] {
        for (Vantrell::Merrow::SyncedDocument* document :
             Vantrell::Merrow::SyncedDocument::AllDocuments()) {
            documents.emplace_back(document->GetDataSet().GetContextID(),
                                   document->GetListedName());
        }
    });
    return std::make_unique<MacDocumentEnumerator>(*this, std::move(documents));
}

void MacDocumentDelegate::NewDocument(const std::filesystem::path& path) {
    mPath = path;
    ProcessOnMainThread([this] { NewDocumentInternal(); });
}

void MacDocumentDelegate::AbandonPendingWork() {
    mHandOff->Abandon();
}

void MacDocumentDelegate::ProcessOnMainThread(const std::function<void()>& work) {
    try {
        mHandOff->Run(work);
    } catch (const MacFramework::HandOffAbandoned&) {
        throw ServerStopping();
    } catch (const DocumentClosed&) {
        throw;
    } catch (const DocumentBusy&) {
        throw;
    } catch (const BadDocument&) {
        // The phone's mistake, which its reply tells it: nothing for the
        // user to see.
        throw;
    } catch (const std::exception& error) {
        ShowFailure(error.what());
        throw;
    } catch (...) {
        ShowFailure("unknown");
        throw;
    }
}

Vantrell::Merrow::SyncedDocument& MacDocumentDelegate::NewDocumentInternal() {
    // The file is opened and checked before a document is made for it, so
    // that a refused file leaves no empty document behind.
    const std::unique_ptr<SQLiteContext> received = OpenReceivedFile(mPath);
    Vantrell::SQLite::Transaction transaction(received->GetDatabase());
    received->PerformRepair();
    SanityChecker checker;
    received->SanityCheck(checker);

    Vantrell::Merrow::SyncedDocument& document = mFactory();
    DesktopContext& context = document.GetDataSet();
    Vantrell::Merrow::ICalSyncAggregator aggregator(document);
    context.CopyFrom(*received);
    context.RemapToplevelColors();
    context.ExchangeSyncInfoDescriptions(*received);
    aggregator.SyncSucceeded();
    transaction.Commit();
    return document;
}

} // namespace http::server
