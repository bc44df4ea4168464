/*
 * Fetches a whole preference from the handheld in two calls and presents it as a byte stream. The
 * bytes live in the first base class, so they outlast the stream base that points into them.
 */
#include "Conduit/Common/PalmHotSyncPrefsInputStream.h"

#include "Conduit/Common/SyncErrorCodeException.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

namespace {

// Asks for the size first, then reads the bytes into a buffer of that size.
Detail::PalmPreferenceBytes ReadPreference(std::uint32_t creator, bool saved, std::uint16_t id) {
    auto& manager = Vantrell::HotSync::GetBestSyncManager();
    CRawPreferenceInfo preference{};
    preference.m_creator = creator;
    preference.m_prefId = id;
    preference.m_backedUp = saved ? 1 : 0;
    // The first call passes no buffer and serves to learn the size, which m_actSize returns.
    ThrowIfSyncError(manager.SyncReadAppPreference(preference));
    Detail::PalmPreferenceBytes bytes;
    bytes.mBytes.resize(preference.m_actSize);
    preference.m_pBytes = bytes.mBytes.data();
    preference.m_reqBytes = preference.m_actSize;
    ThrowIfSyncError(manager.SyncReadAppPreference(preference));
    // Trimmed to what was really returned, so the stream ends with the data.
    bytes.mBytes.resize(preference.m_retBytes);
    bytes.mVersion = preference.m_version;
    return bytes;
}

} // namespace

PalmHotSyncPrefsInputStream::PalmHotSyncPrefsInputStream(std::uint32_t creator, bool saved,
                                                         std::uint16_t id)
    : PalmHotSyncPrefsInputStream(ReadPreference(creator, saved, id)) {}

// Bases are built in the order of their declaration, so mBytes is already filled when the stream
// takes its address.
PalmHotSyncPrefsInputStream::PalmHotSyncPrefsInputStream(Detail::PalmPreferenceBytes bytes)
    : Detail::PalmPreferenceBytes(std::move(bytes))
    , ByteInputStream(mBytes.data(), static_cast<std::uint32_t>(mBytes.size())) {}
