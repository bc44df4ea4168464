#include "Mac/Sources/ScriptingDocument.h"

#include "storage/DesktopContext.h"

namespace Vantrell::Merrow {

Context& ScriptingDocument::GetContext() {
    return GetDataSet();
}

ScriptingDocument* ScriptingDocument::FindDocument(const Context& context) {
    return dynamic_cast<ScriptingDocument*>(FindOpenDocument(context));
}

std::vector<ScriptingDocument*> ScriptingDocument::AllDocuments() {
    return AllOf<ScriptingDocument>();
}

} // namespace Vantrell::Merrow
