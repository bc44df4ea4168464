// The text view kind: a text object of the text editor inside a view. The
// text wraps at the view's width, scrolls through the scrollable protocol
// and counts its changes.
#include <Carbon/Drag.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/HIShape.h>
#include <Carbon/HITextView.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Spelling.h>

#include <CoreGraphics/CGContext.h>

#include "HIObjectInternal.h"
#include "StringInternal.h"
#include "TextEditingInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ScopedEvent;
using Carbon::Internal::ViewKind;

// Runs an editable text view: events reach one standard handler, which passes keys, commands,
// scrolling, drawing, clicks and drags to the functions here and leaves the rest to the bare
// view's handler. The TXN calls reach the same state through this handle, which points back to its
// view. Most edits follow one path: the text object changes, TextChanged counts the change and
// marks the spelling stale, the scroll view above is told of the new size, and the view is
// redrawn. Corrections from the spelling menu and dropped text travel as text input events through
// the view's own target.
struct OpaqueTXNObject {
    ControlRef view;
};

namespace {

// Owned by the view through kindState and built together with it. The handle given to callers is
// the object member inside, so it is valid as long as the view lives.
struct TextViewState final : Carbon::Internal::TextKindState {
    explicit TextViewState(ControlRef owner)
        : object{owner} {
        multiline = true;
    }

    // An edit has to come through here, or the change count stays behind and old spelling marks
    // are drawn over the new text.
    void TextChanged(ControlRef) override {
        ++changes;
        spellingStale = true;
    }
    void SelectionMoved(ControlRef view) override { HIViewSetNeedsDisplay(view, true); }

