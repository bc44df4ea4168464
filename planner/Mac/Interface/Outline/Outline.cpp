/*
 * Shows a document's tasks as an indented, collapsible list and changes them by mouse, keys,
 * commands and drops. mVisibility holds which sections are collapsed, and the cursor built on it
 * in the constructor yields the visible rows. Commands that change tasks, or fold the whole
 * outline, go through the context's Perform as actions, while a single triangle flips mVisibility
 * directly and lays the rows out again. During a drag GetNearestDropPosition serves both the
 * snapped image and the final move, so both start from the same place.
 */
#include "Mac/Interface/Outline/Outline.h"

#include "Engine/Context.h"
#include "Engine/MoveTaskAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/OutlineWalk.h"
#include "Engine/VisibleWishCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Drawing/Shape.h"
#include "Interface/Events/DragData.h"
#include "Interface/Events/DragTask.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Common/ImportProgress.h"
#include "Mac/Interface/Outline/MWDragData.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"

#include <Carbon/Menus.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/TextCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// Half a whole number of pixels, rounded toward zero: positions stay on the
// layout's pixel grid.
constexpr std::int32_t HalfPixels(std::int32_t pixels) {
    return pixels / 2;
}
// The rows shown go down to level 8; display level 1 is the tasks that are
// neither deleted nor archived.
constexpr int kMaxLevel = 8;
constexpr VisibleWishCursor::DisplayLevel kDisplayLevel = VisibleWishCursor::kHideArchived;
constexpr UInt32 kCommandKey = 0x100;
// The auto-scroll steps' first delay and interval, in seconds.
constexpr double kAutoScrollInterval = 0.1;

// For the drag calls whose failure must end the operation. The optional text flavours in
// AddDragFlavors ignore their status instead.
void ThrowIfDragError(OSErr status) {
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, status);
    }
}

void SetMenuItemEnabled(const HICommand& command, bool enabled) {
    if (enabled) {
        EnableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
    } else {
        DisableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
    }
}
} // namespace

// ---- Undoable steps ----

class Outline::CollapseAllAction : public Action {
public:
    // mSaved is only a placeholder until Do fills it. The scroll offset is taken now, while the
    // rows are still those from before the step.
    CollapseAllAction(Outline& outline, bool collapse)
        : mOutline(outline)
        , mSaved(outline.GetContext())
        , mScroll(outline.GetScrollOffset())
        , mCollapse(collapse) {}
    // The set is saved as the step is done. Expanding hands it over whole
    // rather than copying it. The visibility tells its monitors once for
    // the whole set; the list hears it through its cursor and lays the
    // rows out then, once.
    void Do() override {
        if (mCollapse) {
            mSaved = mOutline.mVisibility;
            mOutline.mVisibility.CollapseAll();
        } else {
            mOutline.mVisibility.ExpandAllSavingTo(mSaved);
        }
    }
    // Saves nothing: mSaved still holds the state from before Do, because Undo copies it back and
    // does not hand it over.
    void Redo() override {
        if (mCollapse) {
            mOutline.mVisibility.CollapseAll();
        } else {
            mOutline.mVisibility.ExpandAll();
        }
    }
    void Undo() override {
        // The visibility goes back first, because the scroll offset is then clamped to the rows
        // that belong to it.
        mOutline.mVisibility = mSaved;
        mOutline.RestoreScrollOffset(mScroll);
    }

private:
    Outline& mOutline;
    WishVisibility mSaved;
    std::int32_t mScroll;
    bool mCollapse;
};

class Outline::ExpandAllAction : public Outline::CollapseAllAction {
public:
    explicit ExpandAllAction(Outline& outline)
        : CollapseAllAction(outline, false) {}
};

// Opens the sections that hide a task and scrolls to it, as a step that can be undone. Unlike
// CollapseAllAction it saves the visibility when it is constructed, so make it directly before Do.
class Outline::MakeWishVisibleAction : public Action {
public:
    MakeWishVisibleAction(Outline& outline, Wish wish)
        : mOutline(outline)
        , mWish(std::move(wish))
        , mSaved(outline.GetContext())
        , mScroll(outline.GetScrollOffset()) {
        mSaved = outline.mVisibility;
    }
    void Do() override { mOutline.MakeWishVisible(mWish); }
    void Redo() override { Do(); }
    void Undo() override {
        mOutline.mVisibility = mSaved;
        mOutline.SetScrollOffset(mScroll);
    }

private:
    Outline& mOutline;
    Wish mWish;
    WishVisibility mSaved;
    std::int32_t mScroll;
};

