// The combo box kind: a one-line text field and a button that drops the
// list of choices down below it. Typing at the end of the text completes it
// from the first choice that starts with what was typed (without regard to
// case), the added part selected so that the next key replaces it.
#include <Carbon/HIComboBox.h>
#include <Carbon/MacWindows.h>

#include "ButtonKinds.h"
#include "StringInternal.h"

#include <algorithm>
#include <cmath>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::StateOf;
using Carbon::Internal::ViewKind;

namespace {

// Backspace and Delete both erase backwards: TypeText sends either one to DeleteBack, so there is
// no forward delete here.
constexpr UniChar kBackspace = 0x08;
constexpr UniChar kDelete = 0x7F;

// Folds only the ASCII letters A to Z. Any other character, accented letters included, passes
// unchanged and so matches only itself.
char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// An empty prefix matches every text. The length check comes first so that the loop never indexes
// past the end of the text.
bool StartsWithFolded(const std::u16string& text, const std::u16string& prefix) {
    if (prefix.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Fold(text[i]) != Fold(prefix[i])) {
            return false;
        }
    }
    return true;
}

// Draw and PartAt both take the button's width from here, so the area that reacts to a click stays
// the area where the arrow is drawn.
CGFloat ButtonWidth(ControlRef view) {
    return Carbon::Internal::SizeOf(ViewKind::kComboBox, Carbon::Internal::ControlSize(view)).after;
}

// Takes a point in the view's own coordinates, with the button along the right edge. In a view 100
// wide with a 20 wide button, x = 79 is the text and x = 80 the button. The whole height of the
// view counts, even where it is taller than the drawn control.
ControlPartCode PartAt(ControlRef view, HIPoint p) {
    CGRect bounds = CGRectMake(0, 0, view->frame.size.width, view->frame.size.height);
    if (!CGRectContainsPoint(bounds, p)) {
        return kControlNoPart;
    }
    return p.x >= bounds.size.width - ButtonWidth(view) ? kHIComboBoxDisclosurePart
                                                        : kHIComboBoxEditTextPart;
}

// Inserts the typed text over the selection and completes it.
void Insert(ControlRef view, const std::u16string& typed) {
    // The text is stored as UTF-8, but the selection counts UTF-16 units, so editing is done on a
    // UTF-16 copy that is converted back at the end.
    auto& state = StateOf(view);
    std::u16string units = Carbon::Internal::UTF16(state.text);
    // The stored selection may run backwards or reach past the text. Ordering and clamping it
    // keeps the replace in range: 9..2 over five units becomes 2..5.
    auto start = static_cast<std::size_t>(std::clamp<CFIndex>(
        std::min(state.selectionStart, state.selectionEnd), 0, static_cast<CFIndex>(units.size())));
    auto end = static_cast<std::size_t>(std::clamp<CFIndex>(
        std::max(state.selectionStart, state.selectionEnd), 0, static_cast<CFIndex>(units.size())));
    // Taken before the replacement, while the end still refers to the old text. Typing in the
    // middle of the text is therefore never completed.
    bool atEnd = end == units.size();
    units.replace(start, end - start, typed);
    std::size_t caret = start + typed.size();
    state.selectionStart = state.selectionEnd = static_cast<CFIndex>(caret);
    if (atEnd && (state.attributes & kHIComboBoxAutoCompletionAttribute) && !typed.empty()) {
        for (const std::string& choice : state.items) {
            std::u16string candidate = Carbon::Internal::UTF16(choice);
            // The whole text is compared, not just the new characters, and a choice must be longer
            // than it to have anything to add. With the text "new", a choice "New" is passed over
            // and a later "New York" is used.
            if (candidate.size() > units.size() && StartsWithFolded(candidate, units)) {
                // Only the missing tail is appended, so what was typed keeps its own case. Typing
                // "ge" with the choice "Geneva" gives "geneva" with 2..6 selected; typing "o" next
                // replaces that tail and leaves "geo".
                units += candidate.substr(units.size());
                state.selectionEnd = static_cast<CFIndex>(units.size());
                break;
            }
        }
    }
    state.text = Carbon::Internal::UTF8(units);
    HIViewSetNeedsDisplay(view, true);
}

