/*
 * Connects the library to descriptors 0 and 1; each stream works through a buffer member declared
 * before it, so the buffer outlives the stream.
 */
#include "Helpers/HotSyncBridge/LibraryProxy.h"

#include "Helpers/HotSyncBridge/RequestLoop.h"

namespace Vantrell::HotSync {

LibraryProxy::LibraryProxy()
    : mInputBuffer(0, DescriptorBuffer::Direction::kRead)
    , mOutputBuffer(1, DescriptorBuffer::Direction::kWrite)
    , mInput(&mInputBuffer)
    , mOutput(&mOutputBuffer) {}

LibraryProxy::~LibraryProxy() = default;

void LibraryProxy::Run() {
    ServeRequests(*this, mInput, mOutput);
}

} // namespace Vantrell::HotSync
