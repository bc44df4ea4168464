/*
 * Keeps name and reason apart and joins them for what().
 */
#include <SyncServices/ISyncException.h>

ISyncException::ISyncException(const std::string& name, const std::string& reason)
    : std::runtime_error(name + ": " + reason)
    , mName(name)
    , mReason(reason) {}