// Erases the selection if there is one, otherwise the character before the caret. It never
// completes the text, so erasing a completed tail leaves just what was typed.
void DeleteBack(ControlRef view) {
    auto& state = StateOf(view);
    std::u16string units = Carbon::Internal::UTF16(state.text);
    auto start = static_cast<std::size_t>(std::clamp<CFIndex>(
        std::min(state.selectionStart, state.selectionEnd), 0, static_cast<CFIndex>(units.size())));
    auto end = static_cast<std::size_t>(std::clamp<CFIndex>(
        std::max(state.selectionStart, state.selectionEnd), 0, static_cast<CFIndex>(units.size())));
    // With no selection the range is widened backwards: a caret at 5 erases 4..5. At 0 the range
    // stays empty and the text is unchanged.
    if (start == end && start > 0) {
        // A whole surrogate pair goes at once.
        start -= start >= 2 && units[start - 1] >= 0xDC00 && units[start - 1] <= 0xDFFF &&
                         units[start - 2] >= 0xD800 && units[start - 2] <= 0xDBFF
                     ? 2
                     : 1;
    }
    units.erase(start, end - start);
    state.selectionStart = state.selectionEnd = static_cast<CFIndex>(start);
    state.text = Carbon::Internal::UTF8(units);
    HIViewSetNeedsDisplay(view, true);
}

// Gives back eventNotHandledErr for keys that the field does not use. ComboBoxHandler returns that
// result directly, without passing the event to BaseHandler.
OSStatus TypeText(ControlRef view, EventRef event) {
    ByteCount size = 0;
    // The first call has no buffer and only asks for the size in bytes, from which the string is
    // sized before the second call fills it.
    if (GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, 0, &size,
                          nullptr) != noErr ||
        size == 0) {
        return eventNotHandledErr;
    }
    std::u16string typed(size / sizeof(UniChar), u'\0');
    GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, size, nullptr,
                      typed.data());
    UInt32 modifiers = 0;
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    // Tested before any editing, so that Command-key combinations do not end up as text.
    if (modifiers & cmdKey) {
        return eventNotHandledErr;
    }
    // Must come before the control character test, which would otherwise turn Backspace (0x08)
    // away.
    if (typed.size() == 1 && (typed[0] == kBackspace || typed[0] == kDelete)) {
        DeleteBack(view);
        return noErr;
    }
    // Control characters (Return, Escape, arrows) are left to others.
    if (std::any_of(typed.begin(), typed.end(), [](char16_t c) { return c < 0x20; })) {
        return eventNotHandledErr;
    }
    Insert(view, typed);
    return noErr;
}

// Drops the list down below the field; a choice becomes the text.
ControlPartCode TrackList(ControlRef view) {
    // Returns the disclosure part when a choice was made, and no part when the list is empty or
    // was dismissed.
    auto& state = StateOf(view);
    if (state.items.empty()) {
        return kControlNoPart;
    }
    MenuRef menu = nullptr;
    CreateNewMenu(0, 0, &menu);
    for (const std::string& choice : state.items) {
        Carbon::AppendMenuItemText(menu, choice, 0, 0, nullptr);
    }
    // The menu opens at the view's bottom left corner. Converting to a null view gives window
    // coordinates, and adding the window's structure origin makes them global: x = 20 in a window
    // whose left edge is at 100 becomes 120.
    HIPoint corner = CGPointMake(0, view->frame.size.height);
    HIViewConvertPoint(&corner, view, nullptr);
    Rect structure{};
    GetWindowBounds(HIViewGetWindow(view), kWindowStructureRgn, &structure);
    // PopUpMenuSelect does not return until the menu closes, so the pressed state must be set and
    // the redraw requested before it, then both undone after it.
    state.pressed = kHIComboBoxDisclosurePart;
    HIViewSetNeedsDisplay(view, true);
    SInt32 chosen = PopUpMenuSelect(menu, static_cast<short>(corner.y + structure.top),
                                    static_cast<short>(corner.x + structure.left), 0);
    state.pressed = kControlNoPart;
    ControlPartCode released = kControlNoPart;
    if (chosen != 0) {
        // The low 16 bits of the result hold the item number. The text is read from the menu
        // itself, so this has to happen before the menu is released.
        state.text = Carbon::GetMenuItemText(menu, static_cast<MenuItemIndex>(chosen & 0xFFFF));
        // Selects the whole new text, so that the next typed key replaces it.
        state.selectionStart = 0;
        state.selectionEnd = static_cast<CFIndex>(Carbon::Internal::UTF16(state.text).size());
        released = kHIComboBoxDisclosurePart;
    }
    ReleaseMenu(menu);
    HIViewSetNeedsDisplay(view, true);
    return released;
}

