// How much of a long sweep (seeds, cut points, generated cases) a test run
// takes on. Every run of the suite, CI's among them, takes the sweep's
// slice: a fixed count, the same on every machine, small enough that the
// entry ends well within a minute in a sanitized build on one slow core. The
// whole sweep, which gives the figures a person reads, is opt-in: set
// MERROW_WHOLE_SWEEPS=1 and run the entry by name, e.g.
//
//   MERROW_WHOLE_SWEEPS=1 ctest --preset release --timeout 7200 -R OutlineLinkSweeps
//
// A sweep's size never follows the clock or the machine's speed, so that a
// failing case names the same seed everywhere.
#pragma once

#include <cstdlib>
#include <cstring>

namespace TestSupport {

// Whether this run takes on the whole of every sweep.
inline bool WholeSweeps() {
    const char* value = std::getenv("MERROW_WHOLE_SWEEPS");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// The slice in a normal run, the whole sweep in an opt-in one.
template <typename Count>
Count SweepSize(Count slice, Count whole) {
    return WholeSweeps() ? whole : slice;
}

} // namespace TestSupport
