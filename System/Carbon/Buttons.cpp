// The button kinds: push and bevel buttons, check boxes, radio buttons and
// radio groups, check-box group boxes, popup buttons and popup arrows.
#include <Carbon/ButtonControls.h>
#include <Carbon/MacWindows.h>

#include "ButtonKinds.h"
#include "MenuTracking.h"
#include "StringInternal.h"
#include "ThemeInternal.h"

#include <algorithm>
#include <cmath>

using Carbon::Internal::ButtonState;
using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::StateOf;
using Carbon::Internal::ViewKind;

namespace {

CGFloat MidX(CGRect r) {
    return r.origin.x + r.size.width / 2;
}

CGFloat MidY(CGRect r) {
    return r.origin.y + r.size.height / 2;
}

// The frame's size with its corner at zero: hit tests and drawing here work in the view's own
// space, so where the view lies in its parent plays no part.
CGRect Bounds(ControlRef view) {
    return CGRectMake(0, 0, view->frame.size.width, view->frame.size.height);
}

// The baseline of a one-line title in the view: the table's, with the
// table's height centred in the frame.
CGFloat Baseline(ControlRef view) {
    // The table's baseline counts up from the bottom of its height, so it is negative. In a frame
    // 30 high, with a table height of 20 and a baseline of -6, top is 5 and the answer 5 + 20 - 6
    // = 19.
    Carbon::Internal::KindSize size =
        Carbon::Internal::SizeOf(view->kind, Carbon::Internal::ControlSize(view));
    // Rounded down to whole points. A frame shorter than the table's height gives a negative top,
    // which still centres the title: 15 against 20 gives -3.
    CGFloat top = std::floor((view->frame.size.height - size.height) / 2);
    return top + size.height + size.baseline;
}

// The side of the box of a check box or radio button.
CGFloat MarkSize(ControlRef view) {
    // Normal and large sizes share the default of 12.
    switch (Carbon::Internal::ControlSize(view)) {
    case kControlSizeSmall:
        return 10;
    case kControlSizeMini:
        return 8;
    default:
        return 12;
    }
}

// The check box of a check-box group box: its title strip.
CGRect GroupTitleRect(ControlRef view) {
    // One rectangle serves as the area that takes clicks in PartAt and as the strip Draw clears
    // behind the box and title, so what is seen and what is pressed agree.
    Carbon::Internal::KindSize size =
        Carbon::Internal::SizeOf(view->kind, Carbon::Internal::ControlSize(view));
    CGFloat width = size.before +
                    Carbon::Internal::TextWidth(view->title, Carbon::Internal::FontOf(view)) +
                    size.after;
    // The strip starts 8 in and stops at least 8 short of the right edge: a frame 100 wide allows
    // 84. The inner max keeps the width from going negative in a frame narrower than 16.
    return CGRectMake(8, 0, std::min(width, std::max<CGFloat>(0, view->frame.size.width - 16)),
                      size.height);
}

// The frame of a group box, hung from the middle of its title strip; its
// inside is the box's content.
CGRect GroupFrame(ControlRef view) {
    // With a table height of 17 the frame starts at 8, so in a view 100 high it is 92 high. The
    // upper half of the title strip then stands above the line.
    CGFloat top = std::floor(
        Carbon::Internal::SizeOf(view->kind, Carbon::Internal::ControlSize(view)).height / 2);
    return CGRectMake(0, top, view->frame.size.width,
                      std::max<CGFloat>(0, view->frame.size.height - top));
}

// The text a popup shows, read afresh from the menu at each call, so a renamed item shows at the
// next drawing. Menu items count from 1, so a value of 0, one past the last item, or a missing
// menu gives an empty string.
std::string PopupText(ControlRef view) {
    MenuRef menu = StateOf(view).menu;
    if (!menu || view->value < 1 || view->value > CountMenuItems(menu)) {
        return std::string();
    }
    const auto item = static_cast<MenuItemIndex>(view->value);
    std::string text = Carbon::GetMenuItemText(menu, item);
    // A choice in the item's submenu shows after the item's own text, as
    // "Family Style" in a font popup.
    MenuRef submenu = nullptr;
    // The stored index is checked against the submenu as it is now: if the item has lost its
    // submenu, or the submenu has become shorter, just the item's own text shows.
    const MenuItemIndex chosen = StateOf(view).submenuItem;
    if (chosen != 0 && GetMenuItemHierarchicalMenu(menu, item, &submenu) == noErr && submenu &&
        chosen <= CountMenuItems(submenu)) {
        text += ' ';
        text += Carbon::GetMenuItemText(submenu, chosen);
    }
    return text;
}

// A bevel button's icon: square, 4 points less than the button's height.
constexpr CGFloat kBevelIconGap = 4;
// OptimalSize and Draw both take the side from here, so the room reserved for the icon is the room
// it is drawn in.
CGFloat BevelIconSide(const Carbon::Internal::KindSize& size) {
    return size.height - 4;
}

// The room a popup keeps for its title.
CGFloat PopupTitleRoom(ControlRef view) {
    // Includes a gap of 4 between title and button: a title width of 60 keeps 64. With no title
    // width the button starts at the left edge. Hit testing, measuring, drawing and placing the
    // menu all rely on this one figure.
    SInt16 width = StateOf(view).titleWidth;
    return width > 0 ? width + 4 : 0;
}

// Finds the part under a point given in the view's own space. The part goes back in the hit test
// event, and no part means the press is not on anything that tracks.
ControlPartCode PartAt(ControlRef view, HIPoint p) {
    if (!CGRectContainsPoint(Bounds(view), p)) {
        return kControlNoPart;
    }
    switch (view->kind) {
    case ViewKind::kPushButton:
    case ViewKind::kBevelButton:
        return kControlButtonPart;
    case ViewKind::kCheckBox:
        return kControlCheckBoxPart;
    case ViewKind::kRadioButton:
        return kControlRadioButtonPart;
    // Only the title strip acts as the check box; a click elsewhere in the box changes nothing.
    case ViewKind::kCheckGroupBox:
        return CGRectContainsPoint(GroupTitleRect(view), p) ? ControlPartCode{kControlCheckBoxPart}
                                                            : ControlPartCode{kControlNoPart};
    case ViewKind::kPopupButton:
        // The title to the left of a popup is not part of its button, so a press there does not
        // open the menu.
        return p.x >= PopupTitleRoom(view) ? ControlPartCode{kControlMenuPart}
                                           : ControlPartCode{kControlNoPart};
    case ViewKind::kDisclosureTriangle:
        return kControlTrianglePart;
    default:
        return kControlNoPart;
    }
}

// The square the disclosure triangle is drawn in: at the left, centred
// down the frame.
CGRect TriangleBox(ControlRef view) {
    // For this kind the table's smallest width is the side of the triangle's square. In a frame 20
    // high a side of 13 starts at 3, the half point being dropped.
    CGFloat side =
        Carbon::Internal::SizeOf(view->kind, Carbon::Internal::ControlSize(view)).minimumWidth;
    return CGRectMake(0, std::floor((view->frame.size.height - side) / 2), side, side);
}

// The size the view would like, from the theme's table and the measured text. It is handed out in
// answer to the optimal bounds event and does not resize the view.
CGSize OptimalSize(ControlRef view) {
    Carbon::Internal::KindSize size =
        Carbon::Internal::SizeOf(view->kind, Carbon::Internal::ControlSize(view));
    ThemeFontID font = Carbon::Internal::FontOf(view);
    switch (view->kind) {
    case ViewKind::kPushButton:
    case ViewKind::kBevelButton:
    case ViewKind::kCheckBox:
    case ViewKind::kRadioButton: {
        CGFloat width = size.before + Carbon::Internal::TextWidth(view->title, font) + size.after;
        // The gap counts only when there is a title to part from the icon. With a table height of
        // 20 an icon adds 16 alone, or 16 + 4 = 20 beside a title.
        if (view->kind == ViewKind::kBevelButton &&
            Carbon::Internal::IconOf(StateOf(view).content)) {
            width += BevelIconSide(size) + (view->title.empty() ? 0 : kBevelIconGap);
        }
        return CGSizeMake(std::max(width, size.minimumWidth), size.height);
    }
    // Measured for the text of the current choice, not the widest item in the menu, so the answer
    // changes with the value.
    case ViewKind::kPopupButton: {
        CGFloat width = PopupTitleRoom(view) + size.before +
                        Carbon::Internal::TextWidth(PopupText(view), font) + size.after;
        return CGSizeMake(width, size.height);
    }
    case ViewKind::kDisclosureTriangle:
        // Without a visible title the view needs no more than the triangle's own square.
        if (!StateOf(view).drawTitle || view->title.empty()) {
            return CGSizeMake(size.minimumWidth, size.minimumWidth);
        }
        return CGSizeMake(size.before + Carbon::Internal::TextWidth(view->title, font) + size.after,
                          size.height);
    // The remaining kinds have no natural size here and answer with the one they have.
    default:
        return view->frame.size;
    }
}

// The kinds whose optimal bounds carry the table's baseline; for the rest ButtonHandler answers 0.
bool HasBaseline(ViewKind kind) {
    return kind == ViewKind::kPushButton || kind == ViewKind::kBevelButton ||
           kind == ViewKind::kCheckBox || kind == ViewKind::kRadioButton ||
           kind == ViewKind::kPopupButton || kind == ViewKind::kDisclosureTriangle;
}

// The change of value that follows a completed click or a press of the space bar. With autoToggle
// off the value stays as it is, and changing it is left to the program.
void Toggle(ControlRef view) {
    switch (view->kind) {
    case ViewKind::kCheckBox:
    case ViewKind::kCheckGroupBox:
        // Anything but checked becomes checked, so a mixed box goes to checked first and to
        // unchecked at the next press.
        if (StateOf(view).autoToggle) {
            SetControl32BitValue(view, view->value == kControlCheckBoxCheckedValue
                                           ? kControlCheckBoxUncheckedValue
                                           : kControlCheckBoxCheckedValue);
        }
        break;
    case ViewKind::kRadioButton:
        // A press can turn a radio button on but never off. Turning off the others of its group is
        // the work of ValueChanged.
        if (StateOf(view).autoToggle) {
            SetControl32BitValue(view, kControlRadioButtonCheckedValue);
        }
        break;
    case ViewKind::kDisclosureTriangle:
        if (StateOf(view).autoToggle) {
            SetControl32BitValue(view, view->value == 0 ? 1 : 0);
        }
        break;
    case ViewKind::kBevelButton:
        // Behaviour is tested by bits, and toggling wins when both bits are set. A sticky button
        // goes to 1 and stays there under further presses; a plain one keeps its value.
        if (StateOf(view).behaviour & kControlBehaviorToggles) {
            SetControl32BitValue(view, view->value == 0 ? 1 : 0);
        } else if (StateOf(view).behaviour & kControlBehaviorSticky) {
            SetControl32BitValue(view, 1);
        }
        break;
    default:
        break;
    }
}

// Pops the popup's menu up over the button, the chosen item under the
// mouse: the part when an item was chosen, else none. A choice in a submenu
// makes the item that opened it the value, and is kept as the submenu item.
ControlPartCode TrackPopup(ControlRef view) {
    MenuRef menu = StateOf(view).menu;
    if (!menu) {
        return kControlNoPart;
    }
    // The menu goes at the left edge of the button proper, past the title. With a title room of
    // 64, a view at (20, 40) in its window and the window's structure at (100, 50), the corner
    // becomes (84, 40) in the window and (184, 90) on the screen.
    HIPoint corner = CGPointMake(PopupTitleRoom(view), 0);
    HIViewConvertPoint(&corner, view, nullptr);
    Rect structure{};
    // Converting to no view gives a point relative to the window's structure, so the structure's
    // corner, not the content's, must be added.
    GetWindowBounds(HIViewGetWindow(view), kWindowStructureRgn, &structure);
    // Popups do not go through TrackPress, so the pressed look is set here for as long as the menu
    // is up and cleared afterwards whether or not anything was chosen.
    StateOf(view).pressed = kControlMenuPart;
    HIViewSetNeedsDisplay(view, true);
    // A value of 0, as with nothing chosen yet, puts the first item under the mouse.
    auto current = static_cast<MenuItemIndex>(std::max<SInt32>(view->value, 1));
    Carbon::Internal::MenuChoice chosen =
        Carbon::Internal::PopUpMenuChoose(menu, static_cast<short>(corner.y + structure.top),
                                          static_cast<short>(corner.x + structure.left), current);
    StateOf(view).pressed = kControlNoPart;
    HIViewSetNeedsDisplay(view, true);
    // Nothing was chosen: value and submenu item stay as they were.
    if (!chosen.menu) {
        return kControlNoPart;
    }
    // The value goes first because ValueChanged zeroes submenuItem; in the other order the choice
    // just stored could be wiped. Choosing item 2 in the submenu of item 5 ends with a value of 5
    // and a submenuItem of 2.
    SetControl32BitValue(view, chosen.topItem);
    // A choice in the popup's own menu stores 0, which drops an earlier submenu choice even when
    // the item chosen is the one already set.
    StateOf(view).submenuItem = chosen.menu == menu ? MenuItemIndex{0} : chosen.item;
    // The shown text can change while the value does not, as when another item of the same submenu
    // is chosen, so the redraw is asked for here.
    HIViewSetNeedsDisplay(view, true);
    return kControlMenuPart;
}

// Runs a whole press from mouse down to mouse up. The event's part parameter is both input and
// answer: it brings the part pressed and takes back the part released on, or none. The value is
// changed before the answer is written, so the sender finds the new value already in place.
OSStatus Track(ControlRef view, EventRef event) {
    ControlPartCode part = kControlNoPart;
    GetParam(event, kEventParamControlPart, typeControlPartCode, part);
    ControlPartCode released = kControlNoPart;
    if (view->kind == ViewKind::kPopupButton) {
        released = TrackPopup(view);
    } else if (Carbon::Internal::TrackPress(view, part)) {
        released = part;
        Toggle(view);
    }
    PutParam(event, kEventParamControlPart, typeControlPartCode, released);
    return noErr;
}

// The space bar presses the focused button as a click would: a check box
// or radio button toggles, a popup opens its menu, and the command follows.
bool IsSpace(EventRef event) {
    // There is room for two units, but the size must be exactly one, so a longer text that begins
    // with a space does not count. Shift is allowed; command, option and control leave the key for
    // others. If the event has no modifiers the zero stands.
    UniChar text[2] = {0, 0};
    ByteCount size = 0;
    UInt32 modifiers = 0;
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    return GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr,
                             sizeof(text), &size, text) == noErr &&
           size == sizeof(UniChar) && text[0] == ' ' &&
           !(modifiers & (cmdKey | optionKey | controlKey));
}

