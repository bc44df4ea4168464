/*
 * Cuts a text to what fits a given width and number of lines, ending it with an ellipsis when
 * something is left out. An estimate from length and font size lets short texts through
 * unmeasured; others are laid out and broken line by line until the lines or the text run out. If
 * text remains, the last line is broken again at a width that leaves room for the ellipsis.
 * Unusable arguments and a failed line break give back the string passed in.
 */
#include "Interface/Text/TextFit.h"

#include "Interface/Text/TextFontStyle.h"

#include <Carbon/QuickDraw.h>
#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace MacFramework {

namespace {

constexpr UniChar kEllipsis = 0x2026;

bool IsLineEnd(UniChar unit) {
    return unit == u'\r' || unit == u'\n' || unit == 0x2028 || unit == 0x2029;
}

bool IsSpace(UniChar unit) {
    return unit == u' ' || unit == u'\t' || unit == 0x00A0 || IsLineEnd(unit);
}

// Whether the text surely fits: every character no wider than two ems, on
// as many lines as it has line ends and its width needs.
bool SurelyFits(const std::vector<UniChar>& units, ATSUStyle style, float width, int lines) {
    Fixed size = 0;
    if (ATSUGetAttribute(style, kATSUSizeTag, sizeof(size), &size, nullptr) != noErr && size == 0) {
        return false;
    }
    const double em = std::max(Fix2X(size), 1.0);
    int hardLines = 1;
    for (UniChar unit : units) {
        hardLines += IsLineEnd(unit) ? 1 : 0;
    }
    // At size 13 and width 400, 20 characters need 520 points, or 2 lines; with the one hard line
    // that makes 3, which passes for 3 lines. 31 characters need 806, so 4 in all, and are
    // measured.
    const double needed = static_cast<double>(units.size()) * 2 * em;
    return width > 0 && hardLines + std::ceil(needed / width) <= lines;
}

// Owns one ATSUI layout in a single style. ATSUI keeps the pointer to the units and does not copy
// them, so the vector must outlive the layout and stay unchanged.
class Layout {
public:
    Layout(const std::vector<UniChar>& units, ATSUStyle style) {
        auto length = static_cast<UniCharCount>(units.size());
        UniCharCount run = length;
        if (ATSUCreateTextLayoutWithTextPtr(units.data(), 0, length, length, 1, &run, &style,
                                            &mLayout) != noErr) {
            mLayout = nullptr;
        }
    }
    ~Layout() {
        if (mLayout) {
            ATSUDisposeTextLayout(mLayout);
        }
    }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    // The offset after the line from start at the width; start when the
    // layout failed.
    UniCharArrayOffset Break(UniCharArrayOffset start, float width) const {
        UniCharArrayOffset next = start;
        if (!mLayout) {
            return start;
        }
        OSStatus status = ATSUBreakLine(mLayout, start, X2Fix(width), false, &next);
        // kATSULineBreakInWord still carries a usable offset: a word wider than the line was
        // split.
        return status == noErr || status == kATSULineBreakInWord ? next : start;
    }
    float Width(UniCharArrayOffset start, UniCharCount length) const {
        ATSTrapezoid bounds{};
        ItemCount count = 0;
        if (!mLayout || ATSUGetGlyphBounds(mLayout, 0, 0, start, length, kATSUseFractionalOrigins,
                                           1, &bounds, &count) != noErr) {
            return 0;
        }
        return static_cast<float>(Fix2X(bounds.lowerRight.x - bounds.lowerLeft.x));
    }

private:
    ATSUTextLayout mLayout = nullptr;
};

} // namespace

String FitTextToLines(const String& text, ATSUStyle style, float width, int lines) {
    const CFIndex length = CFStringGetLength(text.Get());
    if (length == 0 || lines < 1 || width <= 0 || !style) {
        return text;
    }
    std::vector<UniChar> units(static_cast<std::size_t>(length));
    CFStringGetCharacters(text.Get(), CFRangeMake(0, length), units.data());
    if (SurelyFits(units, style, width, lines)) {
        return text;
    }
    Layout layout(units, style);
    const auto end = static_cast<UniCharArrayOffset>(length);
    UniCharArrayOffset at = 0;
    UniCharArrayOffset last = 0;
    for (int line = 0; line < lines && at < end; ++line) {
        last = at;
        UniCharArrayOffset next = layout.Break(at, width);
        if (next <= at) {
            return text;
        }
        at = next;
    }
    if (at >= end) {
        return text;
    }
    // The last line shown ends with an ellipsis: as much of it as leaves
    // room for one, broken where a line of that width would break.
    const std::vector<UniChar> ellipsis{kEllipsis};
    Layout mark(ellipsis, style);
    const float room = width - mark.Width(0, 1) - 1;
    // Here last and at bound the final line. If no room is left or the break fails, cut stays at
    // last and the line holds the ellipsis alone.
    UniCharArrayOffset cut = room > 0 ? std::min(layout.Break(last, room), at) : last;
    // A hard line end is dropped too, or the ellipsis would land on a line of its own; stopping at
    // last leaves the earlier lines as they are.
    while (cut > last && IsSpace(units[cut - 1])) {
        --cut;
    }
    std::vector<UniChar> shown(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(cut));
    shown.push_back(kEllipsis);
    return String(shown.data(), static_cast<std::int32_t>(shown.size()));
}

String ShortenedText(const String& text) {
    // Built on the first call and reused by later ones.
    static const TextFontStyle style(kThemeSystemFont, kThemeTextColorBlack);
    return FitTextToLines(text, style.GetATSUStyle(), 400, kMostQuotedLines);
}

} // namespace MacFramework
