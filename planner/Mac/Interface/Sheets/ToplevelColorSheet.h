// The sheet in which the user lets the system colour a top-level section or
// picks its hue; OK applies the choice as one undoable step.
#pragma once

#include "Engine/Wish.h"
#include "Interface/Controls/HuePicker.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RadioButton.h"
#include "Interface/Controls/RadioGroup.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Mac/Interface/Sheets/OKCancelSheet.h"

class DesktopContext;

namespace Vantrell::Merrow::Interface {

class ToplevelColorSheet : public OKCancelSheet {
public:
    static constexpr UInt32 kHueChangedCommand = 'HueC';
    // Values of the choice group.
    static constexpr SInt32 kAutomaticColor = 1;
    static constexpr SInt32 kChosenColor = 2;

    // Built hidden; the caller shows it on the main window and forgets it:
    // the sheet deletes itself when answered.
    ToplevelColorSheet(DesktopContext& context, Wish section);

    // 'HueC' selects the chosen colour; OK and Cancel as every such sheet.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    MacFramework::HuePicker& GetHuePicker() { return mHuePicker; }
    SInt32 GetChoice() const { return mChoice.GetValue(); }

protected:
    ~ToplevelColorSheet() override;
    // Applies the colour.
    bool Confirm() override;

private:
    DesktopContext& mContext;
    Wish mSection;
    MacFramework::VerticalLayout mLayout;
    MacFramework::StaticText mMessage;
    MacFramework::RadioGroup mChoice;
    MacFramework::RadioButton mAutomatic;
    MacFramework::RadioButton mChosen;
    MacFramework::HuePicker mHuePicker;
    MacFramework::PushButtonRowLayout mButtons;
    MacFramework::PushButton mCancel;
    MacFramework::PushButton mOK;
};

} // namespace Vantrell::Merrow::Interface
