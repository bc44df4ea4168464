// The shared part of the button, static, tabs and combo box kinds: their
// state and control data, the theme's table of sizes, titles, presses and
// the button face.
#include "ButtonKinds.h"

#include <Carbon/Icons.h>
#include <Carbon/MacWindows.h>
#include <Carbon/StaticControls.h>
#include <Carbon/TabsControl.h>
#include <CoreFoundation/CFArray.h>
#include <CoreGraphics/CGImage.h>

#include "StringInternal.h"
#include "ThemeInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Carbon::Internal {

namespace {

// The theme's sizes, by kind and control size (normal, small, large, mini).
struct KindSizes {
    ViewKind kind;
    // The index is the control size code itself, 0 to 3, so the order of the four entries must not
    // change.
    KindSize sizes[4];
};

// Kinds that use these shared rows give the normal entry again in the third place, so their large
// size looks the same as their normal one.
constexpr KindSize kPushNormal{20, 14, 14, 70, -6, kThemeSystemFont};
constexpr KindSize kPushSmall{17, 11, 11, 60, -5, kThemeSmallSystemFont};
constexpr KindSize kPushMini{15, 8, 8, 50, -4, kThemeMiniSystemFont};
constexpr KindSize kCheckNormal{18, 20, 2, 0, -4, kThemeSystemFont};
constexpr KindSize kCheckSmall{14, 17, 2, 0, -3, kThemeSmallSystemFont};
constexpr KindSize kCheckMini{12, 14, 2, 0, -2, kThemeMiniSystemFont};
constexpr KindSize kPopupNormal{20, 10, 30, 0, -6, kThemeSystemFont};
constexpr KindSize kPopupSmall{17, 8, 24, 0, -5, kThemeSmallSystemFont};
constexpr KindSize kPopupMini{15, 6, 20, 0, -4, kThemeMiniSystemFont};

// The push button's row must stay first: SizeOf falls back to it for a kind with no row here, such
// as static text or a separator.
const KindSizes kSizes[] = {
    {ViewKind::kPushButton, {kPushNormal, kPushSmall, kPushNormal, kPushMini}},
    {ViewKind::kBevelButton,
     {{20, 8, 8, 0, -6, kThemeSystemFont},
      {17, 6, 6, 0, -5, kThemeSmallSystemFont},
      {24, 10, 10, 0, -7, kThemeSystemFont},
      {15, 4, 4, 0, -4, kThemeMiniSystemFont}}},
    {ViewKind::kCheckBox, {kCheckNormal, kCheckSmall, kCheckNormal, kCheckMini}},
    {ViewKind::kRadioButton, {kCheckNormal, kCheckSmall, kCheckNormal, kCheckMini}},
    {ViewKind::kCheckGroupBox, {kCheckNormal, kCheckSmall, kCheckNormal, kCheckMini}},
    {ViewKind::kGroupBox,
     {{18, 8, 8, 0, -4, kThemeSystemFont},
      {14, 8, 8, 0, -3, kThemeSmallSystemFont},
      {18, 8, 8, 0, -4, kThemeSystemFont},
      {12, 6, 6, 0, -2, kThemeMiniSystemFont}}},
    {ViewKind::kPopupButton, {kPopupNormal, kPopupSmall, kPopupNormal, kPopupMini}},
    {ViewKind::kTabs,
     {{24, 12, 12, 0, -7, kThemeSystemFont},
      {21, 10, 10, 0, -6, kThemeSmallSystemFont},
      {24, 12, 12, 0, -7, kThemeSystemFont},
      {21, 10, 10, 0, -6, kThemeSmallSystemFont}}},
    // The triangle's side is its smallest width.
    {ViewKind::kDisclosureTriangle,
     {{16, 17, 2, 13, -4, kThemeSystemFont},
      {14, 15, 2, 11, -3, kThemeSmallSystemFont},
      {16, 17, 2, 13, -4, kThemeSystemFont},
      {12, 13, 2, 9, -2, kThemeMiniSystemFont}}},
    {ViewKind::kComboBox,
     {{20, 4, 22, 0, -6, kThemeSystemFont},
      {17, 3, 19, 0, -5, kThemeSmallSystemFont},
      {20, 4, 22, 0, -6, kThemeSystemFont},
      {15, 2, 16, 0, -4, kThemeMiniSystemFont}}},
};

// The share of a DejaVu line above the baseline (ascent / (ascent + descent)).
constexpr CGFloat kAscentShare = 0.928 / (0.928 + 0.236);

// Routes a view's event to the handler of its kind. The kind is read again at each event, so one
// closure, installed by NewButtonKindView, serves them all.
OSStatus KindHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                     EventRef event) {
    switch (view->kind) {
    case ViewKind::kStaticText:
    case ViewKind::kSeparator:
    case ViewKind::kUserPane:
        return StaticHandler(view, target, callRef, event);
    case ViewKind::kTabs:
        return TabsHandler(view, target, callRef, event);
    case ViewKind::kComboBox:
        return ComboBoxHandler(view, target, callRef, event);
    // Push, bevel, check, radio and popup buttons, both group boxes and the disclosure triangle
    // share one handler.
    default:
        return ButtonHandler(view, target, callRef, event);
    }
}

