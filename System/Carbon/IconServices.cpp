// Icon Services: the living icons and their owners, the registrations by
// creator and type, the bundle's system icons, and drawing an icon from the
// picture of its file that best fits, read once per size.
#include <Carbon/Icons.h>

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreGraphics/CGImage.h>
#include <CoreServices/Files.h>
#include <MacErrors.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

// Hands out shared, reference-counted icons found by creator and type. A lookup tries the
// registered icons, then the bundle's, and makes a bundle icon on first demand; later lookups add
// an owner to the same object. An icon ends once it has neither owners nor a registration. One
// mutex guards the tables and the icons in them, and a handle is checked against the set of living
// icons before it is followed. Plotting works out a pixel size, takes the cached picture or has
// the installed reader make one outside the lock, and draws it.
struct OpaqueIconRef {
    ~OpaqueIconRef() {
        // The map holds one reference to each picture and gives it back here; a caller still
        // drawing one has a reference of its own.
        for (auto& [pixels, image] : images) {
            CGImageRelease(image);
        }
    }

    std::string path;
    UInt16 owners = 0;
    // A registration keeps the icon alive without counting as an owner, so owners may be 0 while
    // this is true.
    bool registered = false;
    std::pair<OSType, OSType> key{0, 0};
    // The pictures read so far, by the side they were read for.
    std::map<std::size_t, CGImageRef> images;
};

namespace {

using Key = std::pair<OSType, OSType>;

struct BundleIcon {
    OSType creator;
    OSType type;
    const char* file;
};

// The bundle's icon files (Icons/<file>.icns) of the system's icons and of
// the other programs whose icons the program shows.
constexpr BundleIcon kBundleIcons[] = {
    {kSystemIconsCreator, kGenericDocumentIcon, "GenericDocument"},
    {kSystemIconsCreator, kGenericFolderIcon, "GenericFolder"},
    {kSystemIconsCreator, kAlertNoteIcon, "AlertNote"},
    {kSystemIconsCreator, kAlertCautionIcon, "AlertCaution"},
    {kSystemIconsCreator, kAlertStopIcon, "AlertStop"},
    {kSystemIconsCreator, kLockedIcon, "Locked"},
    {kSystemIconsCreator, kUnlockedIcon, "Unlocked"},
    {kSystemIconsCreator, kFullTrashIcon, "FullTrash"},
    {'wrbt', kApplicationIconType, "Calendar"},
};

struct Registry {
    std::mutex mutex;
    // Handles are looked up here by address, so one whose icon has ended is turned away without
    // being dereferenced.
    std::set<OpaqueIconRef*> living;
    std::map<Key, OpaqueIconRef*> registered;
    // The bundle's icons while they have owners.
    std::map<Key, OpaqueIconRef*> system;
};

Registry& TheRegistry() {
    // Never deleted, so the registry still exists while static objects are destroyed at exit.
    static Registry* registry = new Registry;
    return *registry;
}

std::atomic<Carbon::IconFileReader> sReader{nullptr};

// Ends the icon when nothing holds it any more.
void EndIfUnheld(Registry& registry, OpaqueIconRef* icon) {
    if (icon->owners > 0 || icon->registered) {
        return;
    }
    registry.living.erase(icon);
    auto found = registry.system.find(icon->key);
    // Both tables can have an icon for one key: a bundle icon handed out first, then a file
    // registered under the same creator and type. Ending the registered one must leave the bundle
    // icon's entry in place, hence the comparison of pointers.
    if (found != registry.system.end() && found->second == icon) {
        registry.system.erase(found);
    }
    delete icon;
}

// The path of the main bundle's Icons/<name>.icns.
bool BundleIconPath(CFStringRef name, std::string& path) {
    CFURLRef url =
        CFBundleCopyResourceURL(CFBundleGetMainBundle(), name, CFSTR("icns"), CFSTR("Icons"));
    if (!url) {
        return false;
    }
    char buffer[4096];
    bool ok = CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer),
                                               sizeof buffer);
    CFRelease(url);
    if (ok) {
        path = buffer;
    }
    return ok;
}

// A string of the main bundle's Info (not retained), or null.
CFStringRef InfoString(CFStringRef key) {
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(CFBundleGetMainBundle(), key);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value)
                                                              : nullptr;
}

// Whether the creator is this program's own: its bundle's signature.
bool IsOwnCreator(OSType creator) {
    CFStringRef signature = InfoString(CFSTR("CFBundleSignature"));
    char text[8] = {};
    if (!signature ||
        !CFStringGetCString(signature, text, sizeof text, kCFStringEncodingMacRoman) ||
        std::strlen(text) != 4) {
        return false;
    }
    OSType own = 0;
    // The first byte ends up highest: "abcd" gives 0x61626364. Without the cast a MacRoman byte of
    // 0x80 or more could sign-extend over the bytes already packed.
    for (char c : std::string_view(text, 4)) {
        own = (own << 8) | static_cast<unsigned char>(c);
    }
    return own == creator;
}

