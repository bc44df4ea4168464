// Helpers that the scripting objects of tasks, places and events share: the
// error a script sees, performing a scripted change as one undoable action,
// and reading a date a script gives.
#pragma once

#include <CoreServices/AEDataModel.h>

#include <cstdint>
#include <memory>

class Action;
class Context;
class Time;

namespace Vantrell::Merrow::AEScript {

// Ends the Apple event with the error code.
[[noreturn]] void Fail(std::int32_t code);

// Performs the change on the data set under the localized action name.
void Perform(Context& context, const char* name, std::unique_ptr<Action> action);

// A date of a script; the missing value is no date and fails the coercion.
Time DateOf(const AEDesc* value);

} // namespace Vantrell::Merrow::AEScript
