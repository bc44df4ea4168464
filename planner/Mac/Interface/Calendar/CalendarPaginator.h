// CalendarPaginator: prints a week or month view on one page: its title at
// the top in the view's header style, two title lines below it the view's
// grid filling the rest of the page, and in it each of the given day lists
// laid out as the grid places them.
#pragma once

#include "Interface/Documents/Paginator.h"
#include "Platform/String.h"

#include <vector>

namespace MacFramework {
class CustomHIView;
class TextFontStyle;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class AppointmentList;

class CalendarPaginator : public MacFramework::Paginator {
public:
    CalendarPaginator(MacFramework::PrintDialog& dialog, MacFramework::CustomHIView& view,
                      const MacFramework::TextFontStyle& titleStyle, MacFramework::String title,
                      std::vector<AppointmentList*> lists);

    bool PrintNextPage(CGContextRef context, const PMRect& page, bool draw) override;

private:
    MacFramework::CustomHIView& mView;
    const MacFramework::TextFontStyle& mTitleStyle;
    MacFramework::String mTitle;
    std::vector<AppointmentList*> mLists;
};

} // namespace Vantrell::Merrow::Interface
