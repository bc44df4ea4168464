// Standard alerts and sheets drawn as dialogs: where their parts go, and a
// person's Return, Escape and click answering them through the real window
// (a request to close the window answering nothing).
// One alert and one sheet are written to PNG (alert-dialog.png and
// alert-sheet.png in the working folder) for a person to look at.
#include "GuiApplication.h"
#include "Support/CarbonDriver.h"
#include "Support/GoldenPictures.h"
#include "Support/TestPictures.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/DialogAlertPresenter.h>
#include <Carbon/Dialogs.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/StaticControls.h>
#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

// Builds the alerts and sheets from one save question and checks both their layout and the answer
// they give. For an alert, a presenter draws the window and then calls the test back while it is
// still up, so the checks and the key or click happen before RunStandardAlert returns the button
// hit. A sheet has no such call to wait in: its test presses the keys itself and reads the answers
// from commands sent to the parent window. The presenter is shared by the whole process, so each
// test puts the earlier one back.
Carbon::AlertDescription SaveQuestion() {
    Carbon::AlertDescription d;
    d.type = kAlertCautionAlert;
    d.message = "Do you want to save the changes you made in the document “Errands”?";
    d.explanation = "Your changes will be lost if you don't save them.";
    d.okText = "Save";
    d.cancelText = "Cancel";
    d.otherText = "Don't Save";
    d.defaultButton = kAlertStdAlertOKButton;
    d.cancelButton = kAlertStdAlertCancelButton;
    return d;
}

// The frame is in the superview's coordinates, so a button's edges compare directly with a width
// or height counted from 0.
HIRect FrameOf(ControlRef view) {
    HIRect frame{};
    HIViewGetFrame(view, &frame);
    return frame;
}

// Draws the alert, then lets the test look at it and act as a person would.
class PersonAtTheScreen : public Carbon::DialogAlertPresenter {
public:
    // May be left empty; otherwise it must be set before the alert runs.
    std::function<void(DialogRef)> act;
    bool PresentAlert(DialogRef alert) override {
        // The base class draws first, because act looks up the window and buttons that this call
        // makes.
        bool drawn = DialogAlertPresenter::PresentAlert(alert);
        if (drawn && act) {
            act(alert);
        }
        return drawn;
    }
};

// Installs the presenter for one test and puts the driver's back after.
struct PresenterScope {
    // The earlier presenter is read in the initializer list, before the body replaces it. Only the
    // pointer is held here, so the presenter has to outlive the scope: declare it first.
    explicit PresenterScope(Carbon::AlertPresenter* presenter)
        : previous(Carbon::GetAlertPresenter()) {
        Carbon::SetAlertPresenter(presenter);
    }
    ~PresenterScope() { Carbon::SetAlertPresenter(previous); }
    Carbon::AlertPresenter* previous;
};

} // namespace