    OpaqueTXNObject object;
    TXNFrameOptions frameOptions = 0;
    ItemCount changes = 0;
    RGBColor color{0, 0, 0};
    RGBColor background{0xFFFF, 0xFFFF, 0xFFFF};
    // The spelling command is off by default: its two option bits are missing here until
    // TXNSetCommandEventSupport sets them.
    TXNCommandEventSupportOptions commands =
        kTXNSupportEditCommandProcessing | kTXNSupportEditCommandUpdating;
    bool spelling = false;
    // The misspelt words as the text stood when last looked at; stale once
    // it changed, or once the checker took other words as correct.
    std::vector<Carbon::TextRange> misspelled;
    bool spellingStale = true;
    UInt32 spellingGeneration = 0;
    // The person is typing the word before the caret: it is not marked
    // until they leave it.
    bool typingWord = false;
    // Where text dragged over the view would go, while a drag that it takes
    // is over it.
    std::optional<UInt32> dropOffset;
};

// Checks the handle for the TXN calls: null for a null handle, one without a view or a view of
// another kind. The cast relies on HITextViewCreate, which gives a view of this kind a
// TextViewState.
TextViewState* StateOf(TXNObject object) {
    if (!object || !object->view || object->view->kind != ViewKind::kTextView) {
        return nullptr;
    }
    return static_cast<TextViewState*>(object->view->kindState.get());
}

// For callers that already know the view is a text view; neither the kind nor the state is
// checked.
TextViewState& StateOf(ControlRef view) {
    return static_cast<TextViewState&>(*view->kindState);
}

CGSize TextSize(TextViewState& state) {
    return state.text->GetTextSize();
}

// The scroll view over the text view hears that the sizes changed.
void TellScroller(ControlRef view) {
    if (view->parent) {
        ScopedEvent changed(kEventClassScrollable, kEventScrollableInfoChanged);
        SendEventToEventTarget(changed, view->parent->target);
    }
}

// Runs when the frame's size changes. The wrap width is set first because it decides the text's
// height, which the scroll view may ask for as soon as it is told.
void Resized(ControlRef view) {
    StateOf(view).text->SetWrapWidth(view->frame.size.width);
    TellScroller(view);
}

// The checker, while the view checks spelling and a dictionary is there.
Carbon::SpellChecker* CheckerFor(const TextViewState& state) {
    return state.spelling ? Carbon::GetSpellChecker() : nullptr;
}

// The misspelt words, checked again when the text or the checker changed.
const std::vector<Carbon::TextRange>& Misspellings(TextViewState& state) {
    Carbon::SpellChecker* checker = CheckerFor(state);
    if (!checker) {
        state.misspelled.clear();
        // Without a checker the list is emptied but stays marked stale, so that the words are
        // looked up afresh once a checker is back.
        state.spellingStale = true;
        return state.misspelled;
    }
    const UInt32 generation = Carbon::GetSpellingGeneration();
    if (state.spellingStale || state.spellingGeneration != generation) {
        state.misspelled = Carbon::FindMisspelledWords(*checker, state.text->GetText());
        state.spellingStale = false;
        state.spellingGeneration = generation;
    }
    return state.misspelled;
}

// Where dragged text would go: a caret before the character at the offset,
// or after the one before it (at a line's end).
CGRect DropCaret(TextViewState& state, UInt32 offset) {
    const std::vector<CGRect> after = state.text->GetRangeBoxes(offset, offset + 1);
    // A character at the offset has a box, and the caret stands at its left edge, 2 wide.
    if (!after.empty()) {
        return CGRectMake(after.front().origin.x, after.front().origin.y, 2,
                          after.front().size.height);
    }
    // At offset 0 there is no character before, and offset - 1 would wrap round to the largest
    // UInt32.
    const std::vector<CGRect> before =
        offset > 0 ? state.text->GetRangeBoxes(offset - 1, offset) : std::vector<CGRect>();
    if (!before.empty()) {
        return CGRectMake(CGRectGetMaxX(before.back()), before.back().origin.y, 2,
                          before.back().size.height);
    }
    // With no box on either side, as in an empty text, the caret stands at the top left, one line
    // high.
    return CGRectMake(0, 0, 2, state.text->GetLineHeight());
}

// A red zigzag along the bottom of each misspelt word's boxes, leaving out
// the word the person is still typing.
void DrawMisspellings(ControlRef view, TextViewState& state, CGContextRef context, CGRect visible) {
    const std::vector<Carbon::TextRange>& misspelled = Misspellings(state);
    if (misspelled.empty()) {
        return;
    }
    UInt32 caret = 0, end = 0;
    state.text->GetSelection(caret, end);
    // The word is spared only while the view has the focus and the selection is a bare caret;
    // otherwise it is marked like the others.
    const bool typing = state.typingWord && view->focusPart != kControlFocusNoPart && caret == end;
    constexpr CGFloat kStep = 2;
    CGContextSetRGBStrokeColor(context, 0.9, 0, 0, 1);
    CGContextSetLineWidth(context, 1);
    for (const Carbon::TextRange& word : misspelled) {
        // A word at 4 with length 3 is skipped for a caret at 5, 6 or 7, its end included. A caret
        // at 4 stands before the word and leaves it marked.
        if (typing && word.start < caret && caret <= word.start + word.length) {
            continue;
        }
        // A word may have several boxes, and each gets its own zigzag.
        for (const CGRect& box : state.text->GetRangeBoxes(word.start, word.start + word.length)) {
            if (!CGRectIntersectsRect(box, visible)) {
                continue;
            }
            // On pixel centres, so that the line stays sharp and red.
            const CGFloat bottom = std::floor(CGRectGetMaxY(box)) - 1.5, top = bottom - kStep;
            CGContextBeginPath(context);
            CGContextMoveToPoint(context, box.origin.x, bottom);
            bool up = true;
            // The loop runs up to a step past the right edge and clamps the last point to it. For
            // a box from 10 to 15, x takes 12, 14 and 16, and the line goes through 12, 14 and 15,
            // so it ends flush with the word.
            for (CGFloat x = box.origin.x + kStep; x < CGRectGetMaxX(box) + kStep; x += kStep) {
                CGContextAddLineToPoint(context, std::min(x, CGRectGetMaxX(box)),
                                        up ? top : bottom);
                up = !up;
            }
            CGContextStrokePath(context);
        }
    }
}

// Draws the part of the view that needs it (the dirty shape's bounds).
void Draw(ControlRef view, CGContextRef context, HIShapeRef dirty) {
    TextViewState& state = StateOf(view);
    // The bounds origin is the scroll position, so this is the visible part in the text's own
    // coordinates, and the text can be drawn from (0, 0) whatever the scrolling.
    CGRect visible = CGRectMake(view->boundsOrigin.x, view->boundsOrigin.y, view->frame.size.width,
                                view->frame.size.height);
    // Without a dirty shape the whole visible part is drawn.
    if (dirty) {
        CGRect area{};
        HIShapeGetBounds(dirty, &area);
        visible = CGRectIntersection(visible, area);
        // Nothing visible needs drawing. This return comes before the graphics state is saved, so
        // the save and the restore below stay paired.
        if (CGRectIsNull(visible)) {
            return;
        }
    }
    CGContextSaveGState(context);
    CGContextClipToRect(context, visible);
    // The color's parts are 16 bits wide, so dividing by 65535 maps 0xFFFF to 1.0.
    CGContextSetRGBFillColor(context, state.background.red / 65535.0,
                             state.background.green / 65535.0, state.background.blue / 65535.0, 1);
    CGContextFillRect(context, visible);
    bool focused = view->focusPart != kControlFocusNoPart;
    bool active = IsControlActive(view);
    bool showSelection = active || !(state.frameOptions & kTXNDontDrawSelectionWhenInactiveMask);
    // In an active view the selection shows with the focus and is left out without it. In an
    // inactive view it shows regardless of focus, unless the frame option turns it off. The last
    // argument is true only with both focus and activity.
    state.text->Draw(context, CGPointMake(0, 0), visible, state.color,
                     showSelection && (focused || !active), focused && active);
    DrawMisspellings(view, state, context, visible);
    // The drop caret is drawn last so that it lies over the text and the spelling marks.
    if (state.dropOffset) {
        CGContextSetRGBFillColor(context, 0, 0, 0, 1);
        CGContextFillRect(context, DropCaret(state, *state.dropOffset));
    }
    CGContextRestoreGState(context);
}

// Applies one key event to the text, then redraws as little as the change allows. The position,
// height and selection are noted first, because the edit overwrites them and they decide how much
// must be redrawn.
OSStatus Key(ControlRef view, EventRef event) {
    TextViewState& state = StateOf(view);
    ByteCount size = 0;
    // Asks for the size in bytes alone; the second call fills a string made to fit. If the event
    // carries no text, size stays 0 and typed is empty.
    GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, 0, &size,
                      nullptr);
    std::u16string typed(size / sizeof(UniChar), u'\0');
    GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, size, nullptr,
                      typed.data());
    UInt32 modifiers = 0;
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    CGRect caretBefore = state.text->GetCaretRect();
    UInt32 startBefore = 0, endBefore = 0;
    state.text->GetSelection(startBefore, endBefore);
    double heightBefore = TextSize(state).height;
    HIPoint originBefore = view->boundsOrigin;
    Carbon::Internal::KeyEdit edit =
        Carbon::Internal::ApplyEditingKey(*state.text, typed, modifiers, true);
    // A key that the editor doesn't take goes on to the other handlers, with nothing counted or
    // redrawn.
    if (!edit.handled) {
        return eventNotHandledErr;
    }
    // A letter typed goes on with a word; anything else leaves it.
    const Carbon::SpellChecker* checker = CheckerFor(state);
    // The last character typed decides, and the text must have changed: a letter turns the flag
    // on, while a key that just moves the caret turns it off, and the word left behind can then be
    // marked.
    state.typingWord = checker && edit.changed && !typed.empty() &&
                       checker->IsWordCharacter(typed.back(), Carbon::SpellChecker::Place::kEnd);
    if (edit.changed) {
        state.TextChanged(view);
    }
    // This may scroll the view, so it must come before the comparison below, which looks at the
    // bounds origin.
    TXNShowSelection(&state.object, true);
    // A changed height, a range that was selected before the key, or scrolling can alter more than
    // the lines from the caret down; each leads to a full redraw.
    bool sameLayout = TextSize(state).height == heightBefore && startBefore == endBefore &&
                      view->boundsOrigin.x == originBefore.x &&
                      view->boundsOrigin.y == originBefore.y;
    if (sameLayout) {
        // The lines above the caret stay as they were: redraw from the
        // caret's line down.
        CGRect caret = state.text->GetCaretRect();
        // The higher of the two caret positions, because the line the caret left needs redrawing
        // as well as the one it reached. Moving from y 40 up to y 20 redraws from 20.
        double top = std::min(caret.origin.y, caretBefore.origin.y);
        // The height reaches from top to the bottom of the visible part: with the origin at 100, a
        // view 200 high and top at 160, it is 140 and ends at 300.
        HIRect dirty = CGRectMake(view->boundsOrigin.x, top, view->frame.size.width,
                                  view->boundsOrigin.y + view->frame.size.height - top);
        HIViewSetNeedsDisplayInRect(view, &dirty, true);
    } else {
        // A key that just moved the caret leaves the text's size alone, and if it scrolled the
        // view, TXNShowSelection has already told the scroll view.
        if (edit.changed) {
            TellScroller(view);
        }
        HIViewSetNeedsDisplay(view, true);
    }
    return noErr;
}

