/*
 * Runs the place field around one value, mPlaceID, which the text and the popup follow. Text that
 * is typed, committed or copied from the popup goes through SetPlaceFromText, which turns it into
 * an ID or puts the old name back; SetTextFromPlace goes the other way, from ID to text. After a
 * popup choice, a finished edit or a commit the box sends its command, so that the owner can read
 * GetPlaceID. IDs below 2 are shown as Anywhere, and mAlertShowing keeps the modal question from
 * starting a second resolve.
 */
#include "Mac/Interface/Places/PlaceComboBox.h"

#include "Engine/NewPlaceAction.h"
#include "Engine/PlaceNameLessThan.h"
#include "Engine/PlaceRecord.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/StdAlert.h"
#include "Mac/Interface/Places/BundleImage.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"

namespace MacFramework {
using Vantrell::Merrow::Interface::CopyBundleImage;
using Vantrell::Merrow::Interface::PlacesPopupButton;

namespace {

const TextFontStyle& FieldStyle() {
    static const TextFontStyle style(kThemeApplicationFont, kThemeTextColorBlack);
    return style;
}

// The link picture, held only while the control takes its own reference.
CGImageRef LinkImage() {
    static CGImageRef image = CopyBundleImage("PlaceLink", "png");
    return image;
}

// Clears the flag however the alert ends.
class FlagScope {
public:
    // Scopes must not be nested on one flag: the end of the inner one would clear it for the outer
    // one as well.
    explicit FlagScope(bool& flag)
        : mFlag(flag) {
        mFlag = true;
    }
    ~FlagScope() { mFlag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& mFlag;
};

} // namespace

PlaceComboBox::PlaceComboBox(Control& parent, MerrowDocument& document)
    : HorizontalLayout(parent)
    , mDocument(document)
    , mName(*this, document.GetActionQueue(), FieldStyle(), 20)
    , mPopup(*this, document, PlacesPopupButton::kAnywhereEntry | PlacesPopupButton::kSmallVersion,
             String::Constant("").Get(), 0)
    , mLink(*this, LinkImage()) {
    mName.UseOneLine();
    mLink.mAlignment = kAlignControlMiddle;
    mLink.SetCommandID(kLinkCommandID);
    mLink.SetHelpText(String::Localized("Click to select Place.", "help text for place link"));
    SetCommandID(kCommandID);
    MonitorChannel(document.GetPlaceUIChannel());
    mPopup.SetPlaceID(0);
    SetTextFromPlace();
}

PlaceComboBox::~PlaceComboBox() = default;

void PlaceComboBox::SetPlaceID(PlaceID id) {
    mPlaceID = id;
    mPopup.SetPlaceID(id);
    SetTextFromPlace();
}

// This getter can do real work: with the focus in the field it may open the create-place alert and
// perform an action before it returns.
PlaceID PlaceComboBox::GetPlaceID() {
    if (mName.HasKeyboardFocus()) {
        SetPlaceFromText();
    }
    return mPlaceID;
}

// Falls back to Anywhere for ID 0 or 1 and for an ID the document does not find. Just the text
// changes; mPlaceID and the popup are the caller's to set.
void PlaceComboBox::SetTextFromPlace() {
    if (mPlaceID >= 2) {
        if (const Place place = mDocument.FindPlace(mPlaceID)) {
            mName.SetText(place->GetName());
            return;
        }
    }
    mName.SetText(String::Localized("Anywhere", "Anywhere"));
    UpdateNow();
}

void PlaceComboBox::SetPlaceFromText() {
    const String text = mName.GetText();
    // Tested before the lookup, so “anywhere” in whatever case gives ID 0 and no question about
    // creating a place.
    if (Vantrell::Merrow::CaseInsensitiveUnicodeCompare(
            text, String::Localized("Anywhere", "Anywhere")) == 0) {
        mPlaceID = 0;
        mPopup.SetPlaceID(0);
        return;
    }
    if (const Place place = mDocument.FindPlace(text)) {
        mPlaceID = place.GetPlaceID();
        mPopup.SetPlaceID(mPlaceID);
        return;
    }
    // An emptied field is no name to create, so the current place's name comes back.
    if (text.empty()) {
        SetTextFromPlace();
        return;
    }
    DialogItemIndex answer = 0;
    {
        const FlagScope showing(mAlertShowing);
        StdAlert alert;
        alert.SetMovable(true);
        alert.AddCancelButton(String::Localized("Cancel", "Cancel button"));
        answer = alert.DisplayAlert(
            kAlertCautionAlert,
            String::Format(String::Localized("Create a new place named “%@”?", ""), text),
            String::Localized("There is no existing place with the name you have specified. If "
                              "you cancel, the previous place name will be restored.",
                              ""));
    }
    if (answer != kAlertStdAlertOKButton) {
        SetTextFromPlace();
        return;
    }
    auto action = std::make_unique<NewPlaceAction>(mDocument, text);
    // Ownership of the action moves into Perform, but the object stays where it is, so this
    // reference can still give the new place's ID. It relies on the document keeping the action
    // after performing it.
    const NewPlaceAction& made = *action;
    mDocument.Perform(String::Localized("Create Place", "Create Place"), std::move(action));
    mPlaceID = made.GetNewPlace().GetPlaceID();
    mPopup.SetPlaceID(mPlaceID);
}

OSStatus PlaceComboBox::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case PlacesPopupButton::kCommandID:
        // A popup choice takes the same route as typing: its menu text goes into the field and is
        // resolved by name.
        mName.SetText(mPopup.GetText(mPopup.SelectedMenuItemIndex()));
        SetPlaceFromText();
        SendCommand(GetCommandID());
        return noErr;
    case kLinkCommandID:
        mDocument.GetActionQueue().FinishPendingAction(nullptr);
        if (mPlaceID >= 2) {
            mDocument.Select(mDocument.FindPlace(mPlaceID));
        }
        return noErr;
    case kCommandID:
        mDocument.GetActionQueue().FinishPendingAction(nullptr);
        return noErr;
    default:
        return EventHandler::ProcessCommand(command, modifiers);
    }
}

void PlaceComboBox::FinishAction(ActionQueue& queue, Control& origin, const ActionFilter& filter) {
    if (&origin != &mName) {
        HorizontalLayout::FinishAction(queue, origin, filter);
        return;
    }
    // Typing in the field is never a step of its own: the owner turns the
    // resolved place into its own action.
    queue.RemovePendingAction(filter);
    // Runs after the pending action is removed, because resolving an unknown name may perform a
    // Create Place action of its own.
    SetPlaceFromText();
    SendCommand(GetCommandID());
}

void PlaceComboBox::CommitFieldChanges(Control* field) {
    if (!mAlertShowing) {
        SetPlaceFromText();
        SendCommand(GetCommandID());
    }
    HorizontalLayout::CommitFieldChanges(field);
}

void PlaceComboBox::CreatedPlace(PlaceRecord*) {}

void PlaceComboBox::DeletedPlace(PlaceID, PlaceID) {
    SetTextFromPlace();
}

void PlaceComboBox::RenamedPlace(PlaceRecord*) {
    SetTextFromPlace();
}

void PlaceComboBox::ChangedPlaces() {
    SetTextFromPlace();
}

} // namespace MacFramework
