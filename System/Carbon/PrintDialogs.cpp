// The page-setup and print dialogs: windows of standard controls, shown as a
// sheet on the document's window (answered through the session's done
// callback) or run application-modal. A person answers them with the mouse
// and keys; a test fills them with Carbon::FillPrintDialog.
#include <Carbon/ButtonControls.h>
#include <Carbon/Controls.h>
#include <Carbon/Dialogs.h>
#include <Carbon/EditTextControl.h>
#include <Carbon/EventLoopHooks.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/StaticControls.h>
#include <CoreFoundation/CFString.h>

#include "PrintingInternal.h"
#include "StringInternal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

// Shows the page setup and print dialogs and writes the answer into the page format or print
// settings. RunPrintDialog builds the window, lists its state in Dialogs() and either runs a modal
// loop or shows a sheet and returns at once. OK and Cancel arrive in HandleCommand; Finish records
// the answer once, has TakeAnswer read the controls, and for a sheet frees the state and calls the
// session's done callback. A modal dialog's state is freed by RunPrintDialog after its loop.
// Controls are found again by ID, so the state keeps no pointers to them.
struct PrintDialogState {
    // A sheet holds its own reference to the session, dropped at the end of Finish; a modal dialog
    // takes none.
    PMPrintSession session = nullptr;
    // Retained when the dialog opens and released in Release, as are the settings when there are
    // some.
    PMPageFormat format = nullptr;
    // Null for page setup.
    PMPrintSettings settings = nullptr;
    WindowRef window = nullptr;
    // The sheet's parent; null for a modal dialog.
    WindowRef parent = nullptr;
    // Copied from the session when the dialog opens, and called only for sheets.
    PMSheetDoneUPP done = nullptr;
    EventHandlerRef handler = nullptr;
    // The pending timer that will end a sheet. While it is set, further commands are swallowed;
    // Release removes it so that it cannot fire on a deleted dialog.
    EventLoopTimerRef finishing = nullptr;
    // Set once and not cleared again; the modal loop runs until it is true.
    bool answered = false;
    // For a sheet this holds the choice from the click until FinishLater passes it to Finish.
    bool accepted = false;
};

