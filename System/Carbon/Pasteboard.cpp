// Named pasteboards as files in a private folder of the user's session. The
// file holds the owner's token and the items with their flavors; a writer
// takes the pasteboard's lock file, checks that it still owns the
// pasteboard, writes a new file beside the old one and renames it over.
#include <Carbon/Pasteboard.h>

#include <Carbon/TextEditing.h>

#include "StringInternal.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFRuntimeExtension.h>
#include <CoreServices/Files.h>
#include <CoreServices/Folders.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Carbon::Internal::UTF8;

// Shares named pasteboards between programs through files, and the clipboard through the system's
// text clipboard. Each PasteboardObject keeps a decoded snapshot: the getters read only that,
// while Synchronize and Change renew it from the shared contents. Encode and Decode define the one
// byte form used for files and for noticing changes. A client calls Clear first, which writes its
// token as owner, and then Put, which fails once another object has cleared the pasteboard.
struct Flavor {
    std::string type;
    PasteboardFlavorFlags flags = 0;
    std::string data;
};

// The id is chosen by the client that puts the item. Put adds an item when its id is new, so ids
// do not repeat among the items it makes.
struct Item {
    std::uint64_t id = 0;
    std::vector<Flavor> flavors;
};

struct Contents {
    // The token of the pasteboard object that cleared it last; 0 for none.
    std::uint64_t owner = 0;
    std::vector<Item> items;
};

constexpr char kMagic[4] = {'M', 'R', 'P', 'B'};
constexpr std::uint32_t kVersion = 1;
// Larger files are not read: a pasteboard holds what a person copied.
constexpr std::size_t kMaximumFileSize = 64U << 20;
// The longest file name made from a pasteboard's name.
constexpr std::size_t kMaximumFileNameLength = 200;

// Writes the lowest byte first whatever the machine's own order, so 0x01020304 becomes 04 03 02
// 01. Reader::UInt32 depends on this order.
void PutUInt32(std::string& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

void PutUInt64(std::string& bytes, std::uint64_t value) {
    PutUInt32(bytes, static_cast<std::uint32_t>(value));
    PutUInt32(bytes, static_cast<std::uint32_t>(value >> 32));
}

void PutBytes(std::string& bytes, const std::string& value) {
    PutUInt32(bytes, static_cast<std::uint32_t>(value.size()));
    bytes += value;
}

// The header takes 20 bytes: magic 4, version 4, owner 8 and item count 4. Each item then takes at
// least 12 (id 8, flavor count 4), and so does each flavor (two lengths and the flags, 4 each).
// Decode's minimum sizes must change together with this layout, and kVersion with them.
std::string Encode(const Contents& contents) {
    std::string bytes(kMagic, sizeof kMagic);
    PutUInt32(bytes, kVersion);
    PutUInt64(bytes, contents.owner);
    PutUInt32(bytes, static_cast<std::uint32_t>(contents.items.size()));
    for (const Item& item : contents.items) {
        PutUInt64(bytes, item.id);
        PutUInt32(bytes, static_cast<std::uint32_t>(item.flavors.size()));
        for (const Flavor& flavor : item.flavors) {
            PutBytes(bytes, flavor.type);
            PutUInt32(bytes, flavor.flags);
            PutBytes(bytes, flavor.data);
        }
    }
    return bytes;
}

// Reads the file's fields, each checked against the bytes that remain.
class Reader {
public:
    explicit Reader(const std::string& bytes)
        : mBytes(bytes) {}

    // The position never passes the end, so the subtraction cannot wrap. On failure neither the
    // value nor the position changes.
    bool UInt32(std::uint32_t& value) {
        if (mBytes.size() - mPosition < 4) {
            return false;
        }
        value = 0;
        // Starts at the last of the four bytes, which is the highest: 04 03 02 01 gives 0x01020304
        // again.
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(mBytes[mPosition + i]);
        }
        mPosition += 4;
        return true;
    }
    bool UInt64(std::uint64_t& value) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!UInt32(low) || !UInt32(high)) {
            return false;
        }
        value = (static_cast<std::uint64_t>(high) << 32) | low;
        return true;
    }
    bool Bytes(std::string& value) {
        std::uint32_t length = 0;
        // The length is compared with what remains instead of being added to the position, so a
        // huge length cannot overflow the sum.
        if (!UInt32(length) || mBytes.size() - mPosition < length) {
            return false;
        }
        value.assign(mBytes, mPosition, length);
        mPosition += length;
        return true;
    }
    // Whether a count of elements of at least minimumSize bytes each can fit.
    bool CanHold(std::uint32_t count, std::size_t minimumSize) const {
        // Dividing avoids the overflow that count times minimumSize could have. With 30 bytes left
        // and a minimum of 12, two elements fit and three do not.
        return count <= (mBytes.size() - mPosition) / minimumSize;
    }
    bool AtEnd() const { return mPosition == mBytes.size(); }

