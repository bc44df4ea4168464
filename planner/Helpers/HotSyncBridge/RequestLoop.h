// Serving the HotSync user library over the pipe protocol: one request read,
// answered and flushed at a time.
#pragma once

#include <iosfwd>

namespace Vantrell::HotSync {

class LibraryProtocol;

// Reads requests from the input and writes each reply to the output until
// the quit command, the end of the input, or a failure of either stream.
// A command byte outside the protocol is skipped without a reply. A request
// cut short, or with a field longer than the protocol allows, is not
// answered and ends the loop: the library is not called with half its
// arguments. Any exception ends the loop quietly.
void ServeRequests(LibraryProtocol& library, std::istream& input, std::ostream& output);

} // namespace Vantrell::HotSync
