// Every way a document file comes in, run on one generated outline (see
// GeneratedOutlines.h): opening a SQLite document with the check's repairs
// made and declined, File > Import, the phone's merge and new document, the
// WebDAV sync's merge, and a desktop document read and checked both ways.
// Each must end, and bring the tasks, places and events that opening the
// SQLite document with its repairs made brings. A door that stays longer
// than a generous bound aborts the program, naming the case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace TestSupport {

struct GeneratedOutline;

// The differences, a line per door that differs (empty when all agree):
// opening with the repairs made must bring every task, place and event the
// outline was written with, all shown in the outline, and every other door
// must bring the same. The doors' files are written into the
// folder; `name` names the case in the message of a door that hangs.
std::string DoorsThatDiffer(const GeneratedOutline& outline, const std::filesystem::path& folder,
                            const std::string& name);

// Runs the doors on the outline drawn from the bytes, and aborts with the
// differences when a door differs: the fuzz target and the replay of its
// corpus.
void ExerciseOutlineLinkDoors(const std::uint8_t* data, std::size_t size);

} // namespace TestSupport
