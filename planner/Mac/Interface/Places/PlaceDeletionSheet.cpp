/*
 * Asks for a replacement place and then performs one DeletePlaceAction. The ID of the place is
 * taken from the selection once, at construction, and both the question and the Delete button work
 * from it; the popup supplies the replacement, 0 (Anywhere) unless the user picks another. Delete
 * and Cancel share the closing path.
 */
#include "Mac/Interface/Places/PlaceDeletionSheet.h"

#include "Engine/Context.h"
#include "Engine/NewPlaceAction.h"
#include "Engine/PlaceRecord.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Text/TextFit.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/String.h"

#include <Carbon/MacWindows.h>

namespace Vantrell::Merrow::Interface {

namespace {

using MacFramework::String;

const Rect kInitialBounds{0, 0, 200, 300};
// Wide enough that the question takes a line or two, not a narrow column.
constexpr float kMessageWidth = 360;

PlaceID SelectedPlaceID(Context& context) {
    return context.GetSelectedPlace().GetPlaceID();
}

// A place that can't be found leaves the name between the quotes empty.
String Question(Context& context, PlaceID id) {
    const Place place = context.FindPlace(id);
    return String::Format(
        String::Localized("Delete place “%@”? All references to this place will be changed to:",
                          "message of the place deletion sheet"),
        place ? MacFramework::ShortenedText(place->GetName()) : String());
}

} // namespace

// mPlaceID must stay declared before mMessage and mReplacement, since members are built in that
// order and both take it. The window starts 300 wide and 200 high and is fitted to its contents
// before ShowSheet.
PlaceDeletionSheet::PlaceDeletionSheet(MacFramework::Window& parent, Context& context)
    : SheetWindow(kWindowStandardHandlerAttribute, &kInitialBounds)
    , mContext(context)
    , mPlaceID(SelectedPlaceID(context))
    , mLayout(GetRootControl(), 0)
    , mMessage(mLayout, Question(context, mPlaceID),
               MacFramework::TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0)
    , mReplacement(mLayout, context, PlacesPopupButton::kAnywhereEntry, String::Constant("").Get(),
                   mPlaceID)
    , mButtons(mLayout)
    , mCancel(mButtons, String::Localized("Cancel", "Cancel button").Get(), kHICommandCancel, false)
    , mDelete(mButtons, String::Localized("Delete", "Delete button").Get(), kHICommandOK, true) {
    mMessage.SetIdealWrappingWidth(kMessageWidth);
    mReplacement.SetPlaceID(0);
    ResizeToIdealSize();
    ShowSheet(parent);
}

PlaceDeletionSheet::~PlaceDeletionSheet() = default;

OSStatus PlaceDeletionSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kHICommandOK: {
        // The place named, not whatever is selected now; when it has gone
        // meanwhile there is nothing left to delete.
        const Place place = mContext.FindPlace(mPlaceID);
        if (place && place->GetRecordExistence() == kRecordExists) {
            mContext.Perform(
                String::Localized("Delete Place", "Delete place menu item"),
                std::make_unique<DeletePlaceAction>(mContext, place, mReplacement.GetPlaceID()));
        }
        [[fallthrough]];
    }
    case kHICommandCancel:
        // Delete falls through to here, so the sheet closes even when the place had already gone.
        // The sheet deletes itself, so no member is touched after Close.
        Hide();
        Close();
        return noErr;
    default:
        return MacFramework::Window::ProcessCommand(command, modifiers);
    }
}

} // namespace Vantrell::Merrow::Interface