OSStatus PressWithSpace(ControlRef view, EventRef event) {
    // These two kinds have nothing to press. The error tells ButtonHandler to pass the key on to
    // BaseHandler.
    if (view->kind == ViewKind::kRadioGroup || view->kind == ViewKind::kPopupArrow) {
        return eventNotHandledErr;
    }
    if (!IsControlEnabled(view) || !IsControlActive(view) || !HIViewIsVisible(view)) {
        return noErr; // a dimmed button swallows the space
    }
    // Here the part only records that something was pressed, so the other kinds begin with one
    // set; a popup replaces it with none when its menu closes without a choice.
    ControlPartCode part = kControlButtonPart;
    if (view->kind == ViewKind::kPopupButton) {
        part = TrackPopup(view);
    } else {
        Toggle(view);
        HIViewSetNeedsDisplay(view, true);
    }
    // A popup closed without a choice sends no command, and neither does a view whose command is
    // 0. The key still counts as handled.
    if (part == kControlNoPart || view->command == 0) {
        return noErr;
    }
    UInt32 modifiers = 0;
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    // The command names this view as its source, and the attribute tells the receiver that the
    // source is a control. The modifiers of the key go along with it.
    HICommandExtended command{};
    command.attributes = kHICommandFromControl;
    command.commandID = view->command;
    command.source.control = view;
    Carbon::Internal::ScopedEvent process(kEventClassCommand, kEventCommandProcess);
    PutParam(process, kEventParamDirectObject, typeHICommand, command);
    PutParam(process, kEventParamKeyModifiers, typeUInt32, modifiers);
    // The result is dropped: the space was used up by the press even if nobody handles the
    // command.
    SendEventToEventTarget(process, view->target);
    return noErr;
}

