// The progress monitor and the consistency checker of long work on the main
// thread whose data is whole at each of its steps: a copy into a data set
// that nothing shows yet, a check, a copy written out by a save that leaves
// the document as it is. At each step an end of the program asked for
// meanwhile ends it, as the event loop would (Platform/EndRequest.h).
#pragma once

#include "Engine/ProgressMonitor.h"
#include "Engine/SanityChecker.h"
#include "Platform/EndRequest.h"

class EndingProgressMonitor : public ProgressMonitor {
public:
    void Step() override { VantPlatform::EndIfRequested(); }
};

// Answers every repair with yes, as its base does.
class EndingSanityChecker : public SanityChecker {
public:
    void YieldCycles() override { VantPlatform::EndIfRequested(); }
};
