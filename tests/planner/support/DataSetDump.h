// A readable dump of a data set for golden files and property tests: the
// stamped settings, the places by ID, the outline in order with levels and
// every synchronised field, and the appointments by ID. Stamps, identities
// of data sets and the partners of annotations are left out, so that two
// data sets that hold the same records dump the same text.
#pragma once

#include <string>

class Context;

namespace TestSupport {

// Deleted places and deleted appointments are left out: a partner that never
// saw them does not receive them, and their references already point at
// their substitutes. A task in a deleted part of the outline shows only its
// ID and existence: a deletion wins over the partner's last edits without
// taking them over. Annotations appear as a count per record.
std::string DumpDataSet(Context& context);

// Every record's modification stamps by ID (tasks, places, appointments), to
// show that a sync changed nothing.
std::string DumpStamps(Context& context);

} // namespace TestSupport
