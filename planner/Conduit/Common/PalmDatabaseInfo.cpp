/*
 * Looks up handheld databases in a directory that is held in one static object and filled on
 * demand. A lookup goes through ReadList, which needs the card's database counts first, and copies
 * the matching entry, so the object outlives ForgetDirectory. Versions are answered from that
 * copy, while sizes and record counts ask the handheld anew on each call.
 */
#include "Conduit/Common/PalmDatabaseInfo.h"

#include "Conduit/Common/SyncErrorCodeException.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <vector>

namespace VantConduit {

namespace {

// Each flag is set only after its read has succeeded, so a failure leaves the part unread for the
// next try.
struct Directory {
    bool mCardRead = false;
    CCardInfo mCard{};
    bool mListRead = false;
    std::vector<CDbList> mList;
};

Directory& TheDirectory() {
    static Directory sDirectory;
    return sDirectory;
}

const std::vector<CDbList>& ReadList() {
    Directory& directory = TheDirectory();
    if (directory.mListRead) {
        return directory.mList;
    }
    const CCardInfo& card = PalmDatabaseInfo::GetCardInfo();
    std::vector<CDbList> list(std::size_t{card.m_RamDbCount} + card.m_RomDbCount);
    // The manager takes the count by reference and may lower it. If 5 RAM and 2 ROM databases are
    // expected but 4 RAM entries come back, the ROM entries start at index 4 and the resize leaves
    // 6, with no blank entry between them.
    int ram = card.m_RamDbCount;
    auto& manager = Vantrell::HotSync::GetBestSyncManager();
    if (ram > 0) {
        ThrowIfSyncError(manager.SyncReadDBList(0, 0, 1, list.data(), ram));
    }
    int rom = card.m_RomDbCount;
    if (rom > 0) {
        ThrowIfSyncError(manager.SyncReadDBList(0, 0, 0, list.data() + ram, rom));
    }
    list.resize(static_cast<std::size_t>(ram) + static_cast<std::size_t>(rom));
    directory.mList = std::move(list);
    directory.mListRead = true;
    return directory.mList;
}

} // namespace

PalmDatabaseInfo::PalmDatabaseInfo(std::uint32_t creator, std::uint32_t type) {
    for (const CDbList& entry : ReadList()) {
        if (entry.m_Creator == creator && entry.m_DbType == type) {
            mEntry = entry;
            return;
        }
    }
}

const CCardInfo& PalmDatabaseInfo::GetCardInfo() {
    Directory& directory = TheDirectory();
    if (!directory.mCardRead) {
        CCardInfo card{};
        ThrowIfSyncError(Vantrell::HotSync::GetBestSyncManager().SyncReadSingleCardInfo(card));
        directory.mCard = card;
        directory.mCardRead = true;
    }
    return directory.mCard;
}

void PalmDatabaseInfo::ForgetDirectory() {
    // References returned earlier by GetCardInfo stay valid but now show zeroed data.
    TheDirectory() = Directory();
}

// Both version tests are false when the database was not found, so two false answers do not prove
// an equal version.
bool PalmDatabaseInfo::NewerThanVersion(std::uint16_t version) const {
    return mEntry && mEntry->m_Version > version;
}

bool PalmDatabaseInfo::OlderThanVersion(std::uint16_t version) const {
    return mEntry && mEntry->m_Version < version;
}

bool PalmDatabaseInfo::Query(SyncDatabaseInfoType& info) const {
    if (!mEntry) {
        return false;
    }
    SyncFindDbByTypeCreatorParams params{};
    // Asks for the sizes as well, which the two callers below return.
    params.m_bOptFlags = kSyncFindOptionGetSize;
    params.m_bSrchFlags = kSyncFindSearchNew | kSyncFindSearchLatest;
    params.m_dwType = mEntry->m_DbType;
    params.m_dwCreator = mEntry->m_Creator;
    info = SyncDatabaseInfoType{};
    return Vantrell::HotSync::GetBestSyncManager().SyncFindDbByTypeCreator(params, info) == 0;
}

std::uint32_t PalmDatabaseInfo::GetTotalSize() const {
    SyncDatabaseInfoType info;
    return Query(info) ? info.m_dwTotalBytes : 0;
}

std::uint32_t PalmDatabaseInfo::RecordCount() const {
    SyncDatabaseInfoType info;
    return Query(info) ? info.m_dwNumRecords : 0;
}

} // namespace VantConduit