// Drawing.

void DrawCheckMark(CGContextRef context, ControlRef view, CGRect box, ThemeDrawState state) {
    // Draws the box or circle and the mark for the view's value. The colours depend on the state
    // passed in, so callers decide whether the mark looks pressed.
    bool radio = view->kind == ViewKind::kRadioButton;
    bool unavailable = state == kThemeStateUnavailable || state == kThemeStateUnavailableInactive;
    CGContextSaveGState(context);
    CGFloat face = state == kThemeStatePressed ? 0.80 : unavailable ? 0.95 : 1;
    CGContextSetRGBFillColor(context, face, face, face, 1);
    CGFloat rim = unavailable ? 0.78 : 0.45;
    CGContextSetRGBStrokeColor(context, rim, rim, rim, 1);
    CGContextSetLineWidth(context, 1);
    CGRect inner = CGRectInset(box, 0.5, 0.5);
    if (radio) {
        CGContextFillEllipseInRect(context, inner);
        CGContextBeginPath(context);
        CGContextAddEllipseInRect(context, inner);
        CGContextStrokePath(context);
    } else {
        CGContextFillRect(context, inner);
        CGContextStrokeRect(context, inner);
    }
    CGFloat ink = unavailable ? 0.65 : 0.1;
    CGContextSetRGBFillColor(context, ink, ink, ink, 1);
    CGContextSetRGBStrokeColor(context, ink, ink, ink, 1);
    // The checked value of a check box serves for radio buttons too, since both constants are 1.
    if (view->value == kControlCheckBoxCheckedValue) {
        if (radio) {
            // An inset of 0.3 on both sides leaves a dot 0.4 of the box across: 4.8 in a box of
            // 12.
            CGContextFillEllipseInRect(
                context, CGRectInset(box, box.size.width * 0.3, box.size.height * 0.3));
        } else {
            CGFloat s = box.size.width;
            // The tick thickens with the box but never falls below 1.5: a box of 12 gives about
            // 1.7, and one of 8 would give 1.1 and gets 1.5.
            CGContextSetLineWidth(context, std::max<CGFloat>(1.5, s / 7));
            // The points are taken in pairs, one pair to a line, so the tick's corner appears
            // twice. Since y runs down, 0.75 is the low point: in a box of 12 the tick goes from
            // (2.64, 6.24) down to (5.04, 9) and up to (9.6, 2.64).
            CGPoint tick[] = {{box.origin.x + s * 0.22, box.origin.y + s * 0.52},
                              {box.origin.x + s * 0.42, box.origin.y + s * 0.75},
                              {box.origin.x + s * 0.42, box.origin.y + s * 0.75},
                              {box.origin.x + s * 0.80, box.origin.y + s * 0.22}};
            CGContextStrokeLineSegments(context, tick, 4);
        }
    } else if (view->value == kControlCheckBoxMixedValue && !radio) {
        // The mixed bar is 2 high and leaves 3 free at both ends, so it is 6 wide in a box of 12.
        // A radio button with this value gets no mark.
        CGContextFillRect(context,
                          CGRectMake(box.origin.x + 3, MidY(box) - 1, box.size.width - 6, 2));
    }
    CGContextRestoreGState(context);
}

