// A generated document shared by the benchmarks: tasks in 50 sections, with
// places (some closed, each including the one before), routine, calendar and
// due-date tasks, drawn from a fixed seed so every run builds the same one.
#pragma once

#include "Engine/Place.h"
#include "Engine/Time.h"

#include <filesystem>
#include <vector>

class DesktopContext;
class PriorityList;

// The moment the documents are generated for and their lists computed at.
extern const Time kGeneratedDocumentNow;

// Fills an empty data set with about `tasks` tasks and returns its places.
std::vector<Place> GenerateDocument(DesktopContext& context, int tasks);

// Computes the priorities at kGeneratedDocumentNow and stores them in list.
void ComputeToDoList(DesktopContext& context, PriorityList& list);

// A temporary folder for the benchmarks' saved documents, made at first use
// and removed at exit.
const std::filesystem::path& BenchmarkScratchFolder();