void Draw(ControlRef view, CGContextRef context) {
    using namespace Carbon::Internal;
    auto& state = StateOf(view);
    KindSize size = SizeOf(ViewKind::kComboBox, ControlSize(view));
    CGFloat button = ButtonWidth(view);
    // Centres the control's standard height in the view and rounds down to a whole unit: a height
    // of 20 in a view of 25 starts at 2.
    CGFloat top = std::floor((view->frame.size.height - size.height) / 2);
    // The field ends where the button begins: a view 100 wide with a 20 wide button gives a field
    // from 1 to 80. The width stops at 0 when the view is narrower than that.
    CGRect field = CGRectMake(1, top + 1, std::max<CGFloat>(0, view->frame.size.width - button - 1),
                              size.height - 2);
    ThemeDrawState drawState = DrawState(view);
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, field);
    CGContextRestoreGState(context);
    HIThemeFrameDrawInfo frame{0, kHIThemeFrameTextFieldSquare, drawState, false};
    HIThemeDrawFrame(&field, &frame, context, kHIThemeOrientationNormal);
    // The baseline offset is counted from the bottom edge of the control, so a negative one lies
    // above it.
    CGFloat baseline = top + size.height + size.baseline;
    DrawTitle(context, state.text, field.origin.x + size.before, field.size.width - 2 * size.before,
              baseline, FontOf(view), drawState, kHIThemeTextHorizontalFlushLeft);
    CGRect arrow = CGRectMake(view->frame.size.width - button, top, button, size.height);
    DrawBevel(context, arrow, 4,
              state.pressed == kHIComboBoxDisclosurePart ? kThemeStatePressed : drawState, false);
    CGContextSaveGState(context);
    bool unavailable =
        drawState == kThemeStateUnavailable || drawState == kThemeStateUnavailableInactive;
    CGFloat ink = unavailable ? 0.65 : 0.2;
    CGContextSetRGBFillColor(context, ink, ink, ink, 1);
    CGFloat cx = arrow.origin.x + arrow.size.width / 2, cy = arrow.origin.y + arrow.size.height / 2;
    CGFloat half = 3.5;
    CGContextBeginPath(context);
    // A triangle 7 wide pointing down, since y grows downwards here.
    CGContextMoveToPoint(context, cx - half, cy - half / 2);
    CGContextAddLineToPoint(context, cx + half, cy - half / 2);
    CGContextAddLineToPoint(context, cx, cy + half);
    CGContextClosePath(context);
    CGContextFillPath(context);
    CGContextRestoreGState(context);
    DrawFocusRing(view, context, field);
}

} // namespace