// A primary box has a faint dark wash under its outline; a secondary one has the outline alone.
void DrawFrameBox(CGContextRef context, CGRect rect, bool primary, ThemeDrawState state) {
    bool unavailable = state == kThemeStateUnavailable || state == kThemeStateUnavailableInactive;
    CGContextSaveGState(context);
    if (primary) {
        CGContextSetRGBFillColor(context, 0, 0, 0, 0.04);
        CGContextFillRect(context, rect);
    }
    CGFloat rim = unavailable ? 0.82 : 0.66;
    CGContextSetRGBStrokeColor(context, rim, rim, rim, 1);
    CGContextSetLineWidth(context, 1);
    CGContextStrokeRect(context, CGRectInset(rect, 0.5, 0.5));
    CGContextRestoreGState(context);
}

// Uses the fill colour already set in the context, so set it before calling. The path is begun
// anew, which discards any the caller had under way.
void FillTriangle(CGContextRef context, CGPoint a, CGPoint b, CGPoint c) {
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, a.x, a.y);
    CGContextAddLineToPoint(context, b.x, b.y);
    CGContextAddLineToPoint(context, c.x, c.y);
    CGContextClosePath(context);
    CGContextFillPath(context);
}

// The arrow fits a square of twice half, centred on the point. As y runs down, north has its tip
// at the smaller y. With a centre of (10, 10) and half of 3, west has its tip at (7, 10) and its
// base at x = 13 from y = 7 to 13. Any other orientation value points east.
void DrawArrowTriangle(CGContextRef context, CGPoint centre, CGFloat half, UInt16 orientation) {
    CGPoint a, b, c;
    switch (orientation) {
    case kControlPopupArrowOrientationWest:
        a = {centre.x - half, centre.y};
        b = {centre.x + half, centre.y - half};
        c = {centre.x + half, centre.y + half};
        break;
    case kControlPopupArrowOrientationNorth:
        a = {centre.x, centre.y - half};
        b = {centre.x - half, centre.y + half};
        c = {centre.x + half, centre.y + half};
        break;
    case kControlPopupArrowOrientationSouth:
        a = {centre.x, centre.y + half};
        b = {centre.x - half, centre.y - half};
        c = {centre.x + half, centre.y - half};
        break;
    default:
        a = {centre.x + half, centre.y};
        b = {centre.x - half, centre.y - half};
        c = {centre.x - half, centre.y + half};
        break;
    }
    FillTriangle(context, a, b, c);
}

// The kinds for which ButtonHandler widens the structure bounds to take in the ring; for others
// that request goes on to BaseHandler.
bool DrawsFocusRing(Carbon::Internal::ViewKind kind) {
    using Carbon::Internal::ViewKind;
    return kind == ViewKind::kPushButton || kind == ViewKind::kBevelButton ||
           kind == ViewKind::kCheckBox || kind == ViewKind::kRadioButton ||
           kind == ViewKind::kPopupButton;
}

// The triangle filling the box, inset a little: pointing down when
// expanded, else right (or left).
void DrawDisclosureTriangle(CGContextRef context, CGRect box, bool expanded, bool left,
                            ThemeDrawState state) {
    // A sixth of the side, in whole points: 2 for a box of 12, so the triangle spans 2 to 10.
    CGFloat inset = std::floor(box.size.width / 6);
    CGFloat minX = box.origin.x + inset, maxX = CGRectGetMaxX(box) - inset;
    CGFloat minY = box.origin.y + inset, maxY = CGRectGetMaxY(box) - inset;
    CGPoint tip, a, b;
    // Expanded is tested first, so an open triangle points down whichever way it points when
    // closed. In a box of 12 at zero its tip is (6, 10) and its base runs from (2, 3) to (10, 3).
    if (expanded) {
        tip = {MidX(box), maxY}, a = {minX, minY + 1}, b = {maxX, minY + 1};
    } else if (left) {
        tip = {minX, MidY(box)}, a = {maxX - 1, minY}, b = {maxX - 1, maxY};
    } else {
        tip = {maxX, MidY(box)}, a = {minX + 1, minY}, b = {minX + 1, maxY};
    }
    // Pressed is darkest and active in between; inactive and disabled share the palest ink.
    CGFloat ink = state == kThemeStatePressed ? 0.05 : state == kThemeStateActive ? 0.35 : 0.65;
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, ink, ink, ink, 1);
    FillTriangle(context, tip, a, b);
    CGContextRestoreGState(context);
}

