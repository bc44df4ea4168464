// Collects the exit of child processes that nobody waits for, so that none
// is left behind as a zombie.
#pragma once

namespace Vantrell {

// Hands the child over: a thread of this process waits for it to end and
// discards its status. Nothing else may wait for the child afterwards.
void ReapChildWhenItEnds(int processID);

} // namespace Vantrell
