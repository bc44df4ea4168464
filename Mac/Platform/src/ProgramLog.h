// The program's log: once started, everything written through the C
// library's standard error also goes to a file in the user's state folder,
// so that a person who started the program from the desktop has the details
// an alert points to. The terminal, when there is one, still gets every
// line.
#pragma once

#include <filesystem>

namespace VantPlatform {

// $XDG_STATE_HOME/Merrow/<name>, or ~/.local/state/Merrow/<name> when the
// variable does not hold an absolute path; empty without a home.
std::filesystem::path DefaultProgramLogPath(const char* name = "Merrow.log");

// From here on, what the process writes to stderr is also appended to the
// file. The file and its folder are made when the first line comes (or
// ProgramLogFile asks), readable by the user alone; a file grown past a
// megabyte is moved aside to "<name>.old", at the opening or, while the
// program runs, before its next line (where that name takes no file, the
// older lines are dropped instead). A log no longer at its path, moved
// aside by another program or replaced by a link, is followed to a file
// of ours there. A second call changes nothing.
void StartProgramLog(const std::filesystem::path& path);
// Gives stderr back as it was; the log file is closed.
void StopProgramLog();

// The log file, made now if it is not there yet; empty when no log was
// started or the file cannot be made.
std::filesystem::path ProgramLogFile();

} // namespace VantPlatform
