// The one registry of the program's open documents, in the order they were
// opened. Each interface that something outside the user needs of a
// document (phone sync, scripting) derives virtually from OpenDocument, so
// a document class that implements several of them is registered once and
// every interface finds it through the same list. Main thread only.
#pragma once

#include "Engine/RecordTypes.h"

#include <cstdint>
#include <vector>

class Context;
class DesktopContext;

namespace Vantrell::Merrow {

class OpenDocument {
public:
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;

    // The document's data set.
    virtual DesktopContext& GetDataSet() = 0;

    // The open documents in the order they were created.
    static const std::vector<OpenDocument*>& AllOpenDocuments();
    // The open document whose data set is the context, or null.
    static OpenDocument* FindOpenDocument(const Context& context);
    // The open document whose data set has the identity, or null.
    static OpenDocument* FindOpenDocument(ContextID contextID);
    // Changes whenever a document opens or closes, so that a view of the
    // list kept by an interface knows when to refresh.
    static std::uint64_t GetGeneration();

    // The open documents that implement the interface, in creation order.
    template <class Interface>
    static std::vector<Interface*> AllOf() {
        std::vector<Interface*> found;
        for (OpenDocument* document : AllOpenDocuments()) {
            if (auto* match = dynamic_cast<Interface*>(document)) {
                found.push_back(match);
            }
        }
        return found;
    }

protected:
    // Enters the list.
    OpenDocument();
    // Leaves it.
    virtual ~OpenDocument();
};

} // namespace Vantrell::Merrow