TEST(AlertDialog, TheAlertIsAModalWindowWithItsTextAboveItsButtons) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication();
    CarbonDriver driver;
    PersonAtTheScreen person;
    PresenterScope scope(&person);
    // Every layout check sits in the callback, so this flag keeps the test from passing when the
    // callback never runs.
    bool looked = false;
    person.act = [&](DialogRef alert) {
        looked = true;
        WindowRef window = Carbon::GetAlertDialogWindow(alert);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(FrontWindow(), window);
        WindowModality modality = kWindowModalityNone;
        GetWindowModality(window, &modality, nullptr);
        EXPECT_EQ(modality, kWindowModalityAppModal);
        HIRect save = FrameOf(Carbon::GetAlertDialogButton(alert, kAlertStdAlertOKButton));
        HIRect cancel = FrameOf(Carbon::GetAlertDialogButton(alert, kAlertStdAlertCancelButton));
        HIRect dontSave = FrameOf(Carbon::GetAlertDialogButton(alert, kAlertStdAlertOtherButton));
        Rect content{};
        // These bounds are global while the button frames are local, hence the differences below:
        // right minus left is the content's width, bottom minus top its height.
        GetWindowBounds(window, kWindowContentRgn, &content);
        // The default button at the right, the cancel button beside it, the
        // other button at the text's left edge, all on one row at the bottom.
        EXPECT_EQ(CGRectGetMaxX(save), content.right - content.left - 20);
        EXPECT_EQ(CGRectGetMaxX(cancel), save.origin.x - 12);
        // 100 is also the left edge by which the loop below recognises the texts.
        EXPECT_EQ(dontSave.origin.x, 100);
        EXPECT_EQ(cancel.origin.y, save.origin.y);
        EXPECT_EQ(dontSave.origin.y, save.origin.y);
        EXPECT_EQ(CGRectGetMaxY(save), content.bottom - content.top - 20);
        ControlRef defaultButton = nullptr, cancelButton = nullptr;
        GetWindowDefaultButton(window, &defaultButton);
        GetWindowCancelButton(window, &cancelButton);
        EXPECT_EQ(defaultButton, Carbon::GetAlertDialogButton(alert, kAlertStdAlertOKButton));
        EXPECT_EQ(cancelButton, Carbon::GetAlertDialogButton(alert, kAlertStdAlertCancelButton));
        // The texts: the message wraps to two lines, the explanation below
        // it, both above the buttons.
        HIViewRef contentView = nullptr;
        HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &contentView);
        CGFloat textBottom = 0;
        int texts = 0;
        for (HIViewRef view = HIViewGetFirstSubview(contentView); view;
             view = HIViewGetNextView(view)) {
            // The Don't Save button starts at 100 too and may have text of its own, so position
            // alone would not tell it from the message; the buttons are ruled out by identity, as
            // items 1, 2 and 3.
            bool button = false;
            for (DialogItemIndex number : {1, 2, 3}) {
                button = button || view == Carbon::GetAlertDialogButton(alert, number);
            }
            CFStringRef text = HIViewCopyText(view);
            if (!button && text && CFStringGetLength(text) > 0 && FrameOf(view).origin.x == 100) {
                ++texts;
                textBottom = std::max(textBottom, CGRectGetMaxY(FrameOf(view)));
            }
            // The copied string belongs to the caller, and a view may give none, which CFRelease
            // would not accept.
            if (text) {
                CFRelease(text);
            }
        }
        EXPECT_EQ(texts, 2);
        EXPECT_LE(textBottom + 20, save.origin.y);
        const std::filesystem::path png = TestPictures::PathOf("alert-dialog.png");
        EXPECT_TRUE(driver.Snapshot(window, png.c_str()));
        EXPECT_TRUE(GoldenPictures::MatchesGolden(png));
        // Return comes last because it answers the alert, and the checks and the picture need the
        // window still up.
        driver.PressKey(kVK_Return, '\r');
    };
    DialogRef alert = nullptr;
    ASSERT_EQ(Carbon::CreateAlert(SaveQuestion(), &alert), noErr);
    WindowRef before = FrontWindow();
    // 0 is no button's number, so the check below passes only if the run stores an answer.
    DialogItemIndex hit = 0;
    ASSERT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
    EXPECT_TRUE(looked);
    EXPECT_EQ(hit, kAlertStdAlertOKButton);
    EXPECT_EQ(FrontWindow(), before); // the dialog has gone
}

