/*
 * Resolves one exported symbol while constructing; a null connection or a failed lookup leaves the
 * address null.
 */
#include "Vantrell/CFMFunction.h"

#include <CoreServices/CodeFragments.h>

namespace Vantrell {

CFMFunction::CFMFunction(OpaqueCFragConnectionID* connection, ConstStr255Param name) {
    Ptr address = nullptr;
    if (connection != nullptr && FindSymbol(connection, name, &address, nullptr) == noErr) {
        mFunction = address;
    }
}

} // namespace Vantrell
