// The Includes tab of the place details: one row for every other existing
// place, in alphabetical order, with a box that tells whether the shown
// place includes it. A tick is one undoable step. An item is the place's
// alphabetical position plus 1, so every change of the places rebuilds the
// rows.
#pragma once

#include "Engine/PlaceMonitor.h"
#include "Engine/PlaceRecord.h"
#include "Interface/Controls/ListView.h"

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class IncludedPlaceList : public MacFramework::ListView, private PlaceMonitor {
public:
    static constexpr DataBrowserPropertyID kCheckboxProperty = 1;
    static constexpr DataBrowserPropertyID kNameProperty = 2;

    IncludedPlaceList(MacFramework::Control& parent, MerrowDocument& document);
    ~IncludedPlaceList() override;

    void SetPlace(Place place);
    const Place& GetPlace() const { return mPlace; }
    void InstallRows();

    void ComputeGeometry() override;
    void GetItemData(DataBrowserItemID item, DataBrowserPropertyID property,
                     DataBrowserItemDataRef data) override;
    void SetItemData(DataBrowserItemID item, DataBrowserPropertyID property,
                     DataBrowserItemDataRef data) override;

private:
    Place PlaceOfItem(DataBrowserItemID item) const;

    void CreatedPlace(PlaceRecord* place) override;
    void ChangedIncludedPlaces(PlaceRecord* place) override;
    void DeletedPlace(PlaceID oldPlace, PlaceID substitute) override;
    void RenamedPlace(PlaceRecord* place) override;
    void ChangedPlaces() override;

    MerrowDocument& mDocument;
    Place mPlace;
};

} // namespace Vantrell::Merrow::Interface
