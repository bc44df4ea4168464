/*
 * Lets the user give a section a hue of their own or leave the choice to the program. The
 * constructor copies the section's present hue and setting into the controls but does not show the
 * sheet. Using the hue picker sends a command that ProcessCommand answers by switching the choice
 * to the chosen color. On OK, Confirm reads picker and choice together and performs a single
 * SetWishHueAction through the context.
 */
#include "Mac/Interface/Sheets/ToplevelColorSheet.h"

#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Text/TextFit.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"

#include <Carbon/MacWindows.h>

namespace Vantrell::Merrow::Interface {

namespace {

using MacFramework::String;

// In the order top, left, bottom, right this is 200 wide and 100 high, a starting size that
// ResizeToIdealSize replaces.
constexpr Rect kInitialBounds{100, 100, 200, 300};
constexpr float kMessageWidth = 400;

String SectionName(const Wish& section) {
    // A null section gives an empty name, which leaves the message without one.
    return section ? MacFramework::ShortenedText(section->GetName()) : String();
}

} // namespace

// The message takes its name from mSection, since the parameter has already been moved from;
// mSection must stay declared before mMessage.
ToplevelColorSheet::ToplevelColorSheet(DesktopContext& context, Wish section)
    : OKCancelSheet(kWindowStandardHandlerAttribute | kWindowCompositingAttribute, &kInitialBounds)
    , mContext(context)
    , mSection(std::move(section))
    , mLayout(GetRootControl(), 0)
    , mMessage(mLayout,
               String::Format(String::Localized("SET_SECTION_COLOR_MESSAGE",
                                                "message of the section colour sheet"),
                              SectionName(mSection)),
               MacFramework::TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0)
    , mChoice(mLayout)
    , mAutomatic(mChoice, String::Localized("Let Merrow choose a color automatically",
                                            "automatic choice of the section colour sheet"))
    , mChosen(mChoice, String::Localized("Use my chosen color:",
                                         "chosen choice of the section colour sheet"))
    , mHuePicker(mLayout)
    , mButtons(mLayout)
    , mCancel(mButtons, String::Localized("Cancel", "Cancel button").Get(), kHICommandCancel, false)
    , mOK(mButtons, String::Localized("OK", "OK button").Get(), kHICommandOK, true) {
    mLayout.SetMinimumMargins(20, 14, 20, 20);
    mMessage.SetIdealWrappingWidth(kMessageWidth);
    mChoice.SetMinimumMargins(0, 14, 0, 0);
    mHuePicker.mAlignment = MacFramework::Control::kAlignControlTopCenter;
    mHuePicker.SetCommandID(kHueChangedCommand);
    if (mSection) {
        mHuePicker.SetHue(mSection->GetHue());
        // An automatic hue is still shown in the picker, but the choice stays on automatic until
        // the user acts.
        mChoice.SetValue(mSection->GetHueIsUserDefined() ? kChosenColor : kAutomaticColor);
    } else {
        mChoice.SetValue(kAutomaticColor);
    }
    ResizeToIdealSize();
}

ToplevelColorSheet::~ToplevelColorSheet() = default;

OSStatus ToplevelColorSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kHueChangedCommand:
        // Picking a hue implies wanting it, so the user need not change the choice as well;
        // otherwise OK would still record the color as automatic.
        mChoice.SetValue(kChosenColor);
        return noErr;
    default:
        return OKCancelSheet::ProcessCommand(command, modifiers);
    }
}

bool ToplevelColorSheet::Confirm() {
    // A sync may have deleted the section, or moved it under another, while
    // the sheet showed: then there is no section colour to set.
    if (mSection && mSection->GetRecordExistence() == kRecordExists && mSection->IsToplevel()) {
        // The picker's hue is passed along even when the choice is automatic; the last argument
        // alone tells the action whether the user defined it.
        mContext.Perform(
            String::Localized("Change Section Color", "name of the section colour action"),
            std::make_unique<SetWishHueAction>(mContext, mSection, mHuePicker.GetHue(),
                                               mChoice.GetValue() == kChosenColor));
    }
    // A section that is gone or no longer top level does not hold the sheet open: it closes with
    // nothing performed.
    return true;
}

} // namespace Vantrell::Merrow::Interface