namespace {

using Carbon::Internal::NewCFString;
using Carbon::Internal::UTF8;

constexpr OSType kDialogSignature = 'PMdg';
// Paper and orientation belong to page setup, the rest to the print dialog. The IDs share one
// signature, so each must stay distinct within its window.
enum : SInt32 {
    kPaperID = 1,
    kOrientationID = 2,
    kFirstPageID = 3,
    kLastPageID = 4,
    kPathID = 5,
    kOpenWhenDoneID = 6,
};

// The open dialogs, in the order they were opened. The list does not own them: RunPrintDialog adds
// a dialog and Release takes it out before deleting it.
std::vector<PrintDialogState*>& Dialogs() {
    static std::vector<PrintDialogState*> dialogs;
    return dialogs;
}

PrintDialogState* FindByWindow(WindowRef window) {
    for (PrintDialogState* dialog : Dialogs()) {
        if (dialog->window == window) {
            return dialog;
        }
    }
    return nullptr;
}

Carbon::PrintDialogResponder gResponder = nullptr;
void* gResponderContext = nullptr;

// Whether the dialog will be answered: by the responder, or later by a
// person or a test that sees the windows.
bool SomeoneAnswers(WindowRef window) {
    // The responder is asked once the window is on screen. It may answer the dialog right here, so
    // a caller must not touch a sheet's state after a true result.
    if (gResponder && gResponder(gResponderContext, window)) {
        return true;
    }
    return Carbon::GetEventLoopHooks() || Carbon::GetAlertPresenter();
}

// Null when the window has no control with that ID.
ControlRef Find(WindowRef window, SInt32 id) {
    HIViewRef view = nullptr;
    HIViewFindByID(HIViewGetRoot(window), HIViewID{kDialogSignature, id}, &view);
    return view;
}

// The control goes into the window's content view, which keeps it.
ControlRef Embed(WindowRef window, ControlRef control) {
    if (!control) {
        return nullptr;
    }
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    HIViewAddSubview(content, control);
    // This gives up the creation reference. The pointer returned is borrowed and lasts only as
    // long as the window keeps the control.
    Carbon::ReleaseView(control);
    return control;
}

void Identify(ControlRef control, SInt32 id) {
    HIViewID viewID{kDialogSignature, id};
    SetControlID(control, &viewID);
}

void AddLabel(WindowRef window, const Rect& bounds, const char* text) {
    CFStringRef string = NewCFString(std::string(text));
    ControlRef label = nullptr;
    CreateStaticTextControl(window, &bounds, string, nullptr, &label);
    CFRelease(string);
    Embed(window, label);
}

ControlRef AddField(WindowRef window, const Rect& bounds, const std::string& text, SInt32 id) {
    CFStringRef string = NewCFString(text);
    ControlRef field = nullptr;
    CreateEditUnicodeTextControl(window, &bounds, string, false, nullptr, &field);
    CFRelease(string);
    Embed(window, field);
    if (field) {
        Identify(field, id);
    }
    return field;
}

// A missing control, a failed read and a blank field all give an empty string, which callers treat
// as nothing typed.
std::string FieldText(WindowRef window, SInt32 id) {
    ControlRef field = Find(window, id);
    CFStringRef text = nullptr;
    if (!field ||
        GetControlData(field, 0, kControlEditTextCFStringTag, sizeof text, &text, nullptr) !=
            noErr ||
        !text) {
        return std::string();
    }
    std::string bytes = UTF8(text);
    // The control hands out a string that the caller owns, so it is released once its bytes are
    // copied.
    CFRelease(text);
    return bytes;
}

void SetFieldText(WindowRef window, SInt32 id, const std::string& text) {
    ControlRef field = Find(window, id);
    CFStringRef string = NewCFString(text);
    if (field && string) {
        SetControlData(field, 0, kControlEditTextCFStringTag, sizeof string, &string);
    }
    if (string) {
        CFRelease(string);
    }
}

ControlRef AddButton(WindowRef window, const Rect& bounds, const char* title, UInt32 command) {
    CFStringRef string = NewCFString(std::string(title));
    ControlRef button = nullptr;
    CreatePushButtonControl(window, &bounds, string, &button);
    CFRelease(string);
    Embed(window, button);
    if (button) {
        // The command ID turns a click into the command event that HandleCommand waits for;
        // without it the button would do nothing to the dialog.
        SetControlCommandID(button, command);
    }
    return button;
}

// A page number as typed: digits only, surrounding blanks allowed.
std::optional<UInt32> PageNumber(const std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    // Empty or all blanks: there is no first character to parse from.
    if (start == std::string::npos) {
        return std::nullopt;
    }
    UInt32 value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + end + 1;
    auto [stop, error] = std::from_chars(first, last, value);
    // Parsing must succeed and use up the text: " 12 " gives 12, while "12a" stops early, "-3" has
    // no digit at its start, and a number too big for 32 bits reports an error.
    if (error != std::errc() || stop != last) {
        return std::nullopt;
    }
    return value;
}

void BuildPageSetup(PrintDialogState& dialog) {
    WindowRef window = dialog.window;
    AddLabel(window, Rect{24, 20, 40, 120}, "Paper Size:");
    ControlRef paper = nullptr;
    Rect popupBounds{20, 124, 40, 324};
    CreatePopupButtonControl(window, &popupBounds, nullptr, kControlPopupButtonNoMenuID, false, -1,
                             0, 0, &paper);
    Embed(window, paper);
    MenuRef menu = nullptr;
    CreateNewMenu(0, 0, &menu);
    // Papers are numbered from 1 without gaps, and menu items count from 1 as well, so the popup's
    // value is the paper's kind itself. The loop ends at the first kind FindPaper does not know.
    for (UInt8 kind = 1; const Carbon::Internal::Paper* p = Carbon::Internal::FindPaper(kind);
         ++kind) {
        CFStringRef name = NewCFString(std::string(p->name));
        AppendMenuItemTextWithCFString(menu, name, 0, 0, nullptr);
        CFRelease(name);
    }
    SetControlPopupMenuHandle(paper, menu);
    ReleaseMenu(menu);
    // The maximum is raised before the value is set, because a control's value is held within its
    // range.
    SetControl32BitMaximum(paper, CountMenuItems(GetControlPopupMenuHandle(paper)));
    SetControl32BitValue(paper, dialog.format->paper);
    Identify(paper, kPaperID);

    AddLabel(window, Rect{56, 20, 72, 120}, "Orientation:");
    ControlRef group = nullptr;
    Rect groupBounds{52, 124, 96, 324};
    CreateRadioGroupControl(window, &groupBounds, &group);
    Embed(window, group);
    const char* titles[] = {"Portrait", "Landscape"};
    for (int i = 0; i < 2; ++i) {
        // Rect lists top, left, bottom, right, here relative to the group: the second button runs
        // from 22 to 40, inside the group's height of 44.
        Rect radioBounds{static_cast<short>(i * 22), 0, static_cast<short>(i * 22 + 18), 200};
        CFStringRef title = NewCFString(std::string(titles[i]));
        ControlRef radio = nullptr;
        CreateRadioButtonControl(window, &radioBounds, title, 0, true, &radio);
        CFRelease(title);
        HIViewAddSubview(group, radio);
        Carbon::ReleaseView(radio);
    }
    // The group's value is the position of the chosen button, counted from 1. With Portrait first
    // and Landscape second it equals the orientation constant, so the titles must keep this order;
    // the buttons must be in the group before it is set.
    SetControl32BitValue(group, dialog.format->orientation);
    Identify(group, kOrientationID);

    SetWindowCancelButton(window,
                          AddButton(window, Rect{116, 228, 136, 310}, "Cancel", kHICommandCancel));
    SetWindowDefaultButton(window, AddButton(window, Rect{116, 322, 136, 404}, "OK", kHICommandOK));
}

void BuildPrint(PrintDialogState& dialog) {
    WindowRef window = dialog.window;
    OpaquePMPrintSettings* settings = dialog.settings;
    AddLabel(window, Rect{24, 20, 40, 100}, "Pages from:");
    AddField(window, Rect{22, 104, 42, 164}, std::to_string(settings->firstPage), kFirstPageID);
    AddLabel(window, Rect{24, 174, 40, 194}, "to:");
    // A whole-range setting shows the document's last page if that is known: a maxPage of 12 shows
    // "12". If maxPage is unbounded too, the field stays blank, which TakeAnswer turns back into
    // maxPage. A chosen last page of 7 shows "7".
    std::string last =
        settings->lastPage == kPMPrintAllPages
            ? (settings->maxPage == kPMPrintAllPages ? std::string()
                                                     : std::to_string(settings->maxPage))
            : std::to_string(settings->lastPage);
    AddField(window, Rect{22, 198, 42, 258}, last, kLastPageID);
    // The label is wider than those above it: at 80 points it showed only
    // "Save as".
    AddLabel(window, Rect{60, 20, 76, 116}, "Save as PDF:");
    AddField(window, Rect{58, 120, 78, 444}, Carbon::GetPrintDestinationPath(settings), kPathID);
    CFStringRef title = NewCFString(std::string("Open when done"));
    ControlRef open = nullptr;
    Rect openBounds{90, 104, 108, 304};
    CreateCheckBoxControl(window, &openBounds, title, settings->openWhenDone ? 1 : 0, true, &open);
    CFRelease(title);
    Embed(window, open);
    Identify(open, kOpenWhenDoneID);

    SetWindowCancelButton(window,
                          AddButton(window, Rect{126, 268, 146, 350}, "Cancel", kHICommandCancel));
    SetWindowDefaultButton(window,
                           AddButton(window, Rect{126, 362, 146, 444}, "Print", kHICommandOK));
}

// The PDF file the path field names: a path typed without its folder goes
// into the Documents folder; "~/" is the home folder. Empty when the field
// is blank.
std::string TypedPath(WindowRef window) {
    std::string path = FieldText(window, kPathID);
    std::size_t start = path.find_first_not_of(' ');
    // Only leading blanks go; blanks inside or after the name stay part of it.
    path = start == std::string::npos ? std::string() : path.substr(start);
    const char* home = std::getenv("HOME");
    if (path.rfind("~/", 0) == 0 && home && *home) {
        // Dropping just the "~" keeps the slash: with a home of /Users/me, "~/a.pdf" becomes
        // "/Users/me/a.pdf".
        path = std::string(home) + path.substr(1);
    } else if (!path.empty() && path[0] != '/') {
        path = Carbon::Internal::DocumentsFolder() + "/" + path;
    }
    return path;
}

// Whether the print may write its file: one that exists already is
// replaced only when the person says so; Cancel, the default, leaves the
// dialog open for another name.
bool MayWriteFile(const PrintDialogState& dialog) {
    std::string path = TypedPath(dialog.window);
    // A blank field means the default file for the job, so that is the file to look for.
    if (path.empty()) {
        path = Carbon::Internal::DefaultPrintPath(dialog.settings->jobName);
    }
    std::error_code error;
    // With an error code passed in, exists does not throw. A lookup that fails returns false and
    // counts as no file there.
    if (!std::filesystem::exists(path, error)) {
        return true;
    }
    const std::filesystem::path file(path);
    CFStringRef message = NewCFString("\u201C" + file.filename().string() +
                                      "\u201D already exists. Do you want to replace it?");
    CFStringRef explanation = NewCFString("A file with that name is already in \u201C" +
                                          file.parent_path().filename().string() +
                                          "\u201D. Replacing it writes over what it holds.");
    CFStringRef replace = NewCFString(std::string("Replace"));
    AlertStdCFStringAlertParamRec params{};
    GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne);
    // The OK button carries the word Replace, while Return and Escape both go to Cancel, so
    // replacing takes a deliberate click.
    params.defaultText = replace;
    params.cancelText = kAlertDefaultCancelText;
    params.defaultButton = kAlertStdAlertCancelButton;
    params.cancelButton = kAlertStdAlertCancelButton;
    DialogRef alert = nullptr;
    // Starting from Cancel means that an alert that cannot be created counts as a refusal to
    // replace.
    DialogItemIndex hit = kAlertStdAlertCancelButton;
    if (CreateStandardAlert(kAlertCautionAlert, message, explanation, &params, &alert) == noErr) {
        RunStandardAlert(alert, nullptr, &hit);
    }
    CFRelease(replace);
    CFRelease(explanation);
    CFRelease(message);
    return hit == kAlertStdAlertOKButton;
}

