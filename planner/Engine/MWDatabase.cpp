/*
 * Counts a record that was given a new identity on reading, and logs its kind, name and old
 * identity to standard error.
 */
#include "Engine/MWDatabase.h"

#include <cstdio>

void MWDatabase::IdentityGivenOnRead(const char* kind, const std::string& name, std::uint64_t old) {
    ++mIdentitiesGiven;
    std::fprintf(stderr,
                 "Merrow: the %s \u201C%s\u201D was stored under the identity %llu, which it "
                 "cannot have or another %s holds; it is kept under a new one\n",
                 kind, name.c_str(), static_cast<unsigned long long>(old), kind);
}
