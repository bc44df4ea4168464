// The installed text engine and clipboard, and the plain ones used until
// the Qt layer installs its own.
#include <Carbon/TextEditing.h>

#include "TextEditingInternal.h"

#include <Carbon/HITheme.h>
#include <Carbon/Menus.h>

#include <algorithm>

namespace {

// A UTF-16 character above U+FFFF takes two units, a high half from D800 to DBFF and then a low
// half from DC00 to DFFF; U+1F600, for example, is D83D DE00. The code below treats two units as
// one character only when both tests hold in that order, so a lone half counts as a character of
// its own.
bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}
// PlainText uses this one test for line moves, measuring, hit testing and selection boxes, so they
// agree on where a line stops.
bool IsLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029;
}

constexpr CGFloat kPlainAdvance = 7;

// Unwrapped text, one line per line end, 7 points a unit; it draws nothing.
class PlainText final : public Carbon::EditableText {
public:
    std::u16string GetText() const override { return mText; }
    UInt32 GetLength() const override { return static_cast<UInt32>(mText.size()); }
    // The anchor may lie after the active end, as when the person selects backwards; callers get
    // the two in order, so anchor 5 and active 2 come back as 2 and 5.
    void GetSelection(UInt32& start, UInt32& end) const override {
        start = std::min(mAnchor, mActive);
        end = std::max(mAnchor, mActive);
    }
    void SetSelection(UInt32 anchor, UInt32 active) override {
        // The offset is cut to the length before Snap looks at the text, so an offset past the end
        // becomes the end. Both ends go through the same steps, which keeps the stored selection
        // within the text for the methods that index by it.
        mAnchor = Snap(std::min(anchor, GetLength()));
        mActive = Snap(std::min(active, GetLength()));
    }
    // Empty text makes this a plain delete. Afterwards the selection is collapsed behind what was
    // inserted: replacing 2 to 5 with three units leaves the caret at 5.
    void ReplaceSelection(std::u16string_view text) override {
        UInt32 start = 0, end = 0;
        GetSelection(start, end);
        mText.replace(start, end - start, text);
        mAnchor = mActive = start + static_cast<UInt32>(text.size());
    }
    // Works out a new active end and stores it at the bottom. With extend the anchor stays where
    // it was, so the selection grows or shrinks; without it the anchor follows and only a caret is
    // left.
    void MoveCaret(Move move, bool extend) override {
        UInt32 at = mActive;
        UInt32 start = 0, end = 0;
        GetSelection(start, end);
        switch (move) {
        case Move::kBackward:
            // A plain move over a selection goes to the selection's near edge and does not step
            // further, so 3 to 6 moved backward gives a caret at 3.
            if (!extend && start != end) {
                at = start;
            } else if (at > 0) {
                // Steps over a whole pair so that the caret does not stop between its halves. The
                // test for 2 comes first because at - 2 would wrap round below zero at offset 1.
                at -= at >= 2 && IsLowSurrogate(mText[at - 1]) && IsHighSurrogate(mText[at - 2])
                          ? 2
                          : 1;
            }
            break;
        case Move::kForward:
            if (!extend && start != end) {
                at = end;
            } else if (at < GetLength()) {
                // The mirror of the backward step; at + 1 is checked against the length before the
                // unit there is read.
                at += at + 1 < GetLength() && IsHighSurrogate(mText[at]) &&
                              IsLowSurrogate(mText[at + 1])
                          ? 2
                          : 1;
            }
            break;
        // Up shares the walk to the start of the present line. In "ab", CR, "cd" a caret at 5 goes
        // to 3, just after the line end, and then stays there.
        case Move::kUp:
        case Move::kLineStart:
            while (at > 0 && !IsLineEnd(mText[at - 1])) {
                --at;
            }
            break;
        case Move::kDown:
        case Move::kLineEnd:
            // Stops in front of the line end, not behind it, so the caret remains on the same
            // line.
            while (at < GetLength() && !IsLineEnd(mText[at])) {
                ++at;
            }
            break;
        case Move::kTextStart:
            at = 0;
            break;
        case Move::kTextEnd:
            at = GetLength();
            break;
        }
        mActive = at;
        if (!extend) {
            mAnchor = at;
        }
    }
    // Only the size matters here: it becomes the line height, while the width of a unit stays at
    // kPlainAdvance.
    void SetFont(const Carbon::EditableTextFont& font) override { mLineHeight = font.pixelSize; }
    void SetWrapWidth(CGFloat) override {}
    CGSize GetTextSize() override {
        // The count of lines starts at 1, so empty text is still one line high and a closing line
        // end adds an empty line. "ab", CR, "abcd" at a line height of 16 measures 28 by 32.
        CGFloat width = 0, line = 0, lines = 1;
        for (char16_t c : mText) {
            if (IsLineEnd(c)) {
                ++lines;
                line = 0;
            } else {
                line += kPlainAdvance;
                width = std::max(width, line);
            }
        }
        return CGSizeMake(width, lines * mLineHeight);
    }
    CGFloat GetLineHeight() override { return mLineHeight; }
    CGRect GetCaretRect() override {
        CGFloat x = 0, y = 0;
        // Walks from the start of the text, because x and y come from what precedes the caret:
        // offset 4 in "ab", CR, "cd" gives x 7 and y 16 at the first line height.
        for (UInt32 i = 0; i < mActive; ++i) {
            if (IsLineEnd(mText[i])) {
                x = 0;
                y += mLineHeight;
            } else {
                x += kPlainAdvance;
            }
        }
        return CGRectMake(x, y, 1, mLineHeight);
    }
    UInt32 GetOffsetAt(CGPoint point) override {
        // Adding a half picks the nearest gap between units: x 10 gives 1 and x 11 gives 2.
        // Negative values are raised to 0 before the cast, since converting a negative floating
        // value to an unsigned type is undefined.
        auto wanted = static_cast<UInt32>(std::max(0.0, point.x / kPlainAdvance + 0.5));
        UInt32 at = 0;
        auto line = static_cast<UInt32>(std::max(0.0, point.y / mLineHeight));
        // Skips one line for each line end passed. A point below the last line runs out of text
        // here and yields the end of the text.
        for (; at < GetLength() && line > 0; ++at) {
            if (IsLineEnd(mText[at])) {
                --line;
            }
        }
        // Stops at the line end, so a point to the right of a short line lands at that line's end
        // and not on the next line.
        for (; at < GetLength() && wanted > 0 && !IsLineEnd(mText[at]); ++at, --wanted) {
        }
        // The loops count units and could stop between the halves of a pair.
        return Snap(at);
    }
    std::vector<CGRect> GetRangeBoxes(UInt32 start, UInt32 end) override {
        std::vector<CGRect> boxes;
        CGFloat x = 0, y = 0;
        end = std::min(end, GetLength());
        // Starts at 0 and not at start, since x and y have to be added up from the beginning.
        // Offsets 1 to 4 of "ab", CR, "cd" give two boxes, one unit wide each: at x 7 on the first
        // line and at x 0 on the second.
        for (UInt32 i = 0; i < end; ++i) {
            if (IsLineEnd(mText[i])) {
                x = 0;
                y += mLineHeight;
                continue;
            }
            if (i >= start) {
                // A box is opened by the first selected unit on a line and widened by the ones
                // after it. An empty line inside the range therefore has no box.
                if (boxes.empty() || boxes.back().origin.y != y) {
                    boxes.push_back(CGRectMake(x, y, 0, mLineHeight));
                }
                boxes.back().size.width += kPlainAdvance;
            }
            x += kPlainAdvance;
        }
        return boxes;
    }
    void Draw(CGContextRef, CGPoint, CGRect, const RGBColor&, bool, bool) override {}

private:
    // Never inside a surrogate pair.
    UInt32 Snap(UInt32 at) const {
        // Moves back to the front of the pair. The end of the text is left alone, as there is no
        // unit there to read.
        return at > 0 && at < GetLength() && IsLowSurrogate(mText[at]) &&
                       IsHighSurrogate(mText[at - 1])
                   ? at - 1
                   : at;
    }