TEST(AlertDialog, APersonAnswersWithReturnEscapeOrAClick) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication();
    // The numbers are dialog items: 1 is Save, 2 Cancel and 3 Don't Save. The cancel button stays
    // 2 in every row, so the first two rows send the same Return and differ only in the default
    // button.
    struct Row {
        const char* name;
        std::function<void(CarbonDriver&, DialogRef)> answer;
        DialogItemIndex defaultButton;
        DialogItemIndex expected;
    };
    const Row rows[] = {
        {"Return presses the default button",
         [](CarbonDriver& d, DialogRef) { d.PressKey(kVK_Return, '\r'); }, 1, 1},
        {"Return with the cancel button as default",
         [](CarbonDriver& d, DialogRef) { d.PressKey(kVK_Return, '\r'); }, 2, 2},
        {"Escape presses the cancel button",
         [](CarbonDriver& d, DialogRef) { d.PressKey(kVK_Escape, 0x1B); }, 1, 2},
        {"command-period presses the cancel button",
         [](CarbonDriver& d, DialogRef) { d.PressKey(0x2F, '.', cmdKey); }, 1, 2},
        {"a click on the other button",
         [](CarbonDriver& d, DialogRef alert) {
             ControlRef button = Carbon::GetAlertDialogButton(alert, kAlertStdAlertOtherButton);
             HIRect frame = FrameOf(button);
             // The point is counted from the button's own corner, so half the size is its middle:
             // a button 80 by 20 would be clicked at (40, 10).
             d.Click(button, CGPointMake(frame.size.width / 2, frame.size.height / 2));
         },
         1, 3},
        {"a request to close the window (the window manager's) answers nothing",
         [](CarbonDriver& d, DialogRef alert) {
             WindowRef window = Carbon::GetAlertDialogWindow(alert);
             EventRef close = nullptr;
             CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, GetCurrentEventTime(),
                         kEventAttributeUserEvent, &close);
             SetEventParameter(close, kEventParamDirectObject, typeWindowRef, sizeof window,
                               &window);
             SendEventToEventTarget(close, GetWindowEventTarget(window));
             ReleaseEvent(close);
             // Escape below also gives 2, so the hit alone could not show that the close request
             // was ignored; the window still being visible does.
             ASSERT_TRUE(IsWindowVisible(window));
             d.PressKey(kVK_Escape, 0x1B);
         },
         1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Made afresh for each row, and destroyed in reverse: the scope restores the earlier
        // presenter while this one and the driver still exist.
        CarbonDriver driver;
        PersonAtTheScreen person;
        PresenterScope scope(&person);
        person.act = [&](DialogRef alert) { row.answer(driver, alert); };
        Carbon::AlertDescription d = SaveQuestion();
        d.defaultButton = row.defaultButton;
        DialogRef alert = nullptr;
        ASSERT_EQ(Carbon::CreateAlert(d, &alert), noErr);
        DialogItemIndex hit = 0;
        ASSERT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
        EXPECT_EQ(hit, row.expected);
    }
}

TEST(AlertDialog, ASheetIsDrawnInItsOwnWindowAndAnswersItsNotifyTarget) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication();
    CarbonDriver driver;
    Carbon::DialogAlertPresenter presenter;
    PresenterScope scope(&presenter);
    // A Rect runs top, left, bottom, right, so this window is 400 tall and 600 wide.
    Rect bounds{100, 100, 500, 700};
    WindowRef parent = nullptr;
    ASSERT_EQ(
        CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds, &parent),
        noErr);
    ShowWindow(parent);
    SelectWindow(parent);
    // The handler writes here through its data pointer, so the vector has to live until the parent
    // window is disposed of at the end.
    std::vector<MenuCommand> answers;
    const EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(
        GetWindowEventTarget(parent),
        [](EventHandlerCallRef, EventRef event, void* data) -> OSStatus {
            HICommand command{};
            GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr,
                              sizeof(command), nullptr, &command);
            static_cast<std::vector<MenuCommand>*>(data)->push_back(command.commandID);
            // Returning noErr marks the command as handled, so it goes no further.
            return noErr;
        },
        1, &process, &answers, nullptr);
    for (UInt32 key : {kVK_Escape, kVK_Return}) {
        DialogRef sheet = nullptr;
        ASSERT_EQ(Carbon::CreateSheet(SaveQuestion(), GetWindowEventTarget(parent), &sheet), noErr);
        ASSERT_EQ(ShowSheetWindow(GetDialogWindow(sheet), parent), noErr);
        driver.Pump();
        EXPECT_EQ(Carbon::GetAlertDialogWindow(sheet), GetDialogWindow(sheet));
        HIRect save = FrameOf(Carbon::GetAlertDialogButton(sheet, kAlertStdAlertOKButton));
        Rect content{};
        GetWindowBounds(GetDialogWindow(sheet), kWindowContentRgn, &content);
        EXPECT_EQ(CGRectGetMaxY(save), content.bottom - content.top - 20);
        // One picture is enough, and it is taken before the key sends the sheet away.
        if (key == kVK_Escape) {
            EXPECT_TRUE(driver.Snapshot(GetDialogWindow(sheet), "alert-sheet.png"));
        }
        driver.PressKey(key, key == kVK_Return ? '\r' : 0x1B);
        // The parent must be free again before the next turn attaches a second sheet.
        EXPECT_EQ(Carbon::GetWindowSheet(parent), nullptr);
    }
    // The order follows the keys: Escape gave Cancel, then Return gave OK.
    EXPECT_EQ(answers, (std::vector<MenuCommand>{kHICommandCancel, kHICommandOK}));
    DisposeWindow(parent);
}
