/*
 * Converts file URLs to and from the forms Apple events carry: file references, file specs,
 * aliases, text and object specifiers. FURLCoerceDescToFURL turns a descriptor into a CFURL and
 * writes that out as URL text; FURLCoerceFURLPtrToDesc parses URL text and builds the requested
 * type. The FURLCreateFrom functions between them clear the output URL once the arguments pass, so
 * a failure leaves it null, and on success the caller owns the URL. Items that do not exist yet
 * are supported where the target form can express them, by way of the path or the parent folder.
 */
#include "Platform/FileURLCoercions.h"

#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/Aliases.h>
#include <CoreServices/Files.h>
#include <CoreServices/NavigationReply.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr DescType typeFile = 'file';
constexpr DescType cFileURL = 'furl';

using OwnedURL = RetainedCFTypeRef<CFURLRef>;

std::vector<std::uint8_t> BytesOf(const AEDesc& desc) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(AEGetDescDataSize(&desc)));
    if (!bytes.empty()) {
        AEGetDescData(&desc, bytes.data(), static_cast<Size>(bytes.size()));
    }
    return bytes;
}

// The record a descriptor holds when it has exactly the record's size and a
// terminated absolute path.
bool ReadFSRef(const AEDesc& desc, FSRef& ref) {
    const auto bytes = BytesOf(desc);
    if (bytes.size() != sizeof ref) {
        return false;
    }
    // Later calls read the path as a C string, so without a terminator inside the array they would
    // run past its end.
    std::memcpy(&ref, bytes.data(), sizeof ref);
    return std::memchr(ref.path, 0, sizeof ref.path) != nullptr && ref.path[0] == '/';
}

bool ReadFSSpec(const AEDesc& desc, FSSpec& spec) {
    const auto bytes = BytesOf(desc);
    if (bytes.size() != sizeof spec) {
        return false;
    }
    std::memcpy(&spec, bytes.data(), sizeof spec);
    // The name starts with its length byte, which must be below the array size for the last
    // character to lie inside the array.
    return std::memchr(spec.path, 0, sizeof spec.path) != nullptr && spec.path[0] == '/' &&
           spec.name[0] < sizeof spec.name;
}

std::string TextOf(CFStringRef text) {
    return MacFramework::String::Retain(text).to_utf8();
}

// The URL's text in UTF-8 with white space escaped.
std::string URLData(CFURLRef url) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string data;
    for (const char c : TextOf(CFURLGetString(url))) {
        // Covers the space and the codes 9 to 13. A space (0x20) becomes "%20" and a tab (0x09)
        // "%09"; other characters pass through unchanged.
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            data += '%';
            data += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            data += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            data += c;
        }
    }
    return data;
}

OSStatus URLFromFSRef(CFAllocatorRef allocator, const FSRef& ref, CFURLRef* url) {
    *url = CFURLCreateFromFSRef(allocator, &ref);
    return *url != nullptr ? noErr : static_cast<OSStatus>(coreFoundationUnknownErr);
}

OSStatus URLFromText(CFAllocatorRef allocator, const AEDesc& desc, CFURLRef* url) {
    AEDesc unicode{typeNull, nullptr};
    // Going through Unicode text lets one parser serve the three text types.
    const OSErr status = AECoerceDesc(&desc, typeUnicodeText, &unicode);
    if (status != noErr) {
        return status;
    }
    const auto bytes = BytesOf(unicode);
    AEDisposeDesc(&unicode);
    // The division drops an odd trailing byte: 7 bytes give 3 units.
    std::vector<UniChar> units(bytes.size() / sizeof(UniChar));
    if (!units.empty()) {
        std::memcpy(units.data(), bytes.data(), units.size() * sizeof(UniChar));
    }
    const MacFramework::String text(units.data(), static_cast<std::int32_t>(units.size()));
    *url = CFURLCreateWithString(allocator, text.Get(), nullptr);
    // Text that already parses as a URL is used as it stands. Text that is refused, such as one
    // with illegal characters, is percent-escaped and tried once more.
    if (*url == nullptr) {
        const RetainedCFTypeRef<CFStringRef> escaped(CFURLCreateStringByAddingPercentEscapes(
            allocator, text.Get(), nullptr, nullptr, kCFStringEncodingUTF8));
        if (escaped.Get() != nullptr) {
            *url = CFURLCreateWithString(allocator, escaped.Get(), nullptr);
        }
    }
    return *url != nullptr ? noErr : static_cast<OSStatus>(coreFoundationUnknownErr);
}

