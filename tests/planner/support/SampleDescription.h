// A readable text of a small data set's content, for golden files and for
// comparing two stores that were given the same edits: the places by name
// with what they include and their opening hours, then the outline with
// every field that differs from a new task's (and a routine task's period),
// and the events under their tasks.
#pragma once

#include <string>

class Context;
class Time;

namespace TestSupport {

std::string DescribeSample(Context& context);

// "YYYY-MM-DD hh:mm", or "unset".
std::string FormatMinute(Time time);

} // namespace TestSupport