private:
    const std::string& mBytes;
    std::size_t mPosition = 0;
};

// The contents of a pasteboard file; a file that is not one (another
// program's garbage, a cut-off write) reads as an empty pasteboard.
Contents Decode(const std::string& bytes) {
    Contents contents;
    if (bytes.size() < sizeof kMagic ||
        bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) {
        return Contents();
    }
    Reader reader(bytes);
    std::uint32_t skipped = 0;
    std::uint32_t version = 0;
    std::uint32_t itemCount = 0;
    // The magic is read as one number.
    if (!reader.UInt32(skipped) || !reader.UInt32(version) || version != kVersion ||
        !reader.UInt64(contents.owner) || !reader.UInt32(itemCount) ||
        !reader.CanHold(itemCount, 12)) {
        return Contents();
    }
    // The count has passed CanHold by now, so a damaged file cannot ask for more elements than its
    // own length allows.
    contents.items.resize(itemCount);
    for (Item& item : contents.items) {
        std::uint32_t flavorCount = 0;
        if (!reader.UInt64(item.id) || !reader.UInt32(flavorCount) ||
            !reader.CanHold(flavorCount, 12)) {
            return Contents();
        }
        item.flavors.resize(flavorCount);
        for (Flavor& flavor : item.flavors) {
            if (!reader.Bytes(flavor.type) || !reader.UInt32(flavor.flags) ||
                !reader.Bytes(flavor.data)) {
                return Contents();
            }
        }
    }
    // Bytes left over mean that the counts do not describe this file, so the whole of it is
    // refused and not just the rest.
    if (!reader.AtEnd()) {
        return Contents();
    }
    return contents;
}

// Reads errno as the last failed call left it, so it must run before a close or unlink that could
// overwrite it.
OSStatus ErrnoStatus() {
    switch (errno) {
    case ENOENT:
        return fnfErr;
    case EACCES:
    case EPERM:
        return afpAccessDenied;
    case ENOMEM:
        return memFullErr;
    default:
        return ioErr;
    }
}

// The folder exists (made now with mode 0700 when missing), is a folder and
// not a link, belongs to the user and lets nobody else in.
OSStatus MakePrivateFolder(const std::string& path) {
    // An existing entry is no failure here; the checks below decide whether it will do. Only one
    // level is made, so the parent must exist already.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return ErrnoStatus();
    }
    struct stat status {};
    // lstat looks at the entry itself, so a link to a folder fails the S_ISDIR test.
    if (::lstat(path.c_str(), &status) != 0) {
        return ErrnoStatus();
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        return afpAccessDenied;
    }
    // Any permission for group or others brings the mode back to 0700: 0755 & 077 is 055, so the
    // folder is changed, while 0700 & 077 is 0 and it is left alone.
    if ((status.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        return afpAccessDenied;
    }
    return noErr;
}