    std::u16string mText;
    // The end that stays put when the selection is extended, and the end that moves with the
    // caret. Either may be the larger.
    UInt32 mAnchor = 0, mActive = 0;
    CGFloat mLineHeight = 16;
};

// Hidden entry: the characters stay here, and the engine under it holds one
// bullet for each, so a click, a caret move or a selection never splits a
// character and the bullets' offsets map to the text's by counting.
class MaskedText final : public Carbon::EditableText {
public:
    static constexpr char16_t kBullet = 0x2022;

    // Takes over the engine's text. It should come in empty, because mText starts empty and the
    // offsets map correctly only while the engine holds exactly one bullet for each character of
    // mText.
    explicit MaskedText(std::unique_ptr<Carbon::EditableText> shown)
        : mShown(std::move(shown)) {}

    std::u16string GetText() const override { return mText; }
    UInt32 GetLength() const override { return static_cast<UInt32>(mText.size()); }
    void GetSelection(UInt32& start, UInt32& end) const override {
        // The engine's text is the only keeper of the selection, counted in bullets; it is turned
        // into units of mText on the way out.
        UInt32 shownStart = 0, shownEnd = 0;
        mShown->GetSelection(shownStart, shownEnd);
        start = ToUnits(shownStart);
        end = ToUnits(shownEnd);
    }
    void SetSelection(UInt32 anchor, UInt32 active) override {
        mShown->SetSelection(ToCharacters(anchor), ToCharacters(active));
    }
    void ReplaceSelection(std::u16string_view text) override {
        UInt32 start = 0, end = 0;
        // The selection has to be read before mText changes, since ToUnits counts in the old text.
        // The engine still has the same characters selected, so its own replacement below takes
        // out the matching bullets. With "a", a pair and "b", units 1 to 3 are bullets 1 to 2.
        GetSelection(start, end);
        mText.replace(start, end - start, text);
        mShown->ReplaceSelection(std::u16string(Characters(text), kBullet));
    }
    void MoveCaret(Move move, bool extend) override { mShown->MoveCaret(move, extend); }

