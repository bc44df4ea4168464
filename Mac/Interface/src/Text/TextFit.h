// What of a text a box of a few lines shows: the text itself when it fits,
// else its first lines with the last one ending in an ellipsis. Lists draw a
// name in a row of at most a few lines; fitting it first keeps the work of
// measuring and drawing it to what the row shows, however long the name.
#pragma once

#include "Platform/String.h"

#include <Carbon/ATSUnicode.h>

namespace MacFramework {

// The most lines a row of a list shows of a name: a longer one is fitted to
// them, which keeps the work of a row to what it shows however long the
// name is (the field that edits it shows it whole).
constexpr int kMostRowLines = 10;

// The text as at most lines lines of the width show it in the ATSUI style.
// Only the part of the text those lines take is laid out; a text that fits
// comes back as it is (the same string).
String FitTextToLines(const String& text, ATSUStyle style, float width, int lines);

// The most lines of the system font, 400 points wide, that a name quoted in
// a sentence (a sheet's question, a tag, an event's box) takes.
constexpr int kMostQuotedLines = 3;

// The name as kMostQuotedLines lines of the system font show it: itself
// when it fits, else its first lines with an ellipsis, cut between whole
// characters. A name of any length would otherwise fill the sentence.
String ShortenedText(const String& text);

} // namespace MacFramework
