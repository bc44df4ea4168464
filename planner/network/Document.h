// What the phone sync protocol knows of open documents: one document, a
// walk over the open documents, and the delegate that lists them and opens
// a received file as a new one. The application implements them over its
// documents; the server's document worker calls them, one at a time, and
// the implementations hand the work to the main thread.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace http::server {

using ContextID = std::uint64_t;

class Document {
public:
    virtual ~Document() = default;
    virtual ContextID GetContextID() = 0;
    // In UTF-8.
    virtual std::string GetName() = 0;
    // Merges the SQLite file at the path with the document and leaves the
    // merged result in that file. Throws DocumentClosed when the document
    // was closed since it was listed, DocumentBusy while a calendar sync
    // holds it or while it is being opened.
    virtual void SyncWith(const std::filesystem::path& path) = 0;
    // Writes the document into the SQLite file at the path (an empty file).
    // Throws DocumentClosed and DocumentBusy as SyncWith does.
    virtual void SaveTo(const std::filesystem::path& path) = 0;
    // False while the document is still being opened (read, checked, a
    // question about its repairs up): the list of documents leaves it out,
    // and the work on it throws DocumentBusy.
    virtual bool IsOpen() { return true; }
};

class DocumentEnumerator {
public:
    virtual ~DocumentEnumerator() = default;
    virtual bool IsValid() = 0;
    virtual std::shared_ptr<Document> GetDocument() = 0;
    virtual void Next() = 0;
};

class DocumentDelegate {
public:
    virtual ~DocumentDelegate() = default;
    // A walk over the documents open at the time of the call, in the order
    // they were opened, positioned on the first.
    [[nodiscard]] virtual std::unique_ptr<DocumentEnumerator> AllDocuments() = 0;
    // Opens the SQLite file at the path as a new document.
    virtual void NewDocument(const std::filesystem::path& path) = 0;
    // For a server that is stopping, from any thread: a call waiting for
    // work on the documents returns at once with ServerStopping, and so do
    // later calls. The base waits for nothing and does nothing.
    virtual void AbandonPendingWork() {}
};

// A listed document that was closed before the work on it could run.
class DocumentClosed : public std::exception {
public:
    const char* what() const noexcept override { return "The document was closed."; }
};

// A calendar sync holds the document, or it is still being opened: it can be
// neither read nor changed until that has ended. The phone is told to come
// again.
class DocumentBusy : public std::exception {
public:
    const char* what() const noexcept override { return "The document is being synced."; }
};

// A file the phone sent is not a document this program reads: not a SQLite
// database, or not one laid out as its documents are. Where what is wrong
// can be said (a trigger it holds, a computed column), the words say it.
class BadDocument : public std::exception {
public:
    BadDocument() = default;
    // In words that continue "because", without a closing full stop.
    explicit BadDocument(const std::string& cause)
        : mText(cause.empty() ? kNotADocument
                              : "Merrow cannot read the file sent because " + cause + ".") {}

    const char* what() const noexcept override { return mText.c_str(); }

private:
    static constexpr const char* kNotADocument = "The file sent is not a Merrow SQLite document.";
    std::string mText = kNotADocument;
};

// The work on the documents failed on this computer, and the person was
// shown why: the words are those shown, never a source file or an error
// number, and the phone gets them in its reply.
class FailureSaid : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The work on the documents failed for want of room on this computer's
// disk: the words say so in the person's terms, and the phone is told to
// come again once room is made.
class NoRoom : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The work on the documents was stopped on the computer before it ended
// (the person stopped it, or quit): the document is as it was. The words
// say so, never a source file or an error number, and the phone gets them
// in its reply.
class WorkStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The work on the documents was given up because the server is stopping.
class ServerStopping : public std::exception {
public:
    const char* what() const noexcept override { return "The sync server is stopping."; }
};

} // namespace http::server