// The session's pasteboards folder, made when missing.
OSStatus PasteboardsFolder(std::string& path) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    // An unset, relative or missing runtime folder leads to the user's temporary folder below.
    // Once the runtime folder is accepted, a failure inside it is returned and the other place is
    // not tried; programs using different folders would not see each other's pasteboards.
    if (runtime && runtime[0] == '/' && ::stat(runtime, &status) == 0 && S_ISDIR(status.st_mode)) {
        std::string merrow = std::string(runtime) + "/merrow";
        if (OSStatus error = MakePrivateFolder(merrow); error != noErr) {
            return error;
        }
        path = merrow + "/pasteboards";
        return MakePrivateFolder(path);
    }
    FSRef temporary{};
    if (OSErr error = FSFindFolder(kUserDomain, kTemporaryFolderType, true, &temporary);
        error != noErr) {
        return error;
    }
    std::vector<UInt8> buffer(PATH_MAX);
    if (OSStatus error = FSRefMakePath(&temporary, buffer.data(), PATH_MAX); error != noErr) {
        return error;
    }
    path = std::string(reinterpret_cast<const char*>(buffer.data())) + "/pasteboards";
    return MakePrivateFolder(path);
}

// The file name for a pasteboard's name: letters, digits, "-", "_" and "."
// stand as they are, every other byte as "%XX", and a leading "." too, so no
// name reaches outside the folder or hides its file. Empty when too long.
std::string FileNameFor(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string fileName;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto byte = static_cast<unsigned char>(name[i]);
        bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                     (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                     (byte == '.' && i > 0);
        // "%" is not plain and becomes "%25", so two different names never give the same file
        // name. "a/b" becomes "a%2Fb" and ".x" becomes "%2Ex".
        if (plain) {
            fileName += static_cast<char>(byte);
        } else {
            fileName += '%';
            fileName += kHex[byte >> 4];
            fileName += kHex[byte & 0xF];
        }
    }
    // An empty name gives an empty result as well, so PasteboardCreate answers both cases with
    // paramErr.
    return fileName.size() <= kMaximumFileNameLength ? fileName : std::string();
}

std::uint64_t NewToken() {
    std::uint64_t token = 0;
    // Zero is drawn again because it means "no owner" in Contents; an object with that token would
    // seem to own every pasteboard that nobody has cleared.
    while (token == 0) {
        if (::getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) {
            token = 0;
            if (errno != EINTR) {
                std::abort();
            }
        }
    }
    return token;
}

