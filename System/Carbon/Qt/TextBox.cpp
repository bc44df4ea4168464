// Text-editor text boxes over the ATSUI layout: the same line breaking and
// glyph bounds as ATSUI text boxes, placed from the box's top down as far
// as its bottom.
#include <Carbon/MacTextEditor.h>
#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <cmath>
#include <vector>

OSStatus TXNDrawCFStringTextBox(CFStringRef text, Rect* ioBox, ATSUStyle style,
                                const TXNTextBoxOptionsData* options) {
    if (!text || !ioBox || !style) {
        return paramErr;
    }
    TXNTextBoxOptions tags = options ? options->optionTags : 0;
    bool draw = !(tags & kTXNDontDrawTextMask);
    auto context = (tags & kTXNUseCGContextRefMask) && options
                       ? static_cast<CGContextRef>(options->options)
                       : nullptr;
    if (draw && !context) {
        return paramErr;
    }
    CFIndex count = CFStringGetLength(text);
    std::vector<UniChar> units(static_cast<std::size_t>(count));
    CFStringGetCharacters(text, CFRangeMake(0, count), units.data());
    auto length = static_cast<UniCharCount>(units.size());
    ATSUTextLayout layout = nullptr;
    UniCharCount runLength = length;
    OSStatus status = ATSUCreateTextLayoutWithTextPtr(units.data(), 0, length, length, 1,
                                                      &runLength, &style, &layout);
    if (status != noErr) {
        return status;
    }
    if (context) {
        ATSUAttributeTag tag = kATSUCGContextTag;
        ByteCount size = sizeof(context);
        ATSUAttributeValuePtr value = &context;
        ATSUSetLayoutControls(layout, 1, &tag, &size, &value);
    }
    if (tags & kTXNSetFlushnessMask) {
        Fixed width = Long2Fix(ioBox->right - ioBox->left);
        Fract flush = options->flushness;
        ATSUAttributeTag controlTags[] = {kATSULineWidthTag, kATSULineFlushFactorTag};
        ByteCount sizes[] = {sizeof(width), sizeof(flush)};
        ATSUAttributeValuePtr values[] = {&width, &flush};
        ATSUSetLayoutControls(layout, 2, controlTags, sizes, values);
    }
    auto width = static_cast<ATSUTextMeasurement>(Long2Fix(ioBox->right - ioBox->left));
    // Each line advances by its own ascent and descent. Lines that would
    // start at or below the box's bottom are not laid out: nothing of them
    // could show, and a measurement in a box as tall as a coordinate goes
    // stops there.
    double y = ioBox->top;
    for (UniCharArrayOffset at = 0; status == noErr && at < length && y < ioBox->bottom;) {
        UniCharArrayOffset next = length;
        status = ATSUBreakLine(layout, at, width, true, &next);
        if (status == kATSULineBreakInWord) {
            status = noErr;
        }
        if (status != noErr) {
            break;
        }
        if (next <= at) {
            next = length;
        }
        ATSTrapezoid bounds{};
        ItemCount bounded = 0;
        status = ATSUGetGlyphBounds(layout, 0, 0, at, next - at, kATSUseFractionalOrigins, 1,
                                    &bounds, &bounded);
        double ascent = -Fix2X(bounds.upperLeft.y);
        double descent = Fix2X(bounds.lowerLeft.y);
        y += ascent;
        if (status == noErr && draw) {
            status = ATSUDrawText(layout, at, next - at,
                                  static_cast<ATSUTextMeasurement>(Long2Fix(ioBox->left)),
                                  static_cast<ATSUTextMeasurement>(X2Fix(y)));
        }
        y += descent;
        at = next;
    }
    ATSUDisposeTextLayout(layout);
    if (status == noErr && !(tags & kTXNDontUpdateBoxRectMask)) {
        ioBox->bottom = static_cast<short>(std::clamp(std::ceil(y), -32768.0, 32767.0));
    }
    return status;
}