    void SetFont(const Carbon::EditableTextFont& font) override { mShown->SetFont(font); }
    void SetWrapWidth(CGFloat width) override { mShown->SetWrapWidth(width); }
    CGSize GetTextSize() override { return mShown->GetTextSize(); }
    CGFloat GetLineHeight() override { return mShown->GetLineHeight(); }
    CGRect GetCaretRect() override { return mShown->GetCaretRect(); }
    UInt32 GetOffsetAt(CGPoint point) override { return ToUnits(mShown->GetOffsetAt(point)); }
    std::vector<CGRect> GetRangeBoxes(UInt32 start, UInt32 end) override {
        return mShown->GetRangeBoxes(ToCharacters(start), ToCharacters(end));
    }
    void Draw(CGContextRef context, CGPoint origin, CGRect clip, const RGBColor& color,
              bool showSelection, bool showCaret) override {
        mShown->Draw(context, origin, clip, color, showSelection, showCaret);
    }

private:
    static std::size_t Characters(std::u16string_view text) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < text.size(); ++i, ++count) {
            // A pair advances the index twice but the count once: D83D DE00 0041 counts as 2. A
            // half without its partner counts as 1, just as it does in ToUnits.
            if (i + 1 < text.size() && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1])) {
                ++i;
            }
        }
        return count;
    }
    // The text's offset after the first characters.
    UInt32 ToUnits(UInt32 characters) const {
        std::size_t at = 0;
        // Walks the same way as Characters so that the two undo each other: in "a", a pair and
        // "b", 2 characters end at unit 3. A count beyond the text stops at its end.
        for (UInt32 counted = 0; counted < characters && at < mText.size(); ++counted) {
            at +=
                at + 1 < mText.size() && IsHighSurrogate(mText[at]) && IsLowSurrogate(mText[at + 1])
                    ? 2
                    : 1;
        }
        return static_cast<UInt32>(at);
    }
    // The characters before the offset; an offset inside a pair counts the
    // pair's character as after it.
    UInt32 ToCharacters(UInt32 units) const {
        // An offset beyond the end is cut to the length. An offset between two halves leaves the
        // first half at the end of the view, where it counts as one character: offset 2 in "a" and
        // a pair gives 2, which ToUnits turns into 3.
        return static_cast<UInt32>(Characters(
            std::u16string_view(mText).substr(0, std::min<std::size_t>(units, mText.size()))));
    }

    std::unique_ptr<Carbon::EditableText> mShown;
    // The real characters. The engine under it receives only bullets, so this must change together
    // with mShown in ReplaceSelection.
    std::u16string mText;
};

std::unique_ptr<Carbon::EditableText> NewPlainText() {
    return std::make_unique<PlainText>();
}