// Joins the duplication and the showing of the copy into one step, so that a single Undo takes
// back both.
class Outline::DuplicateAction : public Action {
public:
    DuplicateAction(Outline& outline, const Wish& wish)
        : mDuplicate(outline.GetContext(), wish)
        , mOutline(outline) {}
    void Do() override {
        mDuplicate.Do();
        // Made here and not in the constructor, because the copy it is to show comes from the
        // duplication just done.
        mVisible = std::make_unique<MakeWishVisibleAction>(mOutline, mDuplicate.GetCopy());
        mVisible->Do();
    }
    void Redo() override {
        mDuplicate.Redo();
        if (mVisible) {
            mVisible->Redo();
        }
    }
    void Undo() override {
        // The copy goes first, so the visibility and the scroll offset are put back on an outline
        // that no longer contains it.
        mDuplicate.Undo();
        if (mVisible) {
            mVisible->Undo();
        }
    }
    // The visibility step exists only once the duplication has been done:
    // a step committed or rolled back before that has nothing more to pass.
    void Commit() override {
        mDuplicate.Commit();
        if (mVisible) {
            mVisible->Commit();
        }
    }
    void Rollback() override {
        mDuplicate.Rollback();
        if (mVisible) {
            mVisible->Rollback();
        }
    }

private:
    DuplicateWishSectionAction mDuplicate;
    std::unique_ptr<MakeWishVisibleAction> mVisible;
    Outline& mOutline;
};

// ---- Construction ----

Outline::Outline(MacFramework::Control& parent, MerrowDocument& document,
                 MacFramework::ScrollBar& scrollBar)
    : WishList(parent, document, scrollBar, 0)
    , mOutlineDocument(document)
    , mVisibility(document.GetDataSet())
    , mAutoScrollTimer(fastdelegate::FastDelegate0<void>(this, &Outline::AutoScrollStep)) {
    // The base class gets its cursor here and not through its constructor: the cursor is given
    // mVisibility, a member that is built only after the base.
    FinishConstruction(std::make_unique<VisibleWishCursor>(document.GetDataSet(), kMaxLevel,
                                                           mVisibility, kDisplayLevel));
    // The indentation centres a child's bullet under its parent's check box. With a row height of
    // 18, a gap of 4 and a check box 16 wide, the bullet is 14 and the indentation 18 + (16 - 14)
    // / 2 = 19. The child's bullet is then centred at 19 + 7 = 26, and the parent's box, which
    // starts at 14 + 4 = 18, at 18 + 8 = 26.
    mBulletSize = mRowHeight - mWidgetGap;
    mIndentation = mRowHeight + (mCheckBoxWidth - mBulletSize) / 2;
    // Carbon sends drag events to a control only once tracking has been enabled for it.
    SetControlDragTrackingEnabled(GetControlRef(), true);
}

Outline::~Outline() {
    // The timer's delegate holds a bare pointer to this outline, so it must not fire once
    // destruction has begun.
    mAutoScrollTimer.StopTimer();
}

// ---- Layout ----

void Outline::CompleteRefresh() {
    // The rows are laid out before the text field, which has its place in one of them.
    PositionWishes();
    PositionTextField();
    Invalidate();
}

void Outline::RestoreScrollOffset(std::int32_t offset) {
    // Set directly, then clamped to the rows as laid out: an undo records
    // no scrolling of its own.
    mScrollOffset = offset;
    SetScrollOffset(offset);
    UpdateScrollBar();
    PositionTextField();
    Invalidate();
}

void Outline::SetWishVisibility(const WishVisibility& visibility) {
    mVisibility = visibility;
}

// Folds or unfolds the selected task's section. It does not go through Perform, so it makes no
// undoable step. When CollapseExpand reports no change, nothing is laid out again.
void Outline::ToggleTriangle() {
    const Wish selected = SelectedTask();
    if (selected && mVisibility.CollapseExpand(selected)) {
        PositionWishes();
        PositionTextField();
        Invalidate();
    }
}

bool Outline::MakeWishVisible(Wish wish) {
    if (!wish) {
        return false;
    }
    // An empty rectangle means that the task has no row at present, as when one of its ancestors
    // is collapsed.
    if (CGRectIsEmpty(GetWishBounds(wish.GetWishID()))) {
        bool expanded = false;
        // Climbs from the parent to the top and opens only the ancestors that are collapsed; the
        // task's own section stays as it is. An ancestor already open must be skipped, because
        // CollapseExpand toggles and would close it.
        for (OutlineWalk ancestor(wish->Parent()); ancestor; ancestor.MoveTo(ancestor->Parent())) {
            if (mVisibility.GetWishBulletType(*ancestor) == kBulletCollapsed) {
                mVisibility.CollapseExpand(*ancestor);
                expanded = true;
            }
        }
        // The rows must be laid out anew before the base class is asked to show the task, which
        // had no row until now.
        if (expanded) {
            CompleteRefresh();
        }
    }
    return WishList::MakeWishVisible(wish);
}

void Outline::SelectedWish(Wish wish) {
    WishList::SelectedWish(wish);
    // A Find leaves the selection in one of the task's two text fields: the
    // hit is shown, even inside a collapsed section or behind another tab.
    const Selection::Field field = GetContext().GetSelection().GetField();
    if (wish && (field == 1 || field == 2)) {
        Reveal();
        MakeWishVisible(wish);
    }
}

