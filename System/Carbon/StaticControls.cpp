// The static kinds: static text (wrapped in its frame, its own font style
// and background), the separator line and the user pane drawn by its
// callback. The group box draws with the buttons (it shares the check-box
// group box's frame).
#include <Carbon/ButtonControls.h>
#include <Carbon/StaticControls.h>

#include "ButtonKinds.h"
#include "DialogInternal.h"
#include "StringInternal.h"
#include "ThemeInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::StateOf;
using Carbon::Internal::ViewKind;

namespace {

// Creates, draws and measures the static kinds, and creates the group box. The create calls check
// their pointers, make a view of the right kind and fill in its text, style or features.
// StaticHandler then picks the drawing by the view's kind and passes what it does not answer to
// BaseHandler. Measuring and drawing text both start from TextInfoOf, so the font and alignment
// agree. The text is kept as UTF-8 in the view's state and turned into a CFString for each use.
HIThemeTextHorizontalFlush FlushOf(ControlRef view) {
    // Without its mask flag the just field has no say, and the text goes to the left.
    if (!(view->fontStyle.flags & kControlUseJustMask)) {
        return kHIThemeTextHorizontalFlushLeft;
    }
    switch (view->fontStyle.just) {
    case 1: // centred
        return kHIThemeTextHorizontalFlushCenter;
    case -1: // right
        return kHIThemeTextHorizontalFlushRight;
    default:
        return kHIThemeTextHorizontalFlushLeft;
    }
}

HIThemeTextInfo TextInfoOf(ControlRef view, ThemeDrawState state) {
    // The braces zero the fields not set here, so the text is not truncated or limited in lines
    // until DrawStaticText asks for it.
    HIThemeTextInfo info{};
    info.state = state;
    info.fontID = Carbon::Internal::FontOf(view);
    info.horizontalFlushness = FlushOf(view);
    info.verticalFlushness = kHIThemeTextVerticalFlushTop;
    return info;
}

// The text's size and baseline offset (negative, from the bottom) unwrapped.
void MeasureText(ControlRef view, CGSize& size, SInt16& baseline) {
    const std::string& text = StateOf(view).text;
    // An empty text is one line high.
    CFStringRef string = Carbon::Internal::NewCFString(text.empty() ? std::string(" ") : text);
    HIThemeTextInfo info = TextInfoOf(view, kThemeStateActive);
    CGFloat measuredBaseline = 0;
    if (!Carbon::Internal::MeasureThemeTextBox(string, 0, info, size, measuredBaseline)) {
        // The fallback puts the baseline a fifth of the height above the bottom: a height of 16
        // gives -3.
        size = Carbon::MeasureThemeText(string, info.fontID);
        measuredBaseline = -std::round(size.height * 0.2);
    }
    CFRelease(string);
    // The space only stood in for the line's height, so its width is dropped.
    if (text.empty()) {
        size.width = 0;
    }
    // Sizes round up so that a frame made from them does not cut the text: 40.2 by 15.5 becomes 41
    // by 16.
    size = CGSizeMake(std::ceil(size.width), std::ceil(size.height));
    baseline = static_cast<SInt16>(std::lround(measuredBaseline));
}

void DrawStaticText(ControlRef view, CGContextRef context) {
    CGRect bounds = CGRectMake(0, 0, view->frame.size.width, view->frame.size.height);
    const ControlFontStyleRec& style = view->fontStyle;
    // The background is filled before the check for empty text, so an empty view still shows it.
    if (style.flags & kControlUseBackColorMask) {
        CGContextSaveGState(context);
        // The style's colours run from 0 to 65535 and Core Graphics takes 0 to 1, so 32768 becomes
        // about 0.5.
        CGContextSetRGBFillColor(context, style.backColor.red / 65535.0,
                                 style.backColor.green / 65535.0, style.backColor.blue / 65535.0,
                                 1);
        CGContextFillRect(context, bounds);
        CGContextRestoreGState(context);
    }
    const std::string& text = StateOf(view).text;
    if (text.empty()) {
        return;
    }
    ThemeDrawState state = Carbon::Internal::DrawState(view);
    bool unavailable = state == kThemeStateUnavailable || state == kThemeStateUnavailableInactive;
    CGContextSaveGState(context);
    // A colour given by the style wins over the state, so such text is not greyed when the view is
    // disabled or inactive.
    if (style.flags & kControlUseForeColorMask) {
        CGContextSetRGBFillColor(context, style.foreColor.red / 65535.0,
                                 style.foreColor.green / 65535.0, style.foreColor.blue / 65535.0,
                                 1);
    } else {
        CGContextSetGrayFillColor(context, unavailable || state == kThemeStateInactive ? 0.5 : 0,
                                  1);
    }
    // The active state is passed even for a dimmed view, as the dimming has already been chosen as
    // the fill colour.
    HIThemeTextInfo info = TextInfoOf(view, kThemeStateActive);
    // Here -1 means no shortening to one line. With another value mostLines is ignored, and
    // whatever is not truncMiddle is cut at the end. With -1 and a mostLines of 0, the line count
    // has no limit.
    const SInt16 truncation = StateOf(view).truncation;
    if (truncation != -1) {
        // One line, shortened where asked, however tall the frame.
        info.truncationPosition =
            truncation == truncMiddle ? kHIThemeTextTruncationMiddle : kHIThemeTextTruncationEnd;
        info.truncationMaxLines = 1;
    } else if (StateOf(view).mostLines > 0) {
        info.truncationPosition = kHIThemeTextTruncationEnd;
        info.truncationMaxLines = StateOf(view).mostLines;
    }
    CFStringRef string = Carbon::Internal::NewCFString(text);
    Carbon::Internal::DrawThemeTextBox(string, bounds, info, context);
    CFRelease(string);
    CGContextRestoreGState(context);
}

void DrawSeparator(ControlRef view, CGContextRef context) {
    CGFloat w = view->frame.size.width, h = view->frame.size.height;
    CGContextSaveGState(context);
    CGFloat grey = IsControlEnabled(view) ? 0.62 : 0.80;
    CGContextSetRGBFillColor(context, grey, grey, grey, 1);
    // The shape decides the direction, and a square counts as horizontal. A frame of 200 by 5 gets
    // its line at 2, and one of 200 by 40 at 4 rather than 20.
    if (w >= h) {
        // Near the top, level with the baseline of a title beside it, however
        // tall a layout makes the frame.
        CGContextFillRect(context, CGRectMake(0, std::min<CGFloat>(std::floor(h / 2), 4), w, 1));
    } else {
        CGContextFillRect(context, CGRectMake(std::floor(w / 2), 0, 1, h));
    }
    CGContextRestoreGState(context);
}

// The callback is given only the view and a part, so the context is left in the view's state,
// where GetUserPaneDrawContext finds it during the call. A pane with no callback draws nothing.
void DrawUserPane(ControlRef view, CGContextRef context) {
    ControlUserPaneDrawUPP draw = nullptr;
    if (GetControlData(view, kControlNoPart, kControlUserPaneDrawProcTag, sizeof(draw), &draw,
                       nullptr) != noErr ||
        !draw) {
        return;
    }
    // The earlier context is put back afterwards rather than cleared, so a draw nested in another
    // leaves the outer one its context.
    CGContextRef before = StateOf(view).drawing;
    StateOf(view).drawing = context;
    // Saving the graphics state keeps the callback's clips, colours and transforms from reaching
    // what is drawn next.
    CGContextSaveGState(context);
    draw(view, kControlNoPart);
    CGContextRestoreGState(context);
    StateOf(view).drawing = before;
}

} // namespace

