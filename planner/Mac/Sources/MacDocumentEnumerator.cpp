/*
 * Steps an iterator through the list the object holds. IsValid must have returned true before
 * GetDocument or Next is called, since both use the iterator unchecked; GetDocument makes a fresh
 * MacDocument from the current entry.
 */
#include "Mac/Sources/MacDocumentEnumerator.h"

#include "Mac/Sources/MacDocument.h"

namespace http::server {

MacDocumentEnumerator::MacDocumentEnumerator(MacDocumentDelegate& delegate,
                                             std::vector<Entry> documents)
    : mDelegate(delegate)
    , mDocuments(std::move(documents))
    , mCurrent(mDocuments.begin()) {}

bool MacDocumentEnumerator::IsValid() {
    return mCurrent != mDocuments.end();
}

std::shared_ptr<Document> MacDocumentEnumerator::GetDocument() {
    return std::make_shared<MacDocument>(mDelegate, mCurrent->mContextID, mCurrent->mName,
                                         mCurrent->mOpen);
}

void MacDocumentEnumerator::Next() {
    ++mCurrent;
}

} // namespace http::server