OSStatus ScrollableInfo(ControlRef view, EventRef event) {
    TextViewState& state = StateOf(view);
    CGSize text = TextSize(state);
    // The image is as wide as the view, since the text wraps there, and at least as high: a text
    // 50 high in a view of 200 reports 200, one of 500 reports 500.
    HISize image{view->frame.size.width, std::max(text.height, view->frame.size.height)};
    PutParam(event, kEventParamImageSize, typeHISize, image);
    PutParam(event, kEventParamViewSize, typeHISize, view->frame.size);
    // One line's height serves as the scrolling step in both directions.
    HISize line{state.text->GetLineHeight(), state.text->GetLineHeight()};
    PutParam(event, kEventParamLineSize, typeHISize, line);
    PutParam(event, kEventParamOrigin, typeHIPoint, view->boundsOrigin);
    return noErr;
}

constexpr MenuCommand kToggleSpellingCommand = 'aspc';
constexpr MenuID kSpellingMenuID = 32700;
constexpr std::size_t kMostSuggestions = 5;

std::string UTF8(std::u16string_view text) {
    CFStringRef string = CFStringCreateWithCharacters(
        nullptr, reinterpret_cast<const UniChar*>(text.data()), static_cast<CFIndex>(text.size()));
    std::string bytes = Carbon::Internal::UTF8(string);
    // CFRelease must not be given null, which a failed creation leaves here.
    if (string) {
        CFRelease(string);
    }
    return bytes;
}

// Text that replaces a range ('text' 1: an input method's, or a correction
// chosen from the spelling menu): the change is typing, as a key's is.
OSStatus ReplaceRange(ControlRef view, TextViewState& state, EventRef event) {
    ByteCount size = 0;
    // An event without text is turned down before the selection or the text is touched.
    if (GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, 0, &size,
                          nullptr) != noErr) {
        return eventNotHandledErr;
    }
    std::u16string text(size / sizeof(UniChar), u'\0');
    GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, size, nullptr,
                      text.data());
    CFRange range{};
    // The range is optional. If it is missing or has a negative part, the current selection is
    // replaced instead; location 4 with length 3 selects 4 to 7 first.
    if (GetParam(event, kEventParamTextInputSendReplaceRange, typeCFRange, range) &&
        range.location >= 0 && range.length >= 0) {
        state.text->SetSelection(static_cast<UInt32>(range.location),
                                 static_cast<UInt32>(range.location + range.length));
    }
    // Replaces what is selected now, so the range has to be set before. An empty text deletes it.
    state.text->ReplaceSelection(text);
    // The word was put in whole, so its spelling may be marked at once, even with the caret at its
    // end.
    state.typingWord = false;
    state.TextChanged(view);
    TellScroller(view);
    HIViewSetNeedsDisplay(view, true);
    return noErr;
}

