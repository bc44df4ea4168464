// Two built-in scenarios that drive the event-editing actions on a fresh
// data set: a new task gets an event, the event is made to repeat weekly for
// the whole series, and then one occurrence alone is made to repeat monthly,
// which cuts it out of the series. Nothing in the program runs them; a
// scenario passes when no step throws.
#pragma once

#include "Platform/FastDelegate.h"

class Context;

namespace Vantrell::Merrow {

// Makes the data set a scenario runs on; the scenario owns and destroys it.
using ContextFactory = fastdelegate::FastDelegate0<Context*>;

// The event has a specific time of day.
void TestCreateExceptionSpecificTime(ContextFactory makeContext);
// The event lasts all day.
void TestCreateExceptionNoTime(ContextFactory makeContext);

} // namespace Vantrell::Merrow
