// Standard alerts and sheets drawn as dialogs: the icon of the alert's
// type, the message in the emphasized system font over the explanation in
// the small one, and the buttons along the bottom, the default button on
// the right, the cancel button beside it and the other button on the left.
#include <Carbon/DialogAlertPresenter.h>

#include <Carbon/ButtonControls.h>
#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>
#include <Carbon/StaticControls.h>

#include "DialogInternal.h"
#include "StringInternal.h"
#include "ThemeInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr CGFloat kWidth = 420;
constexpr CGFloat kMargin = 20;
using Carbon::Internal::kAlertIconSize;
using Carbon::Internal::kAlertIconTop;
constexpr CGFloat kTextLeft = 100;
constexpr CGFloat kTextGap = 8;
constexpr CGFloat kButtonGap = 12;
constexpr CGFloat kButtonMinimumWidth = 69;

void DrawIcon(ControlRef pane, ControlPartCode) {
    CGContextRef context = GetUserPaneDrawContext(pane);
    if (!context) {
        return;
    }
    auto type = static_cast<AlertType>(reinterpret_cast<std::intptr_t>(GetControlReference(pane)));
    const CGFloat s = kAlertIconSize;
    if (type == kAlertCautionAlert) {
        CGContextSetRGBFillColor(context, 0.98, 0.78, 0.10, 1);
        CGContextMoveToPoint(context, s / 2, 4);
        CGContextAddLineToPoint(context, s - 4, s - 6);
        CGContextAddLineToPoint(context, 4, s - 6);
        CGContextClosePath(context);
        CGContextFillPath(context);
    } else if (type == kAlertStopAlert) {
        // An octagon.
        CGContextSetRGBFillColor(context, 0.80, 0.12, 0.10, 1);
        const CGFloat c = s / 2, r = s / 2 - 4;
        for (int i = 0; i < 8; ++i) {
            CGFloat angle = (i * 45.0 + 22.5) * M_PI / 180.0;
            CGFloat x = c + r * std::cos(angle), y = c + r * std::sin(angle);
            if (i == 0) {
                CGContextMoveToPoint(context, x, y);
            } else {
                CGContextAddLineToPoint(context, x, y);
            }
        }
        CGContextClosePath(context);
        CGContextFillPath(context);
    } else {
        CGContextSetRGBFillColor(context, 0.20, 0.45, 0.85, 1);
        CGContextFillEllipseInRect(context, CGRectMake(4, 4, s - 8, s - 8));
    }
    // An exclamation mark, dark on the caution sign and white on the others.
    CGFloat ink = type == kAlertCautionAlert ? 0.1 : 1.0;
    CGContextSetRGBFillColor(context, ink, ink, ink, 1);
    bool note = type == kAlertNoteAlert || type == kAlertPlainAlert;
    CGFloat top = type == kAlertCautionAlert ? 22 : 16;
    if (note) {
        // An "i" on the note sign: the dot above the stem.
        CGContextFillEllipseInRect(context, CGRectMake(s / 2 - 4, 14, 8, 8));
        CGContextFillRect(context, CGRectMake(s / 2 - 3.5, 26, 7, 24));
    } else {
        CGContextFillRect(context, CGRectMake(s / 2 - 3.5, top, 7, s - top - 24));
        CGContextFillEllipseInRect(context, CGRectMake(s / 2 - 4, s - 20, 8, 8));
    }
}

// Adds a static text wrapped at the text column's width; gives its bottom.
CGFloat AddText(HIViewRef content, const std::string& text, ThemeFontID font, CGFloat top) {
    ControlRef view = Carbon::Internal::AddWrappedText(content, text, font, kTextLeft, top,
                                                       kWidth - kTextLeft - kMargin);
    HIRect frame{};
    HIViewGetFrame(view, &frame);
    return CGRectGetMaxY(frame);
}

// Commands of the dialog's buttons answer the alert through its target,
// posted, so the press has finished before the alert goes away.
OSStatus ForwardButtonCommand(EventHandlerCallRef, EventRef event, void* data) {
    auto* alert = static_cast<DialogRef>(data);
    HICommand command{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof(command),
                          nullptr, &command) != noErr ||
        (command.commandID != kHICommandOK && command.commandID != kHICommandCancel &&
         command.commandID != kHICommandOther)) {
        return eventNotHandledErr;
    }
    EventRef press = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(),
                kEventAttributeUserEvent, &press);
    SetEventParameter(press, kEventParamDirectObject, typeHICommand, sizeof(command), &command);
    EventTargetRef target = Carbon::GetAlertEventTarget(alert);
    SetEventParameter(press, kEventParamPostTarget, typeEventTargetRef, sizeof(target), &target);
    PostEventToQueue(GetMainEventQueue(), press, kEventPriorityStandard);
    ReleaseEvent(press);
    return noErr;
}

