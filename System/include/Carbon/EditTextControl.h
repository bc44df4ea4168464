// The Unicode edit-text control: a framed field of editable text.
//
// Control data (any part; kControlEditTextPart by custom): 'cfst' the text as
// a CFStringRef (set copies it; get gives a new reference the caller
// releases), 'text' the text's bytes in the application encoding (Mac Roman),
// 'sele' the selection (ControlEditTextSelectionRec, UTF-16 offsets held to
// the text), 'font' a ControlFontStyleRec, 'fltr' the key filter and 'vali'
// the validation procedure.
//
// A key that reaches the focused field as text passes the key filter first,
// which may rewrite the key's text and modifiers or block it. Typed
// characters replace the selection; backspace and forward delete, the arrows,
// Home and End edit and move; Return, Enter, Tab, Escape and keys with the
// command key are left to the window. After every change of the text (keys,
// cut, paste, clear) the validation procedure runs. Cut, copy, paste, clear
// and select all arrive as commands ('cut ', 'copy', 'past', 'clea',
// 'sall') while the field has the focus.
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFString.h>

#include <string>

enum : ControlPartCode { kControlEditTextPart = 5 };

enum : ResType {
    kControlEditTextCFStringTag = 'cfst',
    kControlEditTextTextTag = 'text',
    kControlEditTextSelectionTag = 'sele',
    kControlFontStyleTag = 'font',
    kControlEditTextKeyFilterTag = 'fltr',
    kControlKeyFilterTag = 'fltr',
    kControlEditTextValidationProcTag = 'vali',
};

struct ControlEditTextSelectionRec {
    SInt16 selStart;
    SInt16 selEnd;
};

using ControlKeyFilterResult = SInt16;
enum : ControlKeyFilterResult {
    kControlKeyFilterBlockKey = 0,
    kControlKeyFilterPassKey = 1,
};

// The key's code, its whole text (UTF-16, a character above U+FFFF as its
// surrogate pair) and its modifiers, each of which the filter may change.
typedef ControlKeyFilterResult (*ControlKeyFilterProcPtr)(ControlRef control, SInt16* keyCode,
                                                          std::u16string* text, UInt32* modifiers);
typedef ControlKeyFilterProcPtr ControlKeyFilterUPP;
inline ControlKeyFilterUPP NewControlKeyFilterUPP(ControlKeyFilterProcPtr proc) {
    return proc;
}

typedef void (*ControlEditTextValidationProcPtr)(ControlRef control);
typedef ControlEditTextValidationProcPtr ControlEditTextValidationUPP;
inline ControlEditTextValidationUPP
NewControlEditTextValidationUPP(ControlEditTextValidationProcPtr proc) {
    return proc;
}

// A new field (outside any tree) showing the text (null: empty), in the
// style's font; a password field shows a bullet for each character, and its
// text never goes to the clipboard (Copy and Cut are off).
OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect* bounds, CFStringRef text,
                                      Boolean isPassword, const ControlFontStyleRec* style,
                                      ControlRef* outControl);
