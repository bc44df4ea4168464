// The words that tell a person which events of a file the consistency check
// left out because they start at no instant (no time at all, or never), by
// whatever way the file came in.
#pragma once

#include "Platform/String.h"

#include <string>
#include <vector>

MacFramework::String EventsLeftOutTitle();
// The tasks of the events left out, one name per event.
MacFramework::String EventsLeftOutExplanation(const std::vector<std::string>& tasks);
