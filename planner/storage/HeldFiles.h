// The files this process works on in a temporary folder that other copies of
// the program tidy up when they start (a file received from a phone or a
// server, and what its reading and merge make beside it), held by a lock
// (flock) for as long as they are in use: the lock ends with the process,
// however it ends, so that a file nobody holds is one that a killed or
// ended program left, and goes at the next start. A file that a merge
// replaces under the same name (the copy written back) stays held: the lock
// moves to the new file before it takes the name.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrell::Merrow::HeldFiles {

// Makes a new empty file named the prefix and six unique letters and
// digits in the folder (mode 0600) and holds it until LetGo. Throws
// ErrorCodeException when none can be made.
std::filesystem::path Create(const std::filesystem::path& folder, const char* prefix);

// Whether the name is one that Create (or mkstemp) makes with the prefix:
// the prefix, then six letters and digits that make it unique, nothing
// else. A file of the user's that merely begins alike is not.
bool IsMadeName(std::string_view name, std::string_view prefix);

// Holds the file under the path, whose lock the caller took on the
// descriptor, until LetGo; the descriptor is this registry's from now on.
void Keep(const std::filesystem::path& path, int lockedDescriptor);

// Whether the file under the path is held by this process.
bool IsHeld(const std::filesystem::path& path);

// For a file about to replace a held one under its name: opens and locks
// the file at `replacement`, so that it is held from the moment it takes
// the name; returns the descriptor to hand to Replaced, -1 when the path is
// not held (or the lock cannot be taken: a file system without locks).
int HoldReplacement(const std::filesystem::path& path, const std::filesystem::path& replacement);
// The replacement now stands under the path: it is held there in place of
// the file it replaced. A descriptor of -1 changes nothing.
void Replaced(const std::filesystem::path& path, int replacementDescriptor);

// Lets go of the file under the path, once its name is removed.
void LetGo(const std::filesystem::path& path);

// Removes from the folder what programs that ended without tidying up left
// there: each file that isOwnName says a program of ours makes, unless a
// live process holds it, together with the files beside it (those whose
// names continue its name with one of the endings); and such files beside
// one that is gone. Only the user's own regular files go, never links or
// folders, whatever their names. Never throws.
void RemoveLeftBehind(const std::filesystem::path& folder,
                      const std::function<bool(std::string_view)>& isOwnName,
                      const std::vector<std::string>& endings);

} // namespace Vantrell::Merrow::HeldFiles
