#include "Desktop/FileOutputStream.h"

#include "Platform/OpenFileHandle.h"

#include <CoreServices/Files.h>

#include <algorithm>
#include <stdexcept>

namespace {
// Markers are 32-bit: no byte is ever written at or past 4 GB.
constexpr std::uint64_t kLimit = 0xFFFFFFFFu;
} // namespace

FileOutputStream::FileOutputStream(VantPlatform::OpenFileHandle& file, std::size_t pieceBytes)
    : mFile(file)
    , mPieceBytes(std::max<std::size_t>(pieceBytes, 1)) {}

FileOutputStream::~FileOutputStream() = default;

std::uint32_t FileOutputStream::GetMarker() {
    return mInFile ? mFileMarker : mBase + VectorOutputStream::GetMarker();
}

void FileOutputStream::SetMarker(std::uint32_t marker) {
    if (marker >= mBase) {
        mInFile = false;
        VectorOutputStream::SetMarker(marker - mBase);
        return;
    }
    // Before the buffer: the bytes written here go to the file. The room
    // is closed (the buffer's own bookkeeping settled first), so that every
    // value comes through WriteData.
    VectorOutputStream::GetMarker();
    mRoom = nullptr;
    mRoomEnd = nullptr;
    mInFile = true;
    mFileMarker = marker;
}

void FileOutputStream::WriteData(const unsigned char* bytes, std::uint32_t count) {
    if (std::uint64_t(GetMarker()) + count > kLimit) {
        throw std::length_error("FileOutputStream: data beyond 4 GB");
    }
    if (mInFile) {
        const std::uint32_t inFile = std::min(count, mBase - mFileMarker);
        WriteFile(mFileMarker, bytes, inFile);
        mFileMarker += inFile;
        if (mFileMarker < mBase) {
            return;
        }
        // The rest, if any, goes to the buffer from its start.
        bytes += inFile;
        count -= inFile;
        mInFile = false;
        VectorOutputStream::SetMarker(0);
    }
    VectorOutputStream::WriteData(bytes, count);
    SendFullPiece();
}

void FileOutputStream::Reserve(std::size_t bytes) {
    VectorOutputStream::Reserve(std::min(bytes, mPieceBytes + mPieceBytes / 16));
}

void FileOutputStream::SendFullPiece() {
    const std::uint32_t held = VectorOutputStream::size();
    if (held < mPieceBytes || VectorOutputStream::GetMarker() != held) {
        return;
    }
    WriteFile(mBase, VectorOutputStream::GetData().data(), held);
    mBase += held;
    mRoomBaseMarker = mBase;
    // The buffer keeps its memory for the next piece.
    VectorOutputStream::clear();
}

void FileOutputStream::WriteFile(std::uint32_t position, const unsigned char* bytes,
                                 std::uint32_t count) {
    if (count == 0) {
        return;
    }
    mFile.SetPosition(position, fsFromStart);
    mFile.Write(bytes, count);
}

void FileOutputStream::Commit() {
    const std::uint32_t held = VectorOutputStream::size();
    WriteFile(mBase, VectorOutputStream::GetData().data(), held);
    mFile.SetEOF(std::int64_t(mBase) + held);
    mFile.Flush();
}