OSStatus URLFromAlias(const AEDesc& desc, CFURLRef* url) {
    const auto bytes = BytesOf(desc);
    Handle alias = nullptr;
    // The resolver takes a handle, so the descriptor's bytes are first copied into one. Empty data
    // or a failed allocation is reported as a file not found.
    if (bytes.empty() ||
        PtrToHand(bytes.data(), &alias, static_cast<SInt32>(bytes.size())) != noErr) {
        return fnfErr;
    }
    FSRef ref{};
    Boolean changed = false;
    const OSErr status = FSResolveAliasWithMountFlags(nullptr, reinterpret_cast<AliasHandle>(alias),
                                                      &ref, &changed, kResolveAliasFileNoUI);
    // Freed before the status is looked at, so both outcomes release the handle.
    DisposeHandle(alias);
    return status != noErr ? status : URLFromFSRef(nullptr, ref, url);
}

// An FSSpec of a path whose item need not exist: the folder's volume and ID
// when the folder is there, the name cut to whole characters.
OSErr SpecOfPath(const std::string& path, FSSpec& spec) {
    spec = FSSpec{};
    const std::filesystem::path fsPath(path);
    const std::string name = fsPath.filename().string();
    // Using >= leaves room for the terminator, which the copy below includes by taking size + 1
    // bytes.
    if (path.size() >= sizeof spec.path || name.size() > 255) {
        return pathTooLongErr;
    }
    std::memcpy(spec.path, path.c_str(), path.size() + 1);
    // Byte 0 of the name holds the length, so one byte less than the array is available for
    // characters.
    std::size_t length = std::min<std::size_t>(name.size(), sizeof spec.name - 1);
    // Steps back while the cut falls on a UTF-8 continuation byte. If the limit were 63 and a
    // three-byte character filled bytes 62 to 64, byte 63 would be a continuation and byte 62 the
    // lead, so the length becomes 62 and the whole character is dropped.
    while (length > 0 && length < name.size() &&
           (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
        --length;
    }
    spec.name[0] = static_cast<unsigned char>(length);
    std::memcpy(spec.name + 1, name.data(), length);
    const std::string folder = fsPath.parent_path().string();
    FSRef folderRef{};
    FSCatalogInfo info{};
    // When the folder cannot be found, the volume and folder ID stay 0 and the call still
    // succeeds; the spec then identifies the item by its path alone.
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &folderRef, nullptr) ==
            noErr &&
        FSGetCatalogInfo(&folderRef, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr,
                         nullptr) == noErr) {
        spec.vRefNum = info.volume;
        spec.parID = static_cast<SInt32>(info.nodeID);
    }
    return noErr;
}

// An 'alis' of an item that need not exist yet, in a folder that does.
OSErr MinimalAlias(const FSSpec& spec, AEDesc* result) {
    const std::filesystem::path path(spec.path);
    const std::string folder = path.parent_path().string();
    FSRef folderRef{};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &folderRef, nullptr) !=
        noErr) {
        return fnfErr;
    }
    const std::basic_string<UniChar> name(MacFramework::String::UTF8(path.filename().string()));
    AliasHandle alias = nullptr;
    // An ordinary alias needs a reference to an existing target. The minimal form takes the parent
    // folder's reference and a name instead.
    OSErr status = FSNewAliasMinimalUnicode(&folderRef, static_cast<UniCharCount>(name.size()),
                                            name.data(), &alias, nullptr);
    if (status == noErr) {
        auto* handle = reinterpret_cast<Handle>(alias);
        // The descriptor receives its own copy of the record, so the handle can be disposed of
        // right after.
        status = AECreateDesc(typeAlias, *handle, GetHandleSize(handle), result);
        DisposeHandle(handle);
    }
    return status;
}

} // namespace

OSStatus FURLCreateDescFromCFURL(CFURLRef url, AEDesc* result) {
    if (url == nullptr || result == nullptr) {
        return paramErr;
    }
    const std::string data = URLData(url);
    // The descriptor holds the URL's text, not a path, and its size excludes any terminator.
    return AECreateDesc(typeFileURL, data.data(), static_cast<Size>(data.size()), result);
}

OSStatus FURLPutParamCFURL(AEDesc* event, AEKeyword keyword, CFURLRef url) {
    if (url == nullptr || event == nullptr) {
        return paramErr;
    }
    const std::string data = URLData(url);
    return AEPutParamPtr(event, keyword, typeFileURL, data.data(), static_cast<Size>(data.size()));
}

