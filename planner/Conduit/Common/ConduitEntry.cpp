/*
 * Carries a plug-in call into the conduit and turns what comes back into plain values the host can
 * take. Settings go to the remote calls, the date book and the sync manager choice as state
 * outside any object, so they must be applied before a HotSync runs. A run passes its interface to
 * the driver; an exception stops here, is sorted by type, logged and replaced by a fixed code.
 * Strings are handed out as new Core Foundation objects.
 */
#include "Conduit/Common/ConduitEntry.h"

#include "Conduit/Common/ClassicDateBookDB.h"
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/HotSyncLog.h"
#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Common/MerrowConduit.h"
#include "Conduit/Common/PalmRemoteCalls.h"
#include "Platform/ErrorCodeException.h"

#include <CoreFoundation/CFString.h>

#include <exception>
#include <string>

namespace {

constexpr std::int32_t kUnknownFailure = 0x4001;

// The lines the sync driver writes for an exception it catches.
void LogEscapedException() {
    using Vantrell::Debugging::DebugDestination;
    // Rethrows the exception being handled to sort it by type, so this may be called only from
    // inside a catch block; with no active exception, throw; ends the process. Clauses are tried
    // in order, so the error-code form, which knows its file and line, is matched ahead of the
    // general one.
    try {
        throw;
    } catch (const ErrorCodeException& error) {
        if (!error.GetMessage().empty()) {
            DebugDestination::Write(Vantrell::Debugging::kConduitMessages, error.GetMessage());
        }
        DebugDestination::Write(Vantrell::Debugging::kConduitErrorMessages,
                                std::string(error.what()) + ": thrown from " + error.GetFile() +
                                    ", line " + std::to_string(error.GetLine()) + ".  Error code " +
                                    std::to_string(error.GetErrorCode()) + ".");
    } catch (const std::exception& error) {
        DebugDestination::Write(Vantrell::Debugging::kConduitErrorMessages,
                                std::string("Unhandled exception: ") + error.what() + ".");
    } catch (std::int32_t code) {
        // Codes are written in decimal: a thrown 0x4001 reads as 16385.
        DebugDestination::Write(Vantrell::Debugging::kConduitErrorMessages,
                                "Unhandled exception.  Error code " + std::to_string(code) + ".");
    } catch (...) {
        DebugDestination::Write(Vantrell::Debugging::kConduitErrorMessages, "Unhandled exception.");
    }
}

// The caller owns the string under Core Foundation's Create rule and must release it.
CFStringRef CreateASCIIString(const char* text) {
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingASCII);
}

} // namespace

void ConduitEntry::Configure(const PlugInSettings& settings) {
    PalmRemoteCalls::SetInitialCallbackBufferSize(settings.mInitialCallbackBufferSize);
    VantConduit::ClassicDateBookDB::SetMatchEventResultSize(settings.mMatchEventResultSize);
    Vantrell::HotSync::SetSyncManagerChoice(settings.mSyncManagerChoice);
}

ConduitEntry::Scope::Scope(std::uint32_t category, const char* name)
    : mLog(Vantrell::Debugging::kAllMessages, "Merrow conduit")
    , mBlock(category, name) {}

// Members go in reverse order: the debug block closes while the log destination still stands, so
// its end can still be written there.
ConduitEntry::Scope::~Scope() = default;

CFStringRef ConduitEntry::CopyConduitName() {
    return CreateASCIIString(kName);
}

CFStringRef ConduitEntry::CopyActionString(CSyncPreference& preference) {
    const char* action = "";
    try {
        const MWHotSyncSettings settings(preference);
        switch (settings.GetCurrentSyncType()) {
        case eDesktopOverwritesHandheld:
            action = "Macintosh overwrites Handheld";
            break;
        case eDoNothing:
            action = "Do nothing";
            break;
        case eHandheldOverwritesDesktop:
            action = "Handheld overwrites Macintosh";
            break;
        // Any sync type not named above reads as a synchronization.
        default:
            action = "Synchronize";
            break;
        }
    } catch (...) {
        action = "";
    }
    return CreateASCIIString(action);
}

std::int32_t ConduitEntry::RunHotSync(VantConduit::ConduitInterface& conduit) {
    std::int32_t result = kUnknownFailure;
    try {
        DebugBlock::Print("calling MerrowConduit::OpenConduit");
        result = MerrowConduit::OpenConduit(conduit);
    } catch (...) {
        // The HotSync log is the user's only view of a HotSync: what the
        // driver could not handle itself goes there too.
        try {
            // The destination has to exist before the lines are written, and it lasts just for
            // this block. Opening it or writing may itself throw, which the handler below swallows
            // so that the run still answers a code.
            const Vantrell::Debugging::HotSyncLog hotSyncLog(Vantrell::Debugging::kAllMessages);
            LogEscapedException();
        } catch (...) {
        }
        result = kUnknownFailure;
    }
    // Covers both a failure code returned by the driver and an exception caught above.
    if (result != 0) {
        try {
            VantConduit::ConduitInterface::LogMessage(kActivityText, "Merrow conduit version %s",
                                                      kVersion);
        } catch (...) {
        }
    }
    return result;
}
