/*
 * Prints a calendar view by drawing its live controls into the print context. The title goes
 * first, then the view's own drawing in the space below it, then the lists, once the view has
 * placed its subcontrols in that space. The counter in the base class ends the job after this one
 * page.
 */
#include "Mac/Interface/Calendar/CalendarPaginator.h"

#include "Interface/Controls/CustomHIView.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "STL/AppointmentRecord.h"

#include <utility>

namespace Vantrell::Merrow::Interface {

CalendarPaginator::CalendarPaginator(MacFramework::PrintDialog& dialog,
                                     MacFramework::CustomHIView& view,
                                     const MacFramework::TextFontStyle& titleStyle,
                                     MacFramework::String title,
                                     std::vector<AppointmentList*> lists)
    : Paginator(dialog)
    , mView(view)
    , mTitleStyle(titleStyle)
    , mTitle(std::move(title))
    , mLists(std::move(lists)) {}

bool CalendarPaginator::PrintNextPage(CGContextRef context, const PMRect& page, bool draw) {
    // The first call leaves the counter at 1, so the next one stops here and reports that no page
    // is left.
    if (mPageCounter != 0) {
        return false;
    }
    // A call that does not draw skips this block but still counts the page and returns true.
    if (draw && context) {
        CGRect rect = CGRectMake(CGFloat(page.left), CGFloat(page.top),
                                 CGFloat(page.right - page.left), CGFloat(page.bottom - page.top));
        Point size{0, 0};
        short baseline = 0;
        mTitleStyle.GetTextDimensions(mTitle.Get(), size, baseline);
        CGContextSetGrayFillColor(context, 0, 1);
        mTitleStyle.DrawTextBox(mTitle.Get(), rect, context, 0);
        // Moving the top down and shrinking the height by the same amount keeps the bottom edge in
        // place: with a top of 40, a height of 700 and a title height of 16, the rest starts at
        // 72, is 668 high and still ends at 740.
        rect.origin.y += 2 * size.v;
        rect.size.height -= 2 * size.v;
        MacFramework::RedrawRegion region;
        {
            MacFramework::Control::DrawingState state;
            mView.DrawCustomControl(rect, context, 0, region);
        }
        // The lists are laid out for the page while they print, then put
        // back where the window shows them.
        mView.PositionSubControls(rect);
        // The frames are read only after PositionSubControls, so they are the places on the page
        // and not those in the window.
        for (AppointmentList* list : mLists) {
            CGRect frame;
            HIViewGetFrame(list->GetControlRef(), &frame);
            MacFramework::Control::DrawingState state;
            Vantrell::Graphics::Scope scope(context);
            list->DrawCustomControl(frame, context, 0, region);
        }
        mView.RepositionSubControls();
    }
    mPageCounter = 1;
    return true;
}

} // namespace Vantrell::Merrow::Interface
