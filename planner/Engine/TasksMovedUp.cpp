/*
 * Builds the localized title and explanation of the alert about moved-up tasks.
 */
#include "Engine/TasksMovedUp.h"

using MacFramework::String;

String TasksMovedUpTitle() {
    return String::Localized("Tasks moved up",
                             "title of the alert about an inserted file's deep tasks");
}

// A count of 1 has a sentence of its own without a number; every other count, 0 included, is
// formatted into the plural one.
String TasksMovedUpExplanation(std::uint32_t count) {
    return count == 1
               ? String::Localized(
                     "IMPORTED_TASK_MOVED_UP",
                     "a task of an inserted file lay deeper than the outline's levels")
               : String::Format(String::Localized("IMPORTED_TASKS_MOVED_UP",
                                                  "tasks of an inserted file lay deeper than the "
                                                  "outline's levels: their number"),
                                static_cast<int>(count));
}
