// What the benchmarks that open a document as a person does share: the
// generated document saved once in the scratch folder, and a window drawn
// whole as the screen's first paint draws it.
#pragma once

#include <Carbon/MacWindows.h>

#include <cstddef>
#include <filesystem>
#include <string>

// A generated document of about the number of tasks, saved in the scratch
// folder at first use and reused afterwards.
std::filesystem::path SavedGeneratedDocument(int tasks);

// A document of `events` tasks, each with one endless daily event of 30
// minutes that began on a day of 2025 (those of DailyEventsFile), read
// through the engine and saved at path.
void SaveDailyEventsDocument(const std::filesystem::path& path, int events);

// The same saved in the scratch folder at first use and reused afterwards.
std::filesystem::path SavedDailyEventsDocument(int events);

// A SQLite document of three tasks whose middle one has a name of about
// `length` UTF-16 units: one word without a space ("word"), "words",
// letters with combining marks ("marks"), right-to-left letters ("rtl") or
// characters outside the basic plane ("pairs").
void SaveLongNameDocument(const std::filesystem::path& path, std::size_t length,
                          const std::string& shape);

// Draws the whole window into a bitmap of its size.
void CompositeWholeWindow(WindowRef window);
