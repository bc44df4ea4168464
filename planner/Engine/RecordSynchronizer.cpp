/*
 * Ties a synchronizer to two data sets it does not own, which must both outlive it, and answers
 * questions about either side by asking that data set each time.
 */
#include "Engine/RecordSynchronizer.h"

#include "Engine/Context.h"

namespace Vantrell::Merrow {

RecordSynchronizer::RecordSynchronizer(Context& local, std::uint32_t localStamp, Context& remote,
                                       std::uint32_t remoteStamp)
    : mLocalContext(local)
    , mLocalStamp(localStamp)
    , mRemoteContext(remote)
    , mRemoteStamp(remoteStamp) {}

ContextID RecordSynchronizer::GetLocalContextID() const {
    return mLocalContext.GetContextID();
}

ContextID RecordSynchronizer::GetRemoteContextID() const {
    return mRemoteContext.GetContextID();
}

// Both data sets get the same checker; if the local check throws, the remote one is not run.
void RecordSynchronizer::SanityCheck(SanityChecker& checker) {
    mLocalContext.SanityCheck(checker);
    mRemoteContext.SanityCheck(checker);
}

bool RecordSynchronizer::SupportsLocalAnnotations() {
    return mLocalContext.SupportsAnnotations();
}

bool RecordSynchronizer::SupportsRemoteAnnotations() {
    return mRemoteContext.SupportsAnnotations();
}

} // namespace Vantrell::Merrow