// The whole file; nullopt when it cannot be read or is too large, "" when
// it does not exist.
std::optional<std::string> ReadFile(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the path itself is a link, which then reads as nullopt.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A missing file is the normal state of a pasteboard that nobody has written yet, and
        // Decode turns the empty string into empty contents.
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // The size is tested before the block is added, so the string never grows past the limit
        // even if the file grows while it is read.
        if (count < 0 || bytes.size() + static_cast<std::size_t>(count) > kMaximumFileSize) {
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return bytes;
}

// One write may take only part of the bytes, so the loop goes on from what was accepted until
// nothing remains.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// The clipboard pasteboard: its text is the system clipboard's (the
// windowing system's, through Carbon::GetClipboardText); other flavors put on
// it stay in this process. Text that another program copies replaces them.
const char kClipboardName[] = "com.apple.pasteboard.clipboard";
const char kUTF8Flavor[] = "public.utf8-plain-text";
const char kUTF16Flavor[] = "public.utf16-plain-text";

struct ClipboardState {
    Contents contents;
    // The text the contents were made from or last gave the clipboard.
    std::u16string text;
    // Tells a clipboard without text from one holding an empty text, as the text member is empty
    // in both cases.
    bool hasText = false;
};

// One state serves the whole process, so all clipboard objects in it see the same contents and the
// same owner.
ClipboardState& SharedClipboard() {
    static ClipboardState state;
    return state;
}

// The clipboard's contents, renewed when the system clipboard's text is no
// longer what they hold.
Contents& ClipboardContents() {
    ClipboardState& state = SharedClipboard();
    std::u16string text;
    bool hasText = Carbon::GetClipboardText(text);
    // While the text matches, the stored contents stand, with their owner and their flavors other
    // than text. A different text replaces them all and leaves owner 0, so the former owner's next
    // Put gives notPasteboardOwnerErr until it clears again.
    if (hasText != state.hasText || text != state.text) {
        state.contents = Contents(); // another program's: nobody here owns it
        state.hasText = hasText;
        state.text = text;
        if (hasText) {
            // Two bytes for each UTF-16 unit, in the machine's own order: a text of 3 units gives
            // 6 bytes.
            std::string utf16(reinterpret_cast<const char*>(text.data()), text.size() * 2);
            state.contents.items.push_back(
                Item{1, {Flavor{kUTF8Flavor, 0, UTF8(text)}, Flavor{kUTF16Flavor, 0, utf16}}});
        }
    }
    return state.contents;
}

// Gives the system clipboard the contents' text (the first text flavor), or
// empties it when there is none.
void PublishClipboard(const Contents& contents) {
    ClipboardState& state = SharedClipboard();
    state.contents = contents;
    for (const Item& item : contents.items) {
        for (const Flavor& flavor : item.flavors) {
            // The search goes by item, then by flavor, and stops at the first text of either kind.
            // Later texts stay in the contents but do not reach the system clipboard.
            if (flavor.type == kUTF8Flavor || flavor.type == kUTF16Flavor) {
                std::u16string text =
                    flavor.type == kUTF8Flavor
                        ? Carbon::Internal::UTF16(flavor.data)
                        : std::u16string(reinterpret_cast<const char16_t*>(flavor.data.data()),
                                         flavor.data.size() / 2);
                Carbon::SetClipboardText(text);
                // Remembers what was just handed over, so that the next ClipboardContents finds
                // the same text and does not take it for another program's.
                state.text = text;
                state.hasText = true;
                return;
            }
        }
    }
    Carbon::ClearClipboard();
    state.text.clear();
    state.hasText = false;
}

// The token belongs to the object and not to the program: two objects made for one name in the
// same process compete for ownership like two programs.
class PasteboardObject final : public CFRuntime::ExtensionObject {
public:
    PasteboardObject(std::string name, std::string path)
        : mName(std::move(name))
        , mPath(std::move(path))
        , mToken(NewToken())
        , mClipboard(mName == kClipboardName) {}

    std::string Describe() const override { return "<Pasteboard " + mName + ">"; }

    PasteboardSyncFlags Synchronize() {
        PasteboardSyncFlags flags = 0;
        // Takes no lock, because the rename in Replace lets a reader see either the whole old file
        // or the whole new one. A file that cannot be read counts as empty, like a missing one.
        std::string bytes =
            mClipboard ? Encode(ClipboardContents()) : ReadFile(mPath).value_or(std::string());
        // Comparing encoded bytes notices a change of owner as well as of items. Change stores the
        // bytes it wrote, so an object's own changes are not reported to it as modifications.
        if (bytes != mLocalBytes) {
            flags |= kPasteboardModified;
            mLocalBytes = bytes;
            mLocal = Decode(bytes);
        }
        if (mLocal.owner == mToken) {
            flags |= kPasteboardClientIsOwner;
        }
        return flags;
    }

    // Asks for no ownership, since clearing is how an object gains it: the old items go and this
    // object's token becomes the owner.
    OSStatus Clear() {
        return Change([this](Contents& contents) {
            contents = Contents();
            contents.owner = mToken;
            return noErr;
        });
    }

    OSStatus Put(std::uint64_t id, const std::string& type, const std::string& data,
                 PasteboardFlavorFlags flags) {
        return Change([&](Contents& contents) -> OSStatus {
            // Tested on the contents just read and not on the snapshot, so a clear by another
            // object since the last Synchronize is noticed.
            if (contents.owner != mToken) {
                return notPasteboardOwnerErr;
            }
            Item* item = nullptr;
            for (Item& candidate : contents.items) {
                if (candidate.id == id) {
                    item = &candidate;
                }
            }
            if (!item) {
                item = &contents.items.emplace_back();
                item->id = id;
            }
            // A flavor is never replaced within an item; a client that wants other data for it has
            // to clear the pasteboard and put its items again.
            for (const Flavor& flavor : item->flavors) {
                if (flavor.type == type) {
                    return duplicatePasteboardFlavorErr;
                }
            }
            item->flavors.push_back(Flavor{type, flags, data});
            return noErr;
        });
    }

    const Contents& Local() const { return mLocal; }

private:
    // Under the pasteboard's lock: reads the shared contents, lets the
    // change work on them and, when it succeeds, replaces the file; the
    // local copy follows the shared contents either way.
    template <typename ChangeFunction>
    OSStatus Change(ChangeFunction change) {
        if (mClipboard) {
            // Works on a copy, so a change that fails leaves the shared contents as they were.
            Contents contents = ClipboardContents();
            OSStatus status = change(contents);
            if (status == noErr) {
                PublishClipboard(contents);
            }
            mLocalBytes = Encode(ClipboardContents());
            mLocal = Decode(mLocalBytes);
            return status;
        }
        // The lock has a file of its own because Replace puts a new file in the pasteboard's
        // place. A lock on the old file would not hold back a writer that opens the new one.
        const std::string lockPath = mPath + ".lock";
        // O_CLOEXEC keeps the descriptor out of programs started meanwhile, which would otherwise
        // go on holding the lock after the close below.
        int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0) {
            return ErrnoStatus();
        }
        while (::flock(lock, LOCK_EX) != 0) {
            if (errno != EINTR) {
                OSStatus error = ErrnoStatus();
                ::close(lock);
                return error;
            }
        }
        // Read only once the lock is held, so no other writer can come between this read and the
        // rename.
        std::optional<std::string> current = ReadFile(mPath);
        std::string bytes = current.value_or(std::string());
        Contents contents = Decode(bytes);
        OSStatus status = change(contents);
        if (status == noErr) {
            std::string written = Encode(contents);
            status = Replace(written);
            if (status == noErr) {
                // Only a finished replacement makes the new bytes the local copy's source; after
                // any failure they remain those read from the file. Closing the lock file
                // afterwards releases the lock.
                bytes = std::move(written);
            }
        }
        mLocalBytes = bytes;
        mLocal = Decode(bytes);
        ::close(lock);
        return status;
    }

    // Writes the bytes to a new file beside the pasteboard's and renames it
    // over the old one; on failure the old file stays as it was.
    OSStatus Replace(const std::string& bytes) const {
        // Stands in the same folder as the pasteboard's file, because rename works only within one
        // file system. mkostemp fills in the six X's in place.
        std::string temporary = mPath + ".new-XXXXXX";
        int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            return ErrnoStatus();
        }
        bool written = WriteAll(fd, bytes);
        // The status is taken before close, which could change errno. A failing close counts too,
        // since some file systems report a write error only then.
        OSStatus status = written ? noErr : ErrnoStatus();
        if (::close(fd) != 0 && status == noErr) {
            status = ErrnoStatus();
        }
        if (status == noErr && ::rename(temporary.c_str(), mPath.c_str()) != 0) {
            status = ErrnoStatus();
        }
        if (status != noErr) {
            ::unlink(temporary.c_str());
        }
        return status;
    }

    std::string mName;
    std::string mPath;
    std::uint64_t mToken;
    bool mClipboard;
    // A snapshot: changes by others stay unseen until the next Synchronize, Clear or Put, so
    // indexes and ids hold between those calls.
    Contents mLocal;
    // The file's bytes the local copy was taken from.
    std::string mLocalBytes;
};