// A static inside a function is made on first use, so the factory is there even for a call made
// while other globals are still being set up. The reference lets SetEditableTextFactory replace it
// in place.
Carbon::EditableTextFactory& Factory() {
    static Carbon::EditableTextFactory factory = NewPlainText;
    return factory;
}

// The clipboard of a process without the Qt layer.
struct LocalClipboard {
    // Kept apart from the text so that an empty string put on the clipboard still counts as
    // content.
    bool full = false;
    std::u16string text;
};
LocalClipboard& Local() {
    static LocalClipboard clipboard;
    return clipboard;
}

Carbon::ClipboardBackEnd& Clipboard() {
    static Carbon::ClipboardBackEnd backEnd{
        [](std::u16string& text) {
            // Copied even when the clipboard holds nothing; the text is empty then, so the
            // caller's string is emptied and the result is false.
            text = Local().text;
            return Local().full;
        },
        [](const std::u16string& text) {
            Local().text = text;
            Local().full = true;
        },
        [] {
            Local().text.clear();
            Local().full = false;
        },
    };
    return backEnd;
}

} // namespace

void Carbon::SetEditableTextFactory(EditableTextFactory factory) {
    // Null brings the plain text back. Texts already made keep the engine they were made with,
    // because the factory is asked only when a new one is created.
    Factory() = factory ? factory : NewPlainText;
}

std::unique_ptr<Carbon::EditableText> Carbon::NewEditableText() {
    return Factory()();
}

void Carbon::SetClipboardBackEnd(const ClipboardBackEnd& backEnd) {
    // Taken over only as a complete set; otherwise the present one stays. The three calls below
    // depend on this and use the functions without testing them.
    if (backEnd.get && backEnd.set && backEnd.clear) {
        Clipboard() = backEnd;
    }
}

bool Carbon::GetClipboardText(std::u16string& text) {
    return Clipboard().get(text);
}

void Carbon::SetClipboardText(const std::u16string& text) {
    Clipboard().set(text);
}

void Carbon::ClearClipboard() {
    Clipboard().clear();
}

OSStatus ClearCurrentScrap() {
    Carbon::ClearClipboard();
    return noErr;
}

// Editing keys shared by the text kinds.

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;

// Collects typed characters and puts them in with one ReplaceSelection, so a run of characters is
// one edit. An editing code in the middle flushes first: "ab" followed by a left arrow inserts
// both and then steps back, ending between them.
Carbon::Internal::KeyEdit Carbon::Internal::ApplyEditingKey(EditableText& text,
                                                            std::u16string_view typed,
                                                            UInt32 modifiers, bool multiline) {
    KeyEdit result;
    if (typed.empty() || (modifiers & cmdKey)) {
        return result;
    }
    bool extend = (modifiers & shiftKey) != 0;
    std::u16string insert;
    // Has to run ahead of every caret move or erase, or the waiting characters would go in at the
    // wrong place.
    auto flush = [&] {
        if (!insert.empty()) {
            text.ReplaceSelection(insert);
            insert.clear();
            result.changed = true;
        }
    };
    auto erase = [&](EditableText::Move move) {
        UInt32 start = 0, end = 0;
        text.GetSelection(start, end);
        if (start == end) {
            // With only a caret, selects the character beside it whatever the shift key says, and
            // then erases that. At the edge of the text the caret cannot move, the range stays
            // empty and changed is not set.
            text.MoveCaret(move, true);
            text.GetSelection(start, end);
        }
        if (start != end) {
            text.ReplaceSelection(u"");
            result.changed = true;
        }
    };
    auto move = [&](EditableText::Move to) {
        text.MoveCaret(to, extend);
        result.moved = true;
    };
    // A break below leads to the line that marks the key as handled, while continue skips it. That
    // is how Return and Tab in a single line, and other control characters, stay unhandled.
    for (char16_t c : typed) {
        switch (c) {
        case kBackspaceCharCode:
            flush();
            erase(EditableText::Move::kBackward);
            break;
        case kDeleteCharCode:
            flush();
            erase(EditableText::Move::kForward);
            break;
        case kLeftArrowCharCode:
            flush();
            move(EditableText::Move::kBackward);
            break;
        case kRightArrowCharCode:
            flush();
            move(EditableText::Move::kForward);
            break;
        // A single line has no line above or below, so up and down go to the two ends of the text.
        case kUpArrowCharCode:
            flush();
            move(multiline ? EditableText::Move::kUp : EditableText::Move::kTextStart);
            break;
        case kDownArrowCharCode:
            flush();
            move(multiline ? EditableText::Move::kDown : EditableText::Move::kTextEnd);
            break;
        case kHomeCharCode:
            flush();
            move(multiline ? EditableText::Move::kLineStart : EditableText::Move::kTextStart);
            break;
        case kEndCharCode:
            flush();
            move(multiline ? EditableText::Move::kLineEnd : EditableText::Move::kTextEnd);
            break;
        case kReturnCharCode:
        case kTabCharCode:
            if (!multiline) {
                continue; // the window takes it (default button, focus)
            }
            insert += c;
            break;
        default:
            if (c < 0x20) {
                continue; // Enter, Escape and other controls are not text
            }
            insert += c;
            break;
        }
        result.handled = true;
    }
    // Ordinary typing reaches the text here, as nothing else empties insert after the last
    // character.
    flush();
    return result;
}

