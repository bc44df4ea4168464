// MerrowSchemaProbe: loads the definitions (the schema) of a SQLite file
// from outside, as the first statement on the file would, under a bound of
// processor time and of memory. SQLite loads a file's definitions at its
// first statement, in one call that no budget or safe point reaches, at a
// cost that grows with the square of the indexes of one table: the program
// opens a large file only once this has loaded them within the bounds.
//
// Usage: MerrowSchemaProbe <file>. Exits 0 once SQLite loaded the
// definitions or refused them (the program then meets the same refusal at
// once); 3 when they need more memory than the bound; 2 when it was not
// started as it should be. Past the time the system ends it (SIGXCPU, then
// SIGKILL), and so does the end of the process that started it.
#include <sqlite3.h>

#include <sys/prctl.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The processor time loading may take: a document of ours loads its
// definitions in a thousandth of this, and one holding ten thousand tables
// of another program in a twentieth.
constexpr rlim_t kSeconds = 2;
// The memory SQLite may take for them.
constexpr sqlite3_int64 kHeapBytes = 256LL * 1024 * 1024;
// The address space of the whole process, where the build allows one (the
// sanitizers reserve terabytes of it).
constexpr rlim_t kAddressSpace = 1024ULL * 1024 * 1024;

constexpr int kOutOfMemory = 3;
constexpr int kMisused = 2;

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MERROW_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MERROW_SANITIZED 1
#endif

bool Limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    return ::setrlimit(resource, &limit) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: MerrowSchemaProbe <file>\n", stderr);
        return kMisused;
    }
    // Ends with the program that asked; a core of a probe ended for its
    // time would only fill the disk.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!Limit(RLIMIT_CORE, 0, 0) || !Limit(RLIMIT_CPU, kSeconds, kSeconds + 1)) {
        std::perror("MerrowSchemaProbe: setrlimit");
        return kMisused;
    }
#ifndef MERROW_SANITIZED
    if (!Limit(RLIMIT_AS, kAddressSpace, kAddressSpace)) {
        std::perror("MerrowSchemaProbe: setrlimit");
        return kMisused;
    }
#endif
    sqlite3_hard_heap_limit64(kHeapBytes);
    // Opened as the program opens such a file: for writing, so that a
    // journal a writer left is applied here as it would be there.
    sqlite3* database = nullptr;
    int result =
        sqlite3_open_v2(argv[1], &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_db_config(database, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(database, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(database, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        result =
            sqlite3_exec(database, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    sqlite3_close(database);
    return result == SQLITE_NOMEM ? kOutOfMemory : 0;
}