// Paints the whole view for its kind in its own y-down space. Nothing is stored on the view, so a
// change of value, title or pressed part shows once the view is drawn again.
void Draw(ControlRef view, CGContextRef context) {
    using namespace Carbon::Internal;
    ButtonState& state = StateOf(view);
    CGRect bounds = Bounds(view);
    ThemeFontID font = FontOf(view);
    KindSize size = SizeOf(view->kind, ControlSize(view));
    // Any held part gives the pressed look. Pieces that are not the button itself, such as a group
    // box's frame or a popup's title, ask DrawState again without it and so do not darken during a
    // press.
    ThemeDrawState drawState = DrawState(view, state.pressed != kControlNoPart);
    CGFloat baseline = Baseline(view);
    switch (view->kind) {
    case ViewKind::kPushButton:
    case ViewKind::kBevelButton: {
        bool push = view->kind == ViewKind::kPushButton;
        // A push button keeps the theme's height and floats in the middle of a taller frame; a
        // bevel button fills its frame.
        CGRect face = push ? CGRectMake(0, std::floor((bounds.size.height - size.height) / 2),
                                        bounds.size.width, size.height)
                           : bounds;
        WindowRef window = HIViewGetWindow(view);
        // The blue face is for the active state only. While pressed, disabled or in an inactive
        // window, the default button is drawn by DrawBevel like the others.
        if (push && window && window->defaultButton == view && drawState == kThemeStateActive) {
            // The default button: the push button's rounded shape with a
            // blue face, so its corners show the window behind as the
            // other buttons' do.
            CGContextSaveGState(context);
            CGContextSetRGBFillColor(context, 0.55, 0.70, 0.95, 1);
            Carbon::Internal::AddRoundedRectPath(context, CGRectInset(face, 0.5, 0.5), 5);
            CGContextFillPath(context);
            CGContextSetRGBStrokeColor(context, 0.25, 0.40, 0.75, 1);
            CGContextSetLineWidth(context, 1);
            // Filling uses up the path, so the same shape is added again for the outline.
            Carbon::Internal::AddRoundedRectPath(context, CGRectInset(face, 0.5, 0.5), 5);
            CGContextStrokePath(context);
            CGContextRestoreGState(context);
        } else {
            // A bevel button shows as on only if its behaviour lets it hold a value; a plain one
            // with a nonzero value still looks raised.
            DrawBevel(context, face, push ? 5 : 2, drawState,
                      !push && view->value != 0 && state.behaviour != kControlBehaviorPushbutton);
        }
        IconRef icon = push ? nullptr : IconOf(state.content);
        // Half of the table's left room goes on either side of a centred title: with 20 of room in
        // a width of 100 the title gets 80, starting at 10.
        CGFloat titleLeft = size.before / 2;
        if (icon) {
            // The icon and the title side by side, centred together.
            CGFloat side = BevelIconSide(size);
            // The gap is counted into the text's width, so it vanishes along with the title. In a
            // width of 100 with an icon of 16 and a title of 40, text is 44 and left is 20: the
            // icon covers 20 to 36 and the title starts at 40.
            CGFloat text = view->title.empty() ? 0 : kBevelIconGap + TextWidth(view->title, font);
            CGFloat left = std::floor((bounds.size.width - side - text) / 2);
            DrawIcon(context, icon,
                     CGRectMake(left, std::floor((bounds.size.height - side) / 2), side, side),
                     drawState);
            titleLeft = left + side + kBevelIconGap;
            if (!view->title.empty()) {
                DrawTitle(context, view->title, titleLeft, text - kBevelIconGap, baseline, font,
                          drawState, kHIThemeTextHorizontalFlushLeft);
            }
        } else {
            DrawTitle(context, view->title, titleLeft, bounds.size.width - size.before, baseline,
                      font, drawState, kHIThemeTextHorizontalFlushCenter);
        }
        DrawFocusRing(view, context, face);
        break;
    }
    case ViewKind::kCheckBox:
    case ViewKind::kRadioButton: {
        CGFloat mark = MarkSize(view);
        // The mark sits one point below the baseline: with a baseline of 14 and a mark of 12 it
        // covers 3 to 15.
        CGRect box = CGRectMake(2, std::floor(baseline - mark + 1), mark, mark);
        DrawCheckMark(context, view, box, drawState);
        DrawTitle(context, view->title, size.before, bounds.size.width - size.before, baseline,
                  font, drawState, kHIThemeTextHorizontalFlushLeft);
        // The ring goes round the mark alone, not the title.
        DrawFocusRing(view, context, box);
        break;
    }
    case ViewKind::kCheckGroupBox:
    case ViewKind::kGroupBox: {
        // A plain box's strip has 8 of room on either side of the text and, unlike the check
        // box's, is not cut to the frame's width.
        CGRect title = view->kind == ViewKind::kCheckGroupBox
                           ? GroupTitleRect(view)
                           : CGRectMake(8, 0, TextWidth(view->title, font) + 16, size.height);
        // The frame comes first because the strip is then filled over its top line, which makes
        // the gap the title stands in.
        DrawFrameBox(context, GroupFrame(view), state.primary, DrawState(view));
        // A plain box without a title keeps its top line unbroken. A check-box group box goes on,
        // as its check box must still be drawn.
        if (view->title.empty() && view->kind == ViewKind::kGroupBox) {
            break;
        }
        CGContextSaveGState(context);
        HIThemeSetFill(kThemeBrushDialogBackgroundActive, nullptr, context,
                       kHIThemeOrientationNormal);
        CGContextFillRect(context, title);
        CGContextRestoreGState(context);
        // Baseline would centre the title in the whole box, but this title belongs to the strip at
        // the top. A table height of 17 with a baseline of -4 gives 13.
        CGFloat titleBaseline = size.height + size.baseline;
        if (view->kind == ViewKind::kCheckGroupBox) {
            CGFloat mark = MarkSize(view);
            CGRect box =
                CGRectMake(title.origin.x + 2, std::floor(titleBaseline - mark + 1), mark, mark);
            DrawCheckMark(context, view, box, drawState);
            DrawTitle(context, view->title, title.origin.x + size.before,
                      title.size.width - size.before, titleBaseline, font, drawState,
                      kHIThemeTextHorizontalFlushLeft);
            DrawFocusRing(view, context, box);
        } else {
            DrawTitle(context, view->title, title.origin.x + 8, title.size.width - 16,
                      titleBaseline, font, DrawState(view), kHIThemeTextHorizontalFlushLeft);
        }
        break;
    }
    case ViewKind::kPopupButton: {
        CGFloat room = PopupTitleRoom(view);
        if (room > 0) {
            // The title ends flush against the gap of 4 that PopupTitleRoom adds, so short titles
            // stay next to their button.
            DrawTitle(context, view->title, 0, room - 4, baseline, font, DrawState(view),
                      kHIThemeTextHorizontalFlushRight);
        }
        // The face takes what the title leaves, and a frame narrower than the title room gives it
        // no width rather than a negative one.
        CGRect face = CGRectMake(room, std::floor((bounds.size.height - size.height) / 2),
                                 std::max<CGFloat>(0, bounds.size.width - room), size.height);
        DrawBevel(context, face, 5, drawState, false);
        DrawTitle(context, PopupText(view), room + size.before,
                  face.size.width - size.before - size.after, baseline, font, drawState,
                  kHIThemeTextHorizontalFlushLeft);
        // The arrows, up and down, in their own end of the button.
        CGFloat arrows = CGRectGetMaxX(face) - size.after / 2 - 2;
        bool unavailable =
            drawState == kThemeStateUnavailable || drawState == kThemeStateUnavailableInactive;
        CGContextSaveGState(context);
        CGFloat ink = unavailable ? 0.65 : 0.2;
        CGContextSetRGBFillColor(context, ink, ink, ink, 1);
        // A sixth of the table's height: 3 for 20. The centres lie half + 1 from the middle, so
        // the upper arrow spans 7 to 1 above it and the lower one 1 to 7 below, 2 points apart.
        CGFloat half = std::floor(size.height / 6);
        DrawArrowTriangle(context, CGPointMake(arrows, MidY(face) - half - 1), half,
                          kControlPopupArrowOrientationNorth);
        DrawArrowTriangle(context, CGPointMake(arrows, MidY(face) + half + 1), half,
                          kControlPopupArrowOrientationSouth);
        CGContextRestoreGState(context);
        DrawFocusRing(view, context, face);
        break;
    }
    case ViewKind::kDisclosureTriangle: {
        CGRect box = TriangleBox(view);
        DrawDisclosureTriangle(context, box, view->value != 0,
                               state.orientation == kControlDisclosureTrianglePointLeft, drawState);
        // The title keeps its normal look while the triangle is pressed.
        if (state.drawTitle) {
            DrawTitle(context, view->title, size.before, bounds.size.width - size.before, baseline,
                      font, DrawState(view), kHIThemeTextHorizontalFlushLeft);
        }
        DrawFocusRing(view, context, box);
        break;
    }
    case ViewKind::kPopupArrow: {
        CGContextSaveGState(context);
        // Only the enabled flag matters here; an arrow in an inactive window keeps its dark ink.
        CGFloat ink = IsControlEnabled(view) ? 0.2 : 0.65;
        CGContextSetRGBFillColor(context, ink, ink, ink, 1);
        // Half the arrow's extent, so a small one is 6 across and the others 10. It stays at that
        // size whatever the frame.
        CGFloat half = state.arrowSize == kControlPopupArrowSizeSmall ? 3 : 5;
        DrawArrowTriangle(context, CGPointMake(MidX(bounds), MidY(bounds)), half,
                          state.orientation);
        CGContextRestoreGState(context);
        break;
    }
    default:
        break;
    }
}

} // namespace

