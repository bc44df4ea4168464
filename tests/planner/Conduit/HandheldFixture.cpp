#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <CoreServices/CodeFragments.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

HandheldHooks& HandheldHooks::Get() {
    // The lambda runs at the first call only. If the library can't be loaded, the hooks stay null
    // and later calls return the same nulls without another attempt.
    static HandheldHooks sHooks = [] {
        // Before the sync manager first loads it.
        ::setenv("MERROW_HOTSYNC_LIBRARY", MERROW_TEST_HOTSYNC_LIBRARY, 1);
        HandheldHooks hooks;
        CFragConnectionID connection = nullptr;
        Ptr main = nullptr;
        Str255 error;
        // A Pascal string starts with its length: octal 016 is 14, the characters in
        // "HotSyncLib.PPC".
        if (GetSharedLibrary(reinterpret_cast<ConstStr255Param>("\016HotSyncLib.PPC"),
                             kPowerPCCFragArch, kReferenceCFrag, &connection, &main,
                             error) != noErr) {
            return hooks;
        }
        auto find = [&](const char* name) {
            Str255 pascal;
            pascal[0] = static_cast<unsigned char>(std::strlen(name));
            std::memcpy(pascal + 1, name, pascal[0]);
            Ptr address = nullptr;
            FindSymbol(connection, pascal, &address, nullptr);
            return static_cast<void*>(address);
        };
        hooks.mAttach = reinterpret_cast<SInt32 (*)(const char*)>(find("HandheldAttach"));
        hooks.mFailNthCall = reinterpret_cast<void (*)(UInt32)>(find("HandheldFailNthCall"));
        hooks.mCountedCalls = reinterpret_cast<UInt32 (*)()>(find("HandheldCountedCalls"));
        hooks.mYields = reinterpret_cast<UInt32 (*)()>(find("HandheldYields"));
        return hooks;
    }();
    return sHooks;
}

void HandheldTest::SetUp() {
    ScratchFolder::SetUp();
    ASSERT_NE(HandheldHooks::Get().mAttach, nullptr);
    AttachHandheld("user");
    // The clock is static to the class, so one installed by an earlier test would still be in
    // force here.
    VantConduit::ConduitInterface::SetClock(nullptr);
}

void HandheldTest::TearDown() {
    // The library stays loaded between tests, so the failure setting and the attached folder must
    // be undone here.
    HandheldHooks::Get().mFailNthCall(0);
    HandheldHooks::Get().mAttach(nullptr);
    ScratchFolder::TearDown();
}

std::filesystem::path HandheldTest::AttachHandheld(const std::string& user) {
    mHandheld = PathOf(user) / "Handheld";
    std::filesystem::create_directories(mHandheld);
    HandheldHooks::Get().mAttach(mHandheld.c_str());
    const std::string folder = PathOf(user).string();
    // Starting from zeroes keeps the path terminated, as at most one byte less than the field is
    // copied.
    mProperties = CSyncProperties{};
    std::strncpy(mProperties.m_UserDirFSSpec.path, folder.c_str(),
                 sizeof mProperties.m_UserDirFSSpec.path - 1);
    return mHandheld;
}

void HandheldTest::MakeApplication(std::uint16_t version) {
    const PalmDBHandle application("Merrow", 'Dara', 'appl', version);
}

void HandheldTest::MakeHandheld() {
    MakeApplication(26);
    PalmDBHandle dateBook("DatebookDB", 'date', 'DATA', 0);
    // The categories (renamed mask, 16 names, 16 IDs, last ID, pad), the
    // start of the week and a pad.
    std::vector<unsigned char> block(278, 0);
    // The first name follows the 2-byte mask. The sizes add up as 2 + 16 × 16 + 16 + 1 + 1 + 1 + 1
    // = 278, and the other names stay empty.
    std::memcpy(block.data() + 2, "Unfiled", 7);
    CDbGenInfo info{};
    info.m_pBytes = block.data();
    info.m_TotalBytes = info.m_BytesRead = static_cast<std::uint32_t>(block.size());
    ASSERT_EQ(
        Vantrell::HotSync::GetBestSyncManager().SyncWriteDBAppInfoBlock(dateBook.GetHandle(), info),
        0);
    dateBook.CloseAfterChanges();
}

std::string HandheldTest::DumpWithPeer(const std::filesystem::path& file,
                                       const std::string& options) {
    // Scratch paths hold no quote.
    return RunPeerScript("dump-pdb.pl", options + " '" + file.string() + "'");
}

std::string HandheldTest::RunPeerScript(const std::string& script, const std::string& arguments) {
    // Errors are merged into the output, so Perl's own message reaches the failing test. The
    // arguments go to the shell as they are; callers quote them.
    const std::string command =
        std::string("perl '") + MERROW_TEST_DATA_FOLDER + "/" + script + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "failed to start";
    }
    std::string output;
    std::array<char, 4096> buffer;
    while (std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), read);
    }
    // This is the wait status, not the bare exit code: a script that exits with 1 is reported as
    // "failed 256".
    const int status = ::pclose(pipe);
    return status == 0 ? output : "failed " + std::to_string(status) + ": " + output;
}
