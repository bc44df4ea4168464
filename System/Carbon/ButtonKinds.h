// What the button, static, tabs and combo box kinds share: their state, the
// theme's table of sizes, and the helpers for titles, presses and drawing.
#pragma once

#include <Carbon/ButtonControls.h>
#include <Carbon/HIComboBox.h>
#include <CoreGraphics/CGContext.h>

#include "HIObjectInternal.h"

#include <string>
#include <vector>

namespace Carbon::Internal {

// The state of one view of these kinds; each kind uses its own fields.
struct ButtonState : KindState {
    explicit ButtonState(ControlRef owner)
        : view(owner) {}
    ~ButtonState() override;
    OSStatus SetData(ControlPartCode part, ResType tag, ByteCount size, const void* data) override;
    OSStatus GetData(ControlPartCode part, ResType tag, ByteCount bufferSize, void* buffer,
                     ByteCount* outSize) override;
    void ValueChanged() override;

    ControlRef view;
    // The part held down while the mouse is over it.
    ControlPartCode pressed = kControlNoPart;
    bool autoToggle = true;
    ControlBevelButtonBehavior behaviour = kControlBehaviorPushbutton;
    bool primary = true;
    // Popup buttons.
    MenuRef menu = nullptr;
    SInt16 titleWidth = 0;
    // The item chosen in the submenu of the value's item, 0 for none.
    MenuItemIndex submenuItem = 0;
    // Popup arrows and disclosure triangles.
    UInt16 orientation = 0;
    // Disclosure triangles: whether the title shows.
    bool drawTitle = false;
    UInt16 arrowSize = 0;
    // Static text and the combo box's text (UTF-8); the combo box's
    // selection, in UTF-16 units from the start.
    std::string text;
    CFIndex selectionStart = 0, selectionEnd = 0;
    // Static text: wrapped (-1) or one line shortened at the end or middle.
    SInt16 truncation = -1;
    // Wrapped static text: the most lines it shows (0: every one), the last
    // one shown ending in an ellipsis when some of the text is left out.
    UInt32 mostLines = 0;
    // A bevel button's picture beside its title (an icon held while set).
    ControlButtonContentInfo content{};
    // Tabs: titles and pictures (icons held while set); the combo box's
    // choices.
    std::vector<std::string> items;
    std::vector<ControlButtonContentInfo> contents;
    UInt16 tabSize = 0;
    OptionBits attributes = 0;
    // User panes: the context while drawing.
    CGContextRef drawing = nullptr;
};

// A new view of the kind with its state and standard handler.
ControlRef NewButtonKindView(ViewKind kind, const Rect* bounds);
ButtonState& StateOf(ControlRef view);

// The theme's sizes of a kind: the height, the room either side of the
// title, the smallest width, the baseline as an offset from the bottom
// (negative) and the font, for a control size (0 normal, 1 small, 2 large,
// 3 mini).
struct KindSize {
    CGFloat height;
    CGFloat before;
    CGFloat after;
    CGFloat minimumWidth;
    SInt16 baseline;
    ThemeFontID font;
};
KindSize SizeOf(ViewKind kind, SInt16 controlSize);
SInt16 ControlSize(ControlRef view);
// The view's font: its size's, unless its font style names a system font or
// a theme font.
ThemeFontID FontOf(ControlRef view);
CGFloat TextWidth(const std::string& text, ThemeFontID font);

// The theme state the view draws in: active, inactive, disabled, pressed.
ThemeDrawState DrawState(ControlRef view, bool pressed = false);
// The text with its baseline at y, from x, width wide.
void DrawTitle(CGContextRef context, const std::string& text, CGFloat x, CGFloat width,
               CGFloat baseline, ThemeFontID font, ThemeDrawState state,
               HIThemeTextHorizontalFlush flush);
// A raised rounded button face.
void DrawBevel(CGContextRef context, CGRect rect, CGFloat radius, ThemeDrawState state, bool on);
void DrawFocusRing(ControlRef view, CGContextRef context, CGRect rect);
// Puts the next content in the slot, holding its icon (acquired) or image
// (retained) and letting the slot's old one go.
void HoldContent(ControlButtonContentInfo& slot, const ControlButtonContentInfo& next);
// The content's icon, or null.
IconRef IconOf(const ControlButtonContentInfo& content);
// The icon upright in the box of the view's y-down space, dimmed unless the
// state is active or pressed.
void DrawIcon(CGContextRef context, IconRef icon, CGRect box, ThemeDrawState state);

// Follows a press on the part until the mouse goes up, showing the part
// pressed while the mouse is over it: whether it went up over the part.
bool TrackPress(ControlRef view, ControlPartCode part);

// Hands the event to the bare view's behaviour.
OSStatus BaseHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                     EventRef event);

// Each family's handler, chosen by the view's kind.
OSStatus ButtonHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                       EventRef event);
OSStatus StaticHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                       EventRef event);
OSStatus TabsHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                     EventRef event);
OSStatus ComboBoxHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                         EventRef event);

// The optimal bounds answered: the frame's origin with the size.
void AnswerOptimalBounds(EventRef event, ControlRef view, CGSize size, SInt16 baseline);

} // namespace Carbon::Internal