namespace Carbon::Internal {

OSStatus StaticHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                       EventRef event) {
    if (GetEventClass(event) == kEventClassControl) {
        switch (GetEventKind(event)) {
        case kEventControlDraw: {
            CGContextRef context = nullptr;
            if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
                return eventNotHandledErr;
            }
            if (view->kind == ViewKind::kStaticText) {
                DrawStaticText(view, context);
            } else if (view->kind == ViewKind::kSeparator) {
                DrawSeparator(view, context);
            } else {
                // Any kind that is not text or a separator is taken for a user pane, so a new kind
                // sent here needs a branch of its own.
                DrawUserPane(view, context);
            }
            return noErr;
        }
        case kEventControlGetOptimalBounds:
            if (view->kind == ViewKind::kStaticText) {
                CGSize size{};
                SInt16 baseline = 0;
                MeasureText(view, size, baseline);
                AnswerOptimalBounds(event, view, size, baseline);
                return noErr;
            }
            // The other kinds leave their best size to BaseHandler.
            break;
        default:
            break;
        }
    }
    return BaseHandler(view, target, callRef, event);
}

} // namespace Carbon::Internal

// The window is not used, so the caller gets a view that this call has not placed in it. A null
// text makes an empty one, and a null style leaves the font style the view was made with.
OSStatus CreateStaticTextControl(WindowRef, const Rect* bounds, CFStringRef text,
                                 const ControlFontStyleRec* style, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = Carbon::Internal::NewButtonKindView(ViewKind::kStaticText, bounds);
    StateOf(view).text = Carbon::Internal::UTF8(text);
    if (style) {
        view->fontStyle = *style;
    }
    *outControl = view;
    return noErr;
}

