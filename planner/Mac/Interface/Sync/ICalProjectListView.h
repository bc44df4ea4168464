// The right column of the calendar sync settings: the outline as an
// expandable tree of sections, those already placed in a sync group dimmed.
// A section dragged into a group stays listed, dimmed; one dragged back
// from its group is undimmed.
#pragma once

#include "Engine/Wish.h"
#include "Interface/Layouts/Box.h"
#include "Interface/Text/ThemeTextInfo.h"
#include "Mac/Interface/Sync/ICalSyncDropList.h"

#include <list>

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class ICalSyncSettingsSheet;

class ICalProjectListView : public ICalSyncDropList {
public:
    struct ProjectInfo {
        Wish mWish;
        bool mExpanded = false;
        bool mGrouped = false;
        CGRect mRow{};
        CGRect mBullet{};
        CGRect mText{};
    };
    using Iterator = std::list<ProjectInfo>::iterator;

    static constexpr StandardDropLocation kDropLocation = 'DPro';

    ICalProjectListView(MacFramework::Control& parent, ICalSyncSettingsSheet& sheet,
                        MerrowDocument& document);
    ~ICalProjectListView() override;

    void LoadProjects();
    void ToggleBullet(Iterator row);
    void StartDrag(Iterator row, const CGPoint& point, UInt32 modifiers);
    void DrawBullet(CGContextRef context, Iterator row, const CGRect& rect);
    void LayoutProjects();
    void Enable();
    void Disable();

    std::list<ProjectInfo>& GetProjects() { return mProjects; }

    void PositionSubControlsHorizontally(float min, float max) override;
    void AddDragFlavors(MacFramework::DragTask& task) override;
    void ComputeDragRegion(MacFramework::DragTask& task, Vantrell::MutableShape& region) override;
    bool DrawDragImage(CGContextRef context, MacFramework::DragTask& task,
                       const CGRect& bounds) override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    ControlPartCode GetPartCodeAtLocation(Point where) override;
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;
    bool DragIsAcceptable(DragRef drag) override;
    OSStatus DragReceive(DragRef drag) override;
    CGSize GetImageSize() override;

private:
    // The row of the task being dragged, found by identity.
    Iterator FindDragged();
    void PlaceRow(Vantrell::Interface::Box& row, Vantrell::Interface::Box& bullet,
                  Vantrell::Interface::Box& text, const Wish& wish);

    ICalSyncSettingsSheet& mSheet;
    MerrowDocument& mDocument;
    std::list<ProjectInfo> mProjects;
    Vantrell::Interface::ThemeTextInfo mTextInfo;
    Vantrell::Interface::Box mListBox;
    Vantrell::Interface::Box mRowBox;
    Vantrell::Interface::Box mBulletBox;
    Vantrell::Interface::Box mTextBox;
    // The task being dragged (empty when none).
    Wish mDragged;
};

} // namespace Vantrell::Merrow::Interface