// What the person chose goes into the format or the settings.
void TakeAnswer(PrintDialogState& dialog) {
    WindowRef window = dialog.window;
    if (!dialog.settings) {
        SInt32 paper = GetControl32BitValue(Find(window, kPaperID));
        // A value that names no known paper, such as 0 from a popup with nothing chosen, leaves
        // the format's paper as it was.
        if (Carbon::Internal::FindPaper(static_cast<UInt8>(paper))) {
            dialog.format->paper = static_cast<UInt8>(paper);
        }
        SInt32 orientation = GetControl32BitValue(Find(window, kOrientationID));
        if (orientation == kPMPortrait || orientation == kPMLandscape) {
            dialog.format->orientation = static_cast<PMOrientation>(orientation);
        }
        return;
    }
    OpaquePMPrintSettings* settings = dialog.settings;
    // Blank or unreadable numbers mean the whole range.
    UInt32 first = PageNumber(FieldText(window, kFirstPageID)).value_or(settings->minPage);
    // Without a readable number the last page becomes maxPage, which may be the all-pages value.
    UInt32 last = PageNumber(FieldText(window, kLastPageID)).value_or(settings->maxPage);
    first = std::max<UInt32>(first, 1);
    // A range typed backwards is turned round: 9 to 3 prints 3 to 9. The lower bound is applied
    // again because a last page of 0 moves into first: 5 to 0 becomes 0 to 5, then 1 to 5.
    if (last < first) {
        std::swap(first, last);
        first = std::max<UInt32>(first, 1);
    }
    settings->firstPage = first;
    settings->lastPage = last;
    const std::string path = TypedPath(window);
    // The default path is stored as an empty one, so it is worked out from the job name when
    // needed and not pinned to today's name.
    settings->path =
        path == Carbon::Internal::DefaultPrintPath(settings->jobName) ? std::string() : path;
    settings->openWhenDone = GetControl32BitValue(Find(window, kOpenWhenDoneID)) != 0;
}