OSStatus HIViewSetText(HIViewRef view, CFStringRef text) {
    if (!view) {
        return paramErr;
    }
    if (view->kind == ViewKind::kStaticText) {
        // The data is the string reference itself, so its address and the size of a reference are
        // passed, not the characters.
        return SetControlData(view, kControlNoPart, kControlStaticTextCFStringTag, sizeof(text),
                              &text);
    }
    return SetControlTitleWithCFString(view, text);
}

// The result is a new string that the caller must release; a null view gives null.
CFStringRef HIViewCopyText(HIViewRef view) {
    if (!view) {
        return nullptr;
    }
    if (view->kind == ViewKind::kStaticText) {
        return Carbon::Internal::NewCFString(StateOf(view).text);
    }
    return Carbon::Internal::NewCFString(view->title);
}

OSStatus CreateSeparatorControl(WindowRef, const Rect* bounds, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    *outControl = Carbon::Internal::NewButtonKindView(ViewKind::kSeparator, bounds);
    return noErr;
}

OSStatus CreateGroupBoxControl(WindowRef, const Rect* bounds, CFStringRef title, Boolean primary,
                               ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = Carbon::Internal::NewButtonKindView(ViewKind::kGroupBox, bounds);
    // The group box adds to the features it was made with, while the user pane below replaces them
    // with the caller's.
    view->features |= kHIViewFeatureAllowsSubviews;
    view->title = Carbon::Internal::UTF8(title);
    StateOf(view).primary = primary;
    *outControl = view;
    return noErr;
}

OSStatus CreateUserPaneControl(WindowRef, const Rect* bounds, UInt32 features,
                               ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = Carbon::Internal::NewButtonKindView(ViewKind::kUserPane, bounds);
    // Subviews are allowed even if the caller's features leave them out.
    view->features = features | kHIViewFeatureAllowsSubviews;
    *outControl = view;
    return noErr;
}

// Ask for this inside the draw callback and do not keep it, since DrawUserPane puts the earlier
// value back once the callback returns.
CGContextRef GetUserPaneDrawContext(ControlRef control) {
    return control && control->kind == ViewKind::kUserPane ? StateOf(control).drawing : nullptr;
}

OSStatus GetThemeTextShadowOutset(ThemeFontID fontID, ThemeDrawState, Rect* outOutset) {
    // The font is looked up with no outputs, only to turn down an unknown ID; every font that
    // passes gets an outset of zero.
    if (!outOutset || GetThemeFont(fontID, 0, nullptr, nullptr, nullptr) != noErr) {
        return paramErr;
    }
    *outOutset = Rect{0, 0, 0, 0};
    return noErr;
}

void Carbon::Internal::SetStaticTextMostLines(ControlRef view, UInt32 lines) {
    // This only stores the limit and asks for no redraw; 0 lifts it, and DrawStaticText reads it
    // only while truncation is -1.
    StateOf(view).mostLines = lines;
}
