// Outline: the whole task outline as a list, one row per shown task indented
// by its level, with a bullet in front that tells whether the task has
// subtasks and whether they are hidden. It adds to the task list the
// collapsing and expanding of sections, the outline's commands (with their
// undoable steps) and the moving of a task by dragging its bullet.
#pragma once

#include "Engine/WishVisibility.h"
#include "Interface/Documents/NavigationDialog.h"
#include "Interface/Events/Timer.h"
#include "Mac/Interface/WishList/WishList.h"

#include <filesystem>
#include <memory>
#include <vector>

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class Outline : public WishList, private MacFramework::NavigationDialog::Client {
public:
    class CollapseAllAction;
    class ExpandAllAction;
    class MakeWishVisibleAction;
    class DuplicateAction;

    Outline(MacFramework::Control& parent, MerrowDocument& document,
            MacFramework::ScrollBar& scrollBar);
    ~Outline() override;

    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    bool FilterKey(MacFramework::Control& target, std::u16string& keys, UInt32& modifiers) override;
    void AddDragFlavors(MacFramework::DragTask& task) override;
    void ComputeDragRegion(MacFramework::DragTask& task, Vantrell::MutableShape& region) override;
    bool DrawDragImage(CGContextRef context, MacFramework::DragTask& task,
                       const CGRect& bounds) override;
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short part,
                           MacFramework::RedrawRegion& region) override;
    OSStatus TrackMouse(const CGPoint& where, UInt32 modifiers) override;
    bool DragIsAcceptable(DragRef drag) override;
    void DragEnter(DragRef drag) override;
    void DragWithin(DragRef drag) override;
    void DragLeave(DragRef drag) override;
    OSStatus DragReceive(DragRef drag) override;
    void SelectedWish(Wish wish) override;
    // Expands the collapsed ancestors of a hidden task, then scrolls its
    // row into view.
    bool MakeWishVisible(Wish wish) override;
    bool GetWidgetBounds(const Wish& wish, const CGRect& row, WidgetCode code,
                         CGRect& bounds) override;
    void DrawWidget(CGContextRef context, WidgetCode code, const CGRect& bounds, const Wish& wish,
                    const Wish& governing, Time now, RGBColor& background) override;

    // Lays the rows out again and redraws.
    void CompleteRefresh();
    void SetWishVisibility(const WishVisibility& visibility);
    WishVisibility& GetWishVisibility() { return mVisibility; }
    // Collapses or expands the selected task.
    void ToggleTriangle();
    // The section as text: a line per task, indented by tabs to its outline
    // level and ended by a carriage return.
    MacFramework::String GetSectionAsText(const Wish& wish);
    // Asks for files to insert, in an application-modal choose-file dialog.
    void InsertFileDialog();
    // Inserts each file as its own undoable step. A file that fails does not
    // stop the others; the first failure is thrown once all have been tried.
    void InsertFiles(const std::vector<std::filesystem::path>& files);

    // Where a dragged task would land: after that task (none for the top of
    // the outline) at that level.
    void GetNearestDropPosition(DragRef drag, Wish& after, int& level);
    // Where the dragged bullet is shown for that place, in view coordinates.
    CGPoint GetNearestDropLocation(DragRef drag);
    void DragAutoScrollUp();
    void DragAutoScrollDown();

    std::int32_t GetIndentation() const { return mIndentation; }
    std::int32_t GetBulletSize() const { return mBulletSize; }
    bool IsDragHighlighted() const { return mDragHighlight; }
    bool IsAutoScrolling() const { return mAutoScrollDirection != 0; }

    // The rows' left margin: the colour strip and the space after it.
    static constexpr std::int32_t kMargin = 9;
    // The edge zones that scroll a hovering drag.
    static constexpr float kScrollZone = 6;

private:
    void ChooseFile(NavReplyRecord& reply) override;
    Wish SelectedTask() const;
    bool IsCommandEnabled(UInt32 command, const Wish& selected) const;
    std::int32_t AnnotationWidth() const;
    // The dragged bullet's top-left corner in view coordinates.
    CGPoint DraggedBulletPosition(DragRef drag) const;
    // Scrolls by one line up (-1) or down (1); false when it cannot.
    bool ScrollOneLine(int direction);
    // Puts a scroll position back once the rows are laid out, without a
    // layout of its own.
    void RestoreScrollOffset(std::int32_t offset);
    void StartAutoScroll(int direction);
    void StopAutoScroll();
    void AutoScrollStep();

    MerrowDocument& mOutlineDocument;
    WishVisibility mVisibility;
    std::int32_t mIndentation = 0;
    std::int32_t mBulletSize = 0;
    bool mDragHighlight = false;
    MacFramework::Timer mAutoScrollTimer;
    // -1 up, 1 down, 0 when the timer is not running.
    int mAutoScrollDirection = 0;
};

} // namespace Vantrell::Merrow::Interface
