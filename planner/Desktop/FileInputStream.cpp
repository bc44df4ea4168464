#include "Desktop/FileInputStream.h"

#include "Engine/StorableObject.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/OpenFileHandle.h"

#include <CoreServices/Files.h>
#include <MacErrors.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr std::int64_t kLargestFile = 0xFFFFFFFF;
// Large enough that a document is read in few calls, small enough that the
// buffer is cheap to set up: a buffer the size of the whole file costs more
// in fresh memory than the reading itself.
constexpr std::uint32_t kWindowSize = 256 * 1024;
} // namespace

FileInputStream::FileInputStream(VantPlatform::OpenFileHandle& file)
    : mFile(file) {
    const std::int64_t size = mFile.GetEOF();
    if (size < 0 || size > kLargestFile) {
        throw StorableObject::DataFormatError();
    }
    mSize = static_cast<std::uint32_t>(size);
    mWindowCapacity = std::min(mSize, kWindowSize);
    // Never cleared: only bytes read from the file are ever looked at.
    mWindow = std::make_unique_for_overwrite<unsigned char[]>(mWindowCapacity);
    EmptyWindowAt(0);
}

FileInputStream::~FileInputStream() = default;

std::uint32_t FileInputStream::GetMarker() {
    return Position();
}

void FileInputStream::EmptyWindowAt(std::uint32_t position) {
    mWindowStart = position;
    mViewNext = mWindow.get();
    mViewLimit = mWindow.get();
}

void FileInputStream::SetMarker(std::uint32_t marker) {
    marker = std::min(marker, mSize);
    const std::uint32_t held = static_cast<std::uint32_t>(mViewLimit - mWindow.get());
    if (marker >= mWindowStart && marker - mWindowStart <= held) {
        mViewNext = mWindow.get() + (marker - mWindowStart);
    } else {
        EmptyWindowAt(marker);
    }
}

void FileInputStream::ReadFile(std::uint32_t position, unsigned char* bytes, std::uint32_t count) {
    if (mFileMark != position) {
        mFileMark = -1;
        mFile.SetPosition(position, fsFromStart);
    }
    // A short read (the file was cut meanwhile) throws end-of-file.
    mFile.ReadExactly(bytes, count);
    mFileMark = std::int64_t(position) + count;
}

void FileInputStream::Copy(unsigned char* bytes, std::uint32_t count) {
    for (;;) {
        const auto inView =
            std::min<std::uint32_t>(count, static_cast<std::uint32_t>(mViewLimit - mViewNext));
        if (inView > 0) {
            std::memcpy(bytes, mViewNext, inView);
            mViewNext += inView;
            bytes += inView;
            count -= inView;
        }
        if (count == 0) {
            return;
        }
        const std::uint32_t position = Position();
        if (count >= mWindowCapacity) {
            // Too large for the buffer: straight into the caller's bytes.
            EmptyWindowAt(position);
            ReadFile(position, bytes, count);
            EmptyWindowAt(position + count);
            return;
        }
        const std::uint32_t fill = std::min(mWindowCapacity, mSize - position);
        EmptyWindowAt(position);
        ReadFile(position, mWindow.get(), fill);
        mViewLimit = mWindow.get() + fill;
    }
}

void FileInputStream::ReadData(unsigned char* bytes, std::uint32_t count) {
    if (count == 0) {
        return;
    }
    if (count > RemainingBytes()) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, eofErr);
    }
    Copy(bytes, count);
}

std::uint32_t FileInputStream::ReadUpTo(unsigned char* bytes, std::uint32_t count) {
    count = std::min(count, RemainingBytes());
    if (count > 0) {
        Copy(bytes, count);
    }
    return count;
}
