/*
 * Turns each ambiguity in an ICalSyncChoices into a page of clickable answer rows and runs them in
 * a modal window. A click travels from Answer::TrackMouse into the page's Ambiguity, whose mChosen
 * is the state that the rows, the Next button and ProcessCommand read back. The pages hold
 * references into the caller's choices, so that object must outlive the window, and answers are
 * stored there at once rather than when the window ends. RunAsModalWindow blocks until Leave
 * stores a result and ends the loop, then closes the window.
 */
#include "Mac/Interface/Sync/ICalSyncChoicesDialog.h"

#include "Engine/WishRecord.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Text/TextFit.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/HIScrollView.h>
#include <Carbon/HITheme.h>
#include <Carbon/Icons.h>
#include <Carbon/MacWindows.h>

namespace Vantrell::Merrow::Interface {

using MacFramework::String;
using MacFramework::TextFontStyle;

namespace {

// A QuickDraw Rect lists top, left, bottom, right, so this is 600 wide and 400 high.
constexpr Rect kInitialBounds{100, 100, 500, 700};
constexpr float kWrappingWidth = 400;
// Two icons of this side and the gap of 32 between them make up the 160 by 64 that
// Icons::ComputeGeometry asks for; DrawArrow's coordinates assume the same layout.
constexpr float kIconSide = 64;
constexpr OSType kOwnCreator = 'Dara';
constexpr OSType kCalendarCreator = 'wrbt';

MacFramework::Geometry StretchingSpace() {
    MacFramework::Geometry space(0, 0);
    space.MakeVariableWidth();
    return space;
}

// A null calendar gives an empty string, so the format calls can pass a missing one without a
// check of their own.
String NameOf(const ICalCalendarReference& calendar) {
    return calendar ? MacFramework::ShortenedText(calendar->GetName()) : String();
}

String NameOf(const Wish& wish) {
    return wish ? MacFramework::ShortenedText(wish->GetName()) : String();
}

void AddRoundedRect(CGContextRef context, const CGRect& r, float radius) {
    CGContextBeginPath(context);
    // The path starts in the middle of an edge, not at a corner, because each arc call first draws
    // the straight run up to its tangent point. Starting at a corner would leave that corner
    // without its curve. CGContextBeginPath discards whatever path the context held before.
    CGContextMoveToPoint(context, (CGRectGetMinX(r) + CGRectGetWidth(r) / 2), CGRectGetMinY(r));
    CGContextAddArcToPoint(context, CGRectGetMaxX(r), CGRectGetMinY(r), CGRectGetMaxX(r),
                           CGRectGetMaxY(r), radius);
    CGContextAddArcToPoint(context, CGRectGetMaxX(r), CGRectGetMaxY(r), CGRectGetMinX(r),
                           CGRectGetMaxY(r), radius);
    CGContextAddArcToPoint(context, CGRectGetMinX(r), CGRectGetMaxY(r), CGRectGetMinX(r),
                           CGRectGetMinY(r), radius);
    CGContextAddArcToPoint(context, CGRectGetMinX(r), CGRectGetMinY(r), CGRectGetMaxX(r),
                           CGRectGetMinY(r), radius);
    CGContextClosePath(context);
}

// Draws the icon of the creator and type in the rect of a y-down context;
// an icon the system lacks is left out.
void DrawIcon(CGContextRef context, OSType creator, OSType type, const CGRect& rect) {
    IconRef icon = nullptr;
    if (GetIconRef(kOnSystemDisk, creator, type, &icon) != noErr || icon == nullptr) {
        return;
    }
    {
        Vantrell::Graphics::Scope scope(context);
        // Icons are plotted y-up, so the y axis is mirrored about the rect's own middle. For a
        // rect from 0 to 64 the sum is 64, so 0 and 64 change places and the icon stays in its
        // rect, upright.
        scope.Flip(0, static_cast<float>(CGRectGetMinY(rect) + CGRectGetMaxY(rect)));
        const RGBColor black{0, 0, 0};
        PlotIconRefInContext(context, &rect, kAlignNone, kTransformNone, &black,
                             kPlotIconRefNormalFlags, icon);
    }
    // GetIconRef handed over a reference that has to be given back; the early return above holds
    // none.
    ReleaseIconRef(icon);
}

} // namespace

// ---- Page ----

ICalSyncChoicesDialog::Page::Page(MacFramework::Control& parent,
                                  ICalSyncChoices::Ambiguity& ambiguity)
    : VerticalLayout(parent, 0)
    , mAmbiguity(ambiguity)
    , mIntroduction(*this, FormatIntroduction(ambiguity),
                    TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0) {
    mIntroduction.SetIdealWrappingWidth(kWrappingWidth);
    // Walks the single-bit choices from the lowest up and adds a row for each one set in
    // mPossible, so the bit values also fix the order of the rows. The loop relies on kKeepBoth
    // being the highest choice; one with a higher bit would get no row.
    for (ICalSyncChoices::Choices bit = 1; bit <= ICalSyncChoices::kKeepBoth; bit <<= 1) {
        if ((ambiguity.mPossible & bit) != 0) {
            mAnswers.push_back(std::make_unique<Answer>(*this, *this, bit));
        }
    }
}

// Defined here because the header declares the vector of Answer pointers ahead of Answer's body,
// and deleting them needs the complete type.
ICalSyncChoicesDialog::Page::~Page() = default;

String ICalSyncChoicesDialog::Page::FormatIntroduction(ICalSyncChoices::Ambiguity& ambiguity) {
    // The singular text takes two arguments, calendar and project, while the plural takes the
    // count in front of them. A translation must keep to the argument list of its own key. An
    // empty list would take the plural branch with a count of 0.
    if (ambiguity.mAffected.size() == 1) {
        return String::Format(
            String::Localized("ICAL_AMBIGUITY_INTRO_SINGULAR", "one task of a changed pairing"),
            NameOf(ambiguity.mOldCalendar), NameOf(ambiguity.mOldProject));
    }
    return String::Format(
        String::Localized("ICAL_AMBIGUITY_INTRO_PLURAL", "tasks of a changed pairing"),
        static_cast<std::uint32_t>(ambiguity.mAffected.size()), NameOf(ambiguity.mOldCalendar),
        NameOf(ambiguity.mOldProject));
}

// ---- Icons ----

ICalSyncChoicesDialog::Icons::Icons(Answer& answer)
    : CustomHIView(answer, 0)
    , mAnswer(answer) {
    // Clicks on the picture pass through to the Answer behind it, which does the tracking for the
    // whole row.
    HIViewChangeFeatures(GetControlRef(), kHIViewFeatureIgnoresClicks, 0);
}

ICalSyncChoicesDialog::Icons::~Icons() = default;

void ICalSyncChoicesDialog::Icons::ComputeGeometry() {
    mGeometry = MacFramework::Geometry();
    // 64 for the left icon, 32 for the gap and 64 for the right icon.
    mGeometry.IncreaseSize(160, 64);
    mGeometry.IncreaseFullMargins(8, 8, 8, 8);
}

void ICalSyncChoicesDialog::Icons::DrawArrow(CGContextRef context) {
    CGContextSaveGState(context);
    CGContextSetLineWidth(context, 4);
    CGContextSetLineCap(context, kCGLineCapRound);
    CGContextSetRGBStrokeColor(context, 0, 0, 0, 0.3);
    CGContextBeginPath(context);
    // The arrow sits in the gap between x = 64 and x = 96, centred on 80 and level with the icons'
    // middle at y = 32. Shaft and head are two subpaths of one stroke, so the translucent black
    // does not darken where they meet.
    CGContextMoveToPoint(context, 74, 32);
    CGContextAddLineToPoint(context, 86, 32);
    CGContextMoveToPoint(context, 80, 26);
    CGContextAddLineToPoint(context, 86, 32);
    CGContextAddLineToPoint(context, 80, 38);
    CGContextStrokePath(context);
    CGContextRestoreGState(context);
}

void ICalSyncChoicesDialog::Icons::DrawCustomControl(const CGRect&, CGContextRef context, short,
                                                     MacFramework::RedrawRegion&) {
    struct Picture {
        OSType leftCreator, leftType;
        bool arrow;
        OSType rightCreator, rightType;
    };
    // Each choice is shown as a left icon, an optional arrow and a right icon. The arrow stands
    // for a move or a deletion; kKeepBoth shows both programs without one. A value outside the
    // five draws nothing.
    Picture picture{};
    switch (mAnswer.GetChoice()) {
    case ICalSyncChoices::kChangeCalendar:
        picture = {kCalendarCreator, kApplicationIconType, true, kCalendarCreator,
                   kApplicationIconType};
        break;
    case ICalSyncChoices::kChangeProject:
        picture = {kOwnCreator, kApplicationIconType, true, kOwnCreator, kApplicationIconType};
        break;
    case ICalSyncChoices::kDeleteFromCalendar:
        picture = {kCalendarCreator, kApplicationIconType, true, kSystemIconsCreator,
                   kFullTrashIcon};
        break;
    case ICalSyncChoices::kDeleteFromProject:
        picture = {kOwnCreator, kApplicationIconType, true, kSystemIconsCreator, kFullTrashIcon};
        break;
    case ICalSyncChoices::kKeepBoth:
        picture = {kCalendarCreator, kApplicationIconType, false, kOwnCreator,
                   kApplicationIconType};
        break;
    default:
        return;
    }
    DrawIcon(context, picture.leftCreator, picture.leftType,
             CGRectMake(0, 0, kIconSide, kIconSide));
    if (picture.arrow) {
        DrawArrow(context);
    }
    // Starts at 96, which is the first icon's 64 plus the gap of 32.
    DrawIcon(context, picture.rightCreator, picture.rightType,
             CGRectMake(96, 0, kIconSide, kIconSide));
}

// ---- Answer ----

ICalSyncChoicesDialog::Answer::Answer(MacFramework::Control& parent, Page& page,
                                      ICalSyncChoices::Choices choice)
    : Layout(parent, 0)
    , mPage(page)
    , mChoice(choice)
    , mHorizontal(*this, MacFramework::kHorizontalAxis, 8)
    , mVertical(*this, MacFramework::kVerticalAxis)
    , mIcons(*this)
    , mDescription(*this, FormatDescription(page, choice),
                   TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0) {
    // The description wraps at the same width as the page's introduction and, like the picture,
    // lets clicks through to the row.
    mDescription.SetIdealWrappingWidth(kWrappingWidth);
    HIViewChangeFeatures(mDescription.GetControlRef(), kHIViewFeatureIgnoresClicks, 0);
    SetHorizontalArrangement(&mHorizontal);
    SetVerticalArrangement(&mVertical);
}

ICalSyncChoicesDialog::Answer::~Answer() {
    // The arrangements are members and are destroyed before the Layout base. Detaching them first
    // keeps the base from holding pointers to dead objects while it is torn down.
    SetHorizontalArrangement(nullptr);
    SetVerticalArrangement(nullptr);
}

String ICalSyncChoicesDialog::Answer::FormatDescription(Page& page,
                                                        ICalSyncChoices::Choices choice) {
    // Called while the Page is still in its constructor body, which works because mAmbiguity is
    // initialised before any Answer is made.
    ICalSyncChoices::Ambiguity& ambiguity = page.GetAmbiguity();
    switch (choice) {
    case ICalSyncChoices::kChangeCalendar:
        return String::Format(String::Localized("ICAL_CHOICE_CHANGE_CALENDAR",
                                                "answer: the tasks go to the new calendar"),
                              NameOf(ambiguity.mNewCalendar));
    case ICalSyncChoices::kChangeProject:
        return String::Format(String::Localized("ICAL_CHOICE_CHANGE_PROJECT",
                                                "answer: the tasks go to the new project"),
                              NameOf(ambiguity.mNewProject));
    case ICalSyncChoices::kDeleteFromCalendar:
        return String::Localized("ICAL_CHOICE_DELETE_FROM_CALENDAR",
                                 "answer: the calendar's copies go");
    case ICalSyncChoices::kDeleteFromProject:
        return String::Localized("ICAL_CHOICE_DELETE_FROM_PROJECT",
                                 "answer: the outline's copies go");
    case ICalSyncChoices::kKeepBoth:
        return String::Localized("ICAL_CHOICE_KEEP_BOTH", "answer: both copies stay");
    default:
        return String(CFSTR("(invalid)"));
    }
}

// Shrinks the row by its insets, so its children stay clear of the frame. With 8 on each side, a
// row of 300 by 80 leaves 284 by 64, moved by 8 both ways. ComputeGeometry must add the same
// insets or the children would be squeezed.
void ICalSyncChoicesDialog::Answer::GetContentBounds(CGRect& bounds) {
    GetSelfRelativeBounds(bounds);
    bounds.origin.x += mInsetLeft;
    bounds.origin.y += mInsetTop;
    bounds.size.width -= mInsetLeft + mInsetRight;
    bounds.size.height -= mInsetTop + mInsetBottom;
}

void ICalSyncChoicesDialog::Answer::ComputeGeometry() {
    mGeometry = MacFramework::Geometry();
    ComputeSubGeometry(mGeometry);
    // The children's margins are dropped before the row adds its own. The insets then count as
    // size, 16 in each direction, so the highlight covers them, while the final 8 remain outside
    // as space between rows.
    mGeometry.EraseAllMargins();
    mGeometry.IncreaseSize(mInsetLeft + mInsetRight, mInsetTop + mInsetBottom);
    mGeometry.IncreaseFullMargins(8, 8, 8, 8);
}

void ICalSyncChoicesDialog::Answer::DrawCustomControl(const CGRect&, CGContextRef context, short,
                                                      MacFramework::RedrawRegion& region) {
    CGRect bounds{};
    GetSelfRelativeBounds(bounds);
    if (!region(bounds)) {
        return;
    }
    // The pressed look wins over the chosen one, so pressing the row already chosen still shows a
    // change: a paler fill with no outline.
    if (mPressed) {
        CGContextSetRGBFillColor(context, 0.5, 0.5, 1.0, 0.25);
        AddRoundedRect(context, bounds, 6);
        CGContextFillPath(context);
    } else if (mPage.GetAmbiguity().mChosen == mChoice) {
        CGContextSetRGBFillColor(context, 0.5, 0.5, 1.0, 0.5);
        AddRoundedRect(context, bounds, 6);
        CGContextFillPath(context);
        CGContextSetRGBStrokeColor(context, 0.5, 0.5, 1.0, 1.0);
        CGContextSetLineWidth(context, 2);
        // Filling used up the path, so it is built again for the outline. The inset of 1 keeps the
        // whole 2-wide stroke inside the bounds, as half of it falls on either side of the path.
        AddRoundedRect(context, CGRectInset(bounds, 1, 1), 4);
        CGContextStrokePath(context);
    }
}

ControlPartCode ICalSyncChoicesDialog::Answer::GetPartCodeAtLocation(Point) {
    // Any nonzero part counts as a hit, so the entire row is clickable, insets included.
    return 1;
}

// Follows the mouse like a push button: the row is highlighted while the pointer is inside, and
// the answer counts only if the button is released there. Releasing outside leaves the earlier
// choice as it was.
OSStatus ICalSyncChoicesDialog::Answer::TrackMouse(const CGPoint& where, UInt32) {
    CGRect bounds{};
    GetSelfRelativeBounds(bounds);
    CGPoint point = where;
    mPressed = CGRectContainsPoint(bounds, point);
    Invalidate();
    for (;;) {
        // Waits without a time limit and writes the new position into point, which the inside test
        // and the final check after the loop both use.
        const MouseTrackingResult result = TrackMouseInView(point, kEventDurationForever);
        if (result == kMouseTrackingMouseUp) {
            break;
        }
        const bool inside = CGRectContainsPoint(bounds, point);
        if (inside != mPressed) {
            mPressed = inside;
            Invalidate();
        }
    }
    mPressed = false;
    if (CGRectContainsPoint(bounds, point)) {
        // The choice must be stored before UpdateButtons, which reads it to enable Next.
        mPage.GetAmbiguity().mChosen = mChoice;
        if (auto* dialog = dynamic_cast<ICalSyncChoicesDialog*>(mPage.GetWindow())) {
            dialog->UpdateButtons();
        }
        mPage.Invalidate();
        // Every row is redrawn, since the one chosen before has to lose its frame.
        for (const std::unique_ptr<Answer>& answer : mPage.GetAnswers()) {
            answer->Invalidate();
        }
    }
    Invalidate();
    return noErr;
}

// ---- The dialog ----

ICalSyncChoicesDialog::ICalSyncChoicesDialog(MerrowDocument& document, ICalSyncSettingsSheet& sheet,
                                             ICalSyncChoices& choices)
    : Window(kMovableModalWindowClass, kWindowStandardHandlerAttribute, &kInitialBounds)
    , mDocument(document)
    , mSheet(sheet)
    , mChoices(choices)
    , mRoot(GetRootControl(), 0)
    , mPages(mRoot)
    , mTriangle(mRoot,
                String::Localized("Show affected records", "disclosure of the affected tasks"),
                String::Localized("Hide affected records", "disclosure of the affected tasks"))
    , mAffectedPanel(mRoot)
    , mPanelHorizontal(mAffectedPanel, MacFramework::kHorizontalAxis, 8)
    , mPanelVertical(mAffectedPanel, MacFramework::kVerticalAxis)
    , mAffectedFrame(mAffectedPanel, kHIThemeFrameListBox)
    , mAffectedScroller(mAffectedFrame, kHIScrollViewOptionsVertScroll)
    , mAffectedText(mAffectedScroller, String(),
                    TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0)
    , mButtonRow(mRoot)
    , mCancelButton(mButtonRow, String::Localized("Cancel", "Cancel button").Get(),
                    kHICommandCancel, false)
    , mButtonSpace(mButtonRow, StretchingSpace())
    , mRightButtons(mButtonRow)
    , mBackButton(mRightButtons, String::Localized("Back", "previous page of a dialog").Get(),
                  kPreviousCommand, false)
    , mNextButton(mRightButtons, String::Localized("Next", "next page of a dialog").Get(),
                  kNextCommand, true) {
    mTriangle.UseSmallVersion();
    mAffectedPanel.SetHorizontalArrangement(&mPanelHorizontal);
    mAffectedPanel.SetVerticalArrangement(&mPanelVertical);
    mRoot.SetMinimumMargins(20, 20, 10, 20);
    mAffectedScroller.SetAutoHide(true);
    mAffectedScroller.SetMinimumSize(400, 150);
    mAffectedScroller.SetIdealSize(400, 150);
    mRightButtons.mAlignment = MacFramework::Control::kAlignControlRight;
    ThrowIfError(SetWindowTitleWithCFString(
        GetWindowRef(), String::Localized("Clarify Changes to iCal Sync Settings",
                                          "title of iCal Sync Settings ambiguity dialog")
                            .Get()));
    // Each page is a child of mPages and is owned by mPageList. Both are filled in the same order,
    // so the layout's current page number also indexes the list.
    for (ICalSyncChoices::Ambiguity& ambiguity : choices.GetAmbiguities()) {
        mPageList.push_back(std::make_unique<Page>(mPages, ambiguity));
    }
    // From here on the current page is looked up in mPageList, so choices must hold at least one
    // ambiguity. The two updates need a page to be showing.
    mPages.ShowPage(0);
    UpdateAffectedTasks();
    UpdateButtons();
}

ICalSyncChoicesDialog::~ICalSyncChoicesDialog() {
    // As in Answer, the arrangements go before the panel that points to them, so they are detached
    // first.
    mAffectedPanel.SetHorizontalArrangement(nullptr);
    mAffectedPanel.SetVerticalArrangement(nullptr);
}

UInt32 ICalSyncChoicesDialog::RunAsModalWindow() {
    // Ties the Return key to Next and Escape to Cancel through the window's standard handler.
    ThrowIfError(SetWindowDefaultButton(GetWindowRef(), mNextButton.GetControlRef()));
    ThrowIfError(SetWindowCancelButton(GetWindowRef(), mCancelButton.GetControlRef()));
    InitialDisplay(kWindowCenterOnMainScreen, true);
    RunAppModalLoopForWindow(GetWindowRef());
    // Copied to a local because Close deletes the object that holds mResult.
    const UInt32 result = mResult;
    Close(); // deletes this
    return result;
}

void ICalSyncChoicesDialog::Leave(UInt32 result) {
    // Only records the result and ends the loop; closing is left to RunAsModalWindow. As mResult
    // starts out as Cancel, a loop that ended without this call would read as cancelled.
    mResult = result;
    QuitAppModalLoopForWindow(GetWindowRef());
}

OSStatus ICalSyncChoicesDialog::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kNextCommand:
        // The default-button key reaches here too: only an answered page
        // goes on.
        if (GetPage(mPages.GetCurrentPage()).GetAmbiguity().mChosen == 0) {
            return noErr;
        }
        // With three pages, index 1 gives 2 < 3 and moves on, while index 2 gives 3 < 3 and
        // finishes with OK.
        if (mPages.GetCurrentPage() + 1 < mPages.GetPageCount()) {
            mPages.NextPage();
            UpdateAffectedTasks();
            UpdateButtons();
        } else {
            Leave(kHICommandOK);
        }
        return noErr;
    case kPreviousCommand:
        if (mPages.GetCurrentPage() > 0) {
            mPages.PreviousPage();
        }
        UpdateAffectedTasks();
        UpdateButtons();
        return noErr;
    case kHICommandCancel:
        // Answers already clicked stay in the ambiguities, so the caller has to go by the returned
        // result and not by mChosen.
        Leave(kHICommandCancel);
        return noErr;
    case Vantrell::Interface::DisclosureTriangle::kCommand:
        if (mTriangle.IsOpen()) {
            mAffectedPanel.Expand();
        } else {
            mAffectedPanel.Collapse();
        }
        return noErr;
    default:
        return Window::ProcessCommand(command, modifiers);
    }
}

