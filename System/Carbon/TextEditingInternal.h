// What the text kinds (edit text, text views) share: the editing keys, and
// a kind state holding the editable text with the click, command and focus
// behaviour built on it.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <Carbon/TextEditing.h>

#include "HIObjectInternal.h"

#include <memory>
#include <string_view>

namespace Carbon::Internal {

struct KeyEdit {
    // Something in the key was for the text (a character, a move, a delete).
    bool handled = false;
    bool changed = false;
    bool moved = false;
};

// Applies a key's text: characters are inserted over the selection,
// backspace and forward delete erase the selection or the character beside
// the caret, arrows, Home and End move the caret (with shift, the selection's
// end). Return and Tab are text only when multiline; other control
// characters and keys with the command key are left alone.
KeyEdit ApplyEditingKey(EditableText& text, std::u16string_view typed, UInt32 modifiers,
                        bool multiline);

// The state of a view that edits text.
struct TextKindState : KindState {
    TextKindState()
        : text(NewEditableText()) {}

    // After every change of the text by the person or the program.
    virtual void TextChanged(ControlRef /*view*/) {}
    // The text's top-left corner in the view's coordinates.
    virtual CGPoint TextOrigin(ControlRef /*view*/) { return CGPointMake(0, 0); }
    // After the caret or the selection moved or the text changed.
    virtual void SelectionMoved(ControlRef view) { HIViewSetNeedsDisplay(view, true); }

    std::unique_ptr<EditableText> text;
    bool multiline = false;
    // Hidden entry (a password): the text shows as bullets and never leaves
    // through the clipboard.
    bool masked = false;
    // Drag and drop of the text is off; kept for the callers that ask.
    bool dragEnabled = false;
};

TextKindState* TextStateOf(ControlRef view);

// Text for hidden entry over the engine's text: it keeps the characters
// itself and has the engine show one bullet for each, so that layout, caret
// and clicks follow the bullets while offsets count the text's UTF-16 units.
std::unique_ptr<EditableText> NewMaskedText(std::unique_ptr<EditableText> shown);

// A click puts the caret under the mouse (shift extends the selection) and
// a drag selects; the view takes the focus first.
OSStatus TrackTextClick(ControlRef view, TextKindState& state, EventRef event);
// Cut, copy, paste, clear and select all ('cut ', 'copy', 'past', 'clea',
// 'sall'): eventNotHandledErr for other commands.
OSStatus ProcessTextCommand(ControlRef view, TextKindState& state, const HICommand& command);
// Enables those commands' menu items as the selection and clipboard allow.
OSStatus UpdateTextCommandStatus(TextKindState& state, const HICommand& command);
// Enables or disables the menu item the command came from, if any.
void EnableCommandMenuItem(const HICommand& command, bool enable);
// Edits through the clipboard; false when there was nothing to do.
bool CutText(ControlRef view, TextKindState& state);
bool CopyText(TextKindState& state);
bool PasteText(ControlRef view, TextKindState& state);
bool ClearText(ControlRef view, TextKindState& state);

} // namespace Carbon::Internal

namespace Carbon::Internal {

// The font a control font style asks for: a theme font for the negative
// font numbers, else the application font, at the style's size and face.
EditableTextFont FontFromStyle(const ControlFontStyleRec& style);

} // namespace Carbon::Internal
