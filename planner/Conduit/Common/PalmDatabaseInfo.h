// VantConduit::PalmDatabaseInfo: one database of the handheld's directory,
// found by creator and type. The directory (card 0's information and its
// RAM and ROM databases) is read once per HotSync, on first use.
#pragma once

#include <HotSync/SyncMgr.h>

#include <cstdint>
#include <optional>

namespace VantConduit {

class PalmDatabaseInfo {
public:
    // The first database with both codes, RAM before ROM; none when absent.
    // Reading the directory throws SyncErrorCodeException when the handheld
    // fails; the next lookup then tries again.
    PalmDatabaseInfo(std::uint32_t creator, std::uint32_t type);

    // Card 0's information, read once per HotSync.
    static const CCardInfo& GetCardInfo();
    // Forgets the directory, so that the next lookup reads it: a new HotSync
    // (maybe of another handheld) begins.
    static void ForgetDirectory();

    bool IsFound() const { return mEntry.has_value(); }
    // The directory entry; only when found.
    const CDbList& GetEntry() const { return *mEntry; }
    bool NewerThanVersion(std::uint16_t version) const;
    bool OlderThanVersion(std::uint16_t version) const;
    // 0 when not found or when the handheld cannot say.
    std::uint32_t GetTotalSize() const;
    std::uint32_t RecordCount() const;

private:
    bool Query(SyncDatabaseInfoType& info) const;

    std::optional<CDbList> mEntry;
};

} // namespace VantConduit
