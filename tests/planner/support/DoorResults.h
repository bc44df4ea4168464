// What a way in brought, as text to compare: the tasks, places and events a
// data set shows a person, and what a generated outline's files were written
// with, told the same way (see GeneratedOutlines.h). Every door of the
// generated outlines, the application's and the conduit's, is held to it.
#pragma once

#include "Platform/String.h"

#include <cstdint>
#include <string>
#include <vector>

class Context;

namespace TestSupport {

struct GeneratedOutline;

// The outline's deepest level: a task below it is shown nowhere.
inline constexpr int kDeepestShownLevel = 8;

// The words sorted and joined by blanks.
std::string Joined(std::vector<std::string> words);

// A name as the results tell it: no blanks, brackets or "@" in it, a long
// one short.
std::string NameText(const MacFramework::String& name);

// The name as opening a desktop document reads it: without the control
// characters but tab and the line breaks.
MacFramework::String AsDesktopReadsIt(const MacFramework::String& name);

// "tasks [...] hidden [...] places [...] events [...]": the tasks an outline
// walk from the first task meets at a level the outline shows (the others
// as hidden, the list left out when there are none), the places and the
// events that exist, each as EventText tells it.
std::string Brought(Context& context);

// An event as the results tell it: its task's name, "@" and its start; an
// event without a time of day by its day only ("@d" and the day's number),
// which is all it says.
std::string EventText(const std::string& taskName, std::int32_t start, bool specificTime);

// What the outline was written with, as Brought tells it, the names as
// opening the SQLite document, or with `desktop` the desktop document,
// reads them.
std::string Written(const GeneratedOutline& outline, bool desktop);

// The text, its events told only by their number where two of the
// outline's tasks share an identity: an event that names it belongs to
// either.
std::string WithEventsCountedWhereTasksShare(const GeneratedOutline& outline,
                                             const std::string& text);

} // namespace TestSupport