// The column is there for the whole outline or not at all: one annotated task shifts the rows of
// all the others too, which keeps the bullets of a level in line.
std::int32_t Outline::AnnotationWidth() const {
    return GetContext().HasAnyWishAnnotations() ? mConflictIconSize : 0;
}

// From the left a row holds the margin, the annotation column, the indent, the bullet, a gap and
// the check box. With an indentation of 19, a bullet of 14, a gap of 4 and no annotations, a task
// at level 3 has an indent of 38, its bullet at kMargin + 38 and its check box at kMargin + 56.
// GetNearestDropPosition and GetNearestDropLocation use the same sum for the bullet and must
// change together with it.
bool Outline::GetWidgetBounds(const Wish& wish, const CGRect& row, WidgetCode code,
                              CGRect& bounds) {
    const float left = float(row.origin.x);
    const float top = float(row.origin.y);
    const std::int32_t annotation =
        wish->GetContext().HasAnyWishAnnotations() ? mConflictIconSize : 0;
    const std::int32_t indent = (wish->GetLevel() - 1) * mIndentation;
    switch (code) {
    case kName: {
        const bool exists = WishList::GetWidgetBounds(wish, row, code, bounds);
        // The base class knows nothing of levels here, so its name rectangle is moved right by the
        // indent, the bullet and a gap, and narrowed by as much. In a narrow view a deep level
        // could use up more than the width, which therefore stops at 0.
        const float shift = float(indent + mBulletSize + mWidgetGap);
        bounds.origin.x += shift;
        bounds.size.width = std::max(0.0f, float(bounds.size.width) - shift);
        return exists;
    }
    case kSubclassWidget:
        bounds =
            CGRectMake(left + float(kMargin + annotation + indent),
                       top + float(HalfPixels(mWidgetGap)), float(mBulletSize), float(mBulletSize));
        return true;
    case kCheckBox:
        bounds = CGRectMake(left + float(kMargin + annotation + indent + mBulletSize + mWidgetGap),
                            top + float(HalfPixels(mRowHeight - mCheckBoxHeight)),
                            float(mCheckBoxWidth), float(mCheckBoxHeight));
        return true;
    case kConflictIcon:
        // Without annotations the icon gets an empty rectangle and the answer false, so that there
        // is nothing to draw or to hit.
        if (annotation == 0) {
            bounds = CGRectMake(left + float(kMargin), top, 0, 0);
            return false;
        }
        bounds = CGRectMake(left + float(kMargin), top + float(HalfPixels(mRowHeight - annotation)),
                            float(annotation), float(annotation));
        return true;
    default:
        return WishList::GetWidgetBounds(wish, row, code, bounds);
    }
}

void Outline::DrawWidget(CGContextRef context, WidgetCode code, const CGRect& bounds,
                         const Wish& wish, const Wish& governing, Time now, RGBColor& background) {
    if (code != kSubclassWidget) {
        WishList::DrawWidget(context, code, bounds, wish, governing, now, background);
        return;
    }
    const CGRect r = CGRectInset(bounds, 1, 1);
    const RGBColor color = GetRowPainter().GetWishColor(wish);
    // QuickDraw colour components run from 0 to 65535, those of Quartz from 0 to 1.
    CGContextSetRGBFillColor(context, color.red / 65535.0, color.green / 65535.0,
                             color.blue / 65535.0, 1.0);
    const double x0 = r.origin.x;
    const double y0 = r.origin.y;
    const double x1 = x0 + r.size.width;
    const double y1 = y0 + r.size.height;
    // y grows downward in the view, so type 1 is a triangle pointing down and type 2 one pointing
    // right. Other types get a round dot.
    switch (int(mVisibility.GetWishBulletType(wish))) {
    case 1:
        CGContextBeginPath(context);
        CGContextMoveToPoint(context, x0, y0);
        CGContextAddLineToPoint(context, x1, y0);
        CGContextAddLineToPoint(context, (x0 + x1) / 2, y1);
        CGContextClosePath(context);
        CGContextFillPath(context);
        break;
    case 2:
        CGContextBeginPath(context);
        CGContextMoveToPoint(context, x0, y0);
        CGContextAddLineToPoint(context, x1, (y0 + y1) / 2);
        CGContextAddLineToPoint(context, x0, y1);
        CGContextClosePath(context);
        CGContextFillPath(context);
        break;
    default: {
        // The radius is rounded down and the centre to a whole pixel, so the dot's edges fall on
        // whole pixels. A rectangle 13 wide at x 10 gives radius 6 and centre 17, and the dot
        // reaches from 11 to 23.
        const double radius = std::floor(r.size.width / 2);
        const double cx = std::round(x0 + r.size.width / 2);
        const double cy = std::round(y0 + r.size.height / 2);
        CGContextFillEllipseInRect(context,
                                   CGRectMake(cx - radius, cy - radius, 2 * radius, 2 * radius));
        break;
    }
    }
}

