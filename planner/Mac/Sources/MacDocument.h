// One open document as the phone sync server sees it for one request: its
// identity and name as they were listed. Merging a received file and
// writing the document into a file run on the main thread, which finds the
// document by its identity each time: one closed since it was listed gives
// DocumentClosed, one a calendar sync holds or that is still being opened
// gives DocumentBusy.
#pragma once

#include "network/Document.h"

#include <filesystem>
#include <string>

namespace Vantrell::Merrow {
class SyncedDocument;
}

namespace http::server {

class MacDocumentDelegate;

class MacDocument : public Document {
public:
    // The delegate outlives the document; `open` says whether the document
    // was whole when it was listed.
    MacDocument(MacDocumentDelegate& delegate, ContextID contextID, std::string name,
                bool open = true);

    ContextID GetContextID() override { return mContextID; }
    std::string GetName() override { return mName; }
    bool IsOpen() override { return mOpen; }
    // The file is checked as every document file is; a refused file or a
    // failed merge leaves the document and the file as they were.
    void SyncWith(const std::filesystem::path& path) override;
    void SaveTo(const std::filesystem::path& path) override;

private:
    Vantrell::Merrow::SyncedDocument& FindDocument() const;
    void SyncWithInternal(const std::filesystem::path& path);
    void SaveToInternal(const std::filesystem::path& path);

    MacDocumentDelegate& mDelegate;
    ContextID mContextID;
    std::string mName;
    bool mOpen;
};

} // namespace http::server