bool BundleIconFile(OSType creator, OSType type, std::string& path) {
    for (const BundleIcon& icon : kBundleIcons) {
        if (icon.creator == creator && icon.type == type) {
            CFStringRef name = CFStringCreateWithCString(nullptr, icon.file, kCFStringEncodingUTF8);
            bool found = BundleIconPath(name, path);
            CFRelease(name);
            // A match in the table is final: when its file is missing the answer is no, and the
            // program's own icon below is not tried.
            return found;
        }
    }
    if (type == kApplicationIconType && IsOwnCreator(creator)) {
        CFStringRef name = InfoString(CFSTR("CFBundleIconFile"));
        return name && BundleIconPath(name, path);
    }
    return false;
}

// The icon's picture for the side, read when first asked (outside the
// registry's lock: reading may take a while).
CGImageRef PictureFor(OpaqueIconRef* icon, std::size_t pixels) {
    // The lock is dropped for the read, so the icon may end or gain the same picture meanwhile;
    // both cases are checked afterwards. The caller owns a reference to the result and must
    // release it.
    Registry& registry = TheRegistry();
    std::string path;
    {
        std::lock_guard lock(registry.mutex);
        if (registry.living.count(icon) == 0) {
            return nullptr;
        }
        auto found = icon->images.find(pixels);
        if (found != icon->images.end()) {
            // Retained under the lock, so the picture outlives the icon if another thread ends it
            // before the caller draws.
            return CGImageRetain(found->second);
        }
        // Copied because the icon may be deleted once the lock is dropped.
        path = icon->path;
    }
    Carbon::IconFileReader reader = sReader.load();
    CGImageRef image = reader ? reader(path, pixels) : nullptr;
    if (!image) {
        return nullptr;
    }
    std::lock_guard lock(registry.mutex);
    // The icon ended during the read: there is nowhere to cache the picture, so the reader's
    // reference passes straight to the caller.
    if (registry.living.count(icon) == 0) {
        return image;
    }
    auto [slot, added] = icon->images.emplace(pixels, image);
    // Another thread cached this size first. emplace kept that picture, so the one just read is
    // dropped.
    if (!added) {
        CGImageRelease(image);
    }
    return CGImageRetain(slot->second);
}

} // namespace

OSErr GetIconRef(SInt16, OSType creator, OSType iconType, IconRef* theIconRef) {
    if (!theIconRef) {
        return paramErr;
    }
    *theIconRef = nullptr;
    Registry& registry = TheRegistry();
    Key key{creator, iconType};
    std::lock_guard lock(registry.mutex);
    // Registered icons come first, so a registration hides a bundle icon with the same creator and
    // type.
    for (auto* table : {&registry.registered, &registry.system}) {
        auto found = table->find(key);
        if (found != table->end()) {
            ++found->second->owners;
            *theIconRef = found->second;
            return noErr;
        }
    }
    std::string path;
    if (!BundleIconFile(creator, iconType, path)) {
        return noSuchIconErr;
    }
    auto* icon = new OpaqueIconRef;
    icon->path = path;
    icon->owners = 1;
    icon->key = key;
    registry.living.insert(icon);
    // Entered so that the next request for the key shares this icon. The table holds no owner;
    // EndIfUnheld removes the entry.
    registry.system[key] = icon;
    *theIconRef = icon;
    return noErr;
}

OSErr RegisterIconRefFromFSRef(OSType creator, OSType iconType, const FSRef* iconFile,
                               IconRef* theIconRef) {
    if (!theIconRef || !iconFile) {
        return paramErr;
    }
    *theIconRef = nullptr;
    char buffer[4096];
    if (OSStatus status = FSRefMakePath(iconFile, reinterpret_cast<UInt8*>(buffer), sizeof buffer);
        status != noErr) {
        return static_cast<OSErr>(status);
    }
    std::string path = buffer;
    Registry& registry = TheRegistry();
    Key key{creator, iconType};
    {
        std::lock_guard lock(registry.mutex);
        auto found = registry.registered.find(key);
        if (found != registry.registered.end()) {
            // The first registration of a key stands: the caller becomes another owner of its
            // icon, and the new file is ignored.
            ++found->second->owners;
            *theIconRef = found->second;
            return noErr;
        }
    }
    // A file the reader cannot read is no icon file.
    Carbon::IconFileReader reader = sReader.load();
    // Read without the lock. The picture also becomes the first cached one, for a side of 32; with
    // no reader set, the file is accepted untried.
    CGImageRef probe = reader ? reader(path, 32) : nullptr;
    if (reader && !probe) {
        return noSuchIconErr;
    }
    auto* icon = new OpaqueIconRef;
    icon->path = path;
    icon->owners = 1;
    icon->registered = true;
    icon->key = key;
    if (probe) {
        icon->images.emplace(32, probe);
    }
    std::lock_guard lock(registry.mutex);
    // The key is looked up again by emplace, since the lock was released during the read. Only an
    // icon that wins its place joins the living; a losing one takes its probe picture with it.
    auto [slot, added] = registry.registered.emplace(key, icon);
    if (!added) {
        // Registered meanwhile by another thread: that one counts.
        delete icon;
        ++slot->second->owners;
    } else {
        registry.living.insert(icon);
    }
    *theIconRef = slot->second;
    return noErr;
}