// Frees the dialog and what it holds. It leaves the list first so that lookups no longer find it,
// and the timer and handler go before the delete because both carry its pointer. The session is
// not touched: clearing its link and dropping the sheet's reference are left to the callers.
void Release(PrintDialogState* dialog) {
    auto& dialogs = Dialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), dialog), dialogs.end());
    if (dialog->finishing) {
        RemoveEventLoopTimer(dialog->finishing);
    }
    if (dialog->handler) {
        RemoveEventHandler(dialog->handler);
    }
    if (dialog->parent) {
        HideSheetWindow(dialog->window);
    }
    // The window goes only after a sheet has been hidden from its parent. Its controls go with it,
    // so answers must have been read by now.
    DisposeWindow(dialog->window);
    if (dialog->settings) {
        PMRelease(dialog->settings);
    }
    PMRelease(dialog->format);
    delete dialog;
}

// Ends the dialog: a modal dialog's loop sees the answer; a sheet goes away
// and its session hears the answer through the done callback.
void Finish(PrintDialogState* dialog, bool accepted) {
    // The first answer wins; a later cancel or command changes nothing.
    if (dialog->answered) {
        return;
    }
    dialog->answered = true;
    dialog->accepted = accepted;
    if (accepted) {
        // This reads the controls, so it must come before Release disposes of the window.
        TakeAnswer(*dialog);
    }
    if (!dialog->parent) {
        return; // the modal loop releases it
    }
    // Copied out because Release deletes the dialog while these are still needed.
    PMPrintSession session = dialog->session;
    WindowRef parent = dialog->parent;
    PMSheetDoneUPP done = dialog->done;
    // The link is cleared and the sheet taken down before the callback runs, so the callback can
    // open another dialog on the same session and window.
    session->dialog = nullptr;
    Release(dialog);
    if (!accepted) {
        PMSessionSetError(session, kPMCancel);
    }
    if (done) {
        done(session, parent, accepted);
    }
    // Balances the retain made when the sheet was shown. It comes last because the session must
    // outlive the callback.
    PMRelease(session);
}

