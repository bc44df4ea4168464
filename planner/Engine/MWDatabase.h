// The common base of a data set's record databases: it knows the data set
// that owns it, and counts the records it gave a new identity as it read
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Context;

class MWDatabase {
public:
    explicit MWDatabase(Context& context)
        : mContext(context) {}
    MWDatabase(const MWDatabase&) = delete;
    MWDatabase& operator=(const MWDatabase&) = delete;

    Context& GetContext() const { return mContext; }

    // The records read under an identity that no record of the kind may
    // have (none, or one an earlier record of the file holds), which were
    // given a new one: the data set holds them, and so no longer what its
    // file does.
    std::size_t CountIdentitiesGivenOnRead() const { return mIdentitiesGiven; }

protected:
    // Counts the record and names it in the log.
    void IdentityGivenOnRead(const char* kind, const std::string& name, std::uint64_t old);

private:
    Context& mContext;
    std::size_t mIdentitiesGiven = 0;
};
