/*
 * Limits repair on reading to an outline that cannot be walked.
 */
#include "Conduit/Common/ConduitDataDocument.h"

ConduitDataDocument::ConduitDataDocument()
    : MerrowDataDocument(false) {}

void ConduitDataDocument::SanityCheckReadData() {
    RepairOutlineIfUnwalkable();
}
