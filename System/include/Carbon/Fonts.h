// The font database: installed fonts and families, their numbers, faces,
// metrics and names. Fonts are the faces the windowing system has
// installed; a family number, a family reference and a font ID are small
// positive integers that stay the same while the process runs.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <MacErrors.h>
#include <MacTypes.h>

typedef UInt32 ATSUFontID;
typedef UInt32 ATSFontRef;
typedef UInt32 ATSFontFamilyRef;
typedef UInt32 FMFont;
typedef SInt16 FMFontFamily;
typedef SInt16 FMFontStyle;
typedef UInt32 FontNameCode;
typedef UInt32 FontPlatformCode;
typedef UInt32 FontScriptCode;
typedef UInt32 FontLanguageCode;
typedef UInt32 ATSOptionFlags;
typedef UInt32 TextEncoding;

enum : ATSUFontID { kATSUInvalidFontID = 0 };
enum : UInt32 {
    kFontNoNameCode = 0xFFFFFFFF,
    kFontNoPlatformCode = 0xFFFFFFFF,
    kFontNoScriptCode = 0xFFFFFFFF,
    kFontNoLanguageCode = 0xFFFFFFFF,
};
enum : FontNameCode {
    kFontCopyrightName = 0,
    kFontFamilyName = 1,
    kFontStyleName = 2,
    kFontUniqueName = 3,
    kFontFullName = 4,
    kFontVersionName = 5,
    kFontPostscriptName = 6,
};
enum : FontPlatformCode { kFontUnicodePlatform = 0, kFontMacintoshPlatform = 1 };
enum : ATSOptionFlags { kATSOptionFlagsDefault = 0 };

// Metrics per point of size (multiply by the size): descent is negative
// below the baseline.
struct ATSFontMetrics {
    UInt32 version;
    Float32 ascent;
    Float32 descent;
    Float32 leading;
    Float32 avgAdvanceWidth;
    Float32 maxAdvanceWidth;
    Float32 minLeftSideBearing;
    Float32 minRightSideBearing;
    Float32 stemWidth;
    Float32 stemHeight;
    Float32 capHeight;
    Float32 xHeight;
    Float32 italicAngle;
    Float32 underlinePosition;
    Float32 underlineThickness;
};

// QuickDraw family numbers: the family of a name (0 when none), and the
// application font (DejaVu Sans when installed).
void GetFNum(ConstStr255Param name, SInt16* familyID);
SInt16 GetAppFont();

// The font of a family and QuickDraw style bits (bold 1, italic 2): the face
// that carries exactly those styles, else kATSUNoCorrespondingFontErr.
OSStatus ATSUFONDtoFontID(SInt16 fontFamily, UInt8 style, ATSUFontID* outFontID);
// The face of the family that carries the most of the styles without
// carrying any other; outIntrinsic gets the styles it carries itself.
OSStatus FMGetFontFromFontFamilyInstance(FMFontFamily family, FMFontStyle style, FMFont* outFont,
                                         FMFontStyle* outIntrinsic);
ATSFontRef FMGetATSFontRefFromFont(FMFont font);
// The family and the styles the font carries itself.
OSStatus FMGetFontFamilyInstanceFromFont(FMFont font, FMFontFamily* outFamily,
                                         FMFontStyle* outStyle);
OSStatus ATSFontGetHorizontalMetrics(ATSFontRef font, ATSOptionFlags options,
                                     ATSFontMetrics* outMetrics);
ATSFontFamilyRef ATSFontFamilyFindFromQuickDrawName(ConstStr255Param name);
FMFontFamily FMGetFontFamilyFromATSFontFamilyRef(ATSFontFamilyRef family);
ATSFontFamilyRef FMGetATSFontFamilyRefFromFontFamily(FMFontFamily family);

// Names from the font file's 'name' table. A Unicode-platform query also
// finds the Windows UTF-16 names; Unicode names come back as UTF-16 units
// in the machine's byte order, Macintosh names as the bytes of their
// script. With a null buffer only the length (and index) is given.
// kATSUNotSetErr when the font has no such name.
OSStatus ATSUFindFontName(ATSUFontID font, FontNameCode code, FontPlatformCode platform,
                          FontScriptCode script, FontLanguageCode language, ByteCount maxLength,
                          char* outName, ByteCount* outActualLength, ItemCount* outIndex);
OSStatus ATSUGetIndFontName(ATSUFontID font, ItemCount index, ByteCount maxLength, char* outName,
                            ByteCount* outActualLength, FontNameCode* outCode,
                            FontPlatformCode* outPlatform, FontScriptCode* outScript,
                            FontLanguageCode* outLanguage);

// Iteration over installed fonts (of one family with the family filter)
// and families. Next gives kATSIterationCompleted at the end, and
// kATSIterationScopeModified when the installed fonts changed meanwhile.
typedef struct ATSFontIterator_* ATSFontIterator;
typedef struct ATSFontFamilyIterator_* ATSFontFamilyIterator;
typedef UInt32 ATSFontContext;
typedef UInt32 ATSFontFilterSelector;
enum : ATSFontContext { kATSFontContextUnspecified = 0 };
enum : ATSFontFilterSelector {
    kATSFontFilterSelectorUnspecified = 0,
    kATSFontFilterSelectorFontFamily = 7,
};
struct ATSFontFilter {
    UInt32 version;
    ATSFontFilterSelector filterSelector;
    ATSFontFamilyRef fontFamilyFilter;
};
OSStatus ATSFontIteratorCreate(ATSFontContext context, const ATSFontFilter* filter, void* refCon,
                               ATSOptionFlags options, ATSFontIterator* outIterator);
OSStatus ATSFontIteratorNext(ATSFontIterator iterator, ATSFontRef* outFont);
OSStatus ATSFontIteratorRelease(ATSFontIterator* iterator);
OSStatus ATSFontFamilyIteratorCreate(ATSFontContext context, const ATSFontFilter* filter,
                                     void* refCon, ATSOptionFlags options,
                                     ATSFontFamilyIterator* outIterator);
OSStatus ATSFontFamilyIteratorNext(ATSFontFamilyIterator iterator, ATSFontFamilyRef* outFamily);
OSStatus ATSFontFamilyIteratorRelease(ATSFontFamilyIterator* iterator);
// The family's name (the caller releases it).
OSStatus ATSFontFamilyGetName(ATSFontFamilyRef family, ATSOptionFlags options,
                              CFStringRef* outName);
// Every family's text encoding is Unicode here (0x100); 0xFFFFFFFF for an
// unknown family.
TextEncoding ATSFontFamilyGetEncoding(ATSFontFamilyRef family);

typedef struct OpaqueMenuRef* MenuRef;
// The family and style of a Font menu item: an item titled with a family's
// name gives that family, plain (menuItemNotFoundErr otherwise).
OSStatus GetFontFamilyFromMenuSelection(MenuRef menu, UInt16 item, FMFontFamily* outFamily,
                                        FMFontStyle* outStyle);

namespace Carbon {

class FontListProvider;
// The installed families for the Font menu: every family with its faces.
const FontListProvider& InstalledFontList();

} // namespace Carbon