// The text kinds' shared behaviour.

std::unique_ptr<Carbon::EditableText>
Carbon::Internal::NewMaskedText(std::unique_ptr<EditableText> shown) {
    return std::make_unique<MaskedText>(std::move(shown));
}

Carbon::Internal::TextKindState* Carbon::Internal::TextStateOf(ControlRef view) {
    // Gives null for no view, for a view without a state and for a state of another kind, so the
    // result tells whether the view edits text.
    return view ? dynamic_cast<TextKindState*>(view->kindState.get()) : nullptr;
}

// Runs its own tracking loop and returns only after the button is released. Redrawing and any
// scrolling during the drag come from SelectionMoved.
OSStatus Carbon::Internal::TrackTextClick(ControlRef view, TextKindState& state, EventRef event) {
    HIPoint where{0, 0};
    UInt32 modifiers = 0;
    GetParam(event, kEventParamMouseLocation, typeHIPoint, where);
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    // Asks for the focus only if the view has none, so a click in a view that is being edited does
    // not set it again.
    if (WindowRef window = HIViewGetWindow(view); window && view->focusPart == 0) {
        SetKeyboardFocus(window, view, 1);
    }
    auto offsetAt = [&](HIPoint p) {
        // The origin is asked for at each point and not kept, so one that SelectionMoved changes
        // during the drag is picked up.
        CGPoint origin = state.TextOrigin(view);
        return state.text->GetOffsetAt(CGPointMake(p.x - origin.x, p.y - origin.y));
    };
    UInt32 start = 0, end = 0;
    state.text->GetSelection(start, end);
    // With shift the lower end of the present selection becomes the anchor: with 3 to 6 selected,
    // a click at 9 gives 3 to 9. Without shift both ends are the clicked offset, which makes a
    // caret.
    UInt32 anchor = (modifiers & shiftKey) ? start : offsetAt(where);
    state.text->SetSelection(anchor, offsetAt(where));
    state.SelectionMoved(view);
    HIPoint global{0, 0};
    UInt32 held = 0;
    MouseTrackingResult result = kMouseTrackingMouseDragged;
    // The result is tested after the body, so the point where the button came up still sets the
    // final selection.
    while (result != kMouseTrackingMouseUp) {
        result = TrackMouse(kEventDurationForever, global, held);
        HIPoint local = global;
        // If the point cannot be turned into the view's coordinates, the last selection stands.
        if (GlobalToView(view, local)) {
            state.text->SetSelection(anchor, offsetAt(local));
            state.SelectionMoved(view);
        }
    }
    PutParam(event, kEventParamControlPart, typeControlPartCode, ControlPartCode{kControlNoPart});
    return noErr;
}

bool Carbon::Internal::CopyText(TextKindState& state) {
    UInt32 start = 0, end = 0;
    state.text->GetSelection(start, end);
    // Nothing is written in either case, so the clipboard keeps what it had.
    if (start == end || state.masked) {
        return false;
    }
    SetClipboardText(state.text->GetText().substr(start, end - start));
    return true;
}

bool Carbon::Internal::CutText(ControlRef view, TextKindState& state) {
    // Tested ahead of ClearClipboard, so a cut in hidden entry does not empty the clipboard.
    if (state.masked) {
        return false;
    }
    ClearClipboard();
    if (!CopyText(state)) {
        return false;
    }
    return ClearText(view, state);
}

