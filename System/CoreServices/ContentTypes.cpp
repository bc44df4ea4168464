// Content types: the well-known identifiers and their MIME types, the
// identifiers' own hierarchy, and a file's type asked of the installed
// content-type provider.
#include "FileReferences.h"

#include <CoreServices/LaunchServices.h>
#include <CoreServices/UTType.h>

#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string_view>
#include <vector>

const CFStringRef kUTTagClassMIMEType = CFSTR("public.mime-type");
const CFStringRef kLSItemContentType = CFSTR("LSItemContentType");

namespace {

// The table is read in both directions. Both fields must be lower case, because the text looked up
// is lowered first and then compared exactly.
struct KnownType {
    std::string_view identifier;
    std::string_view mime;
};

// Identifiers of the kinds a program of this system meets, each with its
// preferred MIME type.
constexpr KnownType kKnownTypes[] = {
    {"public.png", "image/png"},           {"public.jpeg", "image/jpeg"},
    {"com.compuserve.gif", "image/gif"},   {"public.tiff", "image/tiff"},
    {"com.microsoft.bmp", "image/bmp"},    {"com.microsoft.ico", "image/vnd.microsoft.icon"},
    {"com.apple.icns", "image/x-icns"},    {"org.webmproject.webp", "image/webp"},
    {"public.svg-image", "image/svg+xml"}, {"public.plain-text", "text/plain"},
    {"public.html", "text/html"},          {"public.xml", "application/xml"},
    {"com.adobe.pdf", "application/pdf"},  {"public.zip-archive", "application/zip"},
    {"public.folder", "inode/directory"},
};

constexpr std::string_view kItem = "public.item";
constexpr std::string_view kData = "public.data";
constexpr std::string_view kImage = "public.image";
constexpr std::string_view kText = "public.text";
constexpr std::string_view kFolder = "public.folder";

// Not owned: whoever sets the provider must keep it alive while calls may use it. The atomic
// covers the pointer alone, not the provider's own state. Null means that no provider is set.
std::atomic<const LaunchServices::ContentTypeProvider*> sProvider{nullptr};

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string UTF8(CFStringRef string) {
    if (!string) {
        return {};
    }
    CFIndex length = CFStringGetLength(string);
    CFIndex size = 0;
    // The first pass has no buffer and just measures. The length counts UTF-16 units, not UTF-8
    // bytes: "é" may have length 1 and need 2 bytes.
    CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0,
                     &size);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                     reinterpret_cast<UInt8*>(bytes.data()), size, nullptr);
    return bytes;
}

// The caller owns the new string; the public functions below pass that ownership on to the
// program.
CFStringRef NewString(std::string_view text) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

// The identifier's MIME type: the table's, or the identifier itself when it
// is a MIME type; empty for an identifier of the hierarchy alone.
std::string MimeOf(const std::string& identifier) {
    // The comparison is exact, so callers pass the identifier already in lower case.
    for (const KnownType& known : kKnownTypes) {
        if (identifier == known.identifier) {
            return std::string(known.mime);
        }
    }
    return identifier.find('/') != std::string::npos ? identifier : std::string();
}

// The reverse of MimeOf. "IMAGE/PNG" gives "public.png"; a type outside the table, such as
// "application/x-foo", becomes its own identifier in lower case, which MimeOf recognizes by its
// slash and returns unchanged.
std::string IdentifierOf(const std::string& mime) {
    std::string lower = Lower(mime);
    for (const KnownType& known : kKnownTypes) {
        if (lower == known.mime) {
            return std::string(known.identifier);
        }
    }
    return lower;
}

bool MimeInherits(const std::string& type, const std::string& ancestor) {
    // Identifiers without a MIME type arrive here as empty strings. Without this test, two
    // unrelated ones would compare equal and seem to inherit from each other.
    if (type.empty() || ancestor.empty()) {
        return false;
    }
    if (type == ancestor) {
        return true;
    }
    // Loaded once, so that the null test and the call use the same pointer even if the provider is
    // changed in between.
    const LaunchServices::ContentTypeProvider* provider = sProvider.load();
    return provider && provider->MimeTypeInherits(type, ancestor);
}

