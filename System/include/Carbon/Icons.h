// Icon Services: icons by creator and type, counted by their owners. The
// system's icons (creator 'macs') are the application bundle's icon files
// (Icons/*.icns); a program registers its own icon files under a creator
// and type of its choosing. Each icon is drawn from the picture of its file
// that best fits the size asked, read by the installed icon file reader
// (the Qt layer's, through Qt's image plugins); without a reader an icon
// draws nothing.
#pragma once

#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGGeometry.h>
#include <MacTypes.h>

#include <cstddef>
#include <string>

struct FSRef;
struct RGBColor;
typedef struct OpaqueIconRef* IconRef;
typedef struct CGImage* CGImageRef;

// The volume of the system's icons, and their creator.
enum : SInt16 { kOnSystemDisk = -32768 };
enum : OSType { kSystemIconsCreator = 'macs' };
// The system's icons.
enum : OSType {
    kGenericDocumentIcon = 'docu',
    kGenericFolderIcon = 'fldr',
    kAlertNoteIcon = 'note',
    kAlertCautionIcon = 'caut',
    kAlertStopIcon = 'stop',
    kLockedIcon = 'lock',
    kUnlockedIcon = 'ulck',
    kFullTrashIcon = 'ftrh',
};
// Programs' icons: type 'APPL' under the program's creator.
enum : OSType { kApplicationIconType = 'APPL' };

// Where the icon sits in a rectangle that is not square: centred unless
// told otherwise.
using IconAlignmentType = SInt16;
enum : IconAlignmentType {
    kAlignNone = 0x00,
    kAlignVerticalCenter = 0x01,
    kAlignTop = 0x02,
    kAlignBottom = 0x03,
    kAlignHorizontalCenter = 0x04,
    kAlignAbsoluteCenter = 0x05,
    kAlignLeft = 0x08,
    kAlignRight = 0x0C,
};
// How it is drawn: as it is, or disabled (half transparent).
using IconTransformType = SInt16;
enum : IconTransformType {
    kTransformNone = 0x00,
    kTransformDisabled = 0x01,
    kTransformSelected = 0x4000,
};
using PlotIconRefFlags = UInt32;
enum : PlotIconRefFlags { kPlotIconRefNormalFlags = 0 };

// The icon for the creator and type (one more owner, for the caller): a
// registered icon first, else a system icon of the bundle, else a
// program's icon: this program's (its creator the main bundle's
// CFBundleSignature) is the bundle's Icons/<CFBundleIconFile>.icns, the
// calendar program's ('wrbt') the bundle's Icons/Calendar.icns.
// noSuchIconErr when there is none.
OSErr GetIconRef(SInt16 vRefNum, OSType creator, OSType iconType, IconRef* theIconRef);
// Registers the icon file under the creator and type and gives its icon,
// owned by the caller (a pair registered already gives its icon, with one
// more owner). fnfErr for a missing file; noSuchIconErr for a file the
// reader cannot read.
OSErr RegisterIconRefFromFSRef(OSType creator, OSType iconType, const FSRef* iconFile,
                               IconRef* theIconRef);
// Forgets the registration; the icon lives on while it has owners.
// noSuchIconErr when the pair is not registered.
OSErr UnregisterIconRef(OSType creator, OSType iconType);
// Owners: invalidIconRefErr for a reference to no living icon. The last
// release of an icon that is not registered ends it.
OSErr GetIconRefOwners(IconRef theIconRef, UInt16* owners);
OSErr AcquireIconRef(IconRef theIconRef);
OSErr ReleaseIconRef(IconRef theIconRef);
Boolean IsValidIconRef(IconRef theIconRef);

// Draws the icon into the rectangle of a context whose y axis points up,
// as large as the rectangle's shorter side allows, placed by the
// alignment. The label colour and flags are not used.
OSStatus PlotIconRefInContext(CGContextRef context, const CGRect* rect, IconAlignmentType align,
                              IconTransformType transform, const RGBColor* labelColor,
                              PlotIconRefFlags flags, IconRef theIconRef);

namespace Carbon {

// Reads the picture of an icon file that best fits a side of the pixels:
// the smallest of its pictures at least that large, else its largest (a new
// image, the caller's to release); null when the file holds no picture the
// reader reads.
using IconFileReader = CGImageRef (*)(const std::string& path, std::size_t pixels);
// The reader in use (null: none).
void SetIconFileReader(IconFileReader reader);
IconFileReader GetIconFileReader();

} // namespace Carbon