void Outline::DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                                MacFramework::RedrawRegion& region) {
    WishList::DrawCustomControl(bounds, context, part, region);
    // Drawn after the rows, so that they do not cover the highlight.
    if (mDragHighlight) {
        DrawStandardDragHilite(context);
    }
}

// ---- Mouse and keys ----

OSStatus Outline::TrackMouse(const CGPoint& where, UInt32 modifiers) {
    WishID id = 0;
    CGRect bullet{};
    if (FindWidget(where, id, bullet) != kSubclassWidget) {
        return WishList::TrackMouse(where, modifiers);
    }
    const Wish wish = GetContext().FindWish(id);
    if (!wish) {
        return noErr;
    }
    // The loop below keeps control until the mouse is released or leaves the bullet, so the edit
    // field is put away and waiting drawing is done first.
    if (FieldHasFocus()) {
        HideField();
    }
    UpdateNow();
    CGPoint mouse = where;
    for (;;) {
        const MouseTrackingResult result = TrackMouseInView(mouse, kEventDurationForever);
        if (!CGRectContainsPoint(bullet, mouse)) {
            // The selection must come before the DragTask: AddDragFlavors, ComputeDragRegion and
            // DrawDragImage all work on the selected task. The drag is given the point of the
            // press, not the point where the mouse left the bullet.
            SelectAndHideField(wish);
            MacFramework::DragTask drag(*this, where, modifiers);
            return noErr;
        }
        if (result == kMouseTrackingMouseUp) {
            break;
        }
    }
    // The flag is put back to its former value and not simply to false, so a caller that had
    // already raised it keeps it raised.
    const bool keep = mSuppressReveal;
    mSuppressReveal = true;
    const bool changed = mVisibility.CollapseExpand(wish);
    mSuppressReveal = keep;
    if (changed) {
        PositionWishes();
        PositionTextField();
        Invalidate();
    } else {
        // With nothing to fold, a click on the bullet selects the task.
        SelectAndHideField(wish);
    }
    return noErr;
}

// Returns whether keys are left to be handled further. Minus folds the selected section and plus
// or equals unfolds it; these characters are taken out of the text even when they change nothing.
bool Outline::FilterKey(MacFramework::Control& target, std::u16string& keys, UInt32& modifiers) {
    // Passed on untouched: keys sent to the outline itself while its field has the focus, and keys
    // with Command held down.
    if ((FieldHasFocus() && &target == this) || (modifiers & kCommandKey) != 0) {
        return true;
    }
    if (!WishList::FilterKey(target, keys, modifiers)) {
        return false;
    }
    // While a name is being typed, plus, minus and equals are ordinary characters.
    if (&target == &GetTextField()) {
        return !keys.empty();
    }
    std::u16string left;
    for (const char16_t key : keys) {
        // The selection and its bullet are read anew for each key, because the key before may have
        // changed them: "-+" on an expanded task collapses it and expands it again.
        const Wish selected = SelectedTask();
        if (key == u'-') {
            if (selected && mVisibility.GetWishBulletType(selected) == kBulletExpanded) {
                ToggleTriangle();
            }
        } else if (key == u'+' || key == u'=') {
            if (selected && mVisibility.GetWishBulletType(selected) == kBulletCollapsed) {
                ToggleTriangle();
            }
        } else {
            left.push_back(key);
        }
    }
    keys = left;
    return !keys.empty();
}

// ---- Commands ----

Wish Outline::SelectedTask() const {
    return GetContext().GetSelectedWish();
}

// The one rule for both the menu's state and the carrying out: UpdateMenuCommandStatus and
// ProcessCommand ask here. The test for a selection stands first in each condition, so CanDo is
// not asked about an empty task.
bool Outline::IsCommandEnabled(UInt32 command, const Wish& selected) const {
    switch (command) {
    case 'Expa':
        return selected && mVisibility.GetWishBulletType(selected) == kBulletCollapsed;
    case 'Coll':
        return selected && mVisibility.GetWishBulletType(selected) == kBulletExpanded;
    case 'ClAl':
    case 'ExAl':
    case 'ImEx':
        return true;
    case 'Dupl':
        return bool(selected);
    case 'MvUp':
        return selected && MoveTaskUpAction::CanDo(selected);
    case 'MvDn':
        return selected && MoveTaskDownAction::CanDo(selected);
    case 'MvLf':
        return selected && MoveTaskLeftAction::CanDo(selected);
    case 'MvRt':
        return selected && MoveTaskRightAction::CanDo(selected);
    default:
        return false;
    }
}