// The contextual menu of a misspelt word: up to five suggestions, Ignore and
// Learn. The word is selected first; a suggestion replaces it through the
// view's handlers, as typing would. A click elsewhere has no menu here.
OSStatus SpellingMenu(ControlRef view, TextViewState& state, EventRef event) {
    Carbon::SpellChecker* checker = CheckerFor(state);
    HIPoint where{0, 0}, windowWhere{0, 0};
    WindowRef window = HIViewGetWindow(view);
    // Two positions are needed: the one in the view finds the word, the one in the window places
    // the menu.
    if (!checker || !window || !IsControlEnabled(view) ||
        !GetParam(event, kEventParamMouseLocation, typeHIPoint, where) ||
        !GetParam(event, kEventParamWindowMouseLocation, typeHIPoint, windowWhere)) {
        return eventNotHandledErr;
    }
    const UInt32 offset = state.text->GetOffsetAt(where);
    const Carbon::TextRange* word = nullptr;
    for (const Carbon::TextRange& misspelled : Misspellings(state)) {
        // Both ends count, since a click on the right half of the last letter can give the offset
        // after it: a word at 4 with length 3 accepts 4 to 7.
        if (misspelled.start <= offset && offset <= misspelled.start + misspelled.length) {
            word = &misspelled;
            break;
        }
    }
    if (!word) {
        return eventNotHandledErr;
    }
    // The mouse must be on the word itself, not beyond its line's end.
    bool onWord = false;
    for (const CGRect& box : state.text->GetRangeBoxes(word->start, word->start + word->length)) {
        // Each box is widened by 2 to the left and right, so that a click just beside the word
        // still counts.
        onWord = onWord || CGRectContainsPoint(CGRectInset(box, -2, 0), where);
    }
    if (!onWord) {
        return eventNotHandledErr;
    }
    // The word is copied because the pointer leads into the cached list, which a redraw may
    // replace while the focus changes or the menu is open.
    const Carbon::TextRange chosenWord = *word;
    const std::u16string spelling =
        state.text->GetText().substr(chosenWord.start, chosenWord.length);
    if (view->focusPart == kControlFocusNoPart) {
        SetKeyboardFocus(window, view, kControlFocusNextPart);
    }
    state.typingWord = false;
    // Selecting the word shows which one the menu is about; it stays selected if the menu is
    // dismissed.
    state.text->SetSelection(chosenWord.start, chosenWord.start + chosenWord.length);
    state.SelectionMoved(view);

    std::vector<std::u16string> suggestions = checker->Suggest(spelling);
    if (suggestions.size() > kMostSuggestions) {
        suggestions.resize(kMostSuggestions);
    }
    MenuRef menu = nullptr;
    if (CreateNewMenu(kSpellingMenuID, 0, &menu) != noErr) {
        return eventNotHandledErr;
    }
    for (const std::u16string& suggestion : suggestions) {
        Carbon::AppendMenuItemText(menu, UTF8(suggestion), 0, 0, nullptr);
    }
    // A disabled line takes the place of the suggestions. It is item 1, but no suggestion matches
    // it below, because the comparison is with a size of 0.
    if (suggestions.empty()) {
        Carbon::AppendMenuItemText(menu, "No Guesses Found", kMenuItemAttrDisabled, 0, nullptr);
    }
    Carbon::AppendMenuItemText(menu, "", kMenuItemAttrSeparator, 0, nullptr);
    // The positions depend on how many suggestions came before, so they are taken from the calls
    // that add the items.
    MenuItemIndex ignore = 0, learn = 0;
    Carbon::AppendMenuItemText(menu, "Ignore Spelling", 0, 0, &ignore);
    Carbon::AppendMenuItemText(menu, "Learn Spelling", 0, 0, &learn);
    Rect structure{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    // The menu wants a global position, top before left: a window whose structure starts at 100
    // from the top and a click 30 down in it give 130.
    const SInt32 chosen = PopUpMenuSelect(menu, static_cast<short>(structure.top + windowWhere.y),
                                          static_cast<short>(structure.left + windowWhere.x), 0);
    ReleaseMenu(menu);
    // The item is in the low 16 bits of the result, and the menu's ID is in the high ones.
    const auto item = static_cast<MenuItemIndex>(chosen & 0xFFFF);
    if (chosen == 0 || item == 0) {
        return noErr;
    }
    // Items count from 1 and the suggestions come first. With 3 suggestions, 1 to 3 are theirs, 4
    // is the separator, 5 ignores and 6 learns.
    if (item <= suggestions.size()) {
        const std::u16string& replacement = suggestions[item - 1];
        EventRef replace = nullptr;
        CreateEvent(nullptr, kEventClassTextInput, kEventTextInputUpdateActiveInputArea,
                    GetCurrentEventTime(), kEventAttributeUserEvent, &replace);
        SetEventParameter(replace, kEventParamTextInputSendText, typeUnicodeText,
                          static_cast<ByteCount>(replacement.size() * sizeof(UniChar)),
                          replacement.data());
        // The range is named in the event, so the correction goes to the chosen word even if the
        // selection has moved since.
        const CFRange range = CFRangeMake(static_cast<CFIndex>(chosenWord.start),
                                          static_cast<CFIndex>(chosenWord.length));
        SetEventParameter(replace, kEventParamTextInputSendReplaceRange, typeCFRange, sizeof(range),
                          &range);
        // Sent to the view's own target, where handlers put on the view can see the change first;
        // the standard handler ends in ReplaceRange.
        SendEventToEventTarget(replace, view->target);
        ReleaseEvent(replace);
    } else if (item == ignore) {
        checker->Ignore(spelling);
    } else if (item == learn) {
        checker->Learn(spelling);
    }
    // Ignoring or learning a word can clear marks in other places, so the whole view is redrawn.
    HIViewSetNeedsDisplay(view, true);
    return noErr;
}

// The text of the drag's first item ('utxt'), or nothing.
std::optional<std::u16string> DraggedText(DragRef drag) {
    DragItemRef item = 0;
    Size size = 0;
    // The size is in bytes, and UTF-16 takes two for each unit, so an odd size can't be text.
    if (GetDragItemReferenceNumber(drag, 1, &item) != noErr ||
        GetFlavorDataSize(drag, item, 'utxt', &size) != noErr || size % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text(static_cast<std::size_t>(size) / 2, u'\0');
    // An item of size 0 is still text: the data isn't fetched, and an empty string is returned
    // rather than nothing.
    if (size > 0 && GetFlavorData(drag, item, 'utxt', text.data(), &size, 0) != noErr) {
        return std::nullopt;
    }
    return text;
}

// The text offset under the drag's mouse.
UInt32 DropOffsetOf(ControlRef view, TextViewState& state, DragRef drag) {
    Point mouse{0, 0};
    GetDragMouse(drag, &mouse, nullptr);
    // The drag gives a global Point with v before h, while HIPoint takes x first; GlobalToView
    // then turns it into the coordinates of the text.
    HIPoint where = CGPointMake(mouse.h, mouse.v);
    Carbon::Internal::GlobalToView(view, where);
    return state.text->GetOffsetAt(where);
}

// Text dragged onto the view, with its drag and drop on: a caret shows
// where it would go, and the drop inserts it there through the view's
// handlers ('text' 1), as typing does.
OSStatus DragEvent(ControlRef view, TextViewState& state, UInt32 kind, EventRef event) {
    DragRef drag = nullptr;
    // With drag and drop turned off, or no drag in the event, the event is left to other handlers.
    if (!state.dragEnabled || !GetParam(event, kEventParamDragRef, typeDragRef, drag) || !drag) {
        return eventNotHandledErr;
    }
    switch (kind) {
    case kEventControlDragEnter: {
        // The view takes the drag if it is enabled and the text can really be read, not merely
        // promised. The answer goes back in the event, and noErr is returned either way.
        const Boolean takes = IsControlEnabled(view) && DraggedText(drag).has_value();
        PutParam(event, kEventParamControlWouldAcceptDrop, typeBoolean, takes);
        if (takes) {
            state.dropOffset = DropOffsetOf(view, state, drag);
            HIViewSetNeedsDisplay(view, true);
        }
        return noErr;
    }
    case kEventControlDragWithin:
        state.dropOffset = DropOffsetOf(view, state, drag);
        HIViewSetNeedsDisplay(view, true);
        return noErr;
    case kEventControlDragLeave:
        state.dropOffset.reset();
        HIViewSetNeedsDisplay(view, true);
        return noErr;
    case kEventControlDragReceive: {
        // The caret goes first, so that it doesn't stay behind if the text can't be read or the
        // insertion is refused.
        state.dropOffset.reset();
        HIViewSetNeedsDisplay(view, true);
        const std::optional<std::u16string> text = DraggedText(drag);
        if (!text) {
            return dragNotAcceptedErr;
        }
        // The offset is worked out again from where the mouse is at the drop, since dropOffset is
        // already cleared.
        const UInt32 offset = DropOffsetOf(view, state, drag);
        EventRef insert = nullptr;
        CreateEvent(nullptr, kEventClassTextInput, kEventTextInputUpdateActiveInputArea,
                    GetCurrentEventTime(), kEventAttributeUserEvent, &insert);
        SetEventParameter(insert, kEventParamTextInputSendText, typeUnicodeText,
                          static_cast<ByteCount>(text->size() * sizeof(UniChar)), text->data());
        // A range of length 0 inserts without replacing anything: a drop at 12 sets the selection
        // to 12 to 12 in ReplaceRange, so text selected elsewhere is kept.
        const CFRange range = CFRangeMake(static_cast<CFIndex>(offset), 0);
        SetEventParameter(insert, kEventParamTextInputSendReplaceRange, typeCFRange, sizeof(range),
                          &range);
        // The drag gets the insertion's own status, so a handler that refuses the text also
        // refuses the drop.
        const OSStatus status = SendEventToEventTarget(insert, view->target);
        ReleaseEvent(insert);
        return status;
    }
    default:
        return eventNotHandledErr;
    }
}

// Each branch either answers the event or lets it fall to the bare view's handler at the end. Text
// input to a disabled view is turned down at once, without that last step.
OSStatus TextViewStandardHandler(ControlRef view, EventTargetRef target,
                                 EventHandlerCallRef callRef, EventRef event) {
    UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
    TextViewState& state = StateOf(view);
    bool focused = view->focusPart != kControlFocusNoPart;
    if (eventClass == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent) {
        return IsControlEnabled(view) ? Key(view, event) : eventNotHandledErr;
    }
    if (eventClass == kEventClassTextInput && kind == kEventTextInputUpdateActiveInputArea) {
        return IsControlEnabled(view) ? ReplaceRange(view, state, event) : eventNotHandledErr;
    }
    if (eventClass == kEventClassCommand && focused) {
        HICommand command{};
        GetParam(event, kEventParamDirectObject, typeHICommand, command);
        // The view's own edit commands stop here; the others (Quit, Save,
        // the window's) go on outward to the window and the application.
        if (command.commandID == kToggleSpellingCommand) {
            // Toggling needs its option bit, as updating the menu item does below. Without it the
            // command goes on outward and is not tried as an edit command.
            if (kind == kEventCommandProcess &&
                (state.commands & kTXNSupportSpellCheckCommandProcessing)) {
                TXNSetSpellCheckAsYouType(&state.object, !state.spelling);
                return noErr;
            }
            if (kind == kEventCommandUpdateStatus &&
                (state.commands & kTXNSupportSpellCheckCommandUpdating)) {
                // A command need not come from a menu, so there may be no item to enable and
                // check.
                if (command.menu.menuRef) {
                    EnableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
                    CheckMenuItem(command.menu.menuRef, command.menu.menuItemIndex, state.spelling);
                }
                return noErr;
            }
            return eventNotHandledErr;
        }
        if (kind == kEventCommandProcess && (state.commands & kTXNSupportEditCommandProcessing)) {
            const OSStatus status = Carbon::Internal::ProcessTextCommand(view, state, command);
            // Cut, paste and the like can change the text's height, so the scroll view is told
            // after a success. A command the text doesn't know falls through to the bare view's
            // handler, while a real error stops here.
            if (status == noErr) {
                TellScroller(view);
            }
            if (status != eventNotHandledErr) {
                return status;
            }
        }
        if (kind == kEventCommandUpdateStatus &&
            (state.commands & kTXNSupportEditCommandUpdating)) {
            const OSStatus status = Carbon::Internal::UpdateTextCommandStatus(state, command);
            if (status != eventNotHandledErr) {
                return status;
            }
        }
    }
    if (eventClass == kEventClassScrollable) {
        if (kind == kEventScrollableGetInfo) {
            return ScrollableInfo(view, event);
        }
        if (kind == kEventScrollableScrollTo) {
            HIPoint origin{0, 0};
            GetParam(event, kEventParamOrigin, typeHIPoint, origin);
            HIViewSetBoundsOrigin(view, origin.x, origin.y);
            return noErr;
        }
    }
    if (eventClass == kEventClassControl) {
        switch (kind) {
        case kEventControlDraw: {
            CGContextRef context = nullptr;
            if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
                return eventNotHandledErr;
            }
            HIShapeRef dirty = nullptr;
            // The shape is optional; if it is missing, dirty stays null and Draw paints the whole
            // visible part.
            GetParam(event, kEventParamShape, typeHIShapeRef, dirty);
            Draw(view, context, dirty);
            return noErr;
        }
        case kEventControlHitTest:
            // The whole view is a single part. The number must not be 0, which means that no part
            // was hit.
            PutParam(event, kEventParamControlPart, typeControlPartCode, ControlPartCode{1});
            return noErr;
        case kEventControlTrack:
            // A click takes the person away from the word being typed, so it may be marked from
            // now on.
            state.typingWord = false;
            return Carbon::Internal::TrackTextClick(view, state, event);
        case kEventControlContextualMenuClick:
            return SpellingMenu(view, state, event);
        case kEventControlDragEnter:
        case kEventControlDragWithin:
        case kEventControlDragLeave:
        case kEventControlDragReceive:
            return DragEvent(view, state, kind, event);
        case kEventControlSetFocusPart: {
            // The bare view's handler runs first because it deals with the focus itself, on which
            // the selection, the caret and the spared word depend when the view is redrawn.
            OSStatus status = Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
            state.typingWord = false;
            HIViewSetNeedsDisplay(view, true);
            return status;
        }
        default:
            break;
        }
    }
    return Carbon::Internal::ViewStandardHandler(view, target, callRef, event);
}

} // namespace

