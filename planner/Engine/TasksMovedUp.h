// The words that tell a person that tasks of a file lay deeper than the
// outline's levels and were moved up to its deepest level, by an import or
// by any other way the file came in (Context::MoveUpTasksBelowDeepestLevel).
#pragma once

#include "Platform/String.h"

#include <cstdint>

MacFramework::String TasksMovedUpTitle();
MacFramework::String TasksMovedUpExplanation(std::uint32_t count);