// Rebuilds the list for the current page, so it has to run after every page change. Names appear
// in full here, unlike the shortened ones in the introduction, one per line.
void ICalSyncChoicesDialog::UpdateAffectedTasks() {
    String text;
    const String prefix =
        String::Localized("ICAL_SYNC_CHOICES_TASK_PREFIX", "before each affected task's name");
    std::basic_string<UniChar> units;
    for (const Wish& wish : GetPage(mPages.GetCurrentPage()).GetAmbiguity().mAffected) {
        units += std::basic_string<UniChar>(prefix);
        units += std::basic_string<UniChar>(wish->GetName());
        units.push_back(UniChar('\n'));
    }
    mAffectedText.SetText(String(units));
}

void ICalSyncChoicesDialog::UpdateButtons() {
    const int current = mPages.GetCurrentPage();
    if (current > 0) {
        mBackButton.Enable();
    } else {
        mBackButton.Disable();
    }
    // With a single page, 0 + 1 >= 1 holds at once, so the button reads "Sync" from the start.
    const bool last = current + 1 >= mPages.GetPageCount();
    ThrowIfError(SetControlTitleWithCFString(
        mNextButton.GetControlRef(),
        (last ? String::Localized("Sync", "last page of the calendar sync choices")
              : String::Localized("Next", "next page of a dialog"))
            .Get()));
    // The title was set on the control directly and the new word may differ in width, so the
    // layout must measure the button again.
    mNextButton.InvalidateGeometry();
    if (GetPage(current).GetAmbiguity().mChosen != 0) {
        mNextButton.Enable();
    } else {
        mNextButton.Disable();
    }
}

} // namespace Vantrell::Merrow::Interface
