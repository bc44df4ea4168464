// Receives what an exchange file import cannot take as the file gives it:
// appointment values it cannot read, events it leaves out, names it cuts,
// tasks it moves up; and how far the import is. The import goes on after
// each call; a handler that
// throws StopInsertingExchangeFile ends it there, keeping what it inserted,
// and any other exception undoes the import and passes on.
#pragma once

#include "Platform/String.h"

#include <cstddef>
#include <cstdint>

// The longest task name an import keeps, in UTF-16 units: a longer one
// (a damaged or hostile file can hold megabytes) is cut there.
inline constexpr std::size_t kLongestImportedName = 10000;

// Why places of that name came in as one, in words.
MacFramework::String PlacesJoinedExplanation(const MacFramework::String& placeName);

// The user chose to stop an import at a value it could not read.
class StopInsertingExchangeFile {};

class InsertExchangeFileErrorHandler {
public:
    virtual ~InsertExchangeFileErrorHandler() = default;
    virtual void XCalError(const MacFramework::String& wishName,
                           const MacFramework::String& elementName,
                           const MacFramework::String& text,
                           const MacFramework::String& message) = 0;
    // An event of the task was left out, since its start (the element's
    // value, or nothing where the text is empty) could not be read or held
    // and no event is put on a date the file does not name; the message
    // says why. By default it goes to XCalError, for handlers that need not
    // tell the two apart.
    virtual void EventLeftOut(const MacFramework::String& wishName,
                              const MacFramework::String& elementName,
                              const MacFramework::String& text,
                              const MacFramework::String& message) {
        XCalError(wishName, elementName, text, message);
    }
    // A value of an event was read as near as the planner can hold it (an
    // event's length to the nearest minute); the message says why and how.
    // By default it goes to XCalError.
    virtual void ValueRounded(const MacFramework::String& wishName,
                              const MacFramework::String& elementName,
                              const MacFramework::String& text,
                              const MacFramework::String& message) {
        XCalError(wishName, elementName, text, message);
    }
    // Places of a document that share the name (compared as places are
    // found by name, whatever the case) come in as one place, since the
    // file names each place by its name. Called once per such name, before
    // anything is inserted. By default it goes to XCalError, with no task.
    virtual void PlacesJoined(const MacFramework::String& placeName) {
        XCalError(MacFramework::String(), MacFramework::String::UTF8("place"), placeName,
                  PlacesJoinedExplanation(placeName));
    }
    // A task's name longer than a task keeps was cut to its first
    // kLongestImportedName characters; the name given is the cut one.
    // Called for the first such name of a file only: the others are cut
    // the same way without a call.
    virtual void NameCut(const MacFramework::String&) {}
    // That many tasks lay deeper than the outline's deepest level and became
    // siblings at that level. Called once, after the outline is read, when
    // there are any.
    virtual void TasksMovedUp(std::uint32_t) {}
    // The whole file was read (after TasksMovedUp); not called when the
    // import was stopped or failed. Nothing by default.
    virtual void ReadingEnded() {}
    // The import is to read a file of that many bytes; then, after each
    // task it read with all the task holds, how many of them it has taken
    // so far. A handler may show how far the import is, and may stop it
    // there as at any other call. Neither does anything by default.
    virtual void ReadingFile(std::uint64_t) {}
    virtual void TaskRead(std::uint64_t) {}
};
