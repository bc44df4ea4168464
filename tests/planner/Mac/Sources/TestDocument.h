// A planner document owned by a test, and the insert of an exchange file's
// text with the document's own handler, whose alerts the test's person
// answers.
#pragma once

#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/MerrowDocument.h"

#include <Carbon/GuiApplication.h>
#include <VantXML/StringInputStream.h>
#include <VantXML/TextEncoding.h>
#include <VantXML/XMLReader.h>

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// The creator's reference, given up at the end of the scope.
struct CloseDocument {
    void operator()(MerrowDocument* document) const { document->Close(); }
};
using DocumentPtr = std::unique_ptr<MerrowDocument, CloseDocument>;

// The document font needs the windowing system's fonts.
inline DocumentPtr NewDocument() {
    Carbon::EnsureGuiApplication();
    return DocumentPtr(new MerrowDocument(false));
}

// Returns the top-level tasks inserted.
inline std::vector<Wish> InsertWithAlerts(MerrowDocument& document, const std::string& file) {
    VantXML::StringInputStream input(file);
    VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    std::vector<Place> places;
    std::vector<Wish> wishes;
    MerrowDocument::InsertErrorHandler handler;
    document.InsertExchangeFile(reader, places, wishes, handler);
    return wishes;
}

} // namespace TestSupport
