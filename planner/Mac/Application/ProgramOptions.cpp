/*
 * Turns the command line into one action and a list of documents, and builds the help text. Parse
 * prints nothing and does not look at the files it collects; the caller acts on mAction, and turns
 * away names that do not exist.
 */
#include "Mac/Application/ProgramOptions.h"

#include <string_view>

namespace Vantrell::Merrow {

ProgramOptions ProgramOptions::Parse(int argc, const char* const argv[]) {
    ProgramOptions options;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // The empty test comes before argument[0], which an empty view does not have. An empty
        // argument and a lone "-" count as documents, and after "--" so does everything: "--
        // --help" yields the file "--help".
        if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
            options.mFiles.emplace_back(argument);
        } else if (argument == "--") {
            onlyFiles = true;
        } else if (argument == "--help" || argument == "-h") {
            options.mAction = Action::kHelp;
            // The first such option settles the action and the rest goes unread: "a.mwd --help
            // --bad" gives kHelp, with a.mwd still in mFiles.
            return options;
        } else if (argument == "--version") {
            options.mAction = Action::kVersion;
            return options;
        } else {
            options.mAction = Action::kUsageError;
            options.mBadOption = argument;
            return options;
        }
    }
    return options;
}

std::string ProgramOptions::Usage(const char* program) {
    return std::string("Usage: ") + program +
           " [--help] [--version] [--] [document...]\n"
           "\n"
           "Opens the documents (Merrow documents .mwd, exchange files .mwe,\n"
           "SQLite documents .mwsql, OPML and other planners' XML files) in Merrow.\n"
           "Without documents Merrow opens the favourite documents, or else a new\n"
           "document filled with sample data. When Merrow is already running, the\n"
           "documents open in that copy.\n"
           "\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "What Merrow writes on standard error also goes to its log,\n"
           "$XDG_STATE_HOME/Merrow/Merrow.log (~/.local/state/Merrow/Merrow.log when\n"
           "XDG_STATE_HOME is not set); past a megabyte it is moved aside to\n"
           "Merrow.log.old.\n";
}

} // namespace Vantrell::Merrow