OSStatus Outline::UpdateMenuCommandStatus(const HICommand& command) {
    const Wish selected = SelectedTask();
    switch (command.commandID) {
    case 'Dupl':
        // Without a selected task the base class decides, as it does in ProcessCommand, so the
        // menu item and the command stay in agreement.
        if (!selected) {
            break;
        }
        SetMenuItemTextWithCFString(
            command.menu.menuRef, command.menu.menuItemIndex,
            String::Localized("Duplicate Task", "Duplicate task menu item").Get());
        SetMenuItemEnabled(command, true);
        return noErr;
    case 'Expa':
    case 'Coll':
    case 'ClAl':
    case 'ExAl':
    case 'ImEx':
    case 'MvUp':
    case 'MvDn':
    case 'MvLf':
    case 'MvRt':
        SetMenuItemEnabled(command, IsCommandEnabled(command.commandID, selected));
        return noErr;
    default:
        break;
    }
    return WishList::UpdateMenuCommandStatus(command);
}

OSStatus Outline::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    DesktopContext& context = GetContext();
    const Wish selected = SelectedTask();
    const UInt32 code = command.commandID;
    // This switch only sorts: the commands listed go on below, the others go to the base class. A
    // new command of the outline must be added here, to the second switch, to IsCommandEnabled and
    // to UpdateMenuCommandStatus; left out of IsCommandEnabled, it would silently do nothing.
    switch (code) {
    case 'Expa':
    case 'Coll':
    case 'ClAl':
    case 'ExAl':
    case 'ImEx':
    case 'MvUp':
    case 'MvDn':
    case 'MvLf':
    case 'MvRt':
        break;
    case 'Dupl':
        if (!selected) {
            return WishList::ProcessCommand(command, modifiers);
        }
        break;
    default:
        return WishList::ProcessCommand(command, modifiers);
    }
    // A command may come without a menu update before it (a script, a key
    // after a change): the rule is checked again, and a failing one does
    // nothing.
    if (!IsCommandEnabled(code, selected)) {
        return noErr;
    }
    switch (code) {
    case 'Expa':
    case 'Coll':
        ToggleTriangle();
        break;
    case 'ClAl':
        context.Perform(String::Localized("Collapse All", "menu item Collapse All"),
                        std::make_unique<CollapseAllAction>(*this, true));
        break;
    case 'ExAl':
        context.Perform(String::Localized("Expand All", "menu item Expand All"),
                        std::make_unique<ExpandAllAction>(*this));
        break;
    case 'ImEx':
        InsertFileDialog();
        break;
    case 'Dupl':
        context.Perform(String::Localized("Duplicate Task", "Duplicate task menu item"),
                        std::make_unique<DuplicateAction>(*this, selected));
        break;
    case 'MvUp':
        context.Perform(String::Localized("Move Task Up", ""),
                        std::make_unique<MoveTaskUpAction>(selected));
        // The move may have put the task inside a collapsed section. Opening that section happens
        // after Perform and is not part of the undoable step; the same goes for the three moves
        // below.
        MakeWishVisible(selected);
        break;
    case 'MvDn':
        context.Perform(String::Localized("Move Task Down", ""),
                        std::make_unique<MoveTaskDownAction>(selected));
        MakeWishVisible(selected);
        break;
    case 'MvLf':
        context.Perform(String::Localized("Move Task Left", ""),
                        std::make_unique<MoveTaskLeftAction>(selected));
        MakeWishVisible(selected);
        break;
    case 'MvRt':
        context.Perform(String::Localized("Move Task Right", ""),
                        std::make_unique<MoveTaskRightAction>(selected));
        MakeWishVisible(selected);
        break;
    default:
        break;
    }
    return noErr;
}

// ---- Dragging out ----

String Outline::GetSectionAsText(const Wish& wish) {
    std::basic_string<UniChar> text;
    const int level = wish->GetLevel();
    // The walk follows the outline's order, so the first later task at the same level or a higher
    // one ends the section. The first test lets the starting task itself through, as its level is
    // not greater than its own.
    for (OutlineWalk task(wish); task && (*task == wish || task->GetLevel() > level);
         task.MoveTo(task->NextExisting())) {
        text.append(std::size_t(std::max(0, task->GetLevel() - 1)), UniChar('\t'));
        text += std::basic_string<UniChar>(GetWishName(*task));
        text.push_back(UniChar('\r'));
    }
    return String(text);
}