// An alias descriptor is refused here as an unsupported type; FURLCoerceDescToFURL handles that
// one itself through URLFromAlias.
OSStatus FURLCreateFromAEDesc(CFAllocatorRef allocator, const AEDesc* desc, CFURLRef* url) {
    if (desc == nullptr || url == nullptr) {
        return paramErr;
    }
    *url = nullptr;
    switch (desc->descriptorType) {
    case typeFSRef: {
        FSRef ref{};
        return ReadFSRef(*desc, ref) ? URLFromFSRef(allocator, ref, url)
                                     : static_cast<OSStatus>(errAECorruptData);
    }
    case typeFSS: {
        FSSpec spec{};
        FSRef ref{};
        if (!ReadFSSpec(*desc, spec)) {
            return errAECorruptData;
        }
        // This needs the item to exist. FURLCoerceDescToFURL makes the same call but falls back to
        // the bare path when it fails.
        const OSErr status = FSpMakeFSRef(&spec, &ref);
        return status != noErr ? status : URLFromFSRef(allocator, ref, url);
    }
    case typeFileURL: {
        const auto bytes = BytesOf(*desc);
        *url = CFURLCreateWithBytes(allocator, bytes.data(), static_cast<CFIndex>(bytes.size()),
                                    kCFStringEncodingUTF8, nullptr);
        return *url != nullptr ? noErr : static_cast<OSStatus>(coreFoundationUnknownErr);
    }
    case typeChar:
    case typeStyledText:
    case typeUnicodeText:
        return URLFromText(allocator, *desc, url);
    default:
        return errAECoercionFail;
    }
}

OSStatus FURLCreateFromAppleEventParam(CFAllocatorRef allocator, const AEDesc* event,
                                       AEKeyword keyword, CFURLRef* url) {
    if (event == nullptr || url == nullptr) {
        return paramErr;
    }
    *url = nullptr;
    AEDesc param{typeNull, nullptr};
    // Asking for typeFileURL makes the Apple Event Manager coerce a parameter of another type, so
    // what arrives is a file URL or an error.
    OSStatus status = AEGetParamDesc(event, keyword, typeFileURL, &param);
    if (status == noErr) {
        status = FURLCreateFromAEDesc(allocator, &param, url);
    }
    // Runs on failure too: param starts as a null descriptor, which may be disposed of.
    AEDisposeDesc(&param);
    return status;
}

OSStatus FURLCreateFromNavReply(CFAllocatorRef allocator, const NavReplyRecord* reply,
                                CFURLRef* url) {
    if (reply == nullptr || url == nullptr) {
        return paramErr;
    }
    *url = nullptr;
    // The reply must come from a save dialog: the selection gives the folder and saveFileName the
    // new file's name.
    if (reply->saveFileName == nullptr) {
        return paramErr;
    }
    AEKeyword keyword = 0;
    AEDesc item{typeNull, nullptr};
    // Apple event lists count from 1, so this is the first item.
    OSStatus status = AEGetNthDesc(&reply->selection, 1, typeFSRef, &keyword, &item);
    if (status != noErr) {
        return status;
    }
    FSRef folder{};
    const bool isRef = ReadFSRef(item, folder);
    AEDisposeDesc(&item);
    if (!isRef) {
        return paramErr;
    }
    const std::string name = TextOf(reply->saveFileName);
    // The name must stay a single component of the chosen folder: "a/b" would lead into a
    // subfolder and ".." to the parent.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return bdNamErr;
    }
    CFURLRef made = nullptr;
    status = URLFromFSRef(allocator, folder, &made);
    if (status != noErr) {
        return status;
    }
    const OwnedURL folderURL(made);
    *url = CFURLCreateCopyAppendingPathComponent(allocator, folderURL.Get(), reply->saveFileName,
                                                 false);
    return *url != nullptr ? noErr : static_cast<OSStatus>(coreFoundationUnknownErr);
}

