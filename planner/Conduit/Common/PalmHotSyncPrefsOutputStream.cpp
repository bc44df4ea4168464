/*
 * Collects a preference in memory and sends it to the handheld in one call, from Commit or else
 * from the destructor.
 */
#include "Conduit/Common/PalmHotSyncPrefsOutputStream.h"

#include "Conduit/Common/SyncErrorCodeException.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <algorithm>

PalmHotSyncPrefsOutputStream::PalmHotSyncPrefsOutputStream(std::uint32_t creator, bool saved,
                                                           std::uint16_t id, std::uint16_t version)
    : mCreator(creator)
    , mSaved(saved)
    , mID(id)
    , mVersion(version) {}

PalmHotSyncPrefsOutputStream::~PalmHotSyncPrefsOutputStream() {
    if (!mCommitted) {
        Store();
    }
}

void PalmHotSyncPrefsOutputStream::WriteData(const unsigned char* bytes, std::uint32_t count) {
    // With 6 bytes held, writing 4 at position 4 overwrites two and grows the buffer to 8. A
    // position past the end leaves a gap of zeros.
    const std::size_t end = std::size_t{mPosition} + count;
    if (end > mBytes.size()) {
        mBytes.resize(end);
    }
    std::copy_n(bytes, count, mBytes.begin() + mPosition);
    mPosition = static_cast<std::uint32_t>(end);
}

std::int32_t PalmHotSyncPrefsOutputStream::Store() {
    // The request's size field has 16 bits, so a longer preference would be sent cut short.
    if (mBytes.size() > 0xFFFF) {
        return kSyncErrBadArgument;
    }
    CRawPreferenceInfo preference{};
    preference.m_version = mVersion;
    preference.m_creator = mCreator;
    preference.m_prefId = mID;
    preference.m_backedUp = mSaved ? 1 : 0;
    preference.m_pBytes = mBytes.data();
    preference.m_reqBytes = static_cast<std::uint16_t>(mBytes.size());
    return Vantrell::HotSync::GetBestSyncManager().SyncWriteAppPreference(preference);
}

void PalmHotSyncPrefsOutputStream::Commit() {
    // Set before storing, so that the destructor does not try again after a failure has thrown.
    mCommitted = true;
    ThrowIfSyncError(Store());
}