// Answers a control data request. The needed size is reported before anything can fail, so a
// caller may pass a null buffer to learn the size and then call again. The buffer must match
// exactly; a larger one is refused too.
template <class T>
OSStatus CopyOut(const T& value, ByteCount bufferSize, void* buffer, ByteCount* outSize) {
    if (outSize) {
        *outSize = sizeof(T);
    }
    if (!buffer) {
        return noErr;
    }
    if (bufferSize != sizeof(T)) {
        return errDataSizeMismatch;
    }
    std::memcpy(buffer, &value, sizeof(T));
    return noErr;
}

// The reverse of CopyOut: leaves the value untouched unless the size matches exactly. A reference
// inside the data is copied as a bare pointer, so code that keeps it must retain it.
template <class T>
bool CopyIn(ByteCount size, const void* data, T& value) {
    if (size != sizeof(T) || !data) {
        return false;
    }
    std::memcpy(&value, data, sizeof(T));
    return true;
}

// The null test comes first because CFGetTypeID must not be given null.
bool IsText(CFTypeRef value) {
    return value && CFGetTypeID(value) == CFStringGetTypeID();
}

} // namespace

ButtonState::~ButtonState() {
    if (menu) {
        ReleaseMenu(menu);
    }
    // Holding an empty content takes no new reference and releases the one the slot had.
    HoldContent(content, ControlButtonContentInfo{});
    for (ControlButtonContentInfo& tab : contents) {
        HoldContent(tab, ControlButtonContentInfo{});
    }
}