// Works from the stored path without requiring the item to exist, which lets a spec for a file
// still to be created become a URL.
OSStatus FURLCreateFromFSSpec(CFAllocatorRef allocator, const FSSpec* spec, CFURLRef* url) {
    if (spec == nullptr || url == nullptr) {
        return paramErr;
    }
    *url = nullptr;
    if (std::memchr(spec->path, 0, sizeof spec->path) == nullptr || spec->path[0] != '/') {
        return fnfErr;
    }
    const std::size_t nameLength = spec->name[0];
    // A final colon in the name marks a folder. For a length byte of 5 followed by "Docs:",
    // position 5 holds the colon. The range checks come first so that the index stays within the
    // array.
    const bool isFolder =
        nameLength > 0 && nameLength < sizeof spec->name && spec->name[nameLength] == ':';
    *url = CFURLCreateFromFileSystemRepresentation(
        allocator, reinterpret_cast<const UInt8*>(spec->path),
        static_cast<CFIndex>(std::strlen(spec->path)), isFolder);
    return *url != nullptr ? noErr : static_cast<OSStatus>(fnfErr);
}

OSStatus FURLCreateFileWithCFURL(CFURLRef url, UInt32 whichInfo, const FSCatalogInfo* info,
                                 FSRef* newFile) {
    if (url == nullptr) {
        return paramErr;
    }
    std::vector<UInt8> path(4096);
    if (!CFURLGetFileSystemRepresentation(url, true, path.data(),
                                          static_cast<CFIndex>(path.size()))) {
        return fnfErr;
    }
    const std::filesystem::path fsPath(reinterpret_cast<const char*>(path.data()));
    // A file reference can name only an existing item, so the path is split: the folder, which
    // must exist, becomes a reference, and the last component is passed as the new file's name.
    const std::string folder = fsPath.parent_path().string();
    FSRef folderRef{};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &folderRef, nullptr) !=
        noErr) {
        return fnfErr;
    }
    const std::basic_string<UniChar> name(MacFramework::String::UTF8(fsPath.filename().string()));
    // The root "/" is its own parent and has no last component, so it passes the folder lookup and
    // stops here.
    if (name.empty()) {
        return memFullErr;
    }
    return FSCreateFileUnicode(&folderRef, static_cast<UniCharCount>(name.size()), name.data(),
                               whichInfo, info, newFile, nullptr);
}

OSErr FURLCoerceDescToFURL(const AEDesc* from, DescType, SRefCon refcon, AEDesc* result) {
    if (from == nullptr || result == nullptr) {
        return paramErr;
    }
    CFURLRef made = nullptr;
    OSStatus status = errAECoercionFail;
    switch (from->descriptorType) {
    case typeFSRef:
        status = FURLCreateFromAEDesc(nullptr, from, &made);
        break;
    case typeAlias:
        status = URLFromAlias(*from, &made);
        break;
    case typeFSS: {
        FSSpec spec{};
        if (!ReadFSSpec(*from, spec)) {
            return errAECorruptData;
        }
        FSRef ref{};
        // A reference is preferred; when the item does not exist, the URL is built from the spec's
        // path.
        status = FSpMakeFSRef(&spec, &ref) == noErr ? URLFromFSRef(nullptr, ref, &made)
                                                    : FURLCreateFromFSSpec(nullptr, &spec, &made);
        break;
    }
    case typeChar:
    case typeStyledText:
    case typeUnicodeText:
        // Whatever the reason for the failure, callers see a plain coercion failure for text. The
        // URL is still null then, so returning early leaks nothing.
        if (FURLCreateFromAEDesc(nullptr, from, &made) != noErr) {
            return errAECoercionFail;
        }
        status = noErr;
        break;
    case typeObjectSpecifier: {
        AEDesc record{typeNull, nullptr};
        // As a record, the specifier's fields can be read by key; its class decides how the rest
        // is treated.
        status = AECoerceDesc(from, typeAERecord, &record);
        DescType desiredClass = 0;
        if (status == noErr) {
            status = AEGetKeyPtr(&record, keyAEDesiredClass, typeType, nullptr, &desiredClass,
                                 sizeof desiredClass, nullptr);
        }
        if (status == noErr) {
            if (desiredClass == typeFile || desiredClass == typeAlias) {
                AEDesc spec{typeNull, nullptr};
                // For the file and alias classes the whole specifier, not just its key, is coerced
                // to a file spec. The recursive call then takes the typeFSS case and fills result
                // itself, so this branch returns without going through the shared ending.
                status = AECoerceDesc(from, typeFSS, &spec);
                if (status == noErr) {
                    status = FURLCoerceDescToFURL(&spec, typeFileURL, refcon, result);
                }
                AEDisposeDesc(&spec);
                AEDisposeDesc(&record);
                return static_cast<OSErr>(status);
            }
            // For the 'furl' class the key data is the URL's text, the shape
            // FURLCoerceFURLPtrToDesc builds. The record is read in the same way as an event's
            // parameters.
            status = desiredClass == cFileURL
                         ? FURLCreateFromAppleEventParam(nullptr, &record, keyAEKeyData, &made)
                         : static_cast<OSStatus>(errAECoercionFail);
        }
        AEDisposeDesc(&record);
        break;
    }
    default:
        return errAECoercionFail;
    }
    const OwnedURL url(made);
    // Success in the cases above implies a URL that is not null, so the descriptor can be made
    // from it.
    if (status == noErr) {
        status = FURLCreateDescFromCFURL(url.Get(), result);
    }
    return static_cast<OSErr>(status);
}

