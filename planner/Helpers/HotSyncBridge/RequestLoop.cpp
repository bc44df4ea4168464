/*
 * Turns a stream of command bytes into library calls and writes the results back. ServeRequests
 * reads one command byte and hands it to Serve, which reads that command's arguments, makes the
 * call and writes the reply. Wherever a call returns a status, it goes out first and the values
 * follow, so the order and width of the fields here must match what the client reads.
 */
#include "Helpers/HotSyncBridge/RequestLoop.h"

#include "Vantrell/HotSync/LibraryProtocol.h"
#include "Vantrell/HotSync/Wire.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <MacErrors.h>

#include <istream>
#include <ostream>
#include <string>

namespace Vantrell::HotSync {

namespace {

// Answers one request whose command byte was read; false when the loop
// ends (quit, or the arguments could not be read).
bool Serve(LibraryProtocol& library, std::uint8_t command, std::istream& in, std::ostream& out) {
    using namespace Wire;
    // Results start at zero and are sent even when a call fails: the client can read the same
    // fields whatever the status.
    std::uint16_t index = 0;
    std::uint16_t value = 0;
    std::uint16_t other = 0;
    std::uint32_t userID = 0;
    std::uint32_t key = 0;
    switch (command) {
    case kIsAvailable:
        PutByte(out, library.IsAvailable() ? 1 : 0);
        break;
    case kGetUserCount:
        // The call must finish before the next statement sends the count it fills in.
        PutI32(out, library.GetUserCount(value));
        PutU16(out, value);
        break;
    case kQuit:
        return false;
    case kGetLibVersion:
        PutI32(out, library.GetLibVersion(value, other));
        PutU16(out, value);
        PutU16(out, other);
        break;
    case kGetUserID:
        if (!GetU16(in, index)) {
            return false;
        }
        PutI32(out, library.GetUserID(index, userID));
        PutU32(out, userID);
        break;
    case kCopyUserName:
    case kCopyUserNameByID: {
        // The index takes 16 bits and the user ID 32; reading the wrong width would leave the
        // input out of step for the next command.
        if (command == kCopyUserName ? !GetU16(in, index) : !GetU32(in, userID)) {
            return false;
        }
        CFStringRef name = nullptr;
        const std::int32_t status = command == kCopyUserName
                                        ? library.CopyUserName(index, name)
                                        : library.CopyUserNameByID(userID, name);
        PutI32(out, status);
        // A failed call or a null name still sends a field, an empty one, because the client
        // expects it after the status.
        PutField(out, status == noErr && name != nullptr ? StringBytes(name) : std::string());
        // Released whatever the status, since a name may have been handed over.
        if (name != nullptr) {
            CFRelease(name);
        }
        break;
    }
    case kCopyFilesToInstallFolder:
    case kCopyUserDirectory: {
        if (!GetU32(in, userID)) {
            return false;
        }
        CFURLRef folder = nullptr;
        const std::int32_t status = command == kCopyUserDirectory
                                        ? library.CopyUserDirectory(userID, folder)
                                        : library.CopyFilesToInstallFolder(userID, folder);
        PutI32(out, status);
        PutField(out, status == noErr && folder != nullptr ? URLBytes(folder) : std::string());
        if (folder != nullptr) {
            CFRelease(folder);
        }
        break;
    }
    case kGetIDFromName: {
        std::string bytes;
        if (!GetField(in, bytes)) {
            return false;
        }
        CFStringRef name = CreateString(bytes);
        // Text that is not UTF-8 names nobody.
        PutI32(out, name != nullptr ? library.GetIDFromName(name, userID) : paramErr);
        // When no string could be made, the library was not asked and this sends 0 after paramErr.
        PutU32(out, userID);
        if (name != nullptr) {
            CFRelease(name);
        }
        break;
    }
    case kGetUserPermSyncPreferences:
    case kGetUserTempSyncPreferences:
        if (!GetU32(in, userID) || !GetU32(in, key)) {
            return false;
        }
        PutI32(out, command == kGetUserPermSyncPreferences
                        ? library.GetUserPermSyncPreferences(userID, key, value)
                        : library.GetUserTempSyncPreferences(userID, key, value));
        PutU16(out, value);
        break;
    case kSetUserPermSyncPreferences:
    case kSetUserTempSyncPreferences:
        // Evaluated left to right, so the arguments are read in wire order, and reading stops at
        // the first one missing.
        if (!GetU32(in, userID) || !GetU32(in, key) || !GetU16(in, value)) {
            return false;
        }
        PutI32(out, command == kSetUserPermSyncPreferences
                        ? library.SetUserPermSyncPreferences(userID, key, value)
                        : library.SetUserTempSyncPreferences(userID, key, value));
        break;
    default:
        // Not a command: no reply.
        return true;
    }
    // The client may be waiting for this reply, which could otherwise stay in the stream's buffer.
    out.flush();
    return true;
}

} // namespace

void ServeRequests(LibraryProtocol& library, std::istream& input, std::ostream& output) {
    try {
        std::uint8_t command = 0;
        // Serve returns true even if its write failed; testing the output here ends the loop
        // before another request is taken.
        while (input && output && Wire::GetByte(input, command)) {
            if (!Serve(library, command, input, output)) {
                break;
            }
        }
    } catch (...) {
        // The loop ends; the program exits normally.
    }
}

} // namespace Vantrell::HotSync
