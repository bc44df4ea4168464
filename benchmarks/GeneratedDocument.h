// The document the benchmarks share: tasks in 50 sections at mixed levels,
// with 10 places (some with office hours, each including the one before),
// routine, calendar (daily and weekly events) and due-date tasks, built
// the same way on every run.
#pragma once

#include "Engine/Place.h"
#include "Engine/Time.h"

#include <vector>

class DesktopContext;

void GenerateDocument(DesktopContext& context, int tasks, Time now, std::vector<Place>& places);
