/*
 * Searches the document for a typed text and stays up for another try when that fails. ShowSheet
 * loads the shared find string into the field; the Find button and a typed Return or Enter all
 * lead to FindNow, which stores the text back in the find string and performs a FindAction.
 * Success hides the sheet, while failure writes a message into it. Because the sheet is reused,
 * ShowSheet has to clear the message and refill the field each time.
 */
#include "Mac/Interface/Sheets/FindSheet.h"

#include "Engine/FindAction.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Interface/Sheets/FindString.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ErrorMessages.h"
#include "Platform/String.h"

#include <Carbon/MacWindows.h>
#include <Carbon/Sound.h>

#include <algorithm>
#include <optional>

namespace Vantrell::Merrow::Interface {

namespace {

using MacFramework::String;
using MacFramework::TextFontStyle;

constexpr Rect kInitialBounds{0, 0, 200, 300};
constexpr short kLayoutGap = 8;
constexpr short kFieldWidth = 40;
constexpr float kMessageWidth = 320;
constexpr short kMessageLines = 2;
constexpr short kBeepDuration = 30;
// The characters the keyboard sends for Return and for the keypad's Enter; FilterKey treats them
// alike.
constexpr char16_t kReturn = 13;
constexpr char16_t kEnter = 3;

} // namespace

FindSheet::FindSheet(MerrowDocument& document, FindString& findString)
    : SheetWindow(kWindowStandardHandlerAttribute, &kInitialBounds)
    , mDocument(document)
    , mFindString(findString)
    , mLayout(GetRootControl(), kLayoutGap)
    , mLabel(mLayout, String::Localized("Find:", "Label in Find window"),
             TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0)
    , mField(mLayout, mTypingQueue, TextFontStyle(kThemeApplicationFont, kThemeTextColorBlack),
             kFieldWidth)
    , mMessage(mLayout, kMessageLines, TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack),
               0)
    , mButtons(mLayout)
    , mCancel(mButtons, String::Localized("Cancel", "Cancel button").Get(), kHICommandCancel, false)
    , mFind(mButtons, String::Localized("Find", "Find button").Get(), kHICommandOK, true) {
    // Undo and Redo in the fields act on their own typing.
    SetTypingQueue(&mTypingQueue);
    mLayout.SetMinimumMargins(20, 14, 20, 20);
    // The sheet is sized here in the constructor and not again when a message appears, so the
    // width and the line count together reserve the message's room in advance.
    mMessage.SetIdealWrappingWidth(kMessageWidth);
    SetWindowTitleWithCFString(GetWindowRef(),
                               String::Localized("Find", "title of Find window").Get());
    ResizeToIdealSize();
}

FindSheet::~FindSheet() = default;

void FindSheet::ShowSheet(MacFramework::Window& parent) {
    // Removes what the last search of an earlier showing said.
    Say(String());
    // Each showing is a search of its own: what was typed into the field
    // before is no longer there to undo. The text typed is the field's own
    // until Find takes it.
    const String shown = mFindString.Get();
    // The raised count gives the field a record number not used before. The lambda holds its own
    // copy of the text, so a later change of the find string does not alter what it returns.
    mField.GetEdit().Show({++mShowings, [shown] { return std::optional<String>(shown); }, {}, {}});
    mField.SelectAll();
    mField.GrabKeyboardFocus();
    SheetWindow::ShowSheet(parent);
}

void FindSheet::FindNow() {
    const String text = mField.GetText();
    // Stored before the search, so the text is kept even when nothing is found. An empty text is
    // stored too, and then the sheet just hides without searching or beeping.
    mFindString.Set(text);
    if (text.to_utf8().empty()) {
        Hide();
        return;
    }
    // Nothing found leaves the selection as it was and the sheet up, the
    // text selected for another try.
    String message;
    try {
        // Hide is reached only if Do returns; an exception skips it and leaves the sheet up for
        // the message.
        FindAction(mDocument, text, false).Do();
        Hide();
        return;
    } catch (const FindAction::NotFound&) {
        // No match is an ordinary result: it gets its own wording and is not logged, unlike the
        // failures below.
        message = String::Format(
            String::Localized("\u201C%@\u201D was not found.", "Find found nothing"), text);
    } catch (const std::exception& e) {
        const String action = String::Localized("search the document", "the action of a Find");
        Vantrell::LogError(action, e);
        message = Vantrell::CreateErrorMessage(action, e);
    }
    // Only the two failure paths come this far; the others have returned.
    SysBeep(kBeepDuration);
    Say(message);
    mField.SelectAll();
    mField.GrabKeyboardFocus();
}

void FindSheet::Say(const String& message) {
    mMessage.SetText(message);
}

OSStatus FindSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    // Handled even when the search fails, since FindNow has already told the user.
    case kHICommandOK:
        FindNow();
        return noErr;
    case kHICommandCancel:
        Hide();
        return noErr;
    default:
        return MacFramework::Window::ProcessCommand(command, modifiers);
    }
}

// Takes every Return and Enter out of the typed text and searches once for each. A lone Return
// gives a count of 1 and leaves the text empty: one search runs and false is returned, as nothing
// is left for the field.
bool FindSheet::FilterKey(MacFramework::Control&, std::u16string& text, UInt32&) {
    // Counted before the erase below, which removes what is being counted.
    const auto ends = std::count_if(text.begin(), text.end(),
                                    [](char16_t c) { return c == kReturn || c == kEnter; });
    std::erase_if(text, [](char16_t c) { return c == kReturn || c == kEnter; });
    for (std::ptrdiff_t i = 0; i < ends; ++i) {
        FindNow();
    }
    return !text.empty();
}

} // namespace Vantrell::Merrow::Interface