namespace Carbon::Internal {

// Follows up a new value. A radio button does not touch its siblings: it passes its place to the
// group, and the group's own change then sets the buttons one by one.
void ButtonState::ValueChanged() {
    submenuItem = 0; // it belonged to the item that was the value
    // A radio button turned on turns off the others of its group; a group's
    // value turns on its button of that index.
    if (view->kind == ViewKind::kRadioButton && view->value == kControlRadioButtonCheckedValue &&
        view->parent && view->parent->kind == ViewKind::kRadioGroup) {
        ControlRef group = view->parent;
        const auto& siblings = group->children;
        auto at = std::find(siblings.begin(), siblings.end(), view);
        // The maximum is raised before the value, so that the place of even the last child lies
        // within the range.
        SetControl32BitMaximum(group, static_cast<SInt32>(siblings.size()));
        // Places count from 1 over all the children, not just the radio buttons. With a label, A
        // and B in the group, B is 3. The loop below counts the same way, and the two must stay in
        // step.
        SetControl32BitValue(group, static_cast<SInt32>(at - siblings.begin()) + 1);
    } else if (view->kind == ViewKind::kRadioGroup) {
        for (std::size_t i = 0; i < view->children.size(); ++i) {
            ControlRef child = view->children[i];
            if (child->kind == ViewKind::kRadioButton) {
                // A value that matches no radio button's place, such as 0, turns them all off.
                SetControl32BitValue(child, static_cast<SInt32>(i) + 1 == view->value
                                                ? kControlRadioButtonCheckedValue
                                                : kControlRadioButtonUncheckedValue);
            }
        }
    }
}

// The entry point for events to these kinds. A case that answers fully returns at once; what
// breaks out, and any event not named here, ends at BaseHandler, so the bare view's behaviour
// remains beneath.
OSStatus ButtonHandler(ControlRef view, EventTargetRef target, EventHandlerCallRef callRef,
                       EventRef event) {
    if (GetEventClass(event) == kEventClassControl) {
        switch (GetEventKind(event)) {
        case kEventControlHitTest: {
            Point where{0, 0};
            GetParam(event, kEventParamMouseLocation, typeQDPoint, where);
            // The answer is written even when the point hits nothing, so the sender reads no part
            // instead of a missing parameter.
            PutParam(event, kEventParamControlPart, typeControlPartCode,
                     PartAt(view, CGPointMake(where.h, where.v)));
            return noErr;
        }
        case kEventControlTrack:
            return Track(view, event);
        case kEventControlDraw: {
            CGContextRef context = nullptr;
            // Without a context there is nothing to draw into, and the error says the event was
            // not handled.
            if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
                return eventNotHandledErr;
            }
            Draw(view, context);
            return noErr;
        }
        case kEventControlGetPartBounds: {
            ControlPartCode part = kControlNoPart;
            GetParam(event, kEventParamControlPart, typeControlPartCode, part);
            if (part == kControlStructureMetaPart && DrawsFocusRing(view->kind)) {
                // The focus ring lies around the face, partly outside the
                // bounds: the structure holds all of it.
                SInt32 ring = 3;
                GetThemeMetric(kThemeMetricFocusRectOutset, &ring);
                HIRect structure =
                    CGRectInset(CGRectMake(0, 0, view->frame.size.width, view->frame.size.height),
                                -ring, -ring);
                PutParam(event, kEventParamControlPartBounds, typeHIRect, structure);
                return noErr;
            }
            // Only group boxes have a content area of their own; other parts and kinds are left to
            // BaseHandler.
            if (part != kControlContentMetaPart ||
                (view->kind != ViewKind::kGroupBox && view->kind != ViewKind::kCheckGroupBox)) {
                break;
            }
            // Inside the frame's lines, below the title.
            CGRect inside = CGRectInset(GroupFrame(view), 1, 1);
            PutParam(event, kEventParamControlPartBounds, typeHIRect, inside);
            return noErr;
        }
        case kEventControlGetOptimalBounds:
            AnswerOptimalBounds(event, view, OptimalSize(view),
                                HasBaseline(view->kind)
                                    ? SizeOf(view->kind, ControlSize(view)).baseline
                                    : SInt16{0});
            return noErr;
        case kEventControlAddedSubControl:
            if (view->kind == ViewKind::kRadioGroup) {
                // The group's value is a child's place, so its range has to grow as children are
                // added.
                SetControl32BitMaximum(view, static_cast<SInt32>(view->children.size()));
            }
            return noErr;
        default:
            break;
        }
    }
    // Other keys, and a space that PressWithSpace turns down, go on to BaseHandler.
    if (GetEventClass(event) == kEventClassTextInput &&
        GetEventKind(event) == kEventTextInputUnicodeForKeyEvent && IsSpace(event)) {
        OSStatus status = PressWithSpace(view, event);
        if (status != eventNotHandledErr) {
            return status;
        }
    }
    return BaseHandler(view, target, callRef, event);
}

} // namespace Carbon::Internal

