// Starting the applications that travel with Merrow (the reminder monitor),
// named by their place inside the application bundle.
#pragma once

#include <chrono>
#include <filesystem>

namespace Vantrell {

// The program that stands for the application at the path inside the
// bundle: a helper program of the main bundle's shared-support folder
// (lib/merrow). Empty when the bundle holds no such application.
std::filesystem::path BundleRelativeProgram(const char* relativePath);
// The helper program of that file name in the main bundle's shared-support
// folder (lib/merrow), whether or not it is there; empty when the folder
// cannot be named.
std::filesystem::path HelperProgram(const char* name);

// Starts the program on its own: a session of its own, standard input from
// /dev/null, this process's environment, standard output and error, and the
// root folder as its working directory. It outlives this process; when it
// ends first, its exit is collected. Answers whether it started.
bool LaunchDetached(const std::filesystem::path& program);

// Starts the program as LaunchDetached does, and waits (up to the limit)
// for it to say, through ReportStarted, that it runs: false when it could
// not be run or ended before it said so. One still silent at the limit is
// taken as started.
bool LaunchDetachedAndAwaitStart(const std::filesystem::path& program,
                                 std::chrono::milliseconds limit);
// Called by a program started with LaunchDetachedAndAwaitStart once its
// start went well; nothing for a program started otherwise.
void ReportStarted();

// Starts the bundle's application at the relative path (see
// BundleRelativeProgram) detached and waits for its start; answers whether
// it started. Dock icons and login launches do not exist here: the two
// flags change nothing.
bool LaunchBundleRelativeApplication(const char* relativePath, bool showIcon, bool autolaunch);

} // namespace Vantrell
