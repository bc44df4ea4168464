// The engine's exceptions as the system's own: every call of the client
// layer into the sync engine catches ISyncException and throws
// ErrorCodeException from the caller's place, with the engine's name and
// reason as its message (also written to the log).
#pragma once

#include <source_location>

class ISyncException;

namespace Vantrell::SyncServices {

[[noreturn]] void
RethrowSyncException(const ISyncException& exception,
                     std::source_location where = std::source_location::current());

// Runs the engine call, rethrowing its exceptions.
template <typename Call>
auto CallEngine(Call&& call, std::source_location where = std::source_location::current())
    -> decltype(call());

} // namespace Vantrell::SyncServices

#include <SyncServices/ISyncException.h>

template <typename Call>
auto Vantrell::SyncServices::CallEngine(Call&& call, std::source_location where)
    -> decltype(call()) {
    try {
        return call();
    } catch (const ISyncException& exception) {
        RethrowSyncException(exception, where);
    }
}
