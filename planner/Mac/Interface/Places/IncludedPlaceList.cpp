/*
 * Shows a document's places as rows that hold nothing but item numbers; names and box states are
 * looked up when the browser asks for them. A tick becomes an action performed on the document,
 * and the list keeps no copy of the result. Notices from the document's place channel keep the
 * view current: a change of the shown place's includes redraws the boxes, while changes that can
 * move places in the alphabet rebuild the rows.
 */
#include "Mac/Interface/Places/IncludedPlaceList.h"

#include "Engine/NewPlaceAction.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"

#include <Carbon/HITheme.h>

#include <vector>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

void AddListColumn(IncludedPlaceList& list, DataBrowserPropertyID property,
                   DataBrowserPropertyType type, DataBrowserPropertyFlags flags, UInt16 minimum,
                   UInt16 maximum, CFStringRef title, DataBrowserSortOrder order,
                   DataBrowserTableViewColumnIndex position) {
    DataBrowserListViewColumnDesc column{};
    column.propertyDesc.propertyID = property;
    column.propertyDesc.propertyType = type;
    column.propertyDesc.propertyFlags = flags;
    column.headerBtnDesc.version = 0;
    column.headerBtnDesc.minimumWidth = minimum;
    column.headerBtnDesc.maximumWidth = maximum;
    column.headerBtnDesc.titleOffset = 0;
    column.headerBtnDesc.titleString = title;
    column.headerBtnDesc.initialOrder = order;
    column.headerBtnDesc.btnFontStyle = ControlFontStyleRec{};
    column.headerBtnDesc.btnContentInfo = ControlButtonContentInfo{0, {nullptr}};
    list.AddColumn(column, position);
}

} // namespace

IncludedPlaceList::IncludedPlaceList(MacFramework::Control& parent, MerrowDocument& document)
    : ListView(parent)
    , mDocument(document) {
    MonitorChannel(document.GetPlaceUIChannel());
    SetHasScrollBars(false, true);
    // Equal minimum and maximum widths fix this column at 30. The mutable flag lets the user
    // change the boxes; the name column lacks it and is read-only.
    AddListColumn(*this, kCheckboxProperty, kDataBrowserCheckboxType, kDataBrowserPropertyIsMutable,
                  30, 30, String::Constant("").Get(), 0, 1);
    AddListColumn(*this, kNameProperty, kDataBrowserTextType, 0, 200, 30000,
                  String::Localized("Included place", "header of included place table").Get(),
                  kDataBrowserOrderIncreasing, 2);
}

IncludedPlaceList::~IncludedPlaceList() = default;

void IncludedPlaceList::SetPlace(Place place) {
    if (place == mPlace) {
        return;
    }
    mPlace = std::move(place);
    InstallRows();
}

void IncludedPlaceList::InstallRows() {
    // The rows go before the place is checked, so setting a null place leaves an empty list.
    RemoveAllItems();
    if (!mPlace) {
        return;
    }
    std::vector<DataBrowserItemID> items;
    const std::uint16_t count = mDocument.CountExistingPlaces();
    for (std::uint16_t i = 0; i < count; ++i) {
        // The shown place is skipped but keeps its position in the numbering: with three places
        // and the second one shown, the items are 1 and 3. Numbers must not be closed up, since
        // PlaceOfItem turns them straight back into positions.
        if (mDocument.FindPlaceByAlphabeticIndex(i).GetPlaceID() != mPlace.GetPlaceID()) {
            items.push_back(static_cast<DataBrowserItemID>(i) + 1);
        }
    }
    if (!items.empty()) {
        AddItems(static_cast<UInt32>(items.size()), items.data(), kNameProperty);
    }
}

Place IncludedPlaceList::PlaceOfItem(DataBrowserItemID item) const {
    // Item 0 stands for no item in the data browser. Without this check, subtracting 1 would wrap
    // round to index 65535.
    if (item == 0) {
        return Place();
    }
    return mDocument.FindPlaceByAlphabeticIndex(static_cast<std::uint16_t>(item - 1));
}

void IncludedPlaceList::ComputeGeometry() {
    ListView::ComputeGeometry();
    SInt32 scrollBar = 16;
    if (GetThemeMetric(kThemeMetricScrollBarWidth, &scrollBar) != noErr) {
        scrollBar = 16;
    }
    // The base class has set the geometry, and just the widths are replaced here. A scroll bar of
    // 16 gives a minimum and ideal width of 166.
    mGeometry.mMinWidth = mGeometry.mIdealWidth = static_cast<float>(scrollBar + 150);
    mGeometry.mMaxWidth = MacFramework::Geometry::kMaxCoord;
}

void IncludedPlaceList::GetItemData(DataBrowserItemID item, DataBrowserPropertyID property,
                                    DataBrowserItemDataRef data) {
    const Place place = PlaceOfItem(item);
    if (!place || !mPlace) {
        return;
    }
    if (property == kCheckboxProperty) {
        SetDataBrowserItemDataButtonValue(
            data, mPlace->IncludesPlace(place.GetPlaceID()) ? kThemeButtonOn : kThemeButtonOff);
    } else if (property == kNameProperty) {
        SetDataBrowserItemDataText(data, place->GetName().Get());
    }
}

void IncludedPlaceList::SetItemData(DataBrowserItemID item, DataBrowserPropertyID property,
                                    DataBrowserItemDataRef data) {
    const Place place = PlaceOfItem(item);
    // Edits are accepted for the checkbox alone, and need both a row's place and a shown place.
    if (property != kCheckboxProperty || !place || !mPlace) {
        return;
    }
    UInt16 value = kThemeButtonOff;
    GetDataBrowserItemDataButtonValue(data, &value);
    try {
        mDocument.Perform(
            String::Localized("Included Place", "action name for toggling included place"),
            std::make_unique<SetIncludedPlaceAction>(mPlace, place, value == kThemeButtonOn));
    } catch (...) {
        // A refused tick (a calendar sync holds the document) is shown, and
        // the box goes back to what the place stores.
        ReportUnhandledException();
        UpdateColumn(kCheckboxProperty);
    }
}

void IncludedPlaceList::CreatedPlace(PlaceRecord*) {
    // A new place shifts those after it: when one is added between items 1 and 2, the old item 2
    // becomes 3, so the existing numbers would name the wrong places.
    InstallRows();
}

void IncludedPlaceList::ChangedIncludedPlaces(PlaceRecord* place) {
    // The notice may concern another place, whose includes are not on view. The rows themselves
    // stay valid, so redrawing the boxes is enough.
    if (mPlace == place) {
        UpdateColumn(kCheckboxProperty);
    }
}

void IncludedPlaceList::DeletedPlace(PlaceID, PlaceID) {
    InstallRows();
}

void IncludedPlaceList::RenamedPlace(PlaceRecord*) {
    // A new name can change the alphabetical order as well as the text, and a rebuild covers both.
    InstallRows();
}

void IncludedPlaceList::ChangedPlaces() {
    InstallRows();
}

} // namespace Vantrell::Merrow::Interface