void FinishLater(EventLoopTimerRef timer, void* data) {
    auto* dialog = static_cast<PrintDialogState*>(data);
    // The timer is removed and forgotten before Finish, or Release would remove it a second time.
    RemoveEventLoopTimer(timer);
    dialog->finishing = nullptr;
    Finish(dialog, dialog->accepted);
}

OSStatus HandleCommand(EventHandlerCallRef, EventRef event, void* data) {
    auto* dialog = static_cast<PrintDialogState*>(data);
    HICommand command{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                          nullptr, &command) != noErr) {
        return eventNotHandledErr;
    }
    if (command.commandID != kHICommandOK && command.commandID != kHICommandCancel) {
        return eventNotHandledErr;
    }
    // A second click, or a key pressed before the timer has fired, is swallowed so that the first
    // choice stands.
    if (dialog->answered || dialog->finishing) {
        return noErr;
    }
    // Refusing to replace a file reports the command as handled but leaves the dialog open and
    // unanswered. Page setup has no settings and skips the question.
    if (command.commandID == kHICommandOK && dialog->settings && !MayWriteFile(*dialog)) {
        return noErr;
    }
    if (!dialog->parent) {
        // Finishing at once is possible here because Finish only marks a modal dialog; its window
        // stays until the loop has returned.
        Finish(dialog, command.commandID == kHICommandOK);
        return noErr;
    }
    // The button that sent the command is still being tracked: the sheet
    // goes once the click is over.
    dialog->accepted = command.commandID == kHICommandOK;
    // No delay and no repeat: the timer fires once, on a later turn of the main event loop.
    InstallEventLoopTimer(GetMainEventLoop(), 0, 0, FinishLater, dialog, &dialog->finishing);
    return noErr;
}

} // namespace

// For a modal dialog the answer is in accepted on return. For a sheet the call returns at once
// with accepted false and noErr, and the real answer comes through the done callback.
OSStatus Carbon::Internal::RunPrintDialog(PMPrintSession session, PMPageFormat format,
                                          PMPrintSettings settings, Boolean* accepted) {
    *accepted = false;
    // One dialog per session: the session has a single link to it, which ForgetPrintDialog and
    // Finish rely on.
    if (session->dialog) {
        return kPMOutOfScope;
    }
    WindowRef parent = session->sheetWindow;
    if (parent && GetWindowSheet(parent)) {
        return kPMOutOfScope; // the window already shows a sheet
    }
    auto* dialog = new PrintDialogState;
    dialog->session = session;
    dialog->format = format;
    dialog->settings = settings;
    dialog->parent = parent;
    dialog->done = session->sheetDone;
    PMRetain(format);
    if (settings) {
        PMRetain(settings);
    }
    Rect bounds{0, 0, static_cast<short>(settings ? 166 : 156), static_cast<short>(464)};
    OSStatus status = CreateNewWindow(parent ? kSheetWindowClass : kMovableModalWindowClass,
                                      kWindowStandardHandlerAttribute, &bounds, &dialog->window);
    // Nothing is listed or installed yet, so undoing the retains and deleting the state is enough.
    if (status != noErr) {
        if (settings) {
            PMRelease(settings);
        }
        PMRelease(format);
        delete dialog;
        return status;
    }
    SetWindowTitle(dialog->window, settings ? "Print" : "Page Setup");
    if (settings) {
        BuildPrint(*dialog);
    } else {
        BuildPageSetup(*dialog);
    }
    EventTypeSpec commands[] = {{kEventClassCommand, kEventCommandProcess}};
    // The handler gets the state itself as its data, so it has to be removed before the state is
    // deleted.
    InstallEventHandler(GetWindowEventTarget(dialog->window), NewEventHandlerUPP(HandleCommand), 1,
                        commands, dialog, &dialog->handler);
    Dialogs().push_back(dialog);

    if (parent) {
        // The session lives until the sheet is answered.
        PMRetain(session);
        session->dialog = dialog;
        ShowSheetWindow(dialog->window, parent);
        if (!SomeoneAnswers(dialog->window)) {
            std::fprintf(stderr, "%s sheet: nobody to answer, cancelled\n",
                         settings ? "print" : "page setup");
            dialog->accepted = false;
            // Cancelled through the timer, not directly, so that the done callback runs after this
            // call has returned to its caller.
            InstallEventLoopTimer(GetMainEventLoop(), 0, 0, FinishLater, dialog,
                                  &dialog->finishing);
        }
        return noErr;
    }
    session->dialog = dialog;
    SetWindowModality(dialog->window, kWindowModalityAppModal, nullptr);
    RepositionWindow(dialog->window, nullptr, kWindowAlertPositionOnMainScreen);
    ShowWindow(dialog->window);
    if (SomeoneAnswers(dialog->window)) {
        // Finish leaves a modal dialog allocated, so reading answered through the pointer stays
        // valid until the Release below.
        Carbon::RunModalEventLoopUntil(dialog->window, [dialog] { return dialog->answered; });
    } else {
        std::fprintf(stderr, "%s dialog: nobody to answer, cancelled\n",
                     settings ? "print" : "page setup");
        // No loop runs here, so the state is marked by hand as a cancel.
        dialog->answered = true;
        dialog->accepted = false;
    }
    *accepted = dialog->accepted;
    // Cleared before Release so that the session does not keep a pointer to a deleted dialog.
    session->dialog = nullptr;
    if (!dialog->accepted) {
        session->error = kPMCancel;
    }
    Release(dialog);
    return noErr;
}

