/*
 * Shows one place and turns edits of it into actions. ShowPlace is the hub: the constructor,
 * ShowStoredValues and the selection notifications go through it, and it hands the name and notes
 * fields a record ID, a reader and an action maker, so that typed text stays tied to the place it
 * was shown for. Hours take another path: the grid holds a copy, and its command writes that copy
 * to the selected place. Notifications about a single property refresh just the field concerned.
 * ShowPlace needs a non-empty place, so callers test first or pass the one a notification brings.
 */
#include "Mac/Interface/Places/PlaceDetails.h"

#include "Engine/NewPlaceAction.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Interface/Common/TextForCopy.h"
#include "Mac/Interface/Places/BundleImage.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/HIScrollView.h>
#include <Carbon/Sound.h>

#include <memory>
#include <optional>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

constexpr Selection::Field kNotesField = 2;

const MacFramework::TextFontStyle& TextStyle(ThemeFontID font) {
    static const MacFramework::TextFontStyle system(kThemeSystemFont, kThemeTextColorBlack);
    static const MacFramework::TextFontStyle application(kThemeApplicationFont,
                                                         kThemeTextColorBlack);
    return font == kThemeSystemFont ? system : application;
}

CGImageRef PlaceImage() {
    static CGImageRef image = CopyBundleImage("Place", "png");
    return image;
}

} // namespace

PlaceDetails::PlaceDetails(MacFramework::Control& parent, MerrowDocument& document)
    : VerticalLayout(parent, 0)
    , mDocument(document)
    , mHeader(*this)
    , mPicture(mHeader, PlaceImage())
    , mLabel(mHeader, String::Localized("Place:", "Label for name field in Place details"),
             TextStyle(kThemeSystemFont), 0)
    , mName(mHeader, document.GetActionQueue(), TextStyle(kThemeApplicationFont), 20)
    , mTabs(*this, 1, 0)
    , mIncludes(mTabs, document)
    , mHours(mTabs)
    , mNotesFrame(mTabs, 0)
    , mNotesScroller(mNotesFrame, kHIScrollViewOptionsVertScroll)
    , mNotes(mNotesScroller, document.GetActionQueue(), TextStyle(kThemeApplicationFont),
             MWUserPrefs::Get(), 8, -1, -1) {
    // Both monitor bases have a MonitorChannel, so each call must name its base; unqualified, it
    // would be ambiguous.
    ContextMonitor::MonitorChannel(document.GetSelectionChannel());
    PlaceMonitor::MonitorChannel(document.GetPlaceUIChannel());
    mPicture.mAlignment = kAlignControlTop;
    mName.UseOneLine();
    mTabs.AddTab(mIncludes, String::Localized("Includes", ""));
    mTabs.AddTab(mHours, String::Localized("Hours", ""));
    mTabs.AddTab(mNotesFrame, String::Localized("Note", ""));
    mTabs.FinishedAddingTabs();
    mNotesScroller.UseSmallVersion();
    mNotesScroller.SetAutoHide(true);
    // A selection made before the page existed sends it no notification, so it is picked up here,
    // once the controls are built.
    if (const Place place = EditedPlace()) {
        ShowPlace(place);
    }
}

PlaceDetails::~PlaceDetails() = default;

// The existence test covers either source, so callers get a live record or an empty Place and must
// test for the latter.
Place PlaceDetails::EditedPlace() const {
    Place place = mDocument.GetSelectedPlace();
    if (!place) {
        place = mDocument.GetLastDeselectedPlace();
    }
    if (place && place->GetRecordExistence() != kRecordExists) {
        return Place(); // deleted since it was deselected
    }
    return place;
}

void PlaceDetails::ShowStoredValues() {
    if (const Place place = EditedPlace()) {
        ShowPlace(place);
    }
}

namespace {

// Reads the record at the moment of the call, not when the reader was made. A deleted record gives
// nullopt, so a field still holding the reader can tell that there is no stored text; place itself
// must not be empty.
std::optional<String> Stored(const Place& place, const String& (PlaceRecord::*get)() const) {
    if (place->GetRecordExistence() != kRecordExists) {
        return std::nullopt;
    }
    return (place.Get()->*get)();
}

} // namespace

// The lambdas capture place by value, so text finished later goes to this place even when the
// selection has moved on. Both fields get the same record ID, which Shows and DeselectingPlace
// rely on.
void PlaceDetails::ShowPlace(const Place& place) {
    // Another place shown ends the edits of the one before; the place
    // shown again keeps what is being typed for it.
    mName.GetEdit().Show({place.GetPlaceID(),
                          [place] { return Stored(place, &PlaceRecord::GetName); },
                          [place](const String& text) -> std::unique_ptr<Action> {
                              // A place keeps a name: an empty one is refused,
                              // and the field shows the name again.
                              if (text.empty()) {
                                  SysBeep(30);
                                  return nullptr;
                              }
                              return std::make_unique<SetPlaceNameAction>(place, text);
                          },
                          String::Localized("Change Place Name", "")});
    // The hours and the included places are set again on every call, with no record ID to compare.
    mHours.SetHours(place->GetHours());
    mIncludes.SetPlace(place);
    mNotes.GetEdit().Show({place.GetPlaceID(),
                           [place] { return Stored(place, &PlaceRecord::GetNotes); },
                           [place](const String& text) -> std::unique_ptr<Action> {
                               // Empty text is accepted here, unlike for the name: notes may be
                               // cleared.
                               return std::make_unique<SetPlaceNotesAction>(place, text);
                           },
                           String::Localized("Change Place Notes", "")});
}