namespace {

// Makes the kinds that can take the keyboard focus. Radio groups and popup arrows are made
// straight from NewButtonKindView and so do not get the focus feature.
ControlRef NewButton(ViewKind kind, const Rect* bounds, CFStringRef title) {
    ControlRef view = Carbon::Internal::NewButtonKindView(kind, bounds);
    view->title = Carbon::Internal::UTF8(title);
    view->features |= kControlSupportsFocus;
    return view;
}

} // namespace

ControlRef NewControl(WindowRef window, const Rect* bounds, ConstStr255Param title, Boolean visible,
                      SInt16 value, SInt16 minimum, SInt16 maximum, SInt16 procID,
                      SRefCon reference) {
    // Push buttons are the one classic kind made here; any other procID gives null, as do missing
    // bounds.
    if (!bounds || procID != pushButProc) {
        return nullptr;
    }
    ControlRef view = NewButton(ViewKind::kPushButton, bounds, nullptr);
    if (title) {
        // The classic title is in the system's encoding.
        CFStringRef text =
            CFStringCreateWithPascalString(nullptr, title, kCFStringEncodingMacRoman);
        view->title = Carbon::Internal::UTF8(text);
        // The string can fail to be made, and CFRelease must not be given null.
        if (text) {
            CFRelease(text);
        }
    }
    view->visible = visible;
    // Both limits are set before the value, so that it is held to the new range and not to the one
    // the view began with.
    SetControl32BitMaximum(view, maximum);
    SetControl32BitMinimum(view, minimum);
    SetControl32BitValue(view, value);
    view->reference = reference;
    // The window is optional. Without one, or if its content view cannot be found, the view is
    // still returned, but belongs to no parent and keeps the reference it was made with.
    if (window) {
        HIViewRef content = nullptr;
        if (HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content) == noErr) {
            HIViewAddSubview(content, view);
            // The content view has its own hold by now, so the creating reference is let go; doing
            // this before adding the view could destroy it.
            Carbon::ReleaseView(view); // the window holds it
        }
    }
    return view;
}

// The window argument is unused, here and in the Create calls below: the view comes back without a
// parent, and the caller must add it to one.
OSStatus CreatePushButtonControl(WindowRef, const Rect* bounds, CFStringRef title,
                                 ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    *outControl = NewButton(ViewKind::kPushButton, bounds, title);
    return noErr;
}

// Thickness and the arguments for a menu are accepted but have no effect.
OSStatus CreateBevelButtonControl(WindowRef, const Rect* bounds, CFStringRef title,
                                  ControlBevelThickness, ControlBevelButtonBehavior behavior,
                                  ControlButtonContentInfoPtr content, SInt16,
                                  ControlBevelButtonMenuBehavior, ControlBevelButtonMenuPlacement,
                                  ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = NewButton(ViewKind::kBevelButton, bounds, title);
    StateOf(view).behaviour = behavior;
    // Gives the toggling and sticky behaviours an on value to reach.
    SetControl32BitMaximum(view, 1);
    if (content) {
        // Goes through SetControlData rather than into the field, because an icon in the state has
        // to be held while it is set.
        SetControlData(view, kControlNoPart, kControlBevelButtonContentTag, sizeof(*content),
                       content);
    }
    *outControl = view;
    return noErr;
}

OSStatus CreateCheckBoxControl(WindowRef, const Rect* bounds, CFStringRef title,
                               SInt32 initialValue, Boolean autoToggle, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = NewButton(ViewKind::kCheckBox, bounds, title);
    StateOf(view).autoToggle = autoToggle;
    // The range has to reach the mixed value before the first value is set, or an initial mixed
    // state would lie outside it.
    SetControl32BitMaximum(view, kControlCheckBoxMixedValue);
    SetControl32BitValue(view, initialValue);
    *outControl = view;
    return noErr;
}

OSStatus CreateRadioButtonControl(WindowRef, const Rect* bounds, CFStringRef title,
                                  SInt32 initialValue, Boolean autoToggle, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = NewButton(ViewKind::kRadioButton, bounds, title);
    // With this off, a click is still tracked and reported but the button does not turn itself on.
    StateOf(view).autoToggle = autoToggle;
    SetControl32BitMaximum(view, kControlCheckBoxMixedValue);
    SetControl32BitValue(view, initialValue);
    *outControl = view;
    return noErr;
}

OSStatus CreateRadioGroupControl(WindowRef, const Rect* bounds, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = Carbon::Internal::NewButtonKindView(ViewKind::kRadioGroup, bounds);
    // The buttons are the group's children, so it must take subviews. It starts with none, and its
    // maximum follows as they are added.
    view->features |= kHIViewFeatureAllowsSubviews;
    *outControl = view;
    return noErr;
}

OSStatus CreateCheckGroupBoxControl(WindowRef, const Rect* bounds, CFStringRef title,
                                    SInt32 initialValue, Boolean primary, Boolean autoToggle,
                                    ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = NewButton(ViewKind::kCheckGroupBox, bounds, title);
    // The views inside the box are its children; the feature must be on before they can be added.
    view->features |= kHIViewFeatureAllowsSubviews;
    StateOf(view).autoToggle = autoToggle;
    StateOf(view).primary = primary;
    SetControl32BitMaximum(view, kControlCheckBoxMixedValue);
    SetControl32BitValue(view, initialValue);
    *outControl = view;
    return noErr;
}

OSStatus CreatePopupButtonControl(WindowRef, const Rect* bounds, CFStringRef title, SInt16 menuID,
                                  Boolean variableWidth, SInt16 titleWidth, SInt16, Style,
                                  ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = NewButton(ViewKind::kPopupButton, bounds, title);
    // With variable width the room is measured from the title in the view's font, once, at
    // creation; a title changed later does not alter it. Otherwise the caller's width is used as
    // given.
    StateOf(view).titleWidth = variableWidth ? static_cast<SInt16>(Carbon::Internal::TextWidth(
                                                   view->title, Carbon::Internal::FontOf(view)))
                                             : titleWidth;
    // A menu ID that finds no menu is not an error: the popup is made empty and can be given a
    // menu later.
    if (menuID != kControlPopupButtonNoMenuID) {
        if (MenuRef menu = GetMenuHandle(menuID)) {
            // The menu goes in first, then the range that matches it, then the first item as the
            // value.
            SetControlPopupMenuHandle(view, menu);
            SetControl32BitMaximum(view, CountMenuItems(menu));
            SetControl32BitValue(view, 1);
        }
    }
    *outControl = view;
    return noErr;
}