// The order of the steps matters: the state must be in place before the frame is set, because
// setting the frame can call Resized, which uses the state without checking it. The option bits
// are ignored.
OSStatus HITextViewCreate(const HIRect* bounds, OptionBits, TXNFrameOptions frameOptions,
                          HIViewRef* outView) {
    if (!outView) {
        return paramErr;
    }
    ControlRef view = Carbon::CreateView();
    view->kind = ViewKind::kTextView;
    auto state = std::make_unique<TextViewState>(view);
    state->frameOptions = frameOptions;
    view->kindState = std::move(state);
    view->features |= kControlSupportsFocus | kControlGetsFocusOnClick;
    view->resized = Resized;
    // The handler holds the view without a reference. That is enough, since the target belongs to
    // the view and is disposed of with it, while a reference here would keep the view alive for
    // good.
    Carbon::SetEventTargetStandardHandler(
        view->target, [view](EventTargetRef t, EventHandlerCallRef callRef, EventRef event) {
            return TextViewStandardHandler(view, t, callRef, event);
        });
    if (bounds) {
        // Done after resized is set, so that a first size also sets the width at which the text
        // wraps.
        HIViewSetFrame(view, bounds);
    }
    *outView = view;
    return noErr;
}

TXNObject HITextViewGetTXNObject(HIViewRef view) {
    if (!view || view->kind != ViewKind::kTextView) {
        return nullptr;
    }
    // The handle lies inside the view's state and isn't the caller's to release; it must not be
    // used after the view is gone.
    return &StateOf(view).object;
}

