// Text styles: theme fonts measured and drawn with the theme text calls,
// program-chosen fonts with ATSUI.
#include "Interface/Text/TextFontStyle.h"

#include "Interface/Drawing/Graphics.h"
#include "Interface/Text/ATSUIUtilities.h"
#include "Interface/Text/TextLayout.h"
#include "Interface/Text/ThemeTextInfo.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/PMDefinitions.h>
#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

namespace MacFramework {

namespace {

// The colour starts black and the status is not checked, so a failed lookup leaves black.
RGBColor ThemeColor(ThemeTextColor textColor) {
    RGBColor color{0, 0, 0};
    GetThemeTextColor(textColor, 32, true, &color);
    return color;
}

// Limits before converting, since a float outside the range of short has no defined conversion:
// 40000 becomes 32767. Fractions are cut off, so the metrics getters round up first.
short ToShort(float value) {
    return static_cast<short>(std::clamp(value, -32768.0f, 32767.0f));
}

// The text's units, at most the given number of them.
std::basic_string<UniChar> UnitsOf(CFStringRef text,
                                   CFIndex most = std::numeric_limits<CFIndex>::max()) {
    CFIndex length = std::min(CFStringGetLength(text), most);
    std::basic_string<UniChar> units(static_cast<std::size_t>(length), 0);
    CFStringGetCharacters(text, CFRangeMake(0, length), units.data());
    return units;
}

// Reads a parameter that must be there: a missing one throws. The size comes from T, so T must
// match the data the event type stands for.
template <typename T>
void ReadParameter(EventRef event, EventParamName name, EventParamType type, T& value) {
    ThrowIfError(GetEventParameter(event, name, type, nullptr, sizeof(T), nullptr, &value));
}

} // namespace

TextFontStyle::TextFontStyle(ThemeFontID fontID, const RGBColor& color)
    : mThemeFontID(fontID)
    , mColor(color) {
    Initialize();
}

TextFontStyle::TextFontStyle(ThemeFontID fontID, ThemeTextColor textColor)
    : mThemeFontID(fontID)
    , mColor(ThemeColor(textColor)) {
    Initialize();
}

// Takes a font choice from an event's parameters. They are all read before the ATSUI style is
// created, so a missing one throws with nothing to dispose of.
TextFontStyle::TextFontStyle(EventRef event)
    : mThemeFontID(kProgramFont) {
    ReadParameter(event, kEventParamATSUFontID, typeATSUFontID, mATSUFontID);
    ReadParameter(event, kEventParamFMFontFamily, typeSInt16, mFontFamily);
    ReadParameter(event, kEventParamFMFontStyle, typeSInt16, mFontStyle);
    ReadParameter(event, kEventParamFMFontSize, typeSInt16, mFontSize);
    OSStatus status = GetEventParameter(event, kEventParamFontColor, typeRGBColor, nullptr,
                                        sizeof(mColor), nullptr, &mColor);
    // The colour is the one parameter that may be absent, and then counts as black; other errors
    // still throw.
    if (status == eventParameterNotFoundErr) {
        mColor = {0, 0, 0};
    } else {
        ThrowIfError(status);
    }
    Fixed size = 0;
    ReadParameter(event, kEventParamATSUFontSize, typeATSUSize, size);
    mATSFontRef = FMGetATSFontRefFromFont(mATSUFontID);
    ThrowIfError(ATSUCreateStyle(&mATSUStyle));
    // A constructor that throws gets no destructor call, so the style must be disposed of here.
    try {
        ATSUAttributeTag tags[] = {kATSUFontTag, kATSUSizeTag};
        ByteCount sizes[] = {sizeof(mATSUFontID), sizeof(size)};
        ATSUAttributeValuePtr values[] = {&mATSUFontID, &size};
        ThrowIfError(ATSUSetAttributes(mATSUStyle, 2, tags, sizes, values));
        UpdateFontMetrics();
    } catch (...) {
        ATSUDisposeStyle(mATSUStyle);
        throw;
    }
}

// Each object owns its ATSUI style, so a copy makes a new one; sharing the handle would dispose of
// it twice.
TextFontStyle::TextFontStyle(const TextFontStyle& other)
    : mThemeFontID(other.mThemeFontID)
    , mFontFamily(other.mFontFamily)
    , mFontStyle(other.mFontStyle)
    , mFontSize(other.mFontSize)
    , mColor(other.mColor)
    , mATSUFontID(other.mATSUFontID)
    , mATSFontRef(other.mATSFontRef)
    , mFontMetrics(other.mFontMetrics) {
    ThrowIfError(ATSUCreateAndCopyStyle(other.mATSUStyle, &mATSUStyle));
}

TextFontStyle& TextFontStyle::operator=(const TextFontStyle& other) {
    if (this != &other) {
        // This call can throw, so it comes before the members change. The attributes go into the
        // style this object already owns, which keeps its handle.
        ThrowIfError(ATSUCopyAttributes(other.mATSUStyle, mATSUStyle));
        mThemeFontID = other.mThemeFontID;
        mFontFamily = other.mFontFamily;
        mFontStyle = other.mFontStyle;
        mFontSize = other.mFontSize;
        mColor = other.mColor;
        mATSUFontID = other.mATSUFontID;
        mATSFontRef = other.mATSFontRef;
        mFontMetrics = other.mFontMetrics;
    }
    return *this;
}

TextFontStyle::~TextFontStyle() {
    ATSUDisposeStyle(mATSUStyle);
}

// Fills in what follows from the theme font ID: family, style, size, face, ATSUI style and
// metrics. mThemeFontID and mColor must be set first. It runs on behalf of constructors, so it
// disposes of the style itself when a later step fails.
void TextFontStyle::Initialize() {
    ThrowIfError(ATSUCreateStyle(&mATSUStyle));
    try {
        Str255 name;
        Style style = 0;
        ThrowIfError(GetThemeFont(mThemeFontID, 0, name, &mFontSize, &style));
        mFontStyle = style;
        GetFNum(name, &mFontFamily);
        // The face that carries the style itself needs no synthetic styles;
        // else the plain face with the styles applied, else the application
        // font's plain face.
        SInt16 apply = 0;
        OSStatus status =
            ATSUFONDtoFontID(mFontFamily, static_cast<UInt8>(style & 0xFF), &mATSUFontID);
        if (status == kATSUNoCorrespondingFontErr) {
            // For a bold theme font without a bold face, apply becomes 1 and ATSUI thickens the
            // plain face; when the first lookup succeeds, apply stays 0.
            apply = style;
            status = ATSUFONDtoFontID(mFontFamily, 0, &mATSUFontID);
        }
        if (status != noErr) {
            apply = style;
            mFontFamily = GetAppFont();
            ThrowIfError(ATSUFONDtoFontID(mFontFamily, 0, &mATSUFontID));
        }
        mATSFontRef = FMGetATSFontRefFromFont(mATSUFontID);

        Fixed size = Long2Fix(mFontSize);
        Boolean flags[5];
        const SInt16 bits[] = {1, 2, 4, 32, 64};
        // Bold 1 plus underline 4 makes 5, which sets flags[0] and flags[2].
        for (int i = 0; i < 5; ++i) {
            flags[i] = (apply & bits[i]) != 0;
        }
        // The three arrays run in parallel: a new attribute goes into all of them at the same
        // position, and the count passed below grows with it.
        ATSUAttributeTag tags[] = {kATSUFontTag,       kATSUSizeTag,        kATSUQDBoldfaceTag,
                                   kATSUQDItalicTag,   kATSUQDUnderlineTag, kATSUQDCondensedTag,
                                   kATSUQDExtendedTag, kATSUColorTag};
        ByteCount sizes[] = {sizeof(mATSUFontID), sizeof(size), 1, 1, 1, 1, 1, sizeof(mColor)};
        ATSUAttributeValuePtr values[] = {&mATSUFontID, &size,     &flags[0], &flags[1],
                                          &flags[2],    &flags[3], &flags[4], &mColor};
        ThrowIfError(ATSUSetAttributes(mATSUStyle, 8, tags, sizes, values));
        UpdateFontMetrics();
    } catch (...) {
        ATSUDisposeStyle(mATSUStyle);
        throw;
    }
}

void TextFontStyle::SetFontColor(const RGBColor& color) {
    mColor = color;
    ThrowIfError(atsuSetColor(mATSUStyle, color));
}

void TextFontStyle::SetFontColor(ThemeTextColor textColor) {
    SetFontColor(ThemeColor(textColor));
}

// A theme call takes the font ID and no size, so the style becomes a program font here; measuring
// and box drawing then go through ATSUI with the new size.
void TextFontStyle::SetQDFontSize(short size) {
    mThemeFontID = kProgramFont;
    mFontSize = size;
    ThrowIfError(atsuSetFixedAttribute(mATSUStyle, Long2Fix(size), kATSUSizeTag));
    UpdateFontMetrics();
}

// Rounds to the nearest whole size, and the next call starts from the rounded one: 13 by 0.5 is
// 6.5 and gives 7, and that by 2 gives 14.
void TextFontStyle::ScaleQDFontSize(float factor) {
    SetQDFontSize(static_cast<short>(std::lround(mFontSize * factor)));
}

void TextFontStyle::SetFromFontMenu(MenuRef menu, MenuItemIndex item) {
    mThemeFontID = kProgramFont;
    ThrowIfError(GetFontFamilyFromMenuSelection(menu, item, &mFontFamily, &mFontStyle));
    FMFontStyle intrinsic = 0;
    FMFont font = 0;
    ThrowIfError(FMGetFontFromFontFamilyInstance(mFontFamily, mFontStyle, &font, &intrinsic));
    mATSUFontID = font;
    mATSFontRef = FMGetATSFontRefFromFont(font);
    // Only what the face lacks is synthesized: bold italic, 3, from a face that is bold itself, 1,
    // leaves 2, italic.
    SInt16 apply = static_cast<SInt16>(mFontStyle & ~intrinsic);
    Boolean flags[5];
    const SInt16 bits[] = {1, 2, 4, 32, 64};
    for (int i = 0; i < 5; ++i) {
        flags[i] = (apply & bits[i]) != 0;
    }
    // All five flags are written, the off ones too, so a synthetic style from the earlier font
    // does not linger.
    ATSUAttributeTag tags[] = {kATSUFontTag,        kATSUQDBoldfaceTag,  kATSUQDItalicTag,
                               kATSUQDUnderlineTag, kATSUQDCondensedTag, kATSUQDExtendedTag};
    ByteCount sizes[] = {sizeof(mATSUFontID), 1, 1, 1, 1, 1};
    ATSUAttributeValuePtr values[] = {&mATSUFontID, &flags[0], &flags[1],
                                      &flags[2],    &flags[3], &flags[4]};
    ThrowIfError(ATSUSetAttributes(mATSUStyle, 6, tags, sizes, values));
    UpdateFontMetrics();
}

// Members change only after the family lookup and the attribute call have succeeded, so a throw
// from either leaves the old font in place. Size and colour are kept.
void TextFontStyle::SetFont(ATSUFontID font) {
    FMFontFamily family = 0;
    FMFontStyle intrinsic = 0;
    ThrowIfError(FMGetFontFamilyInstanceFromFont(font, &family, &intrinsic));
    // The face carries its styles itself, so no synthetic style stays on.
    Boolean off = false;
    ATSUAttributeTag tags[] = {kATSUFontTag,        kATSUQDBoldfaceTag,  kATSUQDItalicTag,
                               kATSUQDUnderlineTag, kATSUQDCondensedTag, kATSUQDExtendedTag};
    ByteCount sizes[] = {sizeof(font), 1, 1, 1, 1, 1};
    ATSUAttributeValuePtr values[] = {&font, &off, &off, &off, &off, &off};
    ThrowIfError(ATSUSetAttributes(mATSUStyle, 6, tags, sizes, values));
    mThemeFontID = kProgramFont;
    mFontFamily = family;
    mFontStyle = intrinsic;
    mATSUFontID = font;
    mATSFontRef = FMGetATSFontRefFromFont(font);
    UpdateFontMetrics();
}

// Must follow a change of mATSFontRef. Clearing first means that a failed call leaves zero metrics
// and not the former font's. The values are for size 1, which is why the getters multiply by
// mFontSize.
void TextFontStyle::UpdateFontMetrics() {
    mFontMetrics = ATSFontMetrics{};
    ATSFontGetHorizontalMetrics(mATSFontRef, kATSOptionFlagsDefault, &mFontMetrics);
}

short TextFontStyle::GetQDAscent() const {
    return ToShort(std::ceil(static_cast<float>(mFontSize) * mFontMetrics.ascent));
}

// The metric's descent is negative below the baseline. Subtracting the rounded ascent from the
// rounded total makes the two getters add up to that total: with ascent 0.97, descent -0.22 and
// size 13, 16 - 13 gives 3.
short TextFontStyle::GetQDDescent() const {
    float size = mFontSize;
    return ToShort(std::ceil(size * (mFontMetrics.ascent - mFontMetrics.descent)) -
                   std::ceil(size * mFontMetrics.ascent));
}

short TextFontStyle::GetQDLeading() const {
    return ToShort(std::ceil(static_cast<float>(mFontSize) * mFontMetrics.leading));
}

// Equals the three getters above added up, short of the 16-bit limit; with the same font and a
// leading of 0.03 that is 16 + 1 = 17.
short TextFontStyle::GetQDLineHeight() const {
    float size = mFontSize;
    return ToShort(std::ceil(size * (mFontMetrics.ascent - mFontMetrics.descent)) +
                   std::ceil(size * mFontMetrics.leading));
}

void TextFontStyle::GetTextDimensions(CFStringRef text, Point& size, short& baseline) const {
    if (mThemeFontID != kProgramFont) {
        size = Point{0, 0};
        SInt16 themeBaseline = 0;
        ThrowIfError(GetThemeTextDimensions(text, mThemeFontID, kThemeStateActive, false, &size,
                                            &themeBaseline));
        baseline = themeBaseline;
    } else {
        // No measure reaches past the largest coordinate: a text is laid
        // out no further than the units that can reach it (only characters
        // without width make the rest of a longer one shorter).
        constexpr CFIndex kMostMeasured = 65536;
        std::basic_string<UniChar> units = UnitsOf(text, kMostMeasured);
        // The cut may fall inside a surrogate pair; a leading half left at the end is dropped.
        if (CFStringGetLength(text) > kMostMeasured && units.back() >= 0xD800 &&
            units.back() < 0xDC00) {
            units.pop_back();
        }
        TextLayout layout(units, *this);
        layout.GetTextDimensions(size, baseline);
    }
    // The measured baseline counts from the text's bottom, negative upwards; adding the height
    // turns it into a distance from the top: -3 in a height of 16 gives 13.
    baseline = static_cast<short>(baseline + size.v);
}

short TextFontStyle::TextWidth(CFStringRef text) const {
    Point size{0, 0};
    short baseline = 0;
    GetTextDimensions(text, size, baseline);
    return size.h;
}

void TextFontStyle::DrawTextBox(CFStringRef text, const CGRect& box, CGContextRef context,
                                short justification) const {
    // Standardized first, as the width and height taken below must not be negative.
    CGRect rect = CGRectStandardize(box);
    if (mThemeFontID != kProgramFont) {
        Vantrell::Interface::ThemeTextInfo info(mThemeFontID, kThemeStateActive);
        info.horizontalFlushness = justification == -1  ? kHIThemeTextHorizontalFlushRight
                                   : justification == 1 ? kHIThemeTextHorizontalFlushCenter
                                                        : kHIThemeTextHorizontalFlushLeft;
        ThrowIfError(HIThemeDrawTextBox(text, &rect, &info, context, kHIThemeOrientationNormal));
        return;
    }
    // The box's QuickDraw rectangle is taken at the box's own origin, so a
    // box far down a long list keeps within 16-bit coordinates.
    Vantrell::Graphics::Scope scope(context);
    // The order matters: Flip is given a box that starts at 0, which holds only after the move to
    // the box's corner.
    CGContextTranslateCTM(context, CGRectGetMinX(rect), CGRectGetMinY(rect));
    scope.Flip(0, static_cast<float>(CGRectGetHeight(rect)));
    // A Rect lists top, left, bottom, right, so the height comes before the width: 300 wide and 40
    // high gives {0, 0, 40, 300}.
    Rect qdBox{0, 0, ToShort(static_cast<float>(CGRectGetHeight(rect))),
               ToShort(static_cast<float>(CGRectGetWidth(rect)))};
    std::basic_string<UniChar> units = UnitsOf(text);
    ThrowIfError(atsuCompositedTextBox(units.data(), static_cast<UniCharCount>(units.size()),
                                       &qdBox, justification, 0, 0, true, context, mATSUFontID,
                                       Long2Fix(mFontSize)));
}

void TextFontStyle::DrawTextBox(CFStringRef text, const PMRect& box, CGContextRef context,
                                short justification) const {
    // A PMRect holds four edges and a CGRect wants an origin and a size, hence the subtractions.
    DrawTextBox(text, CGRectMake(box.left, box.top, box.right - box.left, box.bottom - box.top),
                context, justification);
}

void TextFontStyle::DrawTruncatedTextBox(CFStringRef text, const CGRect& box, CGContextRef context,
                                         UInt32) const {
    Vantrell::Interface::ThemeTextInfo info(mThemeFontID, kThemeStateActive);
    info.TruncateAtEnd(1);
    ThrowIfError(HIThemeDrawTextBox(text, &box, &info, context, kHIThemeOrientationNormal));
}

} // namespace MacFramework