CFTypeID TypeID() {
    // Registered at the first use and kept, so every pasteboard of the process has the same type.
    static const CFTypeID sTypeID = CFRuntime::RegisterExtensionType();
    return sTypeID;
}

PasteboardObject* Get(PasteboardRef pasteboard) {
    return static_cast<PasteboardObject*>(CFRuntime::GetExtensionObject(pasteboard, TypeID()));
}

const Item* FindItem(const Contents& contents, PasteboardItemID item) {
    // The identifier is just a number in a pointer's form and is never followed. The result points
    // into the contents and is good only until they are renewed.
    auto id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
    for (const Item& candidate : contents.items) {
        if (candidate.id == id) {
            return &candidate;
        }
    }
    return nullptr;
}

} // namespace

CFTypeID PasteboardGetTypeID() {
    return TypeID();
}

OSStatus PasteboardCreate(CFStringRef name, PasteboardRef* outPasteboard) {
    if (!outPasteboard) {
        return paramErr;
    }
    *outPasteboard = nullptr;
    // Without a name each call draws a fresh random number, so the new pasteboard is apart from
    // the others.
    std::string text =
        name ? UTF8(name) : "com.vantrell.merrow.unique." + std::to_string(NewToken());
    std::string fileName = FileNameFor(text);
    if (fileName.empty()) {
        return paramErr;
    }
    std::string folder;
    if (OSStatus error = PasteboardsFolder(folder); error != noErr) {
        return error;
    }
    auto object = std::make_unique<PasteboardObject>(text, folder + "/" + fileName);
    // Takes the first snapshot now, so the client's first Synchronize reports only what has
    // changed since creation.
    object->Synchronize();
    CFTypeRef ref = CFRuntime::CreateExtensionReference(TypeID(), std::move(object));
    *outPasteboard = static_cast<PasteboardRef>(const_cast<void*>(ref));
    return noErr;
}

