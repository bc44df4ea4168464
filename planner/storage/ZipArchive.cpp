/*
 * Reads zip members through minizip, with its file access replaced by callbacks that pread from
 * the descriptor RegularFile opened. One Stream holds the descriptor, position and failure flag;
 * the constructor passes its address as the opaque pointer and OpenStream returns it as the stream
 * handle, so the callbacks share that state. mArchive is set only once the archive has opened and
 * its entry count has passed, and the other methods test it first. A caller makes a member current
 * with LocateFile, then copies it out with ExtractCurrentFileTo.
 */
#include "storage/ZipArchive.h"

#include "storage/PrivateTemporaryFile.h"
#include "storage/RegularFile.h"

#include <unzip.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Vantrell::Merrow {

// The position lives here because pread neither uses nor moves the descriptor's own offset. Once
// set, failed stays set for the life of the archive.
struct ZipArchive::Stream {
    int descriptor = -1;
    std::uint64_t position = 0;
    bool failed = false;
};

namespace {

voidpf OpenStream(voidpf opaque, const void*, int mode) {
    // Only reading an existing file is offered.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
        return nullptr;
    }
    return opaque;
}

// Repeats pread because one call may deliver fewer bytes than asked. A short result means end of
// file or an error, and only StreamError tells minizip which.
uLong ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* s = static_cast<ZipArchive::Stream*>(stream);
    uLong done = 0;
    while (done < size) {
        const ssize_t count = ::pread(s->descriptor, static_cast<char*>(buffer) + done, size - done,
                                      static_cast<off_t>(s->position));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            s->failed = true;
            break;
        }
        if (count == 0) {
            break;
        }
        done += static_cast<uLong>(count);
        s->position += static_cast<std::uint64_t>(count);
    }
    return done;
}

uLong WriteStream(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T TellStream(voidpf, voidpf stream) {
    return static_cast<ZipArchive::Stream*>(stream)->position;
}

long SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<ZipArchive::Stream*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = s->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END: {
        struct stat status {};
        if (::fstat(s->descriptor, &status) != 0) {
            return -1;
        }
        base = static_cast<std::uint64_t>(status.st_size);
        break;
    }
    default:
        return -1;
    }
    // A position past the end is accepted here; a read from there gets no bytes.
    s->position = base + offset;
    return 0;
}

// The descriptor comes from mFile and the Stream belongs to mStream, so there is nothing to
// release here.
int CloseStream(voidpf, voidpf) {
    return 0;
}

int StreamError(voidpf, voidpf stream) {
    return static_cast<ZipArchive::Stream*>(stream)->failed ? 1 : 0;
}

} // namespace

ZipArchive::ZipArchive(const std::filesystem::path& path)
    : mFile(std::make_unique<RegularFile>(path))
    , mStream(std::make_unique<Stream>()) {
    if (!mFile->IsOpen()) {
        return;
    }
    mStream->descriptor = mFile->GetDescriptor();
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenStream;
    functions.zread_file = ReadStream;
    functions.zwrite_file = WriteStream;
    functions.ztell64_file = TellStream;
    functions.zseek64_file = SeekStream;
    functions.zclose_file = CloseStream;
    functions.zerror_file = StreamError;
    functions.opaque = mStream.get();
    // The path only reaches OpenStream, which ignores it.
    unzFile archive = unzOpen2_64(path.c_str(), &functions);
    if (archive == nullptr) {
        return;
    }
    // The count bounds every walk through the central directory, so it is
    // the one to check.
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(archive, &info) != UNZ_OK || info.number_entry > kMaximumEntries) {
        // mArchive is still null, so the destructor would not close this handle.
        unzClose(archive);
        return;
    }
    mArchive = archive;
}

ZipArchive::~ZipArchive() {
    if (mArchive != nullptr) {
        // This runs before the members are destroyed, so the callbacks still have their Stream and
        // descriptor.
        unzClose(mArchive);
    }
}

bool ZipArchive::LocateFile(const char* name) {
    constexpr int kCaseSensitive = 1;
    return mArchive != nullptr && unzLocateFile(mArchive, name, kCaseSensitive) == UNZ_OK;
}

bool ZipArchive::ExtractCurrentFileTo(PrivateTemporaryFile& file) {
    if (mArchive == nullptr) {
        return false;
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(mArchive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > kMaximumMemberSize) {
        return false;
    }
    if (unzOpenCurrentFile(mArchive) != UNZ_OK) {
        return false;
    }
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    bool good = true;
    for (;;) {
        const int count =
            unzReadCurrentFile(mArchive, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (count == 0) {
            break;
        }
        // The limit is tested before writing. It equals 4096 full buffers of 65536 bytes, so one
        // byte more is refused unwritten. A negative count adds nothing and ends the loop before
        // its cast to size_t.
        total += count > 0 ? static_cast<std::uint64_t>(count) : 0;
        if (count < 0 || total > kMaximumMemberSize ||
            !file.Write(buffer.data(), static_cast<std::size_t>(count))) {
            good = false;
            break;
        }
    }
    // Closing after the whole member was read compares its checksum.
    const int closed = unzCloseCurrentFile(mArchive);
    // Both are needed: minizip skips the checksum when a member was left partly read, so closing
    // can succeed after a failed copy. Bytes already written stay in the file.
    return good && closed == UNZ_OK;
}

} // namespace Vantrell::Merrow