// Both arguments must be in lower case. The general ancestors are settled by rules of their own,
// as the table gives them no MIME type; other pairs are compared by MIME type. "public.png"
// conforms to "public.image" because "image/png" starts with "image/".
bool Conforms(const std::string& type, const std::string& ancestor) {
    if (type == ancestor || ancestor == kItem) {
        return true;
    }
    std::string mime = MimeOf(type);
    if (ancestor == kData) {
        // The folder is excluded by name, since its "inode/directory" would otherwise count as
        // data. The image and text kinds are included by name, since they have no MIME type.
        return type != kFolder && (type == kImage || type == kText || !mime.empty());
    }
    if (ancestor == kImage) {
        return mime.starts_with("image/");
    }
    if (ancestor == kText) {
        // "public.html" passes by its "text/" prefix, while "public.xml", being "application/xml",
        // depends on the provider saying that it inherits from text/plain.
        return type == "public.plain-text" || mime.starts_with("text/") ||
               MimeInherits(mime, "text/plain");
    }
    // For "public.svg-image" and "public.xml" this asks whether "image/svg+xml" inherits from
    // "application/xml". Without a provider, just equal MIME types pass.
    return MimeInherits(mime, MimeOf(ancestor));
}

} // namespace

// MIME type is the one tag class supported; another gives null. The third argument has no effect.
// The caller releases the result.
CFStringRef UTTypeCreatePreferredIdentifierForTag(CFStringRef tagClass, CFStringRef tag,
                                                  CFStringRef) {
    if (!tag || !tagClass || !UTTypeEqual(tagClass, kUTTagClassMIMEType)) {
        return nullptr;
    }
    return NewString(IdentifierOf(UTF8(tag)));
}

CFStringRef UTTypeCopyPreferredTagWithClass(CFStringRef identifier, CFStringRef tagClass) {
    if (!identifier || !tagClass || !UTTypeEqual(tagClass, kUTTagClassMIMEType)) {
        return nullptr;
    }
    std::string mime = MimeOf(Lower(UTF8(identifier)));
    // An identifier of the hierarchy alone, such as "public.image", has no tag, so the answer is
    // null rather than an empty string.
    return mime.empty() ? nullptr : NewString(mime);
}

// Null equals nothing, not even another null.
Boolean UTTypeEqual(CFStringRef a, CFStringRef b) {
    return a && b && CFStringCompare(a, b, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

Boolean UTTypeConformsTo(CFStringRef type, CFStringRef conformsTo) {
    if (!type || !conformsTo) {
        return false;
    }
    return Conforms(Lower(UTF8(type)), Lower(UTF8(conformsTo)));
}

OSStatus LSCopyItemAttribute(const FSRef* inItem, LSRolesMask, CFStringRef inAttributeName,
                             CFTypeRef* outValue) {
    if (!outValue || !inAttributeName) {
        return paramErr;
    }
    *outValue = nullptr;
    // Unlike tag classes, the attribute name is compared with its case.
    if (CFStringCompare(inAttributeName, kLSItemContentType, 0) != kCFCompareEqualTo) {
        return paramErr;
    }
    std::string path;
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(inItem, path, status); error != noErr) {
        return error;
    }
    // A folder is answered from its status alone, so this works without a provider.
    if (S_ISDIR(status.st_mode)) {
        *outValue = NewString(kFolder);
        return noErr;
    }
    const LaunchServices::ContentTypeProvider* provider = sProvider.load();
    std::string mime = provider ? provider->MimeTypeOfFile(path) : std::string();
    // A missing provider and one that cannot tell the type give the same error, with the output
    // left null.
    if (mime.empty()) {
        return kLSDataUnavailableErr;
    }
    *outValue = NewString(IdentifierOf(mime));
    return noErr;
}

// The earlier provider is neither deleted nor told, and null takes the provider away.
void LaunchServices::SetContentTypeProvider(const ContentTypeProvider* provider) {
    sProvider.store(provider);
}

const LaunchServices::ContentTypeProvider* LaunchServices::GetContentTypeProvider() {
    return sProvider.load();
}
