// The page of the details pane that shows and edits one place: its name, the
// places it includes, its weekly hours and its notes. The place is the
// selected one, or when none is selected the one deselected last, so that an
// edit still being typed as the selection moves goes to the place it was
// typed for.
#pragma once

#include "Engine/ContextMonitor.h"
#include "Engine/PlaceMonitor.h"
#include "Engine/PlaceRecord.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PictureControl.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/ListBoxFrame.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Mac/Interface/Places/HoursPanel.h"
#include "Mac/Interface/Places/IncludedPlaceList.h"

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class PlaceDetails : public MacFramework::VerticalLayout,
                     private ContextMonitor,
                     private PlaceMonitor {
public:
    PlaceDetails(MacFramework::Control& parent, MerrowDocument& document);
    ~PlaceDetails() override;

    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void Shown() override;
    std::function<void()> StoreFieldEditForCopy(Control* field) override;
    void TabChanged(MacFramework::TabsControl& tabs, short index) override;

    MacFramework::EditText& GetNameField() { return mName; }
    MacFramework::TextView& GetNotesView() { return mNotes; }
    MacFramework::TabsControl& GetTabs() { return mTabs; }
    HoursPanel& GetHoursPanel() { return mHours; }
    IncludedPlaceList& GetIncludedPlaceList() { return mIncludes; }

    // Every field shows what the edited place holds again (after an undo or
    // a redo), but for a text being typed.
    void ShowStoredValues();

private:
    // The place being edited: the selected one, else the last deselected;
    // empty when neither exists any more.
    Place EditedPlace() const;
    void ShowPlace(const Place& place);
    // Whether the page shows the place.
    bool Shows(const PlaceRecord* place) const;

    void SelectedPlace(Place place) override;
    void SelectionChanged() override;
    void DeselectingPlace(Place place) override;
    void CreatedPlace(PlaceRecord* place) override;
    void RenamedPlace(PlaceRecord* place) override;
    void ChangedPlaceHours(PlaceRecord* place) override;
    void ChangedPlaceNotes(PlaceRecord* place) override;
    void ChangedPlaces() override;

    MerrowDocument& mDocument;
    bool mFocusNameWhenShown = false;
    MacFramework::HorizontalLayout mHeader;
    MacFramework::PictureControl mPicture;
    MacFramework::StaticText mLabel;
    MacFramework::EditText mName;
    MacFramework::TabsControl mTabs;
    IncludedPlaceList mIncludes;
    HoursPanel mHours;
    MacFramework::ListBoxFrame mNotesFrame;
    MacFramework::ScrollView mNotesScroller;
    MacFramework::TextView mNotes;
};

} // namespace Vantrell::Merrow::Interface