OSStatus TXNGetDataEncoded(TXNObject object, TXNOffset start, TXNOffset end, Handle* outData,
                           TXNDataType encoding) {
    TextViewState* state = StateOf(object);
    if (!state || !outData || encoding != kTXNUnicodeTextData) {
        return paramErr;
    }
    std::u16string text = state->text->GetText();
    auto length = static_cast<TXNOffset>(text.size());
    // Both offsets are brought into the text, start first. With 10 characters, 4 to 50 gives 4 to
    // 10, and 8 to 3 gives an empty range at 8.
    start = std::min(start, length);
    end = std::max(start, std::min(end, length));
    // The new handle belongs to the caller, who must dispose of it; outData is left alone on
    // failure.
    Handle data = NewHandle(static_cast<Size>((end - start) * sizeof(UniChar)));
    if (!data) {
        return memFullErr;
    }
    if (end > start) {
        std::memcpy(*data, text.data() + start, (end - start) * sizeof(UniChar));
    }
    *outData = data;
    return noErr;
}

OSStatus TXNSetData(TXNObject object, TXNDataType type, const void* data, ByteCount size,
                    TXNOffset start, TXNOffset end) {
    TextViewState* state = StateOf(object);
    // The data may be null when the size is 0, which deletes the range. An odd number of bytes
    // can't be UTF-16 and is refused.
    if (!state || type != kTXNUnicodeTextData || (size > 0 && !data) || size % 2 != 0) {
        return paramErr;
    }
    std::u16string text(size / sizeof(UniChar), u'\0');
    if (size > 0) {
        std::memcpy(text.data(), data, size);
    }
    // An end before the start is moved up to it, so 8 to 3 inserts at 8 instead of replacing
    // anything.
    state->text->SetSelection(start, std::max(start, end));
    state->text->ReplaceSelection(text);
    state->TextChanged(object->view);
    TellScroller(object->view);
    HIViewSetNeedsDisplay(object->view, true);
    return noErr;
}