void Outline::AddDragFlavors(MacFramework::DragTask& task) {
    const Wish selected = SelectedTask();
    if (!selected) {
        // Throws instead of returning, so that no drag goes on without an item in it.
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, dragNotAcceptedErr);
    }
    const DragItemRef item = 0;
    const String text = GetSectionAsText(selected);
    const std::basic_string<UniChar> units(text);
    // The size counts bytes: 10 UTF-16 units are 20. Unicode text is the main text form, so a
    // failure here ends the drag.
    ThrowIfDragError(AddDragItemFlavor(task.mDragRef, item, 'utxt', units.data(),
                                       Size(units.size() * sizeof(UniChar)), 0));
    // The two older text forms are a courtesy to receivers that lack
    // Unicode: a failure leaves them out.
    const CFStringEncoding smallest = CFStringGetSmallestEncoding(text.Get());
    ScriptCode script = 0;
    LangCode language = 0;
    if (RevertTextEncodingToScriptInfo(smallest, &script, &language, nullptr) == noErr) {
        // 'itxt' data begins with the script code and the language code, 2 bytes each, and the
        // encoded text follows from byte 4.
        std::string bytes(4, '\0');
        const std::uint16_t codes[2] = {std::uint16_t(script), std::uint16_t(language)};
        std::memcpy(bytes.data(), codes, 4);
        bytes += text.to_string(smallest);
        AddDragItemFlavor(task.mDragRef, item, 'itxt', bytes.data(), Size(bytes.size()),
                          flavorSenderTranslated);
    }
    const std::string roman = text.to_string(kCFStringEncodingMacRoman);
    AddDragItemFlavor(task.mDragRef, item, 'TEXT', roman.data(), Size(roman.size()),
                      flavorSenderTranslated);
    // This is the record MWDragData reads back on a drop; the text flavours serve other receivers.
    WishDragRecord(selected).AddToDrag(task.mDragRef, item);
    CGRect bullet{};
    // The item's bounds are those of the bullet and not of the row, because DraggedBulletPosition
    // later takes their top left corner as the place of the dragged bullet.
    GetWidgetBounds(selected, GetWishBounds(selected.GetWishID()), kSubclassWidget, bullet);
    Rect global{};
    ViewToGlobalCoordinates(bullet, global);
    ThrowIfDragError(SetDragItemBounds(task.mDragRef, item, &global));
}

void Outline::ComputeDragRegion(MacFramework::DragTask&, Vantrell::MutableShape& region) {
    if (const Wish selected = SelectedTask()) {
        region = GetWishBounds(selected.GetWishID());
    }
}

bool Outline::DrawDragImage(CGContextRef context, MacFramework::DragTask&, const CGRect& bounds) {
    if (const Wish selected = SelectedTask()) {
        DrawWish(context, selected, bounds, bounds, Wish(), Time::Now(), true);
    }
    return true;
}

// ---- Dropping ----

bool Outline::DragIsAcceptable(DragRef drag) {
    // A task of another data set is refused, since DragReceive moves the task within this one
    // context. The drop methods rely on this test when they read the dragged task without checking
    // it again.
    return MWDragData(drag).IsWishFromContext(GetContext());
}

void Outline::DragEnter(DragRef) {
    mDragHighlight = true;
    Invalidate();
}

void Outline::DragLeave(DragRef) {
    // Once the pointer is outside, no DragWithin comes to stop the timer, so the rows would go on
    // scrolling.
    StopAutoScroll();
    mDragHighlight = false;
    Invalidate();
}

CGPoint Outline::DraggedBulletPosition(DragRef drag) const {
    Rect global{};
    const DragItemRef item = MacFramework::DragData(drag).GetItemRef(0);
    ThrowIfDragError(GetDragItemBounds(drag, item, &global));
    // QuickDraw's Point has the vertical coordinate first, hence top before left.
    Point corner{global.top, global.left};
    CGPoint view{};
    GlobalToViewCoordinates(corner, view);
    return view;
}

// Finds the task the dragged one would follow, and the level it would get there. An empty task
// with level 1 means the top of the outline. The level follows from how far right the bullet is
// held and is then limited by the neighbouring rows and the greatest depth.
void Outline::GetNearestDropPosition(DragRef drag, Wish& after, int& level) {
    CGRect view{};
    GetSelfRelativeBounds(view);
    CGPoint p = DraggedBulletPosition(drag);
    // A bullet pulled out past the left edge still counts for the row at its height.
    p.x = std::max(p.x, view.origin.x);
    after = Wish();
    level = 1;
    CGRect row{};
    WishID id = FindWish(p, row);
    // The search moves a copy, so the list's own cursor stays where it is.
    std::unique_ptr<WishCursor> cursor = mCursor->Clone();
    // No row here, yet not above the view: the bullet is below the rows, and the last visible task
    // is taken. Above the view the id stays 0, which leads to the top of the outline.
    if (id == 0 && p.y >= view.origin.y) {
        cursor->GotoLast();
        id = cursor->GetWish() ? cursor->GetWish().GetWishID() : 0;
    }
    if (id == 0) {
        return;
    }
    after = GetContext().FindWish(id);
    const Wish dragged = MWDragData(drag).GetWish();
    // A section cannot be put behind itself or behind a task inside it, so the visible row before
    // the section takes that place. If the section comes first there is none, and the result is
    // the top.
    if (after->IsInSection(dragged)) {
        cursor->Goto(dragged.GetWishID());
        cursor->Prev();
        after = cursor->GetWish();
        if (!after) {
            return;
        }
    }
    const std::int32_t annotation = AnnotationWidth();
    // Half an indentation is added so that the cut to a whole number picks the nearest level. With
    // an indentation of 19, a bullet 30 to the right of the level 1 place gives (9 + 30) / 19 = 2,
    // thus level 3, whose place at 38 is nearer than that of level 2 at 19.
    const double x = double(HalfPixels(mIndentation)) + p.x - view.origin.x;
    level = int((x - double(annotation + kMargin)) / double(mIndentation)) + 1;
    // At most one level deeper than the task before it, as its child.
    level = std::min(level, after->GetLevel() + 1);
    cursor->Goto(after.GetWishID());
    cursor->Next();
    Wish next = cursor->GetWish();
    // The dragged section will be gone from its old place, so the task that counts as following is
    // the one after the whole section.
    if (next == dragged) {
        next = dragged->LastWishInSection()->NextExisting();
    }
    // At least as deep as the task that follows, which would otherwise become a child of the
    // dropped one. Behind a task at level 2 whose child at level 3 comes next, only level 3 is
    // left.
    level = std::max(level, next ? int(next->GetLevel()) : 1);
    const int levels = dragged->LevelsInSection();
    // LevelsInSection counts the dragged task's own level too. A section of 3 levels can start at
    // level 8 + 1 - 3 = 6 at the deepest and then fills levels 6, 7 and 8.
    if (level + levels > kMaxLevel) {
        level = kMaxLevel + 1 - levels;
    }
}

