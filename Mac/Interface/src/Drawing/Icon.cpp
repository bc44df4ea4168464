/*
 * Holds counted Icon Services references, either to system icons or to icon files registered at
 * run time. Registration reads the application's creator code on first use and takes the next type
 * from a counter shared by all icons. Copies acquire their own reference and carry the registered
 * type along, so whichever owner goes last can unregister it.
 */
#include "Interface/Drawing/Icon.h"

#include "Interface/Drawing/Graphics.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/QuickDraw.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <CoreServices/Files.h>
#include <CoreServices/Processes.h>
#include <MacErrors.h>

namespace MacFramework {

bool Icon::sInitialized = false;
OSType Icon::sCreator = 0;
// Types of the application's icon files: 'i000', 'i001' and on.
OSType Icon::sNextType = 'i000';

void Icon::Initialize() {
    if (sInitialized) {
        return;
    }
    ProcessSerialNumber self{0, kCurrentProcess};
    // Zeroing leaves the record's name and file pointers null, which tells the Process Manager not
    // to fill them in.
    ProcessInfoRec info{};
    info.processInfoLength = sizeof info;
    ThrowIfError(GetProcessInformation(&self, &info));
    sCreator = info.processSignature;
    // Set after the call has succeeded, so a failure is tried again next time.
    sInitialized = true;
}

Icon::Icon() = default;

Icon::Icon(UInt32 creator, UInt32 type) {
    ThrowIfError(::GetIconRef(kOnSystemDisk, creator, type, &mIconRef));
}

Icon::Icon(const FSRef& file) {
    Register(file);
}

Icon::Icon(CFStringRef name) {
    const RetainedCFTypeRef<CFURLRef> url(
        CFBundleCopyResourceURL(CFBundleGetMainBundle(), name, CFSTR("icns"), nullptr));
    FSRef file;
    if (!url || !CFURLGetFSRef(url.Get(), &file)) {
        ThrowIfError(resNotFound);
    }
    Register(file);
}

void Icon::Register(const FSRef& file) {
    Initialize();
    OSType type = sNextType++;
    ThrowIfError(RegisterIconRefFromFSRef(sCreator, type, &file, &mIconRef));
    // Recorded once registration has worked; a nonzero type is what later makes Release consider
    // unregistering.
    mType = type;
}

Icon::Icon(const Icon& other)
    : mType(other.mType)
    , mIconRef(other.mIconRef) {
    if (mIconRef) {
        ThrowIfError(AcquireIconRef(mIconRef));
    }
}

Icon& Icon::operator=(const Icon& other) {
    if (mIconRef == other.mIconRef) {
        return *this;
    }
    // The new icon is acquired before the old one is released, so a failed acquire leaves this
    // object unchanged.
    if (other.mIconRef) {
        ThrowIfError(AcquireIconRef(other.mIconRef));
    }
    Release();
    mIconRef = other.mIconRef;
    mType = other.mType;
    return *this;
}

Icon::~Icon() {
    // An exception leaving a destructor would end the program.
    try {
        Release();
    } catch (...) {
        // An icon that is already gone has nothing left to let go.
    }
}

void Icon::Release() {
    if (!mIconRef) {
        return;
    }
    // The members are cleared before the calls that can throw, so the object is empty even on
    // failure and a second Release does nothing.
    IconRef icon = mIconRef;
    OSType type = mType;
    mIconRef = nullptr;
    mType = 0;
    UInt16 owners = 0;
    // The count has to be read while the reference is still held; 1 means this object's reference
    // is the last.
    ThrowIfError(GetIconRefOwners(icon, &owners));
    ThrowIfError(ReleaseIconRef(icon));
    if (type != 0 && owners == 1) {
        ThrowIfError(UnregisterIconRef(sCreator, type));
    }
}

void Icon::Draw(CGContextRef context, const CGRect& rect, IconAlignmentType alignment,
                IconTransformType transform) const {
    if (!mIconRef) {
        return;
    }
    Vantrell::Graphics::Scope scope(context);
    // Icon Services draws with y pointing up, so the context is mirrored about the rectangle's
    // centre line. For y from 10 to 42 the shift is 52: the rectangle maps onto itself and the
    // icon comes out upright.
    scope.Flip(0, static_cast<float>(CGRectGetMinY(rect) + CGRectGetMaxY(rect)));
    RGBColor black{0, 0, 0};
    ThrowIfError(PlotIconRefInContext(context, &rect, alignment, transform, &black,
                                      kPlotIconRefNormalFlags, mIconRef));
}

} // namespace MacFramework
