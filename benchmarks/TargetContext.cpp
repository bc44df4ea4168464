// The target data sets of the insert benchmarks, in a file of its own: the
// SQLite store links SQLite, which the programs that time opening a desktop
// document must not load for nothing.
#include "GeneratedDocument.h"

#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

std::unique_ptr<Context> MakeTargetContext(std::int64_t kind,
                                           const std::filesystem::path& sqliteFile) {
    if (kind == 0) {
        return std::make_unique<DesktopContext>(false);
    }
    if (sqliteFile.empty()) {
        return std::make_unique<SQLiteContext>();
    }
    std::filesystem::remove(sqliteFile);
    return std::make_unique<SQLiteContext>(sqliteFile.c_str(), false);
}