// Stores control data by kind, part and tag. A combination that no branch takes ends in
// eventNotHandledErr, which tells it apart from a known tag with bad data.
OSStatus ButtonState::SetData(ControlPartCode part, ResType tag, ByteCount size, const void* data) {
    ViewKind kind = view->kind;
    if (kind == ViewKind::kPopupButton && tag == kControlPopupButtonMenuRefTag) {
        MenuRef newMenu = nullptr;
        if (!CopyIn(size, data, newMenu)) {
            return errDataSizeMismatch;
        }
        // The destructor releases the menu, so a handle stored here without a reference of its own
        // would be released once too often. The public call is used instead.
        return SetControlPopupMenuHandle(view, newMenu);
    }
    if (kind == ViewKind::kPopupButton && tag == kControlPopupButtonSubmenuItemTag) {
        MenuItemIndex item = 0;
        if (!CopyIn(size, data, item)) {
            return errDataSizeMismatch;
        }
        // Only an item of the chosen item's own submenu can be chosen.
        MenuRef submenu = nullptr;
        // Item 0 is accepted without a menu and clears the choice. Otherwise the tests run in
        // order: the value must name a real item before its submenu is looked up, and the submenu
        // must exist before its items are counted. With value 3 and a submenu of four items under
        // item 3, item 4 is accepted and item 5 gives paramErr.
        if (item != 0 && (!menu || view->value < 1 || view->value > CountMenuItems(menu) ||
                          GetMenuItemHierarchicalMenu(menu, static_cast<MenuItemIndex>(view->value),
                                                      &submenu) != noErr ||
                          !submenu || item > CountMenuItems(submenu))) {
            return paramErr;
        }
        submenuItem = item;
        HIViewSetNeedsDisplay(view, true);
        return noErr;
    }
    // The edit field of a combo box answers to the same text tags as a static text, but under its
    // own part code.
    bool textTag = (kind == ViewKind::kStaticText && part == kControlNoPart) ||
                   (kind == ViewKind::kComboBox && part == kHIComboBoxEditTextPart);
    if (textTag && tag == kControlStaticTextCFStringTag) {
        CFStringRef string = nullptr;
        if (!CopyIn(size, data, string)) {
            return errDataSizeMismatch;
        }
        text = UTF8(string);
        // Places an empty selection at the end of the text. It counts UTF-16 units while the text
        // is kept as UTF-8, so it is no byte offset: "é" has length 1 here but takes two bytes in
        // the text.
        selectionStart = selectionEnd = string ? CFStringGetLength(string) : 0;
        HIViewSetNeedsDisplay(view, true);
        return noErr;
    }
    if (textTag && tag == kControlStaticTextTextTag) {
        text.assign(static_cast<const char*>(data), size);
        HIViewSetNeedsDisplay(view, true);
        return noErr;
    }
    if (kind == ViewKind::kStaticText && tag == kControlStaticTextTruncTag) {
        SInt16 code = 0;
        if (!CopyIn(size, data, code)) {
            return errDataSizeMismatch;
        }
        // An unknown code is refused before the assignment, so the earlier truncation stays in
        // force.
        if (code != -1 && code != truncEnd && code != truncMiddle) {
            return paramErr;
        }
        truncation = code;
        HIViewSetNeedsDisplay(view, true);
        return noErr;
    }
    if (kind == ViewKind::kBevelButton && tag == kControlBevelButtonContentTag) {
        ControlButtonContentInfo next{};
        if (!CopyIn(size, data, next)) {
            return errDataSizeMismatch;
        }
        HoldContent(content, next);
        HIViewSetNeedsDisplay(view, true);
        return noErr;
    }
    // For tabs the part code is the tab's number, counted from 1 and limited by the control's
    // maximum.
    if (kind == ViewKind::kTabs && (tag == kControlTabInfoTag || tag == 'cont')) {
        if (part < 1 || part > view->maximum) {
            return errInvalidPartCode;
        }
        auto index = static_cast<std::size_t>(part - 1);
        // Both lists grow together, so an index valid in one is valid in the other; GetData checks
        // only the length of items before it reads contents. Setting tab 3 first makes three
        // entries, of which the first two are empty. The new contents hold no references, so there
        // is nothing to count.
        if (items.size() <= index) {
            items.resize(index + 1);
            contents.resize(index + 1, ControlButtonContentInfo{});
        }
        if (tag == kControlTabInfoTag) {
            ControlTabInfoRecV1 info{};
            if (!CopyIn(size, data, info)) {
                return errDataSizeMismatch;
            }
            // Only the name is taken from the record, as a UTF-8 copy, so the caller keeps its own
            // string.
            items[index] = UTF8(info.name);
        } else {
            ControlButtonContentInfo next{};
            if (!CopyIn(size, data, next)) {
                return errDataSizeMismatch;
            }
            HoldContent(contents[index], next);
        }
        HIViewSetNeedsDisplay(view, true);
        return noErr;
    }
    if (kind == ViewKind::kComboBox && part == kHIComboBoxDisclosurePart &&
        tag == kHIComboBoxListTag) {
        CFArrayRef list = nullptr;
        if (!CopyIn(size, data, list)) {
            return errDataSizeMismatch;
        }
        // The new list replaces the old one entirely, and a null array simply empties it.
        items.clear();
        for (CFIndex i = 0, n = list ? CFArrayGetCount(list) : 0; i < n; ++i) {
            auto value = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(list, i));
            // Values that are not strings are skipped, so positions can shift: an array of "A", a
            // number and "B" gives "A" at 0 and "B" at 1.
            if (IsText(value)) {
                items.push_back(UTF8(static_cast<CFStringRef>(value)));
            }
        }
        return noErr;
    }
    return eventNotHandledErr;
}

