// A walk over the documents that were open when the walk was made: each
// one's identity and name, and whether it was whole or still being opened,
// taken together on the main thread, so that the server thread reads
// nothing the main thread may change meanwhile.
#pragma once

#include "network/Document.h"

#include <string>
#include <utility>
#include <vector>

namespace http::server {

class MacDocumentDelegate;

class MacDocumentEnumerator : public DocumentEnumerator {
public:
    struct Entry {
        ContextID mContextID;
        std::string mName;
        bool mOpen;
    };

    MacDocumentEnumerator(MacDocumentDelegate& delegate, std::vector<Entry> documents);

    bool IsValid() override;
    std::shared_ptr<Document> GetDocument() override;
    void Next() override;

private:
    MacDocumentDelegate& mDelegate;
    std::vector<Entry> mDocuments;
    std::vector<Entry>::const_iterator mCurrent;
};

} // namespace http::server
