// The place field of the task details: a text field in which the user types
// a place's name, a popup of the places beside it, and a small link picture
// that selects the chosen place. A typed name is resolved without regard to
// case; an unknown one offers to create the place.
#pragma once

#include "Engine/PlaceMonitor.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PictureControl.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Mac/Interface/Places/PlacesPopupButton.h"

class MerrowDocument;

namespace MacFramework {

class PlaceComboBox : public HorizontalLayout, private PlaceMonitor {
public:
    // The combo box's own command; an owner may give it another, and reads
    // GetPlaceID when it arrives.
    static constexpr UInt32 kCommandID = 'PCBN';
    static constexpr UInt32 kLinkCommandID = 'PlLk';

    PlaceComboBox(Control& parent, MerrowDocument& document);
    ~PlaceComboBox() override;

    void SetPlaceID(PlaceID id);
    // Resolves what is being typed first, while the field has the focus.
    PlaceID GetPlaceID();

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void FinishAction(ActionQueue& queue, Control& origin, const ActionFilter& filter) override;
    void CommitFieldChanges(Control* field) override;

    EditText& GetNameField() { return mName; }
    Vantrell::Merrow::Interface::PlacesPopupButton& GetPopup() { return mPopup; }
    PictureControl& GetLink() { return mLink; }

private:
    void SetTextFromPlace();
    void SetPlaceFromText();

    void CreatedPlace(PlaceRecord* place) override;
    void DeletedPlace(PlaceID oldPlace, PlaceID substitute) override;
    void RenamedPlace(PlaceRecord* place) override;
    void ChangedPlaces() override;

    MerrowDocument& mDocument;
    EditText mName;
    Vantrell::Merrow::Interface::PlacesPopupButton mPopup;
    PictureControl mLink;
    PlaceID mPlaceID = 0;
    // While the create-place alert shows, a commit of the field (the alert
    // takes the focus) must not resolve the text a second time.
    bool mAlertShowing = false;
};

} // namespace MacFramework