// Reads back what SetData stores, under the same kinds, parts and tags. Menus, icons and images
// are handed out without an added reference, so they stay the control's, while strings and the
// combo box's array are newly made and belong to the caller.
OSStatus ButtonState::GetData(ControlPartCode part, ResType tag, ByteCount bufferSize, void* buffer,
                              ByteCount* outSize) {
    ViewKind kind = view->kind;
    if (kind == ViewKind::kPopupButton && tag == kControlPopupButtonMenuRefTag) {
        return CopyOut(menu, bufferSize, buffer, outSize);
    }
    if (kind == ViewKind::kPopupButton && tag == kControlPopupButtonSubmenuItemTag) {
        return CopyOut(submenuItem, bufferSize, buffer, outSize);
    }
    bool textTag = (kind == ViewKind::kStaticText && part == kControlNoPart) ||
                   (kind == ViewKind::kComboBox && part == kHIComboBoxEditTextPart);
    if (textTag && tag == kControlStaticTextCFStringTag) {
        // The string is made only after the buffer and its size have passed; made earlier, it
        // would leak when the copy is refused.
        if (!buffer) {
            return CopyOut(CFStringRef{}, bufferSize, buffer, outSize);
        }
        if (bufferSize != sizeof(CFStringRef)) {
            return errDataSizeMismatch;
        }
        // The caller owns the copy.
        return CopyOut(NewCFString(text), bufferSize, buffer, outSize);
    }
    if (textTag && tag == kControlStaticTextTextTag) {
        std::vector<unsigned char> bytes(text.begin(), text.end());
        return CopyBytesOut(bytes, bufferSize, outSize, buffer);
    }
    if (kind == ViewKind::kStaticText && tag == kControlStaticTextTruncTag) {
        return CopyOut(truncation, bufferSize, buffer, outSize);
    }
    if (kind == ViewKind::kBevelButton && tag == kControlBevelButtonContentTag) {
        return CopyOut(content, bufferSize, buffer, outSize);
    }
    if (kind == ViewKind::kTabs && (tag == kControlTabInfoTag || tag == 'cont')) {
        // The limit is the number of tabs with stored data, not the control's maximum, so a tab
        // beyond the last one set gives errDataNotSupported.
        if (part < 1 || static_cast<std::size_t>(part) > items.size()) {
            return errDataNotSupported;
        }
        auto index = static_cast<std::size_t>(part - 1);
        if (tag == 'cont') {
            return CopyOut(contents[index], bufferSize, buffer, outSize);
        }
        ControlTabInfoRecV1 info{kControlTabInfoVersionOne, 0, nullptr};
        // A name is created only when the copy below is certain to succeed, since nobody would
        // release it otherwise. A size query gets a record with a null name.
        if (buffer && bufferSize == sizeof(info)) {
            info.name = NewCFString(items[index]);
        }
        return CopyOut(info, bufferSize, buffer, outSize);
    }
    if (kind == ViewKind::kComboBox && part == kHIComboBoxDisclosurePart &&
        tag == kHIComboBoxListTag) {
        // A size query or a wrong size is answered with an empty value, so no array is built that
        // could not be delivered.
        if (!buffer || bufferSize != sizeof(CFArrayRef)) {
            return CopyOut(CFArrayRef{}, bufferSize, buffer, outSize);
        }
        std::vector<const void*> strings;
        for (const std::string& item : items) {
            strings.push_back(NewCFString(item));
        }
        CFArrayRef list = CFArrayCreate(
            nullptr, strings.data(), static_cast<CFIndex>(strings.size()), &kCFTypeArrayCallBacks);
        // The array has retained each string through its callbacks. Dropping the first references
        // here leaves the array as their owner, so the caller need release only the array.
        for (const void* s : strings) {
            CFRelease(s);
        }
        return CopyOut(list, bufferSize, buffer, outSize);
    }
    return eventNotHandledErr;
}