// A close event for the alert's window closes nothing: the question stays
// up until a button answers it. (The window manager's close key leaves an
// alert as Escape does, through its buttons, before it could come here.)
OSStatus KeepTheQuestion(EventHandlerCallRef, EventRef, void*) {
    return noErr;
}

// Fills the window with the alert's views and returns the content height.
CGFloat Fill(DialogRef alert, WindowRef window) {
    const Carbon::AlertDescription& d = Carbon::GetAlertDescription(alert);
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);

    Carbon::Internal::AddAlertIcon(content, d.type);

    CGFloat bottom = kAlertIconTop;
    if (!d.message.empty()) {
        bottom = AddText(content, d.message, kThemeEmphasizedSystemFont, bottom) + kTextGap;
    }
    if (!d.explanation.empty()) {
        bottom = AddText(content, d.explanation, kThemeSmallSystemFont, bottom) + kTextGap;
    }
    CGFloat buttonsTop = std::max(bottom - kTextGap, kAlertIconTop + kAlertIconSize) + kMargin;

    // Right to left: the default button, then the cancel button; the third
    // button at the text's left edge.
    DialogItemIndex numbers[3] = {kAlertStdAlertOKButton, kAlertStdAlertCancelButton,
                                  kAlertStdAlertOtherButton};
    if (d.defaultButton == kAlertStdAlertCancelButton) {
        std::swap(numbers[0], numbers[1]);
    } else if (d.defaultButton == kAlertStdAlertOtherButton) {
        std::swap(numbers[0], numbers[2]);
    }
    CGFloat right = kWidth - kMargin;
    CGFloat height = 20;
    for (int i = 0; i < 3; ++i) {
        DialogItemIndex number = numbers[i];
        if (!Carbon::AlertHasButton(alert, number)) {
            continue;
        }
        const std::string& text = number == kAlertStdAlertCancelButton  ? d.cancelText
                                  : number == kAlertStdAlertOtherButton ? d.otherText
                                                                        : d.okText;
        Rect bounds{0, 0, 20, 80};
        ControlRef button = nullptr;
        CFStringRef title = Carbon::Internal::NewCFString(text);
        CreatePushButtonControl(nullptr, &bounds, title, &button);
        CFRelease(title);
        SetControlCommandID(button, number == kAlertStdAlertCancelButton  ? kHICommandCancel
                                    : number == kAlertStdAlertOtherButton ? kHICommandOther
                                                                          : kHICommandOK);
        const CGSize size = Carbon::Internal::FittingButtonSize(button, kButtonMinimumWidth);
        const CGFloat width = size.width;
        height = size.height;
        CGFloat left = i == 2 ? kTextLeft : right - width;
        HIRect frame = CGRectMake(left, buttonsTop, width, height);
        HIViewSetFrame(button, &frame);
        HIViewAddSubview(content, button);
        Carbon::ReleaseView(button);
        right = left - kButtonGap;
        alert->drawnButtons[number - 1] = button;
        if (number == d.defaultButton) {
            SetWindowDefaultButton(window, button);
        }
        if (number == d.cancelButton) {
            SetWindowCancelButton(window, button);
        }
    }
    const EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(GetWindowEventTarget(window), ForwardButtonCommand, 1, &process, alert,
                        nullptr);
    alert->drawnWindow = window;
    return buttonsTop + height + kMargin;
}

} // namespace

bool Carbon::DialogAlertPresenter::PresentAlert(DialogRef alert) {
    Rect bounds{0, 0, 150, static_cast<short>(kWidth)};
    WindowRef window = nullptr;
    if (CreateNewWindow(kMovableAlertWindowClass, kWindowStandardHandlerAttribute, &bounds,
                        &window) != noErr) {
        return false;
    }
    bounds.bottom = static_cast<short>(std::lround(Fill(alert, window)));
    SetWindowBounds(window, kWindowContentRgn, &bounds);
    SetWindowModality(window, kWindowModalityAppModal, nullptr);
    const EventTypeSpec close{kEventClassWindow, kEventWindowClose};
    InstallEventHandler(GetWindowEventTarget(window), KeepTheQuestion, 1, &close, nullptr, nullptr);
    RepositionWindow(window, nullptr, kWindowAlertPositionOnMainScreen);
    ShowWindow(window);
    SelectWindow(window);
    return true;
}

