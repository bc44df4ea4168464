// Vantrell::CFMFunction: one export of a code fragment, looked up by name.
#pragma once

#include <MacTypes.h>

struct OpaqueCFragConnectionID;

namespace Vantrell {

// The export's address, or null when the connection is null or the fragment
// has no export of that name. Fragments are native code here: the address
// is called directly.
class CFMFunction {
public:
    CFMFunction(OpaqueCFragConnectionID* connection, ConstStr255Param name);

    void* GetFunction() const { return mFunction; }

private:
    void* mFunction = nullptr;
};

} // namespace Vantrell
