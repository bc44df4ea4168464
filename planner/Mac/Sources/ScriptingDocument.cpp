/*
 * Finds the open, scriptable document behind a data set through OpenDocument's registry, and nests
 * that document's own specifier as the container when it builds the specifier of an element.
 */
#include "Mac/Sources/ScriptingDocument.h"

#include "storage/DesktopContext.h"

#include "Interface/AppleEvents/AEObject.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/AEObjects.h>

namespace Vantrell::Merrow {

Context& ScriptingDocument::GetContext() {
    return GetDataSet();
}

ScriptingDocument* ScriptingDocument::FindDocument(const Context& context) {
    // An open document of another kind makes the cast give null, so callers see it just as they
    // see a context with no open document.
    return dynamic_cast<ScriptingDocument*>(FindOpenDocument(context));
}

std::vector<ScriptingDocument*> ScriptingDocument::AllDocuments() {
    return AllOf<ScriptingDocument>();
}

void ScriptingDocument::CreateElementSpecifier(const Context& context, std::uint32_t objectClass,
                                               std::uint64_t id, AEDesc* specifier) {
    ScriptingDocument* document = FindDocument(context);
    if (document == nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, errAENoSuchObject);
    }
    AEDesc container{typeNull, nullptr};
    document->GetScriptingObject().CreateObjectSpecifier(&container);
    AppleEventWrappers::Desc owned(&container);
    AEDisposeDesc(&container);
    AppleEventWrappers::Desc key(AppleEventWrappers::Object::FormatUniqueID(id));
    const AppleEventWrappers::Desc made(objectClass, &owned, formUniqueID, &key);
    AEDesc copy{typeNull, nullptr};
    // The new descriptor is complete before the caller's old one is disposed of, so a failed copy
    // throws and leaves *specifier as it was.
    ThrowIfError(AEDuplicateDesc(&made, &copy));
    AEDisposeDesc(specifier);
    *specifier = copy;
}

} // namespace Vantrell::Merrow
