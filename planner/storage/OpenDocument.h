// What the planner needs of every open document: its data set, and the
// documents found by their data set. The documents themselves are listed in
// the framework's one registry (RegisteredDocument); each interface that
// something outside the user needs of a document (phone sync, scripting)
// derives virtually from OpenDocument, so a document class that implements
// several of them is registered once. Main thread only.
#pragma once

#include "Engine/RecordTypes.h"
#include "Platform/RegisteredDocument.h"

#include <vector>

class Context;
class DesktopContext;

namespace Vantrell::Merrow {

class OpenDocument : public virtual MacFramework::RegisteredDocument {
public:
    // The document's data set.
    virtual DesktopContext& GetDataSet() = 0;

    // The open documents with a data set, in the order they were created.
    static std::vector<OpenDocument*> AllOpenDocuments();
    // The open document whose data set is the context, or null.
    static OpenDocument* FindOpenDocument(const Context& context);
    // The open document whose data set has the identity, or null.
    static OpenDocument* FindOpenDocument(ContextID contextID);

protected:
    OpenDocument() = default;
    ~OpenDocument() override = default;
};

} // namespace Vantrell::Merrow