void Carbon::DialogAlertPresenter::DismissAlert(DialogRef alert) {
    // A sheet's window goes with the sheet.
    if (alert->drawnWindow && !alert->window) {
        DisposeWindow(alert->drawnWindow);
    }
    alert->drawnWindow = nullptr;
    std::fill(std::begin(alert->drawnButtons), std::end(alert->drawnButtons), nullptr);
}

bool Carbon::DialogAlertPresenter::PresentSheet(DialogRef sheet) {
    WindowRef window = GetDialogWindow(sheet);
    if (!window) {
        return false;
    }
    // Hung where it was shown, as tall as its views.
    Rect bounds{};
    GetWindowBounds(window, kWindowContentRgn, &bounds);
    bounds.bottom = static_cast<short>(bounds.top + std::lround(Fill(sheet, window)));
    SetWindowBounds(window, kWindowContentRgn, &bounds);
    return true;
}

ControlRef Carbon::Internal::AddWrappedText(HIViewRef content, const std::string& text,
                                            ThemeFontID font, CGFloat left, CGFloat top,
                                            CGFloat width) {
    ControlFontStyleRec style{};
    style.flags = kControlUseThemeFontIDMask;
    style.font = static_cast<SInt16>(font);
    Rect bounds{0, 0, 1, 1};
    ControlRef view = nullptr;
    CFStringRef string = NewCFString(text);
    CreateStaticTextControl(nullptr, &bounds, string, &style, &view);
    // However long the text (a name it quotes may be), the alert stays on
    // the screen: it shows the first lines, the last one shortened.
    SetStaticTextMostLines(view, kMostWrappedLines);
    HIThemeTextInfo info{};
    info.state = kThemeStateActive;
    info.fontID = font;
    info.truncationPosition = kHIThemeTextTruncationEnd;
    info.truncationMaxLines = kMostWrappedLines;
    CGFloat height = 16; // one line when there is nothing to measure with
    CGSize size{0, 0};
    CGFloat baseline = 0;
    if (MeasureThemeTextBox(string, width, info, size, baseline)) {
        height = size.height;
    }
    CFRelease(string);
    HIRect frame = CGRectMake(left, top, width, std::ceil(height));
    HIViewSetFrame(view, &frame);
    HIViewAddSubview(content, view);
    Carbon::ReleaseView(view);
    return view;
}

CGSize Carbon::Internal::FittingButtonSize(ControlRef button, CGFloat minimumWidth) {
    HIRect optimal{};
    float baseline = 0;
    HIViewGetOptimalBounds(button, &optimal, &baseline);
    return CGSizeMake(std::max(minimumWidth, optimal.size.width), optimal.size.height);
}

WindowRef Carbon::GetAlertDialogWindow(DialogRef alert) {
    return alert ? alert->drawnWindow : nullptr;
}

ControlRef Carbon::GetAlertDialogButton(DialogRef alert, DialogItemIndex button) {
    if (!alert || button < kAlertStdAlertOKButton || button > kAlertStdAlertOtherButton) {
        return nullptr;
    }
    return alert->drawnButtons[button - 1];
}

void Carbon::Internal::AddAlertIcon(HIViewRef content, AlertType type) {
    Rect iconBounds{0, 0, 1, 1};
    ControlRef icon = nullptr;
    CreateUserPaneControl(nullptr, &iconBounds, 0, &icon);
    ControlUserPaneDrawUPP draw = DrawIcon;
    SetControlData(icon, kControlNoPart, kControlUserPaneDrawProcTag, sizeof(draw), &draw);
    SetControlReference(icon, reinterpret_cast<SRefCon>(static_cast<std::intptr_t>(type)));
    HIRect iconFrame = CGRectMake(kAlertIconLeft, kAlertIconTop, kAlertIconSize, kAlertIconSize);
    HIViewSetFrame(icon, &iconFrame);
    HIViewAddSubview(content, icon);
    Carbon::ReleaseView(icon);
}
