// What the scripting objects of tasks, places and events need of the open
// document that holds their data set: its scripting object (whose specifier
// contains theirs), its data set, and the making of a new task. A task,
// place or event finds its document from its data set through the registry
// of open documents. Main thread only.
//
// The interface is not itself a scripting object: the document class that
// implements it already is one through the window framework's document, and
// a second object base would give it two identities.
#pragma once

#include "storage/OpenDocument.h"

#include <CoreServices/AEDataModel.h>

#include <cstdint>
#include <vector>

class Context;
class Wish;

namespace AppleEventWrappers {
class Object;
}

namespace Vantrell::Merrow {

class ScriptingDocument : public virtual OpenDocument {
public:
    // GetDataSet() comes from OpenDocument.

    // The document as scripts address it.
    virtual AppleEventWrappers::Object& GetScriptingObject() = 0;
    Context& GetContext();

    // Makes a new task after the predecessor (first in the outline when
    // there is none) at the outline level, named from the properties when
    // they hold one, and answers its scripting object.
    virtual AppleEventWrappers::Object* CreateAETask(const Wish& predecessor, std::int32_t level,
                                                     AEDesc* properties) = 0;

    // The open document whose data set is the context, or null.
    static ScriptingDocument* FindDocument(const Context& context);
    // The open scripting documents in the order they were created.
    static std::vector<ScriptingDocument*> AllDocuments();
    // *specifier becomes the specifier of an element of the context's
    // document by its unique ID; -1728 when no open document holds the
    // context.
    static void CreateElementSpecifier(const Context& context, std::uint32_t objectClass,
                                       std::uint64_t id, AEDesc* specifier);

protected:
    ScriptingDocument() = default;
    ~ScriptingDocument() override = default;
};

} // namespace Vantrell::Merrow
