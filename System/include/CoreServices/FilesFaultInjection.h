// A test hook of the File Manager stand-in: makes one later change to the
// file system fail, to prove that no failure can lose a document. Counted
// changes are creating a file or folder, writing or resizing a fork,
// writing data through (FSFlushFork and the steps of FSReplaceObject),
// renaming, exchanging and setting permissions; deleting is not counted.
#pragma once

#include <MacTypes.h>

#include <functional>

namespace SystemFiles {

// From now on, the nth counted change (1 = the next one) fails with the
// error and changes nothing; 0 turns the hook off. Resets the count.
void FailNthFileChange(UInt32 n, OSErr error);
// From now on, the nth counted change ends the process at once with the
// status (_exit: no destructor, no clean-up), as a crash or kill -9 there
// would; for a test's child process. 0 turns it off. Resets the count.
void CrashAtNthFileChange(UInt32 n, int status);
// From now on, just before the nth counted change (1 = the next one), runs
// the action, as another program acting at that moment would (a file
// removed under the change); the change then goes on as it would. A null
// action or 0 turns it off. Resets the count.
void RunBeforeNthFileChange(UInt32 n, std::function<void()> action);
// A process whose environment sets these variables to a count n arms the
// hooks at its first counted change, in every copy of this layer it holds
// (a loaded plug-in's too): the nth change fails with ioErr, or ends the
// process with kCrashStatus. A call of either function above first disarms
// them.
inline constexpr const char* kFailVariable = "MERROW_FAIL_NTH_FILE_CHANGE";
inline constexpr const char* kCrashVariable = "MERROW_CRASH_NTH_FILE_CHANGE";
inline constexpr int kCrashStatus = 86;

// The counted changes since the last FailNthFileChange.
UInt32 CountedFileChanges();

} // namespace SystemFiles
