// Help books: registered from a bundle's Info keys, their pages shown by the
// desktop's launcher (xdg-open) for the page's file URL.
#include <Carbon/AppleHelp.h>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreServices/Files.h>
#include <CoreServices/InternetConfig.h>

#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// A null string gives an empty result. The first pass has no buffer and only counts the bytes,
// since a UTF-16 length is not a UTF-8 size: "é" has length 1 but needs 2 bytes. The second pass
// fills a string of exactly that size.
std::string UTF8(CFStringRef text) {
    if (!text) {
        return {};
    }
    CFIndex length = CFStringGetLength(text);
    CFIndex used = 0;
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                     &used);
    std::string bytes(static_cast<std::size_t>(used), '\0');
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(bytes.data()), used, &used);
    return bytes;
}

// A missing key or a value that is not a string comes back empty, which AHRegisterHelpBook
// refuses. The value still belongs to the bundle, so only the key is released here.
std::string InfoString(CFBundleRef bundle, const char* key) {
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, name);
    CFRelease(name);
    return value && CFGetTypeID(value) == CFStringGetTypeID()
               ? UTF8(static_cast<CFStringRef>(value))
               : std::string();
}

// Whether the path, made lexically normal, stays inside the folder.
bool Inside(const fs::path& folder, const fs::path& path) {
    // Whole path components are compared, not characters: /a/Help holds /a/Help/x.html but not
    // /a/Helpers/x.html. A folder counts as inside itself, and an empty folder path would hold
    // every path.
    auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

// Book names to their folders.
std::map<std::string, fs::path> gBooks;
// While this is null, pages go to the desktop's launcher.
Carbon::HelpPageViewer gViewer = nullptr;
void* gViewerContext = nullptr;

} // namespace

OSStatus AHRegisterHelpBook(const FSRef* appBundleRef) {
    if (!appBundleRef) {
        return paramErr;
    }
    UInt8 path[4096];
    if (FSRefMakePath(appBundleRef, path, sizeof path) != noErr) {
        return fnfErr;
    }
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, path,
        static_cast<CFIndex>(std::char_traits<char>::length(reinterpret_cast<const char*>(path))),
        true);
    CFBundleRef bundle = url ? CFBundleCreate(nullptr, url) : nullptr;
    if (url) {
        CFRelease(url);
    }
    if (!bundle) {
        return fnfErr;
    }
    std::string name = InfoString(bundle, "CFBundleHelpBookName");
    std::string folder = InfoString(bundle, "CFBundleHelpBookFolder");
    CFRelease(bundle);
    fs::path root = fs::path(reinterpret_cast<const char*>(path)).lexically_normal();
    // Normalizing first makes ".." visible to Inside: "../B" under /Apps/A.app becomes /Apps/B and
    // is refused. An absolute folder replaces the root in the join and is held to the same test.
    fs::path book = (root / folder).lexically_normal();
    std::error_code error;
    if (name.empty() || folder.empty() || !Inside(root, book) || book == root ||
        !fs::is_directory(book, error)) {
        return fnfErr;
    }
    // Registering a name again replaces its earlier folder.
    gBooks[name] = book;
    return noErr;
}

// The book must have been registered under exactly this name. A null path opens index.html, and a
// null anchor leaves the URL without a fragment.
OSStatus AHGotoPage(CFStringRef bookName, CFStringRef path, CFStringRef anchor) {
    if (!bookName) {
        return paramErr;
    }
    auto found = gBooks.find(UTF8(bookName));
    if (found == gBooks.end()) {
        return kAHInternalErr;
    }
    const fs::path& book = found->second;
    fs::path relative = path ? fs::path(UTF8(path)) : fs::path("index.html");
    fs::path page = (book / relative).lexically_normal();
    // The page must be a file of the book itself, also once links are followed.
    std::error_code pageError, bookError, fileError;
    fs::path real = fs::canonical(page, pageError);
    // The book is resolved too, because a bundle reached through a link would otherwise never
    // match its page's resolved path.
    fs::path realBook = fs::canonical(book, bookError);
    // The error flags are tested before the resolved paths are compared, since a failed canonical
    // returns an empty path, which Inside would accept as a folder.
    if (relative.is_absolute() || !Inside(book, page) || pageError || bookError ||
        !Inside(realBook, real) || !fs::is_regular_file(real, fileError)) {
        return fnfErr;
    }
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(real.string()));
    std::string fragment = UTF8(anchor);
    // The fragment is set apart from the path, so a '#' in a file name stays part of the name.
    if (!fragment.empty()) {
        url.setFragment(QString::fromStdString(fragment));
    }
    const QByteArray encoded = url.toEncoded();
    // The viewer gets a pointer into a local buffer, so it must copy the URL to keep it after
    // returning.
    if (gViewer) {
        return gViewer(gViewerContext, encoded.constData()) ? OSStatus{noErr}
                                                            : OSStatus{kAHInternalErr};
    }
    // The desktop's launcher, as every link opens: without one, its
    // status (icConfigNotFoundErr) tells the caller why nothing shows.
    ICInstance launcher = nullptr;
    if (ICStart(&launcher, 'Dara') != noErr) {
        return kAHInternalErr;
    }
    // The range from 0 to the size covers the whole URL.
    SInt32 start = 0;
    SInt32 end = static_cast<SInt32>(encoded.size());
    const OSStatus launched = ICLaunchURL(launcher, reinterpret_cast<ConstStr255Param>(""),
                                          encoded.constData(), end, &start, &end);
    ICStop(launcher);
    return launched;
}

// A null viewer brings back the launcher and drops the context. The context is stored as a bare
// pointer, so the caller keeps it alive while the viewer is set.
void Carbon::SetHelpPageViewer(HelpPageViewer viewer, void* context) {
    gViewer = viewer;
    gViewerContext = viewer ? context : nullptr;
}

bool Carbon::HelpPagesGoToTheLauncher() {
    return gViewer == nullptr;
}