// ---- Commands ----

OSStatus PlaceDetails::UpdateMenuCommandStatus(const HICommand& command) {
    if (command.commandID == 'NewT') {
        MacFramework::SetCommandItemText(
            command,
            String::Format(String::Localized("New Place", "menu text for New Place")).Get());
        MacFramework::EnableCommandItem(command, true);
        return noErr;
    }
    return VerticalLayout::UpdateMenuCommandStatus(command);
}

OSStatus PlaceDetails::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case HoursGadget::kHoursCommand:
        // The grid edits a copy; only a selected place takes it.
        if (const Place place = mDocument.GetSelectedPlace()) {
            mDocument.Perform(String::Localized("Change Hours", ""),
                              std::make_unique<SetPlaceHoursAction>(place, mHours.GetHours()));
        }
        return noErr;
    case 'NewT':
        mDocument.Perform(String::Localized("New Place"),
                          std::make_unique<NewPlaceAction>(mDocument));
        return noErr;
    default:
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
}

// ---- Focus ----

void PlaceDetails::Shown() {
    // CreatedPlace sets the flag; it is spent on one showing, so that a later return to the page
    // leaves the focus alone.
    if (mFocusNameWhenShown) {
        mName.GrabKeyboardFocus();
        mName.SelectAll();
        mFocusNameWhenShown = false;
    }
    VerticalLayout::Shown();
}

void PlaceDetails::TabChanged(MacFramework::TabsControl& tabs, short index) {
    if (&tabs == &mTabs && index == 2) {
        mNotes.GrabKeyboardFocus();
    }
    VerticalLayout::TabChanged(tabs, index);
}

// ---- Edits ----

std::function<void()> PlaceDetails::StoreFieldEditForCopy(Control* field) {
    // The text and the modification stamp are read now, while the returned function is for running
    // later. An emptied name, another field or no edited place goes to the base class.
    const Place place = EditedPlace();
    if (place) {
        const std::uint32_t stamp = mDocument.GetCurrentModificationStamp();
        // A place keeps a name: an emptied one is not taken.
        if (field == &mName && !mName.GetText().empty()) {
            return StoreTextForCopy<&PlaceRecord::GetName, &PlaceRecord::StoreName>(
                place, mName.GetText(), stamp);
        }
        if (field == &mNotes) {
            return StoreTextForCopy<&PlaceRecord::GetNotes, &PlaceRecord::StoreNotes>(
                place, mNotes.GetText(), stamp);
        }
    }
    return VerticalLayout::StoreFieldEditForCopy(field);
}

// ---- Notifications ----

void PlaceDetails::SelectedPlace(Place place) {
    ShowPlace(place);
    const Selection& selection = mDocument.GetSelection();
    if (selection.GetField() == kNotesField) {
        mNotes.Reveal();
        // Select takes a start and a length, while the selection holds a start and an end: 5 to 12
        // becomes 5 and 7.
        mNotes.Select(static_cast<UInt32>(selection.GetStart()),
                      static_cast<UInt32>(selection.GetEnd() - selection.GetStart()));
        mNotes.ShowSelection();
        mNotes.GrabKeyboardFocus();
    }
}

// With nothing selected the fields are left as they are, so text typed for the place deselected
// last is not replaced.
void PlaceDetails::SelectionChanged() {
    if (const Place place = mDocument.GetSelectedPlace()) {
        ShowPlace(place);
    }
}

// Compares IDs so that the edits end only when the page is showing the place being left.
void PlaceDetails::DeselectingPlace(Place place) {
    if (place && place.GetPlaceID() == mNotes.GetEdit().GetRecordID()) {
        // What was typed is the deselected place's.
        mName.GetEdit().End();
        mNotes.GetEdit().End();
    }
}

void PlaceDetails::CreatedPlace(PlaceRecord*) {
    mFocusNameWhenShown = true;
}

// The notes field's record ID stands for the whole page, since ShowPlace gives the name field the
// same one.
bool PlaceDetails::Shows(const PlaceRecord* place) const {
    return place != nullptr && place->GetPlaceID() == mNotes.GetEdit().GetRecordID();
}

void PlaceDetails::RenamedPlace(PlaceRecord* place) {
    if (Shows(place)) {
        mName.GetEdit().Refresh();
    }
}

// Tests the selected place and not Shows, matching ProcessCommand, which writes hours to the
// selected place alone.
void PlaceDetails::ChangedPlaceHours(PlaceRecord* place) {
    if (mDocument.GetSelectedPlace() == place) {
        mHours.SetHours(place->GetHours());
    }
}

void PlaceDetails::ChangedPlaceNotes(PlaceRecord* place) {
    if (Shows(place)) {
        mNotes.GetEdit().Refresh();
    }
}

void PlaceDetails::ChangedPlaces() {
    if (const Place place = mDocument.GetSelectedPlace()) {
        ShowPlace(place);
    }
}

} // namespace Vantrell::Merrow::Interface
