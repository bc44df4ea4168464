// The phone sync server's view of the open documents: listing them and
// opening a received file as a new document. The server calls it on its own
// thread; everything that reads or changes a document is handed to the main
// thread while the server thread waits.
#pragma once

#include "Mac/Sources/LiveWindowsProgress.h"
#include "network/Document.h"

#include "Engine/ProgressMonitor.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace MacFramework {
class MainThreadHandOff;
}

namespace Vantrell::Merrow {
class ReceivedDocument;
class ReceivedFile;
class SyncedDocument;
} // namespace Vantrell::Merrow

class SQLiteContext;

namespace Vantrell::SQLite {
class Database;
}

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

// What a phone's request has the main thread do on the documents, for the
// words its progress says.
enum class PhoneWork {
    // A file the phone sent merged into an open document.
    kMerge,
    // A file the phone sent copied into a new document.
    kNewDocument,
};

// Why such a work stopped before its end.
enum class PhoneWorkStop {
    // The person stopped it.
    kStopped,
    // The person quit Merrow.
    kQuit,
    // The program was asked to end (a logout, a shutdown, a signal).
    kEnd,
};

// What the phone is told of a work stopped: that nothing changed, and why.
std::string PhoneWorkStoppedText(PhoneWork work, PhoneWorkStop why);

// The progress of that work: what the person sees of it, and its stop.
// Step throws WorkStopped, in words for the phone, once the work is to stop
// (the work then leaves the documents as they were; for an end of the
// program asked for, the loop then ends it). This one serves the windowing
// system now and then, so that the windows stay on the screen, and stops
// the work for an end of the program asked for meanwhile.
class PhoneWorkProgress : public ProgressMonitor {
public:
    explicit PhoneWorkProgress(PhoneWork work)
        : mWork(work) {}

    void Step() final;
    // What Step does but the throw, for where no exception may pass (a
    // callback of SQLite's): whether the work is to stop.
    bool Look();
    // The work is kept from here on (the document took the merge): no stop
    // can leave the document as it was any more, and what follows (its
    // views following the change) goes on to its end.
    virtual void WorkKept() {}

    PhoneWork GetWork() const { return mWork; }
    // The steps the work took so far.
    unsigned long GetSteps() const { return mSteps; }
    // Why the work is to stop, in words for the phone; empty while it
    // is not.
    const std::string& GetStopText() const { return mStopText; }

protected:
    // Now and then: what the person sees is brought up to date and what
    // they ask is heard. Whether they asked the work to stop, and why.
    virtual std::optional<PhoneWorkStop> LookAtThePerson();

private:
    PhoneWork mWork;
    unsigned long mSteps = 0;
    std::string mStopText;
    LiveWindowsProgress mLive;
};

// While it lives, the SQLite database of a file the phone sent looks at the
// progress now and then, between steps of its statements: long statements
// (writing the merged outline into the copy that goes back, its To Do list,
// its compaction) keep the person heard, and a stop asked for meanwhile
// stops the statement (SQLITE_INTERRUPT). A budget of the database is still
// drawn on.
class LooksDuringStatements {
public:
    LooksDuringStatements(Vantrell::SQLite::Database& database, PhoneWorkProgress& progress);
    ~LooksDuringStatements();
    LooksDuringStatements(const LooksDuringStatements&) = delete;
    LooksDuringStatements& operator=(const LooksDuringStatements&) = delete;

private:
    static int Progress(void* looks);

    Vantrell::SQLite::Database& mDatabase;
    PhoneWorkProgress& mProgress;
};

// Runs the work; a statement its progress stopped throws WorkStopped, in
// the progress's words, rather than SQLite's interruption.
void StopInWords(const PhoneWorkProgress& progress, const std::function<void()>& work);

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
    // phone sent wrong (BadDocument) and a work the person stopped
    // (WorkStopped), which only the reply tells; an abandoned hand-off
    // throws ServerStopping.
    void ProcessOnMainThread(const std::function<void()>& work);

    // On the main thread, for each work as it begins, living as long as
    // it: its progress. The document is the one merged into, or the new
    // one (empty, and shown nowhere yet).
    virtual std::unique_ptr<PhoneWorkProgress>
    NewWorkProgress(PhoneWork work, Vantrell::Merrow::SyncedDocument& document);

protected:
    // On the main thread: the new document for the file NewDocument was
    // given. A subclass that shows it in a window calls this first. A file
    // that cannot be copied whole (refused, stopped) leaves no document.
    virtual Vantrell::Merrow::SyncedDocument&
    NewDocumentInternal(const std::filesystem::path& path);

private:
    DocumentFactory mFactory;
    std::unique_ptr<MacFramework::MainThreadHandOff> mHandOff;
};

} // namespace http::server
