// The command line of the Merrow program: the options it knows and the
// documents it opens.
#pragma once

#include <string>
#include <vector>

namespace Vantrell::Merrow {

struct ProgramOptions {
    enum class Action { kRun, kHelp, kVersion, kUsageError };

    Action mAction = Action::kRun;
    // The documents named, in order.
    std::vector<std::string> mFiles;
    // The option that was not understood, for kUsageError.
    std::string mBadOption;

    // "--" ends the options: what follows are documents, even when they
    // start with "-".
    static ProgramOptions Parse(int argc, const char* const argv[]);
    static std::string Usage(const char* program);
};

} // namespace Vantrell::Merrow
