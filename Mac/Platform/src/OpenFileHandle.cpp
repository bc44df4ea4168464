/*
 * Reads and writes a file's data fork through the File Manager. Both constructors obtain an FSRef
 * and leave the opening to Open, which fills mForkRefNum for the other methods. Read, ReadExactly
 * and Write work at the fork's mark, so each continues where the last one stopped unless
 * SetPosition moves it.
 */
#include "Platform/OpenFileHandle.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/ThrowIfError.h"

#include <MacErrors.h>

#include <chrono>
#include <string>
#include <thread>

namespace VantPlatform {

namespace {
constexpr int kOpenAttempts = 5;
} // namespace

OpenFileHandle::OpenFileHandle(const FileSpecification& file, AccessMode mode) {
    Open(file.GetFSRef(), mode, kOpenAttempts);
}

OpenFileHandle::OpenFileHandle(const std::filesystem::path& path, AccessMode mode) {
    FSRef ref;
    const std::string bytes = path.string();
    // An FSRef can only name an existing item, so a missing file throws here, before Open.
    ThrowIfError(FSPathMakeRef(reinterpret_cast<const UInt8*>(bytes.c_str()), &ref, nullptr));
    Open(ref, mode, 1);
}

void OpenFileHandle::Open(const FSRef& ref, AccessMode mode, int attempts) {
    HFSUniStr255 dataFork;
    ThrowIfError(FSGetDataForkName(&dataFork));
    for (int attempt = 1;; ++attempt) {
        const OSErr result =
            FSOpenFork(&ref, dataFork.length, dataFork.unicode, mode, &mForkRefNum);
        if (result == noErr) {
            return;
        }
        // Only permErr is worth waiting for; other errors throw at once. With five attempts there
        // are four pauses, so the calling thread can block for about four seconds. With one
        // attempt there is no pause.
        if (result != permErr || attempt >= attempts) {
            ThrowIfError(result);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

OpenFileHandle::~OpenFileHandle() {
    // 0 means that no fork was opened. The result of the close is dropped, so a caller that must
    // know its data reached the disk calls Flush first.
    if (mForkRefNum != 0) {
        FSCloseFork(mForkRefNum);
    }
}

std::uint32_t OpenFileHandle::Read(void* buffer, std::uint32_t count) {
    ByteCount done = 0;
    const OSErr result = FSReadFork(mForkRefNum, fsAtMark, 0, count, buffer, &done);
    // The end of the file is not an error here: asking for 100 bytes with 30 left returns 30, and
    // the next call returns 0.
    if (result != noErr && result != eofErr) {
        ThrowIfError(result);
    }
    return done;
}

void OpenFileHandle::ReadExactly(void* buffer, std::uint32_t count) {
    ByteCount done = 0;
    ThrowIfError(FSReadFork(mForkRefNum, fsAtMark, 0, count, buffer, &done));
    // A short read normally reports eofErr and throws above; this also catches a short count that
    // came without an error.
    if (done < count) {
        ThrowIfError(eofErr);
    }
}

void OpenFileHandle::Write(const void* buffer, std::uint32_t count) {
    ThrowIfError(FSWriteFork(mForkRefNum, fsAtMark, 0, count, buffer, nullptr));
}

void OpenFileHandle::Flush() {
    ThrowIfError(FSFlushFork(mForkRefNum));
}

std::int64_t OpenFileHandle::GetEOF() const {
    SInt64 size = 0;
    ThrowIfError(FSGetForkSize(mForkRefNum, &size));
    return size;
}

void OpenFileHandle::SetEOF(std::int64_t size) {
    ThrowIfError(FSSetForkSize(mForkRefNum, fsFromStart, size));
}

std::int64_t OpenFileHandle::GetPosition() const {
    SInt64 position = 0;
    ThrowIfError(FSGetForkPosition(mForkRefNum, &position));
    return position;
}

// The mode decides what offset counts from: -8 with fsFromLEOF puts the mark eight bytes before
// the end.
void OpenFileHandle::SetPosition(std::int64_t offset, PositionMode mode) {
    ThrowIfError(FSSetForkPosition(mForkRefNum, mode, offset));
}

} // namespace VantPlatform