// Turns the drop position back into a point of the view: the top left corner the dragged bullet
// would have there. Half a bullet is taken from the row's lower edge, which centres the bullet on
// the line between two rows; for the top of the outline the view's upper edge stands in for that
// line.
CGPoint Outline::GetNearestDropLocation(DragRef drag) {
    CGRect view{};
    GetSelfRelativeBounds(view);
    Wish after;
    int level = 1;
    GetNearestDropPosition(drag, after, level);
    const float annotation = float(AnnotationWidth());
    if (!after) {
        return CGPointMake(view.origin.x + kMargin + annotation,
                           view.origin.y - float(HalfPixels(mBulletSize)));
    }
    const CGRect row = GetWishBounds(after.GetWishID());
    return CGPointMake(view.origin.x + kMargin + annotation + float((level - 1) * mIndentation),
                       CGRectGetMaxY(row) - float(HalfPixels(mBulletSize)));
}

// Returns false when the rows cannot move further in that direction, which tells the callers to
// stop the timer.
bool Outline::ScrollOneLine(int direction) {
    const std::int32_t offset = GetScrollOffset();
    // Downward, the step is cut at the maximum: from 30 with a line of 18 and a maximum of 40 it
    // goes to 40. The outer max keeps an offset already beyond the maximum where it is, so
    // scrolling down never moves the rows back up: from 50 the result stays 50.
    const std::int32_t target =
        direction < 0
            ? std::max(0, offset - GetScrollLineSize())
            : std::max(offset, std::min(offset + GetScrollLineSize(), GetMaximumScrollPosition()));
    if (target == offset) {
        return false;
    }
    SetScrollOffset(target);
    UpdateScrollBar();
    PositionTextField();
    UpdateNow();
    return true;
}

void Outline::StartAutoScroll(int direction) {
    mAutoScrollDirection = direction;
    mAutoScrollTimer.StartTimer(kAutoScrollInterval, kAutoScrollInterval);
}

// The direction goes back to 0 too, so that DragWithin takes the next stay in a zone as a new
// entry.
void Outline::StopAutoScroll() {
    mAutoScrollDirection = 0;
    mAutoScrollTimer.StopTimer();
}

void Outline::AutoScrollStep() {
    if (mAutoScrollDirection < 0) {
        DragAutoScrollUp();
    } else if (mAutoScrollDirection > 0) {
        DragAutoScrollDown();
    }
}

void Outline::DragAutoScrollUp() {
    // At the end of the rows the timer has nothing more to do. If the pointer stays in the zone,
    // DragWithin tries again itself.
    if (!ScrollOneLine(-1)) {
        StopAutoScroll();
    }
}

void Outline::DragAutoScrollDown() {
    if (!ScrollOneLine(1)) {
        StopAutoScroll();
    }
}

// Does two things at each report of the drag: it scrolls while the mouse is near the upper or
// lower edge, and it snaps the dragged image to the place where a drop would go.
void Outline::DragWithin(DragRef drag) {
    CGRect view{};
    GetSelfRelativeBounds(view);
    Point mouse{};
    Point pinned{};
    ThrowIfDragError(GetDragMouse(drag, &mouse, &pinned));
    CGPoint m{};
    GlobalToViewCoordinates(mouse, m);
    const double top = view.origin.y + kScrollZone;
    const double bottom = CGRectGetMaxY(view) - kScrollZone;
    // The real mouse is tested and not the pinned one, which SetDragMouse below moves. In a view
    // too low for two separate zones the upper one wins, as it is tested first.
    const int zone = m.y <= top ? -1 : (m.y >= bottom ? 1 : 0);
    if (zone == 0) {
        StopAutoScroll();
    } else if (zone != mAutoScrollDirection) {
        // Within comes with every move and while the pointer rests: the
        // line at once is for entering the zone only, the timer steps after.
        if (ScrollOneLine(zone)) {
            StartAutoScroll(zone);
        } else {
            StopAutoScroll();
        }
    }
    // The image follows the snapped place: the pinned mouse keeps its
    // offset from the dragged bullet.
    CGPoint pinnedView{};
    GlobalToViewCoordinates(pinned, pinnedView);
    const CGPoint bullet = DraggedBulletPosition(drag);
    // Asked for after the scrolling above, so the place fits the rows as they now stand.
    const CGPoint location = GetNearestDropLocation(drag);
    Point global{};
    // With the pinned mouse at x 105, the bullet at 100 and the snapped place at 81, the mouse is
    // put at 81 + 5 = 86, which brings the bullet to 81.
    ViewToGlobalCoordinates(
        CGPointMake(location.x + (pinnedView.x - bullet.x), location.y + (pinnedView.y - bullet.y)),
        global);
    SetDragMouse(drag, global);
}

