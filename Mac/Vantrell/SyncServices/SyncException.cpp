/*
 * Logs an engine exception's name and reason, then throws an ErrorCodeException whose message
 * joins the two as "name: reason", reported from the source location passed in by the caller.
 */
#include "Vantrell/SyncServices/SyncException.h"

#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"

#include <SyncServices/ISyncException.h>

namespace Vantrell::SyncServices {

void RethrowSyncException(const ISyncException& exception, std::source_location where) {
    DebugBlock block('CExc', "RethrowSyncException");
    const std::string message = exception.name() + ": " + exception.reason();
    DebugBlock::Print(("name = " + exception.name()).c_str());
    DebugBlock::Print(("reason = " + exception.reason()).c_str());
    ThrowErrorCodeException(message, where);
}

} // namespace Vantrell::SyncServices
