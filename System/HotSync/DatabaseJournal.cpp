// The journal's layout (integers big-endian): a 16-byte head, "HSJ1", the
// database file's modification number and date, the CRC-32 of those 12
// bytes; then entries, each the payload's length (u32), its CRC-32 (u32)
// and the payload: unique ID (u32), attribute byte, unique-ID seed (u32),
// the record's data.
#include "DatabaseJournal.h"

#include <boost/crc.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using HotSyncContainer::PalmDatabase;
using HotSyncContainer::PalmRecord;

namespace HotSyncJournal {

namespace {

constexpr std::size_t kHeadSize = 16;
// An entry's stored length covers the payload but not these 8 bytes: a record with 10 bytes of
// data has length 9 + 10 = 19 and takes 27 bytes in the file.
constexpr std::size_t kEntryHeadSize = 8;
constexpr std::size_t kPayloadFixedSize = 9;
// Record entries in the database file have 24 bits for the ID and the header has 16 for the count,
// so replay must not let in more than these.
constexpr std::uint32_t kMaximumUniqueID = 0xFFFFFF;
constexpr std::size_t kMaximumRecords = 0xFFFF;

std::uint32_t Crc(std::string_view bytes) {
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

void PutU32(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>(value >> shift));
    }
}

// There is no bounds check: the caller must know that four bytes follow `at`.
std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

std::string Head(const PalmDatabase& image) {
    std::string head = "HSJ1";
    PutU32(head, image.mModificationNumber);
    PutU32(head, image.mModificationDate);
    // The checksum is computed from the 12 bytes present before PutU32 appends to the same string.
    PutU32(head, Crc(head));
    return head;
}

// The whole file; empty when it cannot be read.
std::string ReadAll(const fs::path& file) {
    std::string bytes;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor == -1) {
        return bytes;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return bytes;
}

// pwrite may take only part of the bytes, so the loop carries on from what was done. The offset is
// explicit, which makes the descriptor's own position irrelevant. A result of 0 counts as failure,
// or the loop might never end.
bool WriteAllAt(int descriptor, const std::string& bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(descriptor, bytes.data() + done, bytes.size() - done,
                                         offset + static_cast<off_t>(done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Puts the record in place of the one of its ID, or after the others.
bool Apply(PalmDatabase& image, PalmRecord record) {
    const auto found =
        std::find_if(image.mRecords.begin(), image.mRecords.end(),
                     [&](const PalmRecord& each) { return each.mUniqueID == record.mUniqueID; });
    if (found != image.mRecords.end()) {
        *found = std::move(record);
        return true;
    }
    // Only a new record can be refused for lack of room; replacing one works in a full database
    // too.
    if (image.mRecords.size() >= kMaximumRecords) {
        return false;
    }
    image.mRecords.push_back(std::move(record));
    return true;
}

} // namespace

// The journal shares the database's folder, which is why Append can make a new journal's name last
// by syncing that folder.
fs::path JournalFile(const fs::path& database) {
    return database.parent_path() / ("." + database.filename().string() + ".journal");
}

// The image must be as just read from the file, because the expected head is built from its
// modification number and date. Entries are applied in file order, so a later one for the same ID
// wins. The answer is the length that Append expects for its next write.
std::uint64_t Replay(const fs::path& database, PalmDatabase& image) {
    const fs::path file = JournalFile(database);
    const std::string bytes = ReadAll(file);
    if (bytes.size() < kHeadSize || std::string_view(bytes).substr(0, kHeadSize) != Head(image)) {
        // None, or one for another state of the file.
        ::unlink(file.c_str());
        return 0;
    }
    std::size_t at = kHeadSize;
    // `at` never passes the end of the bytes, so this subtraction cannot wrap.
    while (bytes.size() - at >= kEntryHeadSize) {
        const std::uint32_t length = GetU32(bytes, at);
        // The length is compared with what remains, rather than added to `at` first. With 30 bytes
        // left, a length from 9 to 22 passes.
        if (length < kPayloadFixedSize || length > bytes.size() - at - kEntryHeadSize) {
            break;
        }
        const std::string_view payload =
            std::string_view(bytes).substr(at + kEntryHeadSize, length);
        if (Crc(payload) != GetU32(bytes, at + 4)) {
            break;
        }
        PalmRecord record;
        record.mUniqueID = GetU32(payload, 0);
        record.mAttributes = static_cast<std::uint8_t>(payload[4]);
        record.mData.assign(payload.substr(kPayloadFixedSize));
        const std::uint32_t seed = GetU32(payload, 5);
        // The ID is tested first, so Apply never sees one that the database file could not hold.
        if (record.mUniqueID == 0 || record.mUniqueID > kMaximumUniqueID ||
            !Apply(image, std::move(record))) {
            break;
        }
        // The seed is taken over only once its record is in, so a refused entry changes neither.
        // After the loop the image has the seed of the last entry applied.
        image.mUniqueIDSeed = seed;
        at += kEntryHeadSize + length;
    }
    if (at < bytes.size()) {
        // What follows the last whole entry was never answered.
        if (::truncate(file.c_str(), static_cast<off_t>(at)) != 0) {
            return 0;
        }
    }
    return at;
}

// `length` is the end of the whole entries, as Replay or the last Append left it. Zero means that
// there is no journal yet, so the head goes out together with the first entry.
bool Append(const fs::path& database, const PalmDatabase& image, const PalmRecord& record,
            std::uint64_t& length) {
    const fs::path file = JournalFile(database);
    const bool fresh = length == 0;
    std::string bytes = fresh ? Head(image) : std::string();
    std::string payload;
    PutU32(payload, record.mUniqueID);
    payload.push_back(static_cast<char>(record.mAttributes));
    PutU32(payload, image.mUniqueIDSeed);
    payload += record.mData;
    PutU32(bytes, static_cast<std::uint32_t>(payload.size()));
    PutU32(bytes, Crc(payload));
    bytes += payload;

    const int descriptor =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (fresh ? O_TRUNC : 0), 0644);
    if (descriptor == -1) {
        return false;
    }
    // Written at the end of the whole entries, over whatever a failed
    // append left there.
    const auto offset = static_cast<off_t>(length);
    struct stat status {};
    // The order matters: the file is first brought to exactly `offset` bytes, so no remnant of a
    // longer failed append can trail the new entry, then written, then synced. Each step runs only
    // if the one before it worked.
    bool written = ::fstat(descriptor, &status) == 0 &&
                   (status.st_size == offset || ::ftruncate(descriptor, offset) == 0) &&
                   WriteAllAt(descriptor, bytes, offset) && ::fdatasync(descriptor) == 0;
    // close stands first so that the descriptor is released even when the write failed.
    written = ::close(descriptor) == 0 && written;
    if (written && fresh) {
        // A new journal's name must last as its entry does.
        const int folder =
            ::open(database.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        written = folder != -1 && ::fsync(folder) == 0;
        if (folder != -1) {
            ::close(folder);
        }
    }
    if (!written) {
        return false;
    }
    // The length moves only after every sync has succeeded. After a failure the next call writes
    // at the same offset again, or starts a new journal if the length was still 0.
    length += bytes.size();
    return true;
}

// The caller's length must go back to 0 after this, since only then does Append write a head.
void Remove(const fs::path& database) {
    ::unlink(JournalFile(database).c_str());
}

} // namespace HotSyncJournal
