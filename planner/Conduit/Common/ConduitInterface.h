// VantConduit::ConduitInterface: what one HotSync gives the conduit: the
// host's progress display, the sync properties with the HotSync user's
// folder, the HotSync log, and a way to let the host breathe.
#pragma once

#include <HotSync/SyncMgr.h>

#include <cstdint>
#include <filesystem>

namespace VantConduit {

class ConduitInterface {
public:
    using ProgressCallback = std::int32_t (*)(const char*);
    // The yield clock: seconds on a steady scale.
    using Clock = double (*)();

    // One per HotSync: the handheld's directory is read afresh in it.
    ConduitInterface(ProgressCallback callback, CSyncProperties& properties);
    virtual ~ConduitInterface();
    ConduitInterface(const ConduitInterface&) = delete;
    ConduitInterface& operator=(const ConduitInterface&) = delete;

    virtual void DisplayProgressMessage(const char* text);

    FSSpec GetUserDirectory() const { return mProperties.m_UserDirFSSpec; }
    // Throws ErrorCodeException (type unknown) when the folder cannot be
    // named by a path.
    std::filesystem::path GetUserDirectoryAsPath() const;
    // Formats with printf rules and adds the text to the HotSync log (the
    // result is ignored) and the debug output. Text past 1023 bytes is cut
    // before the character that would cross that mark.
    static void LogMessage(Activity activity, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    // Lets the host run, at most every quarter second; a failure of the host
    // throws SyncErrorCodeException.
    static void YieldCycles();
    // Replaces the yield clock (null: the steady clock) and forgets when the
    // host last ran; for tests.
    static void SetClock(Clock clock);

    CSyncProperties& GetSyncProperties() const { return mProperties; }

protected:
    ProgressCallback mProgressCallback;
    CSyncProperties& mProperties;
};

// The Mac form: progress as CFStrings.
class MacintoshConduitInterface : public ConduitInterface {
public:
    using StringProgressCallback = std::int32_t (*)(CFStringRef);

    MacintoshConduitInterface(StringProgressCallback callback, CSyncProperties& properties);
    ~MacintoshConduitInterface() override;

    void DisplayProgressMessage(const char* text) override;

private:
    StringProgressCallback mStringCallback;
};

// The text cut to at most the limit's bytes, never inside a UTF-8 character.
std::string CutAtCharacter(const std::string& text, std::size_t limit);

} // namespace VantConduit