PasteboardSyncFlags PasteboardSynchronize(PasteboardRef pasteboard) {
    PasteboardObject* object = Get(pasteboard);
    return object ? object->Synchronize() : 0;
}

OSStatus PasteboardClear(PasteboardRef pasteboard) {
    PasteboardObject* object = Get(pasteboard);
    return object ? object->Clear() : paramErr;
}

OSStatus PasteboardGetItemCount(PasteboardRef pasteboard, ItemCount* outCount) {
    PasteboardObject* object = Get(pasteboard);
    if (!object || !outCount) {
        return paramErr;
    }
    *outCount = static_cast<ItemCount>(object->Local().items.size());
    return noErr;
}

OSStatus PasteboardGetItemIdentifier(PasteboardRef pasteboard, CFIndex index,
                                     PasteboardItemID* outItem) {
    PasteboardObject* object = Get(pasteboard);
    if (!object || !outItem) {
        return paramErr;
    }
    const std::vector<Item>& items = object->Local().items;
    // Indexes count from 1: with two items, 1 and 2 are valid, and 0 and 3 give
    // badPasteboardIndexErr. The test for less than 1 comes first, so a negative index never
    // reaches the unsigned comparison.
    if (index < 1 || static_cast<std::size_t>(index) > items.size()) {
        return badPasteboardIndexErr;
    }
    auto id = static_cast<std::uintptr_t>(items[static_cast<std::size_t>(index) - 1].id);
    *outItem = reinterpret_cast<PasteboardItemID>(id);
    return noErr;
}

OSStatus PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID item,
                                      CFStringRef flavorType, CFDataRef* outData) {
    PasteboardObject* object = Get(pasteboard);
    if (!object || !flavorType || !outData) {
        return paramErr;
    }
    *outData = nullptr;
    const Item* found = FindItem(object->Local(), item);
    if (!found) {
        return badPasteboardItemErr;
    }
    const std::string type = UTF8(flavorType);
    for (const Flavor& flavor : found->flavors) {
        if (flavor.type == type) {
            *outData = CFDataCreate(kCFAllocatorDefault,
                                    reinterpret_cast<const UInt8*>(flavor.data.data()),
                                    static_cast<CFIndex>(flavor.data.size()));
            if (!*outData) {
                return memFullErr;
            }
            return noErr;
        }
    }
    return badPasteboardFlavorErr;
}

OSStatus PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID item,
                                 CFStringRef flavorType, CFDataRef data,
                                 PasteboardFlavorFlags flags) {
    PasteboardObject* object = Get(pasteboard);
    if (!object || !flavorType) {
        return paramErr;
    }
    // Null data would promise the flavor for later, and that is refused. Data of length zero is
    // different: it is stored as an empty flavor.
    if (!data) {
        return noPasteboardPromiseKeeperErr;
    }
    std::string bytes;
    if (CFDataGetLength(data) > 0) {
        bytes.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                     static_cast<std::size_t>(CFDataGetLength(data)));
    }
    auto id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
    return object->Put(id, UTF8(flavorType), bytes, flags);
}
