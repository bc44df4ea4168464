// PalmHotSyncPrefsOutputStream: builds one preference of a handheld
// application as a byte stream and stores it on the handheld.
#pragma once

#include "Engine/DataOutputStream.h"

#include <cstdint>
#include <vector>

class PalmHotSyncPrefsOutputStream : public DataOutputStream {
public:
    PalmHotSyncPrefsOutputStream(std::uint32_t creator, bool saved, std::uint16_t id,
                                 std::uint16_t version);
    // Stores the bytes when Commit has not; a failure then is lost, so
    // writers commit.
    ~PalmHotSyncPrefsOutputStream() override;
    PalmHotSyncPrefsOutputStream(const PalmHotSyncPrefsOutputStream&) = delete;
    PalmHotSyncPrefsOutputStream& operator=(const PalmHotSyncPrefsOutputStream&) = delete;

    std::uint32_t GetMarker() override { return mPosition; }
    void SetMarker(std::uint32_t marker) override { mPosition = marker; }
    // Overwrites at the position, growing the preference as needed.
    void WriteData(const unsigned char* bytes, std::uint32_t count) override;

    // Stores the preference; a failure throws SyncErrorCodeException. A
    // preference longer than 65535 bytes cannot be stored: the handheld's
    // bad-argument code.
    void Commit();

    const std::vector<unsigned char>& GetBytes() const { return mBytes; }

private:
    std::int32_t Store();

    std::vector<unsigned char> mBytes;
    std::uint32_t mCreator;
    bool mSaved;
    std::uint16_t mID;
    std::uint32_t mPosition = 0;
    std::uint16_t mVersion;
    bool mCommitted = false;
};
