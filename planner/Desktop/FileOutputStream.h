// Writes a stream into an open file in pieces of bounded size, so that a
// document of any size is saved through one buffer that is reused. Slot
// lengths are still patched freely while a document is written: a marker
// moved back into a piece already written sends the bytes written there to
// the file at that place, so the file ends up with exactly the bytes the
// stream was given. Documents are written into the new file of a
// VantPlatform::SaveFileSafely: a failed write then never touches the
// document, and success puts the whole new file in its place.
#pragma once

#include "Engine/VectorOutputStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VantPlatform {
class OpenFileHandle;
}

class FileOutputStream : public VectorOutputStream {
public:
    // Pieces of about this many bytes go to the file as the stream fills.
    static constexpr std::size_t kPieceBytes = 1024 * 1024;

    explicit FileOutputStream(VantPlatform::OpenFileHandle& file,
                              std::size_t pieceBytes = kPieceBytes);
    // Never throws. Until Commit, the file holds only a part of the data:
    // the caller writes into a file that is thrown away when the save does
    // not succeed (a safe save's new file).
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    std::uint32_t GetMarker() override;
    void SetMarker(std::uint32_t marker) override;
    void WriteData(const unsigned char* bytes, std::uint32_t count) override;

    // Makes the file hold exactly the bytes written (none, when nothing
    // was), and writes it through to the disk. The file's errors are
    // thrown.
    void Commit();

    // The bytes written in all, those already in the file included.
    std::uint32_t size() const { return mBase + VectorOutputStream::size(); }
    bool empty() const { return size() == 0; }
    // Room for a piece at most: the rest goes to the file as it comes.
    void Reserve(std::size_t bytes);
    // The buffer holds only the bytes not yet in the file.
    const std::vector<unsigned char>& GetData() const = delete;
    void clear() = delete;

private:
    // Writes the bytes at a position of the file.
    void WriteFile(std::uint32_t position, const unsigned char* bytes, std::uint32_t count);
    // Sends the buffer to the file once it holds a piece and the marker
    // stands at its end.
    void SendFullPiece();

    VantPlatform::OpenFileHandle& mFile;
    std::size_t mPieceBytes;
    // The file position of the buffer's first byte: everything before it
    // is in the file already.
    std::uint32_t mBase = 0;
    // Set while the marker stands before mBase, at mFileMarker.
    bool mInFile = false;
    std::uint32_t mFileMarker = 0;
};
