#include "Desktop/FileInputStream.h"

#include "Engine/StorableObject.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/OpenFileHandle.h"

#include <CoreServices/Files.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr std::int64_t kLargestFile = 0xFFFFFFFF;
}

FileInputStream::FileInputStream(VantPlatform::OpenFileHandle& file)
    : mFile(file) {
    const std::int64_t size = mFile.GetEOF();
    if (size < 0 || size > kLargestFile) {
        throw StorableObject::DataFormatError();
    }
    mData.assign(static_cast<std::size_t>(size), 0);
    mFile.SetPosition(0, fsFromStart);
    if (!mData.empty()) {
        mFile.ReadExactly(mData.data(), static_cast<std::uint32_t>(mData.size()));
    }
}

void FileInputStream::SetMarker(std::uint32_t marker) {
    mPosition = std::min(marker, Size());
}

void FileInputStream::ReadData(unsigned char* bytes, std::uint32_t count) {
    if (count == 0) {
        return;
    }
    if (count > RemainingBytes()) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, eofErr, "Desktop/FileInputStream",
                                __LINE__);
    }
    std::memcpy(bytes, mData.data() + mPosition, count);
    mPosition += count;
}

std::uint32_t FileInputStream::ReadUpTo(unsigned char* bytes, std::uint32_t count) {
    count = std::min(count, RemainingBytes());
    if (count > 0) {
        std::memcpy(bytes, mData.data() + mPosition, count);
    }
    mPosition += count;
    return count;
}
