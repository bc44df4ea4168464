// What opening a document does to the data set read from its file before a
// window shows it: the check, with the person's answer to its question, and
// what must be mended whatever the answer.
#pragma once

#include <cstdint>

class Context;
class ProgressMonitor;
class SanityChecker;

namespace Vantrell::Merrow {

struct OpenedDataSetMends {
    // The document no longer holds what its file does.
    bool mChanged = false;
    // Tasks that lay deeper than the outline's levels, moved up to them.
    std::uint32_t mTasksMovedUp = 0;
};

// A desktop document just read: checks it with the checker (RunSanityCheck);
// then, repairs declined or not, rebuilds the outline's links where they
// still go round and moves up the tasks below the outline's deepest level,
// which nothing would show.
OpenedDataSetMends CheckOpenedDataSet(Context& document, SanityChecker& checker);

// A data set read from a file of another kind (a SQLite document): checked
// the same way, then copied into the document, where the tasks move up (its
// levels follow the parents the copy placed each task under). The copy
// reports each step to the progress monitor.
OpenedDataSetMends CopyOpenedDataSet(Context& read, SanityChecker& checker, Context& document);
OpenedDataSetMends CopyOpenedDataSet(Context& read, SanityChecker& checker, Context& document,
                                     ProgressMonitor& progress);

} // namespace Vantrell::Merrow
