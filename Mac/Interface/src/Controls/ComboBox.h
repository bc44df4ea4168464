// MacFramework::ComboBox: a label, a one-line field the user types in and a
// popup of ready choices beside it, laid out on one row. The owner handles a
// chosen item through the popup's command.
#pragma once

#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/HorizontalLayout.h"

class ActionQueue;

namespace MacFramework {

class String;

class ComboBox : public HorizontalLayout {
public:
    ComboBox(Control& parent, ActionQueue& undoQueue, short menuID, const String& label);

    StaticText& GetLabel() { return mLabel; }
    EditText& GetField() { return mField; }
    PopupButton& GetPopup() { return mPopup; }

    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;

private:
    StaticText mLabel;
    EditText mField;
    PopupButton mPopup;
};

} // namespace MacFramework
