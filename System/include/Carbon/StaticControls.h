// The kinds that show without being pressed: static text, the separator
// line, the group box and the user pane that the program draws through a
// callback.
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/HITheme.h>
#include <CoreGraphics/CGContext.h>

// Font style flags beyond Controls.h's: the colours.
enum : SInt16 {
    kControlUseForeColorMask = 0x0008,
    kControlUseBackColorMask = 0x0010,
};

// Static text: its text ('cfst' a CFStringRef, copied in and given out
// retained; 'text' the bytes in UTF-8) and the optimal height wrapped at
// the view's width. A font style with the back-colour flag fills the view.
enum : ResType {
    kControlStaticTextCFStringTag = 'cfst',
    kControlStaticTextTextTag = 'text',
    kControlStaticTextIsMultilineTag = 'stim',
    // A TruncCode: -1 (the default) wraps the text in the frame; truncEnd
    // or truncMiddle show one line, shortened there to the frame's width.
    kControlStaticTextTruncTag = 'trun',
};
typedef SInt16 TruncCode;
enum : TruncCode {
    truncEnd = 0,
    truncMiddle = 0x4000,
};
OSStatus CreateStaticTextControl(WindowRef window, const Rect* bounds, CFStringRef text,
                                 const ControlFontStyleRec* style, ControlRef* outControl);
// A static text's text, else the view's title.
OSStatus HIViewSetText(HIViewRef view, CFStringRef text);
CFStringRef HIViewCopyText(HIViewRef view);

OSStatus CreateSeparatorControl(WindowRef window, const Rect* bounds, ControlRef* outControl);
OSStatus CreateGroupBoxControl(WindowRef window, const Rect* bounds, CFStringRef title,
                               Boolean primary, ControlRef* outControl);

// A user pane: no parts of its own beyond what its features say; it is
// drawn by the 'draw' callback (part 0 data, a ControlUserPaneDrawUPP)
// with the view's context.
typedef void (*ControlUserPaneDrawProcPtr)(ControlRef control, ControlPartCode part);
typedef ControlUserPaneDrawProcPtr ControlUserPaneDrawUPP;
inline ControlUserPaneDrawUPP NewControlUserPaneDrawUPP(ControlUserPaneDrawProcPtr proc) {
    return proc;
}
enum : ResType { kControlUserPaneDrawProcTag = 'draw' };
OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32 features,
                               ControlRef* outControl);
// The context of the user pane being drawn, for its draw callback; null
// outside drawing.
CGContextRef GetUserPaneDrawContext(ControlRef control);

// How far theme text's shadow reaches beyond the text: this theme draws no
// shadow, so nothing.
OSStatus GetThemeTextShadowOutset(ThemeFontID fontID, ThemeDrawState state, Rect* outOutset);