OSErr FURLCoerceFURLPtrToDesc(DescType, const void* data, Size size, DescType toType, SRefCon,
                              AEDesc* result) {
    if (data == nullptr || result == nullptr || size < 0) {
        return paramErr;
    }
    // Parsing comes before the choice of type, so data that is no URL gives the same error for
    // every requested type, even an unsupported one.
    const OwnedURL url(CFURLCreateWithBytes(nullptr, static_cast<const UInt8*>(data), size,
                                            kCFStringEncodingUTF8, nullptr));
    if (url.Get() == nullptr) {
        return coreFoundationUnknownErr;
    }
    switch (toType) {
    case typeChar:
    case typeUnicodeText:
    case typeStyledText: {
        const std::basic_string<UniChar> units(
            MacFramework::String::Retain(CFURLGetString(url.Get())));
        AEDesc unicode{typeNull, nullptr};
        OSErr status = AECreateDesc(typeUnicodeText, units.data(),
                                    static_cast<Size>(units.size() * sizeof(UniChar)), &unicode);
        if (status == noErr) {
            // The text is first made as Unicode and then coerced, so plain and styled text come
            // from the same source as Unicode text.
            status = AECoerceDesc(&unicode, toType, result);
        }
        AEDisposeDesc(&unicode);
        return status;
    }
    case typeObjectSpecifier: {
        AEDesc container{typeNull, nullptr};
        AEDesc key{typeNull, nullptr};
        OSErr status = AECreateDesc(typeChar, data, size, &key);
        if (status == noErr) {
            // The original bytes serve as the key. Passing true hands the key and the null
            // container over to be disposed of by the call, so neither is freed here.
            status = CreateObjSpecifier(cFileURL, &container, formName, &key, true, result);
        }
        return status;
    }
    case typeFile:
    case typeFSS:
    case typeFSRef:
    case typeAlias:
        break;
    default:
        return errAECoercionFail;
    }
    FSRef ref{};
    // Succeeds only for an item that exists; the code after this block handles files still to be
    // created.
    if (CFURLGetFSRef(url.Get(), &ref)) {
        if (toType == typeFSRef) {
            return AECreateDesc(typeFSRef, &ref, sizeof ref, result);
        }
        if (toType == typeAlias) {
            AliasHandle alias = nullptr;
            OSErr status = FSNewAlias(nullptr, &ref, &alias);
            if (status == noErr) {
                auto* handle = reinterpret_cast<Handle>(alias);
                status = AECreateDesc(typeAlias, *handle, GetHandleSize(handle), result);
                DisposeHandle(handle);
            }
            return status;
        }
        FSSpec spec{};
        const OSErr status =
            FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
        return status != noErr ? status : AECreateDesc(typeFSS, &spec, sizeof spec, result);
    }
    // A file reference cannot stand for a missing item, whereas a spec or an alias can still be
    // made from the path.
    if (toType == typeFSRef) {
        return fnfErr;
    }
    const RetainedCFTypeRef<CFStringRef> scheme(CFURLCopyScheme(url.Get()));
    // A web address, for instance, parses as a URL but has no file path to build from.
    if (scheme.Get() == nullptr || TextOf(scheme.Get()) != "file") {
        return errAECoercionFail;
    }
    // Sized like the spec's own path field, so a path that fits here, terminator included, also
    // fits the record.
    std::vector<UInt8> path(sizeof(FSSpec::path));
    if (!CFURLGetFileSystemRepresentation(url.Get(), true, path.data(),
                                          static_cast<CFIndex>(path.size()))) {
        return pathTooLongErr;
    }
    FSSpec spec{};
    const OSErr status = SpecOfPath(reinterpret_cast<const char*>(path.data()), spec);
    if (status != noErr) {
        return status;
    }
    return toType == typeAlias ? MinimalAlias(spec, result)
                               : AECreateDesc(typeFSS, &spec, sizeof spec, result);
}
