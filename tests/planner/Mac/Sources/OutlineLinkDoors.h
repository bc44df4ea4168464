// Every way a document file comes in, run on one generated outline (see
// GeneratedOutlines.h): opening a SQLite document with the check's repairs
// made and declined, File > Import, the phone's merge and new document (in
// the engine, and posted to the phone's port on loopback by curl), the
// WebDAV sync's merge, and a desktop document read and checked both ways;
// the merges both into an empty document and into a person's one.
// Each must end, and bring the tasks, places and events that opening the
// SQLite document with its repairs made brings, or refuse the file in words
// where that opening refuses it. The phone's port answers a listing while
// it merges and while what it has to say about a file is up. A door that
// stays longer than a generous bound aborts the program, naming the case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

struct GeneratedOutline;

// The doors' names, in the order they run; the first opens the SQLite
// document with its repairs made, which the others are held to.
const std::vector<std::string>& DoorNames();

// Writes the outline's SQLite and desktop documents into the folder, and
// the person's document the merges also go into: tasks at every level, and
// at the eighth the outline's first task where the file gives it an identity
// of its own.
void WriteDoorFiles(const GeneratedOutline& outline, const std::filesystem::path& folder);

// Whether the door merges into the person's document.
bool IntoPersonsDocument(const std::string& door);

// The WebDAV merge of the files WriteDoorFiles wrote into the person's
// document: what it brought, as RunDoor says it, and in `movedUp` the number
// of tasks the sync's note says it moved up.
std::string WebDAVMergeIntoPersonsDocument(const std::filesystem::path& folder,
                                           std::uint32_t& movedUp);

// Runs one door on the files WriteDoorFiles wrote: what it brought ("tasks
// [...] places [...] events [...]"), or "refused: " and its words.
std::string RunDoor(std::size_t door, const std::filesystem::path& folder);

// The doors whose results (one per door, in DoorNames' order; empty for a
// door left out) disagree with what the outline asks of them, a line each;
// empty when all agree.
std::string Disagreements(const GeneratedOutline& outline, const std::vector<std::string>& results);

// Writes the files, runs every door under a watch and returns the
// disagreements, after the outline's description when there are any;
// `name` names the case in the message of a door that hangs. Without
// `throughThePort` the doors of the phone's port, which run curl, are left
// out (a long sweep takes them for some of its cases only).
std::string DoorsThatDiffer(const GeneratedOutline& outline, const std::filesystem::path& folder,
                            const std::string& name, bool throughThePort = true);

// Runs the doors on the outline drawn from the bytes, and aborts with the
// differences when a door differs: the fuzz target and the replay of its
// corpus.
void ExerciseOutlineLinkDoors(const std::uint8_t* data, std::size_t size);

// Stops the phone's port the doors post to, when one was started: before
// the program ends, while the main thread can still serve it.
void EndDoorsPort();

} // namespace TestSupport
