// The phone sync server's view of the open documents: listing them and
// opening a received file as a new document. The server calls it on its own
// thread; everything that reads or changes a document is handed to the main
// thread while the server thread waits.
#pragma once

#include "network/Document.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace MacFramework {
class MainThreadHandOff;
}

namespace Vantrell::Merrow {
class ReceivedDocument;
class ReceivedFile;
class SyncedDocument;
} // namespace Vantrell::Merrow

class SQLiteContext;

namespace http::server {

// Reads a file the phone sent into a SQLite data set of our own; a file
// that is no database, or not one laid out as a document, throws
// BadDocument.
std::unique_ptr<Vantrell::Merrow::ReceivedDocument>
OpenReceivedFile(const std::filesystem::path& path);

// Tells the person what the merge of a file the phone sent changed of it:
// tasks that lay deeper than the outline's levels and were moved up to
// them, and events left out because they start at no instant (nothing for
// none). In the log at once, and in a note the main thread shows once the
// work under way has ended, so that no request of the phone waits for a
// person to answer it.
void TellReceivedFileMends(const Vantrell::Merrow::ReceivedFile& file);

class MacDocumentDelegate : public DocumentDelegate {
public:
    // Makes a new, empty, untitled open document and keeps it; the main
    // thread calls it.
    using DocumentFactory = std::function<Vantrell::Merrow::SyncedDocument&()>;

    explicit MacDocumentDelegate(DocumentFactory factory);
    ~MacDocumentDelegate() override;

    // A walk over what was open when it was called: each document's
    // identity and name, read on the main thread.
    [[nodiscard]] std::unique_ptr<DocumentEnumerator> AllDocuments() override;
    // Checks the file (as every document file is checked) and copies it
    // into a new document; a refused file makes no document.
    void NewDocument(const std::filesystem::path& path) override;
    void AbandonPendingWork() override;

    // Runs the work on the main thread and waits for it. A failure of the
    // work is shown by the main thread and thrown here, except a file the
    // phone sent wrong (BadDocument), which only its reply tells; an
    // abandoned hand-off throws ServerStopping.
    void ProcessOnMainThread(const std::function<void()>& work);

protected:
    // On the main thread: the new document for the file NewDocument was
    // given. A subclass that shows it in a window calls this first.
    virtual Vantrell::Merrow::SyncedDocument&
    NewDocumentInternal(const std::filesystem::path& path);

private:
    DocumentFactory mFactory;
    std::unique_ptr<MacFramework::MainThreadHandOff> mHandOff;
};

} // namespace http::server
