// The governing existence of many tasks of one data set, as
// WishRecord::GetGoverningExistence gives it, in time that grows with the
// tasks asked about rather than with their depth: each climb up the parent
// links stops at the first task whose answer is known, and leaves the answer
// with every task it passed.
#pragma once

#include "Engine/RecordTypes.h"

#include <unordered_map>

class WishRecord;

class GoverningExistences {
public:
    // The task's own existence when not 0, else the first non-zero one of
    // its ancestors, else 0. An answer stays right while no task's existence
    // or parent link changes and no task enters the data set; when tasks
    // leave it, ForgetAllButExisting keeps what still holds.
    RecordExistence Of(const WishRecord& wish);

    // Forgets every answer but 0: a task that left the data set ends a climb
    // there, as a missing parent does, which can only turn a task's answer
    // into 0.
    void ForgetAllButExisting();

private:
    std::unordered_map<WishID, RecordExistence> mKnown;
};
