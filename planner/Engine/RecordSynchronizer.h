// What the synchronizers of the data set's record kinds share: the two data
// sets and, for each, its modification stamp at the last meeting with the
// other, after which a change counts as new.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/Synchronizer.h"

#include <cstdint>

class Context;

namespace Vantrell::Merrow {

class RecordSynchronizer : public Vantrell::Synchronizer {
public:
    RecordSynchronizer(Context& local, std::uint32_t localStamp, Context& remote,
                       std::uint32_t remoteStamp);

    ContextID GetLocalContextID() const;
    ContextID GetRemoteContextID() const;

protected:
    // The local, then the remote data set's consistency check.
    void SanityCheck(SanityChecker& checker) override;
    bool SupportsLocalAnnotations() override;
    bool SupportsRemoteAnnotations() override;

    Context& mLocalContext;
    std::uint32_t mLocalStamp;
    Context& mRemoteContext;
    std::uint32_t mRemoteStamp;
};

} // namespace Vantrell::Merrow
