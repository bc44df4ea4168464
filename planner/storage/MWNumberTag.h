// The record-number tag that notes sent to the calendar may carry: a line
// "MW<number>" naming the task or appointment, so that a handheld user can
// tell which planner record a calendar entry came from. The tag is written
// as a line of its own and only such a line is taken for one when the notes
// come back, so that text like "part MW2000" in the notes stays as written.
#pragma once

#include <MacTypes.h>

#include <cstdint>

namespace MacFramework {
class String;
}

namespace Vantrell::Merrow {

// "MW", the number in decimal, a line feed.
MacFramework::String FormatMWNumber(std::uint64_t number);

// The notes with the tag inserted: the tag alone for empty notes; else after
// the first line that follows "##", after a following "#AN" line, and after
// the last "]" from there on (with the line feed that directly follows it),
// on a line of its own.
MacFramework::String AttachMWNumber(const MacFramework::String& notes, std::uint64_t number);

// Finds the first tag line in [text, end): "MW", decimal digits and a line
// feed, at the start of the text or after a line feed or carriage return.
// Returns its number and sets tagStart and tagEnd to the "M" and to the
// character after the line feed. A number of 0, or one beyond 64 bits, is no
// tag; 0 when there is none (tagStart and tagEnd are then end), also for a
// null text.
std::uint64_t ScanMWNumber(const UniChar* text, const UniChar* end, const UniChar*& tagStart,
                           const UniChar*& tagEnd);

// The notes without their first tag line; unchanged when they have none.
MacFramework::String DeleteMWNumber(const MacFramework::String& notes);

} // namespace Vantrell::Merrow
