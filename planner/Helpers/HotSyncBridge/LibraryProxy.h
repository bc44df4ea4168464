// Vantrell::HotSync::LibraryProxy: HotSyncBridge's library, loaded in its
// own process and served over standard input and output.
#pragma once

#include "Vantrell/HotSync/CFMLibrary.h"
#include "Vantrell/HotSync/DescriptorBuffer.h"

#include <istream>
#include <ostream>

namespace Vantrell::HotSync {

class LibraryProxy : public CFMLibrary {
public:
    // Loads the library and opens the streams on descriptors 0 and 1.
    LibraryProxy();
    ~LibraryProxy() override;
    LibraryProxy(const LibraryProxy&) = delete;
    LibraryProxy& operator=(const LibraryProxy&) = delete;

    // The request loop (ServeRequests) until quit or the end of the input.
    void Run();

private:
    DescriptorBuffer mInputBuffer;
    DescriptorBuffer mOutputBuffer;
    std::istream mInput;
    std::ostream mOutput;
};

} // namespace Vantrell::HotSync