bool Carbon::Internal::ClearText(ControlRef view, TextKindState& state) {
    UInt32 start = 0, end = 0;
    state.text->GetSelection(start, end);
    if (start == end) {
        return false;
    }
    state.text->ReplaceSelection(u"");
    // The text change is reported before the selection, here as in PasteText, so SelectionMoved
    // runs once the view has dealt with the new text.
    state.TextChanged(view);
    state.SelectionMoved(view);
    return true;
}

bool Carbon::Internal::PasteText(ControlRef view, TextKindState& state) {
    std::u16string pasted;
    // An empty string on the clipboard still passes: it replaces the selection with nothing and
    // counts as a paste.
    if (!GetClipboardText(pasted)) {
        return false;
    }
    state.text->ReplaceSelection(pasted);
    state.TextChanged(view);
    state.SelectionMoved(view);
    return true;
}

// A known command returns noErr even when there was nothing to do, so that it is not offered to
// another handler.
OSStatus Carbon::Internal::ProcessTextCommand(ControlRef view, TextKindState& state,
                                              const HICommand& command) {
    switch (command.commandID) {
    case 'cut ':
        CutText(view, state);
        return noErr;
    case 'copy':
        CopyText(state);
        return noErr;
    case 'past':
        PasteText(view, state);
        return noErr;
    case 'clea':
        ClearText(view, state);
        return noErr;
    case 'sall':
        state.text->SetSelection(0, state.text->GetLength());
        state.SelectionMoved(view);
        return noErr;
    default:
        return eventNotHandledErr;
    }
}

OSStatus Carbon::Internal::UpdateTextCommandStatus(TextKindState& state, const HICommand& command) {
    UInt32 start = 0, end = 0;
    state.text->GetSelection(start, end);
    bool enable = false;
    switch (command.commandID) {
    case 'cut ':
    case 'copy':
        // Clear, below, asks only for a selection, since it takes nothing out through the
        // clipboard and may work on hidden text.
        enable = start != end && !state.masked;
        break;
    case 'clea':
        enable = start != end;
        break;
    case 'past': {
        std::u16string pasted;
        // Only the answer is wanted; the fetched text is dropped.
        enable = GetClipboardText(pasted);
        break;
    }
    case 'sall':
        enable = true;
        break;
    default:
        return eventNotHandledErr;
    }
    EnableCommandMenuItem(command, enable);
    return noErr;
}

void Carbon::Internal::EnableCommandMenuItem(const HICommand& command, bool enable) {
    if (command.menu.menuRef) {
        if (enable) {
            EnableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
        } else {
            DisableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
        }
    }
}

// Starts from a theme font and then lets the style's size and face override it, each only if its
// flag is set. Without the font flag the system font is used.
Carbon::EditableTextFont Carbon::Internal::FontFromStyle(const ControlFontStyleRec& style) {
    ThemeFontID themeFont = kThemeSystemFont;
    if (style.flags & kControlUseFontMask) {
        switch (style.font) {
        case kControlFontBigSystemFont:
            themeFont = kThemeSystemFont;
            break;
        case kControlFontSmallSystemFont:
            themeFont = kThemeSmallSystemFont;
            break;
        case kControlFontSmallBoldSystemFont:
            themeFont = kThemeSmallEmphasizedSystemFont;
            break;
        case kControlFontMiniSystemFont:
            themeFont = kThemeMiniSystemFont;
            break;
        default:
            themeFont = kThemeApplicationFont;
            break;
        }
    }
    Str255 name{};
    SInt16 size = 13;
    Style face = 0;
    EditableTextFont font;
    if (GetThemeFont(themeFont, 0, name, &size, &face) == noErr) {
        // The name is a Pascal string: byte 0 holds the length and the characters begin at byte 1.
        font.family.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    // A size of zero or less keeps the theme font's size even with the flag set.
    if ((style.flags & kControlUseSizeMask) && style.size > 0) {
        size = style.size;
    }
    if (style.flags & kControlUseFaceMask) {
        face = style.style;
    }
    font.pixelSize = size;
    // Bit 1 is bold and bit 2 italic, so a face of 3 sets both; the other style bits are dropped.
    font.bold = (face & 1) != 0;
    font.italic = (face & 2) != 0;
    return font;
}