void TXNGetSelection(TXNObject object, TXNOffset* outStart, TXNOffset* outEnd) {
    TextViewState* state = StateOf(object);
    // An invalid handle reports an empty selection at 0, and either output may be left out.
    UInt32 start = 0, end = 0;
    if (state) {
        state->text->GetSelection(start, end);
    }
    if (outStart) {
        *outStart = start;
    }
    if (outEnd) {
        *outEnd = end;
    }
}

OSStatus TXNSetSelection(TXNObject object, TXNOffset start, TXNOffset end) {
    TextViewState* state = StateOf(object);
    if (!state) {
        return paramErr;
    }
    state->text->SetSelection(start, end);
    // The view is redrawn but not scrolled; a caller who wants the selection in sight calls
    // TXNShowSelection afterwards.
    HIViewSetNeedsDisplay(object->view, true);
    return noErr;
}

void TXNSelectAll(TXNObject object) {
    if (TextViewState* state = StateOf(object)) {
        state->text->SetSelection(0, state->text->GetLength());
        HIViewSetNeedsDisplay(object->view, true);
    }
}

// Scrolls up or down by the least that brings the caret into view, and does nothing when it is
// already there. Key relies on this to tell whether the view has scrolled.
void TXNShowSelection(TXNObject object, Boolean showEnd) {
    TextViewState* state = StateOf(object);
    if (!state) {
        return;
    }
    ControlRef view = object->view;
    UInt32 start = 0, end = 0;
    state->text->GetSelection(start, end);
    CGRect caret = state->text->GetCaretRect();
    (void)showEnd; // the caret is the selection's active end
    double top = view->boundsOrigin.y, height = view->frame.size.height;
    double y = top;
    // With the view at 100 and 200 high, a caret ending at 320 scrolls to 120, so that it sits at
    // the bottom edge; one starting at 60 scrolls to 60, the top edge.
    if (CGRectGetMaxY(caret) > top + height) {
        y = CGRectGetMaxY(caret) - height;
    } else if (caret.origin.y < top) {
        y = caret.origin.y;
    }
    if (y != top) {
        HIViewSetBoundsOrigin(view, view->boundsOrigin.x, std::max(0.0, y));
        TellScroller(view);
    }
}

OSStatus TXNSetTypeAttributes(TXNObject object, ItemCount count,
                              const TXNTypeAttributes* attributes, TXNOffset, TXNOffset) {
    TextViewState* state = StateOf(object);
    if (!state || (count > 0 && !attributes)) {
        return paramErr;
    }
    // The font is built from the view's own style, and the attributes are laid over it. They apply
    // to the whole text, since the two offsets are ignored.
    Carbon::EditableTextFont font = Carbon::Internal::FontFromStyle(object->view->fontStyle);
    for (ItemCount i = 0; i < count; ++i) {
        const TXNTypeAttributes& attribute = attributes[i];
        if (attribute.tag == kTXNQDFontSizeAttribute && attribute.data.dataValue > 0) {
            // The size is a fixed-point number with 16 bits of fraction: 786432 divided by 65536
            // is 12.
            font.pixelSize = attribute.data.dataValue / 65536.0;
        } else if (attribute.tag == kTXNQDFontColorAttribute && attribute.data.dataPtr) {
            state->color = *static_cast<const RGBColor*>(attribute.data.dataPtr);
        }
    }
    state->text->SetFont(font);
    TellScroller(object->view);
    HIViewSetNeedsDisplay(object->view, true);
    return noErr;
}