// Creates a view of one of the kinds, with its state and event handler in place before the frame
// is set, so that events caused by the frame change already find both.
ControlRef NewButtonKindView(ViewKind kind, const Rect* bounds) {
    ControlRef view = Carbon::CreateView();
    view->kind = kind;
    view->kindState = std::make_unique<ButtonState>(view);
    view->features &= ~kHIViewFeatureAllowsSubviews;
    // The closure keeps a bare pointer to the view, so the handler must not be called after the
    // view is gone.
    Carbon::SetEventTargetStandardHandler(
        view->target, [view](EventTargetRef t, EventHandlerCallRef callRef, EventRef event) {
            return KindHandler(view, t, callRef, event);
        });
    if (bounds) {
        // A Rect holds edges and an HIRect an origin and a size: left 20, top 10, right 90, bottom
        // 30 becomes origin (20, 10), size 70 by 20. Null bounds leave the frame as it was
        // created.
        HIRect frame = CGRectMake(bounds->left, bounds->top, bounds->right - bounds->left,
                                  bounds->bottom - bounds->top);
        HIViewSetFrame(view, &frame);
    }
    return view;
}

// The cast is unchecked: the view's kindState must be a ButtonState, as NewButtonKindView makes
// it.
ButtonState& StateOf(ControlRef view) {
    return static_cast<ButtonState&>(*view->kindState);
}

// Looks up a kind's measures. A control size outside 0 to 3 counts as normal: for a check box, 3
// gives kCheckMini, while 7 or -1 gives kCheckNormal.
KindSize SizeOf(ViewKind kind, SInt16 controlSize) {
    std::size_t index =
        controlSize >= 0 && controlSize <= 3 ? static_cast<std::size_t>(controlSize) : 0;
    for (const KindSizes& k : kSizes) {
        if (k.kind == kind) {
            return k.sizes[index];
        }
    }
    return kSizes[0].sizes[index];
}

// The size is kept as raw bytes in the view's general data. When it was never set, or has the
// wrong length, the answer is 0, the normal size.
SInt16 ControlSize(ControlRef view) {
    SInt16 size = 0;
    auto found = view->data.find({kControlNoPart, kControlSizeTag});
    if (found != view->data.end() && found->second.size() == sizeof(size)) {
        std::memcpy(&size, found->second.data(), sizeof(size));
    }
    return size;
}

// Chooses the font by precedence: an explicit theme font, then a control font code with a theme
// counterpart, then the font for the kind and size. The style's font field means a theme font or a
// control font code depending on the flag, so the flags must be tested first.
ThemeFontID FontOf(ControlRef view) {
    const ControlFontStyleRec& style = view->fontStyle;
    if (style.flags & kControlUseThemeFontIDMask) {
        return static_cast<ThemeFontID>(style.font);
    }
    if (style.flags & kControlUseFontMask) {
        switch (style.font) {
        case kControlFontSmallSystemFont:
            return kThemeSmallSystemFont;
        case kControlFontSmallBoldSystemFont:
            return kThemeSmallEmphasizedSystemFont;
        case kControlFontMiniSystemFont:
            return kThemeMiniSystemFont;
        case kControlFontBigSystemFont:
        case kControlFontViewSystemFont:
            return kThemeSystemFont;
        // Other codes have no theme font here and fall through to the size's own font.
        default:
            break;
        }
    }
    return SizeOf(view->kind, ControlSize(view)).font;
}

CGFloat TextWidth(const std::string& text, ThemeFontID font) {
    if (text.empty()) {
        return 0;
    }
    CFStringRef string = NewCFString(text);
    CGSize size = Carbon::MeasureThemeText(string, font);
    CFRelease(string);
    // A title (a name a popup shows) never asks for more than the screen's
    // width, all of it that could show; a longer one is drawn shortened.
    const Rect screen = Carbon::GetScreenBounds();
    // On a screen 1920 wide, a title measuring 2500 is reported as 1920.
    return std::min<CGFloat>(size.width, screen.right - screen.left);
}