// Swaps the popup's menu; null takes it away. The value, the maximum and the submenu item are not
// touched, so a caller changing to a menu of another length must set them itself.
OSStatus SetControlPopupMenuHandle(ControlRef control, MenuRef menu) {
    if (!control || control->kind != ViewKind::kPopupButton) {
        return paramErr;
    }
    ButtonState& state = StateOf(control);
    // The new menu is retained before the old one is released: if they are the same and the popup
    // holds the last reference, the other order would destroy the menu while it is being set.
    if (menu) {
        RetainMenu(menu);
    }
    if (state.menu) {
        ReleaseMenu(state.menu);
    }
    state.menu = menu;
    HIViewSetNeedsDisplay(control, true);
    return noErr;
}

// The menu is returned without an added reference, so a caller that keeps it must retain it. Null,
// or a view that is not a popup, gives null.
MenuRef GetControlPopupMenuHandle(ControlRef control) {
    return control && control->kind == ViewKind::kPopupButton ? StateOf(control).menu : nullptr;
}

// The arrow is only a picture: no title, no focus, and no part for PartAt to find.
OSStatus CreatePopupArrowControl(WindowRef, const Rect* bounds,
                                 ControlPopupArrowOrientation orientation,
                                 ControlPopupArrowSize size, ControlRef* outControl) {
    if (!bounds || !outControl) {
        return paramErr;
    }
    ControlRef view = Carbon::Internal::NewButtonKindView(ViewKind::kPopupArrow, bounds);
    StateOf(view).orientation = orientation;
    StateOf(view).arrowSize = size;
    *outControl = view;
    return noErr;
}

namespace {

// The rim of a small bevel button, inside which its label goes.
constexpr CGFloat kSmallBevelRim = 2;
constexpr CGFloat kSmallBevelRadius = 2;

} // namespace

OSStatus CreateDisclosureTriangleControl(WindowRef, const Rect* bounds,
                                         ControlDisclosureTriangleOrientation orientation,
                                         CFStringRef title, SInt32 initialValue, Boolean drawTitle,
                                         Boolean autoToggles, ControlRef* outControl) {
    // Orientations past the last one known are turned down here, as Draw would treat them as
    // pointing right.
    if (!bounds || !outControl || orientation > kControlDisclosureTrianglePointLeft) {
        return paramErr;
    }
    ControlRef view = NewButton(ViewKind::kDisclosureTriangle, bounds, title);
    ButtonState& state = StateOf(view);
    state.orientation = orientation;
    state.drawTitle = drawTitle;
    state.autoToggle = autoToggles;
    // The values are 0 for closed and 1 for expanded, and Draw takes anything but 0 as expanded.
    SetControl32BitMaximum(view, 1);
    SetControl32BitValue(view, initialValue);
    *outControl = view;
    return noErr;
}

// Draws a button face with no view behind it, so the state and the on value come from the caller.
// Any kind but the small bevel button is refused before anything is drawn.
OSStatus HIThemeDrawButton(const HIRect* inBounds, const HIThemeButtonDrawInfo* inDrawInfo,
                           CGContextRef inContext, HIThemeOrientation, HIRect* outLabelRect) {
    if (!inBounds || !inDrawInfo || !inContext || inDrawInfo->kind != kThemeSmallBevelButton) {
        return paramErr;
    }
    // Turns a rectangle with negative sizes into the same area with positive ones, so the insets
    // below work inwards.
    CGRect bounds = CGRectStandardize(*inBounds);
    Carbon::Internal::DrawBevel(inContext, bounds, kSmallBevelRadius, inDrawInfo->state,
                                inDrawInfo->value == kThemeButtonOn);
    if (outLabelRect) {
        // A button of 20 by 20 at zero has a label area of (2, 2, 16, 16). One under 4 across
        // cannot lose 2 on either side and yields the null rectangle, whose origin is infinite;
        // the caller gets an empty rectangle at the middle instead.
        CGRect label = CGRectInset(bounds, kSmallBevelRim, kSmallBevelRim);
        *outLabelRect = CGRectIsNull(label) ? CGRectMake(MidX(bounds), MidY(bounds), 0, 0) : label;
    }
    return noErr;
}

OSStatus HIThemeDrawPopupArrow(const HIRect* inBounds, const HIThemePopupArrowDrawInfo* inDrawInfo,
                               CGContextRef inContext, HIThemeOrientation) {
    // Up is the last of the four orientations, so anything beyond it is refused and the default
    // case below can only mean down.
    if (!inBounds || !inDrawInfo || !inContext || inDrawInfo->orientation > kThemeArrowUp) {
        return paramErr;
    }
    // The triangle fills these bounds from edge to edge, unlike the popup button's arrows, which
    // have a size of their own. In (0, 0, 10, 6) an arrow pointing down runs from (0, 0) and (10,
    // 0) to its tip at (5, 6).
    CGRect b = CGRectStandardize(*inBounds);
    CGFloat minX = CGRectGetMinX(b), maxX = CGRectGetMaxX(b), midX = MidX(b);
    CGFloat minY = CGRectGetMinY(b), maxY = CGRectGetMaxY(b), midY = MidY(b);
    // The tip, then the two ends of the base, in the y-down space.
    CGPoint corners[3];
    switch (inDrawInfo->orientation) {
    case kThemeArrowLeft:
        corners[0] = {minX, midY}, corners[1] = {maxX, minY}, corners[2] = {maxX, maxY};
        break;
    case kThemeArrowRight:
        corners[0] = {maxX, midY}, corners[1] = {minX, minY}, corners[2] = {minX, maxY};
        break;
    case kThemeArrowUp:
        corners[0] = {midX, minY}, corners[1] = {minX, maxY}, corners[2] = {maxX, maxY};
        break;
    default:
        corners[0] = {midX, maxY}, corners[1] = {minX, minY}, corners[2] = {maxX, minY};
        break;
    }
    // Pressed looks the same as active; the other states get the pale ink.
    bool dark = inDrawInfo->state == kThemeStateActive || inDrawInfo->state == kThemeStatePressed;
    CGFloat ink = dark ? 0.2 : 0.65;
    // Saved and restored so that the fill colour set here does not leak into the caller's drawing.
    CGContextSaveGState(inContext);
    CGContextSetRGBFillColor(inContext, ink, ink, ink, 1);
    CGContextBeginPath(inContext);
    CGContextMoveToPoint(inContext, corners[0].x, corners[0].y);
    CGContextAddLineToPoint(inContext, corners[1].x, corners[1].y);
    CGContextAddLineToPoint(inContext, corners[2].x, corners[2].y);
    CGContextClosePath(inContext);
    CGContextFillPath(inContext);
    CGContextRestoreGState(inContext);
    return noErr;
}
