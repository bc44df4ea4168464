// The probe of recorded file names (check-recorded-paths): the code names
// its files each way the programs' error reports do.
#include <source_location>

#include "RecordedPathsHeader.h"

namespace {

const char* CallerFileName(std::source_location where = std::source_location::current()) {
    return where.file_name();
}

} // namespace

const char* SourceFileName() {
    return __FILE__;
}

const char* CalledFromFileName() {
    return CallerFileName();
}

const char* IncludedFileName() {
    return HeaderFileName();
}
