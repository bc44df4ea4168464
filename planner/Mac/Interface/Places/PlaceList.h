// The list of a document's places on the Places tab: one owner-drawn row per
// existing place in alphabetical order, the name wrapped to the row, the
// selected place highlighted and a caution icon on places that a sync left
// with conflicting versions. It keeps no copy of the places: drawing and hit
// testing read the data set, and the rows are laid out again on every place
// change.
#pragma once

#include "Engine/ContextMonitor.h"
#include "Engine/PlaceMonitor.h"
#include "Engine/PlaceRecord.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Controls/ObjectLocator.h"
#include "Interface/Controls/Scrollable.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Drawing/Icon.h"
#include "Mac/Interface/Common/ReconciliationSheet.h"

class MerrowDocument;

namespace MacFramework {
class ScrollBar;
}

namespace Vantrell::Merrow::Interface {

class PlaceList : public MacFramework::CustomHIView,
                  private PlaceMonitor,
                  public MacFramework::Scrollable,
                  private ContextMonitor,
                  public ReconciliationSheet::Target {
public:
    // The parts of a row, tried in this order for drawing and hits.
    enum WidgetCode : short {
        kNoWidget = 0,
        kNameWidget = 1,
        kConflictWidget = 2,
        kLastWidget = 3
    };

    PlaceList(MacFramework::Control& parent, MerrowDocument& document,
              MacFramework::ScrollBar& scrollBar);
    ~PlaceList() override;

    // The row in view coordinates; empty (top and bottom 0) for a place
    // without a row.
    CGRect GetPlaceBounds(PlaceID id) const;
    CGRect GetPlaceBounds(const Place& place) const;
    // The place of the row under the point (0 for none); row receives the
    // row's rectangle when there is one.
    PlaceID FindPlace(CGPoint point, CGRect& row) const;
    WidgetCode FindWidget(CGPoint point, PlaceID& id, CGRect& bounds) const;

    virtual bool GetWidgetBounds(const Place& place, const CGRect& row, WidgetCode code,
                                 CGRect& out) const;
    virtual void DrawWidget(CGContextRef context, WidgetCode code, const CGRect& bounds,
                            const Place& place);
    virtual void MakePlaceVisible(const Place& place);

    void PositionPlaces();
    int GetMaximumScrollPosition() const;
    int GetScrollPageSize() const;
    void UpdateScrollBar();
    void SetScrollOffset(int offset);
    float GetScrollOffset() const { return mScrollOffset; }

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    bool FilterKey(MacFramework::Control& target, std::u16string& keys, UInt32& modifiers) override;
    void SetHorizontalFrame(float min, float max) override;
    void SetVerticalFrame(float min, float max) override;
    bool SetCursor(Point where, UInt32 modifiers) override;
    void ComputeGeometry() override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;

    void HandleScrollAction(MacFramework::ScrollBar& bar, short part) override;
    void MouseWheelMoved(UInt16 axis, SInt32 delta) override;

    // The reconciliation sheet's answers for the place whose icon was
    // clicked.
    void Reconcile(ContextID version) override;
    MacFramework::String GetContextString(ContextID version) override;

private:
    static const EventTypeSpec kEventTypes[2];

    CGRect ViewBounds() const;
    // The scroll offset held to 0 ... the maximum.
    int ClampOffset(int offset) const;
    void DrawPlace(CGContextRef context, const Place& place, const CGRect& row);
    void OpenReconciliation(const Place& place);

    void CreatedPlace(PlaceRecord* place) override;
    void DeletedPlace(PlaceID oldPlace, PlaceID substitute) override;
    void RenamedPlace(PlaceRecord* place) override;
    void ChangedPlaces() override;
    void SelectedPlace(Place place) override;
    void DeselectedPlace(Place place) override;
    void SelectionChanged() override;

    EventTypes mEventTypes;
    MerrowDocument& mDocument;
    // For every row its place and its bottom, from the top of the content.
    ObjectLocator<PlaceID> mLocator{0};
    // Measures and draws the names; never shown.
    MacFramework::TextView mText;
    float mScrollOffset = 0;
    float mMinimumRowHeight = 0;
    MacFramework::ScrollBar& mScrollBar;
    int mIconSize = 16;
    MacFramework::Icon mConflictIcon;
    Place mReconciling;
};

} // namespace Vantrell::Merrow::Interface