namespace Carbon::Internal {

OSStatus ComboBoxHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                         EventRef event) {
    UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
    if (eventClass == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent) {
        return TypeText(view, event);
    }
    if (eventClass == kEventClassControl) {
        switch (kind) {
        case kEventControlHitTest: {
            Point where{0, 0};
            // The point is used as it comes, as view coordinates, which is what PartAt expects.
            GetParam(event, kEventParamMouseLocation, typeQDPoint, where);
            PutParam(event, kEventParamControlPart, typeControlPartCode,
                     PartAt(view, CGPointMake(where.h, where.v)));
            return noErr;
        }
        case kEventControlTrack: {
            ControlPartCode part = kControlNoPart;
            GetParam(event, kEventParamControlPart, typeControlPartCode, part);
            ControlPartCode released = kControlNoPart;
            if (part == kHIComboBoxDisclosurePart) {
                released = TrackList(view);
            } else {
                // A click in the text puts the caret at its end.
                HIPoint global{0, 0};
                UInt32 modifiers = 0;
                // Waits for the mouse button to come up; the positions on the way are ignored. The
                // reported part stays kControlNoPart, so only a choice from the list counts as a
                // hit.
                while (TrackMouse(kEventDurationForever, global, modifiers) !=
                       kMouseTrackingMouseUp) {
                }
                auto& state = StateOf(view);
                state.selectionStart = state.selectionEnd =
                    static_cast<CFIndex>(Carbon::Internal::UTF16(state.text).size());
            }
            PutParam(event, kEventParamControlPart, typeControlPartCode, released);
            return noErr;
        }
        case kEventControlDraw: {
            CGContextRef context = nullptr;
            if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
                return eventNotHandledErr;
            }
            Draw(view, context);
            return noErr;
        }
        case kEventControlGetPartBounds: {
            ControlPartCode part = kControlNoPart;
            GetParam(event, kEventParamControlPart, typeControlPartCode, part);
            // Only the structure region is answered here; a request for another part goes on to
            // BaseHandler.
            if (part != kControlStructureMetaPart) {
                break;
            }
            // The field's focus ring lies partly outside the bounds.
            SInt32 ring = 3;
            GetThemeMetric(kThemeMetricFocusRectOutset, &ring);
            // Negative insets enlarge the rectangle: with a ring of 3, a 100 by 20 view gives 106
            // by 26, starting at -3, -3.
            HIRect structure = CGRectInset(
                CGRectMake(0, 0, view->frame.size.width, view->frame.size.height), -ring, -ring);
            PutParam(event, kEventParamControlPartBounds, typeHIRect, structure);
            return noErr;
        }
        case kEventControlGetOptimalBounds: {
            KindSize size = SizeOf(ViewKind::kComboBox, ControlSize(view));
            // The height is fixed by the control size, while any width will do, so the current one
            // is given back.
            AnswerOptimalBounds(event, view, CGSizeMake(view->frame.size.width, size.height),
                                size.baseline);
            return noErr;
        }
        default:
            break;
        }
    }
    return BaseHandler(view, target, callRef, event);
}

} // namespace Carbon::Internal

OSStatus HIComboBoxCreate(const HIRect* bounds, CFStringRef text, const ControlFontStyleRec* style,
                          CFArrayRef list, OptionBits attributes, HIViewRef* outView) {
    if (!bounds || !outView) {
        return paramErr;
    }
    ControlRef view = Carbon::Internal::NewButtonKindView(ViewKind::kComboBox, nullptr);
    HIViewSetFrame(view, bounds);
    view->features |= kControlSupportsFocus | kControlGetsFocusOnClick;
    auto& state = StateOf(view);
    state.attributes = attributes;
    state.text = Carbon::Internal::UTF8(text);
    if (style) {
        view->fontStyle = *style;
    }
    if (list) {
        // The tag's data is the array reference itself, hence the address of the variable and the
        // size of a reference.
        SetControlData(view, kHIComboBoxDisclosurePart, kHIComboBoxListTag, sizeof(list), &list);
    }
    *outView = view;
    return noErr;
}

// A null view or one of another kind counts as having no items, as there is no error code to
// return.
ItemCount HIComboBoxGetItemCount(HIViewRef comboBox) {
    return comboBox && comboBox->kind == ViewKind::kComboBox ? StateOf(comboBox).items.size() : 0;
}

// The optional index counts from 0, so the third item added gives 2. The new item goes last and so
// is the last to be tried for completion.
OSStatus HIComboBoxAppendTextItem(HIViewRef comboBox, CFStringRef text, CFIndex* outIndex) {
    if (!comboBox || comboBox->kind != ViewKind::kComboBox || !text) {
        return paramErr;
    }
    auto& items = StateOf(comboBox).items;
    items.push_back(Carbon::Internal::UTF8(text));
    if (outIndex) {
        *outIndex = static_cast<CFIndex>(items.size()) - 1;
    }
    return noErr;
}

OSStatus HIComboBoxCopyTextItemAtIndex(HIViewRef comboBox, CFIndex index, CFStringRef* outString) {
    // The order matters: the view's kind is checked before its items are read, and a negative
    // index is rejected before the cast would turn it into a huge one.
    if (!comboBox || comboBox->kind != ViewKind::kComboBox || !outString || index < 0 ||
        static_cast<std::size_t>(index) >= StateOf(comboBox).items.size()) {
        return paramErr;
    }
    *outString =
        Carbon::Internal::NewCFString(StateOf(comboBox).items[static_cast<std::size_t>(index)]);
    return noErr;
}
