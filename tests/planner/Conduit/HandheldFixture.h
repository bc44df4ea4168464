// A HotSync user's folder with an empty handheld in it, attached to the
// stand-in Sync Manager (libHotSyncLib.so of the build) for one test; and
// helpers that reach the stand-in's own calls and the HotSync log.
#pragma once

#include "Support/ScratchFolder.h"

#include <HotSync/SyncMgr.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// The stand-in's calls outside the Sync Manager, looked up in the loaded
// library.
struct HandheldHooks {
    static HandheldHooks& Get();

    SInt32 (*mAttach)(const char*) = nullptr;
    void (*mFailNthCall)(UInt32) = nullptr;
    UInt32 (*mCountedCalls)() = nullptr;
    UInt32 (*mYields)() = nullptr;
};

class HandheldTest : public ScratchFolder {
protected:
    void SetUp() override;
    void TearDown() override;

    // Attaches another handheld folder (made when missing) of the scratch
    // folder.
    std::filesystem::path AttachHandheld(const std::string& user);
    // On the attached handheld: the application's database of that version,
    // and with it (MakeHandheld) the date book, empty.
    static void MakeApplication(std::uint16_t version);
    static void MakeHandheld();
    std::filesystem::path HandheldPath(const std::string& name) const { return mHandheld / name; }
    // The HotSync log's text.
    std::string HotSyncLog() const { return Read(mHandheld.parent_path() / "HotSync Log"); }

    // Runs the peer's dump script over the file (with the options before
    // it); its output, or the text "failed" and the status.
    static std::string DumpWithPeer(const std::filesystem::path& file,
                                    const std::string& options = "");
    // Runs one of the peer's scripts (in the tests' data folder) with the
    // arguments; its output, or the text "failed" and the status.
    static std::string RunPeerScript(const std::string& script, const std::string& arguments);

    std::filesystem::path mHandheld;
    CSyncProperties mProperties{};
};