// Cancels the session's open dialog, if it has one. For a sheet this calls the done callback and
// drops the sheet's reference to the session; for a modal dialog it only ends the loop.
void Carbon::Internal::ForgetPrintDialog(PMPrintSession session) {
    if (PrintDialogState* dialog = session->dialog) {
        Finish(dialog, false);
    }
}

// A null parent finds a modal dialog. Answered dialogs are passed over, and with several matches
// the one opened first is returned.
WindowRef Carbon::GetPrintDialogWindow(WindowRef parent) {
    for (PrintDialogState* dialog : Dialogs()) {
        if (!dialog->answered && (dialog->parent == parent || (!parent && !dialog->parent))) {
            return dialog->window;
        }
    }
    return nullptr;
}

bool Carbon::IsPageSetupDialog(WindowRef window) {
    PrintDialogState* dialog = FindByWindow(window);
    return dialog && !dialog->settings;
}

// Only puts values into the controls, and returns false if the window is not an open, unanswered
// print dialog. They reach the format or settings when the dialog is accepted and TakeAnswer reads
// them back.
bool Carbon::FillPrintDialog(WindowRef window, const PrintDialogAnswer& answer) {
    PrintDialogState* dialog = FindByWindow(window);
    if (!dialog || dialog->answered) {
        return false;
    }
    if (!dialog->settings) {
        SetControl32BitValue(Find(window, kPaperID), static_cast<SInt32>(answer.paper));
        SetControl32BitValue(Find(window, kOrientationID), answer.orientation);
    } else {
        // An empty string leaves the field as it was, so this call cannot blank a field.
        if (!answer.firstPage.empty()) {
            SetFieldText(window, kFirstPageID, answer.firstPage);
        }
        if (!answer.lastPage.empty()) {
            SetFieldText(window, kLastPageID, answer.lastPage);
        }
        if (!answer.path.empty()) {
            SetFieldText(window, kPathID, answer.path);
        }
        SetControl32BitValue(Find(window, kOpenWhenDoneID), answer.openWhenDone ? 1 : 0);
    }
    return true;
}

void Carbon::CancelPrintDialog(WindowRef parent) {
    for (PrintDialogState* dialog : Dialogs()) {
        if (dialog->parent == parent && !dialog->answered) {
            Finish(dialog, false);
            // Finishing a sheet erases it from the list being walked, so the loop must not go on
            // after this.
            return;
        }
    }
}

// Replaces any earlier responder, and null removes it. The context is kept as a bare pointer and
// must stay valid as long as the responder is set.
void Carbon::SetPrintDialogResponder(PrintDialogResponder responder, void* context) {
    gResponder = responder;
    gResponderContext = context;
}