OSErr UnregisterIconRef(OSType creator, OSType iconType) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.registered.find(Key{creator, iconType});
    if (found == registry.registered.end()) {
        return noSuchIconErr;
    }
    OpaqueIconRef* icon = found->second;
    // The entry goes before EndIfUnheld, which clears only the living set and the system table;
    // left here, it would point to a deleted icon. An icon that still has owners lives on until
    // the last release.
    registry.registered.erase(found);
    icon->registered = false;
    EndIfUnheld(registry, icon);
    return noErr;
}

OSErr GetIconRefOwners(IconRef theIconRef, UInt16* owners) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (!owners || registry.living.count(theIconRef) == 0) {
        return owners ? invalidIconRefErr : paramErr;
    }
    *owners = theIconRef->owners;
    return noErr;
}

OSErr AcquireIconRef(IconRef theIconRef) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (registry.living.count(theIconRef) == 0) {
        return invalidIconRefErr;
    }
    ++theIconRef->owners;
    return noErr;
}

OSErr ReleaseIconRef(IconRef theIconRef) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // A registered icon may have no owners left. Releasing it again is refused, as the unsigned
    // count would wrap from 0 to 65535.
    if (registry.living.count(theIconRef) == 0 || theIconRef->owners == 0) {
        return invalidIconRefErr;
    }
    --theIconRef->owners;
    EndIfUnheld(registry, theIconRef);
    return noErr;
}

Boolean IsValidIconRef(IconRef theIconRef) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.living.count(theIconRef) != 0;
}

OSStatus PlotIconRefInContext(CGContextRef context, const CGRect* rect, IconAlignmentType align,
                              IconTransformType transform, const RGBColor*, PlotIconRefFlags,
                              IconRef theIconRef) {
    if (!context || !rect) {
        return paramErr;
    }
    if (!IsValidIconRef(theIconRef)) {
        return invalidIconRefErr;
    }
    CGRect box = CGRectStandardize(*rect);
    CGFloat side = std::min(box.size.width, box.size.height);
    // Written as a negation so that a NaN side is turned away too.
    if (!(side > 0)) {
        return noErr;
    }
    // The picture for the side on the device, so a scaled context gets the
    // sharper one.
    CGAffineTransform ctm = CGContextGetCTM(context);
    // The lengths of the transformed unit vectors give the scale even under rotation. A side of 32
    // in a context scaled by 2 asks for 64 pixels; a context that shrinks still asks for the full
    // 32, and 1024 is the most requested.
    CGFloat scale = std::max(std::hypot(ctm.a, ctm.b), std::hypot(ctm.c, ctm.d));
    auto pixels = static_cast<std::size_t>(std::ceil(side * std::max<CGFloat>(scale, 1)));
    CGImageRef image = PictureFor(theIconRef, std::min<std::size_t>(pixels, 1024));
    // No reader, an unreadable file or an icon ended since the check above: nothing is drawn, and
    // that is no error.
    if (!image) {
        return noErr;
    }
    // In a y-up space the top of the box is its largest y.
    CGFloat x = box.origin.x + (box.size.width - side) / 2;
    CGFloat y = box.origin.y + (box.size.height - side) / 2;
    // Horizontal and vertical alignment sit in separate bits, so each is masked and chosen by
    // itself; a value without a case keeps the centred position.
    switch (align & 0x0C) {
    case kAlignLeft:
        x = box.origin.x;
        break;
    case kAlignRight:
        x = CGRectGetMaxX(box) - side;
        break;
    default:
        break;
    }
    switch (align & 0x03) {
    case kAlignTop:
        y = CGRectGetMaxY(box) - side;
        break;
    case kAlignBottom:
        y = box.origin.y;
        break;
    default:
        break;
    }
    CGContextSaveGState(context);
    // Only the disabled state changes the drawing, at half opacity inside the saved state so that
    // the caller's alpha stays as it was.
    if ((transform & 0x03) == kTransformDisabled) {
        CGContextSetAlpha(context, 0.5);
    }
    CGContextDrawImage(context, CGRectMake(x, y, side, side), image);
    CGContextRestoreGState(context);
    CGImageRelease(image);
    return noErr;
}

void Carbon::SetIconFileReader(IconFileReader reader) {
    // Pictures already cached stay in their icons; a new reader serves only sizes not read yet.
    sReader.store(reader);
}

Carbon::IconFileReader Carbon::GetIconFileReader() {
    return sReader.load();
}
