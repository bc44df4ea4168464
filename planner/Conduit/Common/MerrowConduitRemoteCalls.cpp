// MerrowConduit's requests to the handheld application at a HotSync's
// start.
#include "Conduit/Common/MerrowConduit.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmRemoteCalls.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/ByteIOStream.h"
#include "Platform/DebugBlock.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <HotSync/SyncMgr.h>

#include <string>
#include <vector>

namespace {

// Asks Merrow on the handheld for its state and makes sure that the two sides can talk before the
// conduit goes on. The reply to the initial call is decoded from a byte buffer into the caller's
// SyncCallbackOutput, whose version must equal kProtocolVersion. If the reply shows a Date Book
// synchronization left unfinished, the handheld is asked to resume it, step by step, until it
// answers complete. Refusals leave as exceptions.
constexpr const char* kWebSite = "https://www.vantrell.com/";
constexpr std::uint16_t kProtocolVersion = 4;

void LogAddEntry(const std::string& text) {
    Vantrell::HotSync::GetBestSyncManager().LogAddEntry(text.c_str(), kActivityWarning, 0);
}

} // namespace

void MerrowConduit::GetPalmCallbackOutput(VantConduit::ConduitInterface&,
                                          SyncCallbackOutput& output) {
    DebugBlock::Print("Performing initial callback");
    std::vector<unsigned char> buffer(PalmRemoteCalls::GetInitialCallbackBufferSize(), 0);
    const std::int32_t result =
        PalmRemoteCalls::Call(PalmRemoteCalls::kInitialCallback, nullptr, 0, buffer.data(),
                              static_cast<std::uint32_t>(buffer.size()));
    // This code and the next are tested before ThrowIfSyncError, which would otherwise throw
    // without the log entries written here.
    if (result == kSyncErrBufferTooSmall) {
        VantConduit::ConduitInterface::LogMessage(kActivityWarning,
                                                  "Received 'Buffer too small' warning.");
        ThrowSyncErrorCodeException(result);
    }
    if (result == kSyncErrUnknownRequest) {
        LogAddEntry("The Merrow conduit cannot communicate with Merrow on your Palm handheld. "
                    "This may mean that you have not upgraded to Merrow for Palm OS version 3.0, "
                    "or that you have moved Merrow to an external memory card. Please install "
                    "Merrow 3.0 or later to the internal memory of your Palm handheld.");
        throw StopSyncing(0);
    }
    ThrowIfSyncError(result);

    ByteInputStream stream(buffer.data(), SyncCallbackOutput::kSize);
    output.Read(stream);
    // Either direction of difference stops the HotSync, and the direction picks the side to
    // update: a reply of 3 names Merrow on the Palm, a reply of 5 names the conduit.
    if (output.mVersion != kProtocolVersion) {
        const char* lacking =
            output.mVersion < kProtocolVersion ? "Merrow on the Palm" : "the Merrow conduit";
        LogAddEntry(std::string("You are not running the latest version of ") + lacking +
                    ". Please visit " + kWebSite + " and download the latest version.");
        throw StopSyncing(kSyncErrUnknown);
    }
    if (output.mDateBookState.mState == DateBookSyncState::kComplete) {
        VantConduit::ConduitInterface::YieldCycles();
        return;
    }

    DebugBlock block('Cond', "Finishing imcomplete DateBookSync");
    unsigned char step[SyncCallbackResumeState::kSize] = {};
    SyncCallbackResumeState request;
    request.mState = output.mDateBookState;
    ByteOutputStream out(step, sizeof step);
    request.Write(out);
    // A handheld that never reports the synchronization complete would hold
    // the HotSync for ever.
    for (int steps = 0;; ++steps) {
        // Tested before the call, so at most kMaximumResumeSteps calls are made.
        if (steps == kMaximumResumeSteps) {
            VantConduit::ConduitInterface::LogMessage(
                kActivityWarning,
                "Merrow on your Palm handheld did not finish its Date Book synchronization "
                "after %d steps. Please run Merrow on your handheld and HotSync again.",
                kMaximumResumeSteps);
            throw StopSyncing(kSyncErrUnknown);
        }
        VantConduit::ConduitInterface::YieldCycles();
        // One buffer carries both request and reply, so an answer goes back unchanged as the next
        // request; only the first request is built here, from the state in the initial reply.
        ThrowIfSyncError(PalmRemoteCalls::Call(PalmRemoteCalls::kResumeDateBookSync, step,
                                               sizeof step, step, sizeof step));
        ByteInputStream in(step, sizeof step);
        SyncCallbackResumeState answer;
        answer.Read(in);
        // Only this local answer learns of the completion; output keeps the state the handheld
        // first reported.
        if (answer.mState.mState == DateBookSyncState::kComplete) {
            break;
        }
    }
    VantConduit::ConduitInterface::YieldCycles();
}
