#include "storage/SchemaProbe.h"

#include "Platform/DataFormatError.h"
#include "Platform/EndRequest.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Vantrell/LaunchBundleRelativeApplication.h"
#include "Vantrell/Process.h"
#include "storage/SQLite.h"

#include <MacErrors.h>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include <sys/wait.h>

namespace Vantrell::Merrow {

namespace {

constexpr char kProbe[] = "MerrowSchemaProbe";
// Below this size no definitions a file can hold take SQLite more than a
// fraction of a second to load (a thousand indexes on one table, a hundred
// indexes of a thousand columns each on a table of two thousand): the file
// is opened at once.
constexpr std::uintmax_t kProbedBytes = 1024 * 1024;
// How often the wait for the probe looks whether an end was asked for.
constexpr std::chrono::milliseconds kLook{10};
// The probe's own exit statuses (see its main.cpp).
constexpr int kProbeMisused = 2;

std::uintmax_t BytesWithCompanions(const std::filesystem::path& file) {
    std::uintmax_t bytes = 0;
    for (const char* suffix : {"", "-journal", "-wal"}) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file.string() + suffix, error);
        if (!error) {
            bytes += size;
        }
    }
    return bytes;
}

// Why the file is refused, in words that continue "because".
std::string TooCostlyCause() {
    return MacFramework::String::Localized(
               "SQLite would need more time or memory to read the list of its tables and "
               "indexes than any document needs: another program may have added a great many "
               "of them to it (thousands of indexes on one table, say). Remove what the other "
               "program added with a SQLite tool (such as sqlite3), or open a copy of the "
               "document without it",
               "why a SQLite document whose schema is too costly to load is refused")
        .to_utf8();
}

} // namespace

void RequireLoadableSchema(const std::filesystem::path& file) {
    if (BytesWithCompanions(file) < kProbedBytes) {
        return;
    }
    const std::filesystem::path probe = Vantrell::HelperProgram(kProbe);
    Vantrell::Process process(probe.c_str());
    process.AddArgument(file);
    if (probe.empty() || process.Execute() < 0) {
        std::fprintf(stderr, "Merrow: the helper program %s could not be run\n", kProbe);
        ThrowErrorCodeException(ErrorCodeException::kUnknown, fnfErr);
    }
    while (!process.HasEnded()) {
        if (VantPlatform::IsEndRequested()) {
            process.Signal(SIGKILL);
            process.Wait();
            throw Vantrell::SQLite::Exception(SQLITE_INTERRUPT, "interrupted");
        }
        std::this_thread::sleep_for(kLook);
    }
    const int status = process.GetStatus();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kProbeMisused) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, fnfErr);
    }
    std::fprintf(stderr,
                 "Merrow: %s: SQLite could not load its definitions within the bounds of time "
                 "and memory (the probe %s %d)\n",
                 file.c_str(), WIFSIGNALED(status) ? "ended by signal" : "exited with",
                 WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    throw DataFormatError(TooCostlyCause());
}

} // namespace Vantrell::Merrow