// The order sets the precedence: a disabled control never looks pressed, and a pressed one looks
// pressed even in an inactive window. A view without a window is judged by its own active state
// alone.
ThemeDrawState DrawState(ControlRef view, bool pressed) {
    bool active =
        IsControlActive(view) && (!HIViewGetWindow(view) || IsWindowActive(HIViewGetWindow(view)));
    if (!IsControlEnabled(view)) {
        return active ? kThemeStateUnavailable : kThemeStateUnavailableInactive;
    }
    if (pressed) {
        return kThemeStatePressed;
    }
    return active ? kThemeStateActive : kThemeStateInactive;
}

void DrawTitle(CGContextRef context, const std::string& text, CGFloat x, CGFloat width,
               CGFloat baseline, ThemeFontID font, ThemeDrawState state,
               HIThemeTextHorizontalFlush flush) {
    if (text.empty() || width <= 0) {
        return;
    }
    CFStringRef string = NewCFString(text);
    CGFloat height = Carbon::MeasureThemeText(string, font).height;
    // The theme draws text in a box, so the box is placed to bring the text's baseline where the
    // caller wants it. The ascent share is about 0.797: with a height of 20 and a baseline at 30,
    // the top lies near 14.1.
    CGRect box = CGRectMake(x, baseline - height * kAscentShare, width, height);
    // Unavailable titles are grey; pressed ones stay dark on the light face.
    ThemeDrawState textState = state == kThemeStatePressed ? kThemeStateActive : state;
    if (state == kThemeStateUnavailable || state == kThemeStateUnavailableInactive) {
        textState = kThemeStateInactive;
    }
    Carbon::DrawThemeText(string, box, font, textState, flush, context);
    CFRelease(string);
}

// Draws the face, a highlight and the rim. A button that is on gets the pressed face, even when
// unavailable, but its rim still follows the state alone.
void DrawBevel(CGContextRef context, CGRect rect, CGFloat radius, ThemeDrawState state, bool on) {
    bool unavailable = state == kThemeStateUnavailable || state == kThemeStateUnavailableInactive;
    bool pressed = state == kThemeStatePressed || on;
    CGContextSaveGState(context);
    CGFloat face = pressed ? 0.78 : unavailable ? 0.95 : 0.99;
    CGContextSetRGBFillColor(context, face, face, face, 1);
    // The half-unit inset centres the one-unit rim on whole units: a left edge at 10 puts the
    // line's middle at 10.5, so it covers 10 to 11. The fill uses the same path to meet the rim.
    AddRoundedRectPath(context, CGRectInset(rect, 0.5, 0.5), radius);
    CGContextFillPath(context);
    if (!pressed && !unavailable) {
        // A lighter upper half.
        CGContextSetRGBFillColor(context, 1, 1, 1, 0.6);
        // The highlight is a plain rectangle, drawn in by half the radius at each side to keep
        // clear of the round corners. For a face 70 by 20 with radius 4 it is 66 wide and 9 high.
        CGContextFillRect(context, CGRectMake(rect.origin.x + radius / 2, rect.origin.y + 1,
                                              rect.size.width - radius, rect.size.height / 2 - 1));
    }
    CGFloat rim = unavailable ? 0.78 : state == kThemeStateInactive ? 0.70 : 0.50;
    CGContextSetRGBStrokeColor(context, rim, rim, rim, 1);
    CGContextSetLineWidth(context, 1);
    // Filling consumed the path, so it has to be added again before the stroke.
    AddRoundedRectPath(context, CGRectInset(rect, 0.5, 0.5), radius);
    CGContextStrokePath(context);
    CGContextRestoreGState(context);
}

void DrawFocusRing(ControlRef view, CGContextRef context, CGRect rect) {
    WindowRef window = HIViewGetWindow(view);
    ControlRef focus = nullptr;
    // The window remembers its focus while inactive, so its active state is tested as well;
    // otherwise rings could show in several windows at once.
    bool focused = window && GetKeyboardFocus(window, &focus) == noErr && focus == view &&
                   IsWindowActive(window);
    if (focused) {
        HIThemeDrawFocusRect(&rect, true, context, kHIThemeOrientationNormal);
    }
}

