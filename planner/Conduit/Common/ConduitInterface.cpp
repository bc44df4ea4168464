/*
 * Connects the conduit with the HotSync host: progress text goes out through the host's callback,
 * log lines and yields through the best sync manager. Log text is formatted, cut to the limit and
 * then sent to both the HotSync log and the debug output. Yield timing is shared by the whole
 * process rather than kept in an interface object, so static callers need no instance. Host
 * failures while yielding or finding the user's folder come out as exceptions, while a missing
 * progress callback is simply skipped.
 */
#include "Conduit/Common/ConduitInterface.h"

#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <vector>

namespace VantConduit {

namespace {

constexpr double kYieldInterval = 0.25;
constexpr std::size_t kLogLimit = 1023;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct YieldState {
    ConduitInterface::Clock mClock = &SteadySeconds;
    // The smallest positive double: with any clock reading above zero, the first yield goes
    // through at once.
    double mNextYield = std::numeric_limits<double>::denorm_min();
};

YieldState& TheYieldState() {
    static YieldState sState;
    return sState;
}

} // namespace

std::string CutAtCharacter(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    // text[end] is the first byte left out. For the bytes 61 C3 A9 and a limit of 2, A9 is a
    // continuation byte, so end drops to 1, where C3 starts the character, and "a" is returned.
    std::size_t end = limit;
    // Back up over continuation bytes to the start of the character that
    // does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

ConduitInterface::ConduitInterface(ProgressCallback callback, CSyncProperties& properties)
    : mProgressCallback(callback)
    , mProperties(properties) {
    PalmDatabaseInfo::ForgetDirectory();
}

ConduitInterface::~ConduitInterface() = default;

void ConduitInterface::DisplayProgressMessage(const char* text) {
    if (mProgressCallback != nullptr) {
        mProgressCallback(text);
    }
}

std::filesystem::path ConduitInterface::GetUserDirectoryAsPath() const {
    FSRef ref;
    OSErr status = FSpMakeFSRef(&mProperties.m_UserDirFSSpec, &ref);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
    // A path that does not fit in this buffer is reported as an error, not shortened.
    UInt8 path[1024];
    const OSStatus converted = FSRefMakePath(&ref, path, sizeof path);
    if (converted != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, converted);
    }
    return std::filesystem::path(reinterpret_cast<const char*>(path));
}

void ConduitInterface::LogMessage(Activity activity, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list counting;
    // Formatting uses up a va_list, so the measuring pass works on a copy and leaves the original
    // for the real one.
    va_copy(counting, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    // One byte more for the terminator. A negative length, which reports a formatting error, still
    // gives a valid one-byte buffer.
    std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    va_end(arguments);
    const std::string text = CutAtCharacter(buffer.data(), kLogLimit);
    Vantrell::HotSync::GetBestSyncManager().LogAddEntry(text.c_str(), activity, 0);
    DebugBlock::Print(text.c_str());
}

void ConduitInterface::YieldCycles() {
    YieldState& state = TheYieldState();
    const double now = state.mClock();
    if (now < state.mNextYield) {
        return;
    }
    // Runs before the next time is set, so after a failure the following call tries again instead
    // of waiting. With a yield at 10.0, a call at 10.2 returns early and one at 10.25 reaches the
    // host.
    ThrowIfSyncError(Vantrell::HotSync::GetBestSyncManager().SyncYieldCycles(1));
    state.mNextYield = now + kYieldInterval;
}

void ConduitInterface::SetClock(Clock clock) {
    YieldState& state = TheYieldState();
    state.mClock = clock != nullptr ? clock : &SteadySeconds;
    // Times from two clocks cannot be compared: a limit left from a clock at 5000 would block
    // yields on one starting near 0.
    state.mNextYield = std::numeric_limits<double>::denorm_min();
}

MacintoshConduitInterface::MacintoshConduitInterface(StringProgressCallback callback,
                                                     CSyncProperties& properties)
    : ConduitInterface(nullptr, properties)
    , mStringCallback(callback) {}

MacintoshConduitInterface::~MacintoshConduitInterface() = default;

void MacintoshConduitInterface::DisplayProgressMessage(const char* text) {
    if (mStringCallback == nullptr) {
        ConduitInterface::DisplayProgressMessage(text);
        return;
    }
    const MacFramework::String string(text, MacFramework::String::GetSystemEncoding());
    mStringCallback(string.Get());
}

} // namespace VantConduit
