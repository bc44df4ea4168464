// The scripted application (ScriptedApplication/) run as a child process
// for a test, with its standard output, one line per event it took, on a
// pipe.
#pragma once

#include "Support/ChildProgram.h"

#include <string>
#include <vector>

class ScriptedApplicationProcess : public ChildProgram {
public:
    // Starts it with the arguments; true once it listens.
    bool Start(const std::vector<std::string>& arguments) {
        return ChildProgram::Start(MERROW_TEST_SCRIPTED_APPLICATION, arguments) &&
               Line() == "ready";
    }

    // Its next line; "(none)" when none comes within 30 seconds.
    std::string Line() {
        std::string line;
        return ReadLine(line) ? line : "(none)";
    }
};