// Follows the mouse from a press until the button is released and tells whether the release was
// over the same part, in which case the caller should act. It does not return before then, and the
// view must outlive the loop because its state is used throughout.
bool TrackPress(ControlRef view, ControlPartCode part) {
    ButtonState& state = StateOf(view);
    state.pressed = part;
    HIViewSetNeedsDisplay(view, true);
    HIPoint global{0, 0};
    UInt32 modifiers = 0;
    ControlPartCode over = part;
    MouseTrackingResult result = kMouseTrackingMouseDragged;
    while (result != kMouseTrackingMouseUp) {
        result = TrackMouse(kEventDurationForever, global, modifiers);
        HIPoint local = global;
        // Reset on each pass, so a failed conversion to view coordinates counts as being outside.
        // The body also runs for the mouse-up itself, so the result rests on the place of release
        // and not on the last drag.
        over = kControlNoPart;
        if (GlobalToView(view, local)) {
            HIViewGetPartHit(view, &local, &over);
        }
        // Dragging off the part lifts it and dragging back presses it again. The view is redrawn
        // only when this changes, not at each movement.
        ControlPartCode shown = over == part ? part : ControlPartCode{kControlNoPart};
        if (shown != state.pressed) {
            state.pressed = shown;
            HIViewSetNeedsDisplay(view, true);
        }
    }
    // Cleared before returning, so that whatever the caller does next finds the control no longer
    // pressed.
    state.pressed = kControlNoPart;
    HIViewSetNeedsDisplay(view, true);
    return over == part;
}

OSStatus BaseHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                     EventRef event) {
    return ViewStandardHandler(view, target, callRef, event);
}

// Replaces a slot's content and keeps one reference to its icon or image. The new reference is
// taken before the old one is dropped: when the same icon is set again and the slot has the last
// reference, its count goes from 1 to 2 and back to 1, whereas the other order would free it.
// Other content types are copied without a reference.
void HoldContent(ControlButtonContentInfo& slot, const ControlButtonContentInfo& next) {
    if (IconRef icon = IconOf(next)) {
        AcquireIconRef(icon);
    }
    if (next.contentType == kControlContentCGImageRef) {
        CGImageRetain(next.u.imageRef);
    }
    if (IconRef icon = IconOf(slot)) {
        ReleaseIconRef(icon);
    }
    if (slot.contentType == kControlContentCGImageRef) {
        CGImageRelease(slot.u.imageRef);
    }
    slot = next;
}

// The content is a union, so its type must be checked before the icon is read; other types give
// null.
IconRef IconOf(const ControlButtonContentInfo& content) {
    return content.contentType == kControlContentIconRef ? content.u.iconRef : nullptr;
}

void DrawIcon(CGContextRef context, IconRef icon, CGRect box, ThemeDrawState state) {
    if (!icon) {
        return;
    }
    // An icon in an inactive window is drawn as disabled too, not only one in an unavailable
    // control.
    bool dimmed = state != kThemeStateActive && state != kThemeStatePressed;
    CGContextSaveGState(context);
    // Turns the drawing upside down within the box, as the view's y axis runs down and the icon is
    // drawn with y running up. For a box from 10 to 30 the shift is 40, so y becomes 40 - y: 10
    // and 30 change places and the box stays where it was.
    CGContextTranslateCTM(context, 0, CGRectGetMinY(box) + CGRectGetMaxY(box));
    CGContextScaleCTM(context, 1, -1);
    PlotIconRefInContext(context, &box, kAlignAbsoluteCenter,
                         dimmed ? kTransformDisabled : kTransformNone, nullptr,
                         kPlotIconRefNormalFlags, icon);
    CGContextRestoreGState(context);
}

// Puts the answer to an optimal bounds request into the event. The size is rounded up so that no
// fraction of the content is cut off, 61.2 becoming 62, and the origin stays that of the current
// frame.
void AnswerOptimalBounds(EventRef event, ControlRef view, CGSize size, SInt16 baseline) {
    HIRect bounds = CGRectMake(view->frame.origin.x, view->frame.origin.y, std::ceil(size.width),
                               std::ceil(size.height));
    PutParam(event, kEventParamControlOptimalBounds, typeHIRect, bounds);
    PutParam(event, kEventParamControlOptimalBaselineOffset, typeSInt16, baseline);
}

} // namespace Carbon::Internal
