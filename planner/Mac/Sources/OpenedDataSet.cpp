/*
 * Both ways of opening end in the same two steps: Check runs the sanity check on the data set as
 * read, then MoveUp lifts tasks that lie too deep in the document itself. When the data is copied,
 * Check works on the source, so its repairs travel with the copy.
 */
#include "Mac/Sources/OpenedDataSet.h"

#include "Engine/Context.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SanityChecker.h"
#include "Mac/Sources/MacSanityChecker.h"

namespace Vantrell::Merrow {

namespace {

// Whether the check, or the rebuilding of links left going round (the
// repairs declined), which nothing could show, changed the data set.
bool Check(Context& dataSet, SanityChecker& checker) {
    RunSanityCheck(dataSet, checker);
    // The rebuild runs only when the checker still finds links going round; acyclic links are left
    // alone.
    const bool rebuilt = !checker.OutlineLinksAcyclic() && dataSet.MakeOutlineWalkable();
    return checker.GetProblemCount() > 0 || rebuilt;
}

OpenedDataSetMends MoveUp(Context& document, bool changed) {
    OpenedDataSetMends mends;
    mends.mTasksMovedUp = document.MoveUpTasksBelowDeepestLevel();
    // Either cause is enough: no problems found but 3 tasks moved up still gives true.
    mends.mChanged = changed || mends.mTasksMovedUp > 0;
    return mends;
}

} // namespace

OpenedDataSetMends CheckOpenedDataSet(Context& document, SanityChecker& checker) {
    const bool changed = Check(document, checker);
    return MoveUp(document, changed);
}

OpenedDataSetMends CopyOpenedDataSet(Context& read, SanityChecker& checker, Context& document) {
    const bool changed = Check(read, checker);
    document.CopyFrom(read);
    return MoveUp(document, changed);
}

OpenedDataSetMends CopyOpenedDataSet(Context& read, SanityChecker& checker, Context& document,
                                     ProgressMonitor& progress) {
    const bool changed = Check(read, checker);
    document.CopyFrom(read, progress);
    return MoveUp(document, changed);
}

} // namespace Vantrell::Merrow