OSStatus Outline::DragReceive(DragRef drag) {
    StopAutoScroll();
    mDragHighlight = false;
    Invalidate();
    Wish after;
    int level = 1;
    GetNearestDropPosition(drag, after, level);
    const Wish dragged = MWDragData(drag).GetWish();
    if (after) {
        // A collapsed task stands for its whole hidden section, so the drop goes behind the last
        // task in it. Put directly behind the collapsed task, the dropped one would land before
        // its hidden children.
        if (mVisibility.GetWishBulletType(after) == kBulletCollapsed) {
            after = after->LastWishInSection();
        }
        after = after->CorrectDropPosition(dragged, level);
    }
    // With an empty task in after, the section moves to the top of the outline.
    GetContext().Perform(String::Localized("Drag Task", "Drag Task"),
                         std::make_unique<MoveTaskAction>(GetContext(), dragged, after, level));
    return noErr;
}

// ---- Inserting files ----

namespace {
// The foreign outline databases the exchange conversion reads, known by
// their extensions only.
const VantPlatform::FileType& DatabaseFile() {
    static const VantPlatform::FileType type(
        String::Localized("Outline database", "name of .ofocus file type"), ".ofocus", "", 0, 0);
    return type;
}
const VantPlatform::FileType& DatabaseBackup() {
    static const VantPlatform::FileType type(
        String::Localized("Outline database backup", "name of .ofocus-backup file type"),
        ".ofocus-backup", "", 0, 0);
    return type;
}
const VantPlatform::FileType& DatabaseArchive() {
    static const VantPlatform::FileType type(
        String::Localized("Outline database archive", "name of .ofocus-archive file type"),
        ".ofocus-archive", "", 0, 0);
    return type;
}
} // namespace

void Outline::InsertFileDialog() {
    using VantPlatform::FileType;
    // Files only, aliases resolved: the dialog's defaults.
    MacFramework::NavigationDialog dialog(*this, 0);
    dialog.DisplayChooseFileDialog({&FileType::MerrowDocument(), &FileType::MerrowExchangeFile(),
                                    &FileType::MerrowSQLiteDocument(), &DatabaseFile(),
                                    &DatabaseBackup(), &DatabaseArchive(), &FileType::OPMLFile(),
                                    &FileType::GenericXMLFile()},
                                   'ImEx');
}

void Outline::ChooseFile(NavReplyRecord& reply) {
    SInt32 count = 0;
    if (AECountItems(&reply.selection, &count) != noErr) {
        return;
    }
    std::vector<std::filesystem::path> files;
    // Apple event lists count their items from 1.
    for (SInt32 i = 1; i <= count; ++i) {
        const AppleEventWrappers::Desc item(&reply.selection, i, typeFSRef);
        files.push_back(VantPlatform::FileSpecification(&item).AsPath());
    }
    InsertFiles(files);
}

// Each file is inserted by an action of its own, so each is a separate step for Undo. A file that
// fails does not keep the next ones from being tried.
void Outline::InsertFiles(const std::vector<std::filesystem::path>& files) {
    std::exception_ptr first;
    for (const std::filesystem::path& file : files) {
        // A long reading shows how far it is; stopped, it keeps what it
        // read, and the files after it are left. Each file's insert asks
        // its own questions.
        MerrowDocument::InsertErrorHandler errors;
        ImportProgress progress(
            errors, String::Format(String::Localized("Importing \u201C%@\u201D",
                                                     "title of the window of a long import"),
                                   String::UTF8(file.filename().string())));
        try {
            GetContext().Perform(
                String::Localized("Insert File", ""),
                std::make_unique<InsertExchangeFileAction>(GetContext(), file, progress));
        } catch (...) {
            // Only the first failure is kept and thrown after the loop; later ones are dropped.
            if (!first) {
                first = std::current_exception();
            }
        }
        // Tested after the catch, so that a stop also counts when the insert ended by throwing.
        if (progress.WasStopped()) {
            break;
        }
    }
    // The dialog shows what is thrown from its answer in a stop alert.
    if (first) {
        std::rethrow_exception(first);
    }
}

} // namespace Vantrell::Merrow::Interface