OSStatus TXNSetBackground(TXNObject object, const TXNBackground* background) {
    TextViewState* state = StateOf(object);
    if (!state || !background || background->bgType != kTXNBackgroundTypeRGB) {
        return paramErr;
    }
    state->background = background->bg.color;
    HIViewSetNeedsDisplay(object->view, true);
    return noErr;
}

// The view rectangle moves with the scrolling, while the other two start at (0, 0). For a text 80
// high in a view 200 high, the destination is 200 high and the text rectangle 80.
OSStatus TXNGetHIRect(TXNObject object, TXNRectKey key, HIRect* outRect) {
    TextViewState* state = StateOf(object);
    if (!state || !outRect) {
        return paramErr;
    }
    ControlRef view = object->view;
    CGSize text = TextSize(*state);
    switch (key) {
    case kTXNViewRectKey:
        *outRect = CGRectMake(view->boundsOrigin.x, view->boundsOrigin.y, view->frame.size.width,
                              view->frame.size.height);
        return noErr;
    case kTXNDestinationRectKey:
        *outRect = CGRectMake(0, 0, view->frame.size.width,
                              std::max(text.height, view->frame.size.height));
        return noErr;
    case kTXNTextRectKey:
        *outRect = CGRectMake(0, 0, view->frame.size.width, text.height);
        return noErr;
    default:
        return paramErr;
    }
}

OSStatus TXNGetActionChangeCount(TXNObject object, TXNCountOptions, ItemCount* outCount) {
    TextViewState* state = StateOf(object);
    if (!state || !outCount) {
        return paramErr;
    }
    *outCount = state->changes;
    return noErr;
}

OSStatus TXNCut(TXNObject object) {
    TextViewState* state = StateOf(object);
    if (!state) {
        return paramErr;
    }
    Carbon::Internal::CutText(object->view, *state);
    // The text may be shorter now, so the scroll view has to hear of it.
    TellScroller(object->view);
    return noErr;
}

OSStatus TXNCopy(TXNObject object) {
    TextViewState* state = StateOf(object);
    if (!state) {
        return paramErr;
    }
    Carbon::Internal::CopyText(*state);
    return noErr;
}

OSStatus TXNPaste(TXNObject object) {
    TextViewState* state = StateOf(object);
    if (!state) {
        return paramErr;
    }
    Carbon::Internal::PasteText(object->view, *state);
    TellScroller(object->view);
    return noErr;
}

OSStatus TXNClear(TXNObject object) {
    TextViewState* state = StateOf(object);
    if (!state) {
        return paramErr;
    }
    Carbon::Internal::ClearText(object->view, *state);
    TellScroller(object->view);
    return noErr;
}

Boolean TXNIsScrapPastable(TXNObject object) {
    std::u16string text;
    // The clipboard's text is read just to learn whether there is some, and is then thrown away.
    return StateOf(object) && Carbon::GetClipboardText(text);
}

OSStatus TXNSetTXNObjectControls(TXNObject object, Boolean, ItemCount count,
                                 const TXNControlTag tags[], const TXNControlData data[]) {
    TextViewState* state = StateOf(object);
    if (!state || (count > 0 && (!tags || !data))) {
        return paramErr;
    }
    for (ItemCount i = 0; i < count; ++i) {
        // Other tags are passed over without an error.
        if (tags[i] == kTXNDisableDragAndDropTag) {
            // The tag turns the feature off, so the value is inverted: 0 enables dragging, and
            // anything else disables it.
            state->dragEnabled = data[i].uValue == 0;
            // Text dragged in lands where it is dropped.
            SetControlDragTrackingEnabled(object->view, state->dragEnabled);
        }
    }
    return noErr;
}

OSStatus TXNSetCommandEventSupport(TXNObject object, TXNCommandEventSupportOptions options) {
    TextViewState* state = StateOf(object);
    if (!state) {
        return paramErr;
    }
    // The options replace the old set instead of adding to it, so a caller who wants to keep the
    // edit commands must pass their bits again.
    state->commands = options;
    return noErr;
}

TXNCommandEventSupportOptions TXNGetCommandEventSupport(TXNObject object) {
    TextViewState* state = StateOf(object);
    return state ? state->commands : 0;
}

OSStatus TXNSetSpellCheckAsYouType(TXNObject object, Boolean checkSpelling) {
    TextViewState* state = StateOf(object);
    if (!state) {
        return paramErr;
    }
    // Setting the same value again keeps the cached words and causes no redraw.
    if (state->spelling != static_cast<bool>(checkSpelling)) {
        state->spelling = checkSpelling;
        state->spellingStale = true;
        HIViewSetNeedsDisplay(object->view, true);
    }
    return noErr;
}

Boolean TXNGetSpellCheckAsYouType(TXNObject object) {
    TextViewState* state = StateOf(object);
    // Reports the setting alone; it can be true with no dictionary there, in which case no word is
    // marked.
    return state && state->spelling;
}
