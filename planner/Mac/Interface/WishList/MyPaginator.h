// WishList::MyPaginator: a task list's printed pages. Rows are laid out as on
// the screen but at the page's width, from the list's first task to its
// last, with due dates as of the moment printing began. A row taller than a
// whole page prints alone on its page, cut at the page's bottom, so that
// printing always comes to an end.
#pragma once

#include "Engine/OutlineWalk.h"
#include "Engine/Time.h"
#include "Interface/Documents/Paginator.h"
#include "Mac/Interface/WishList/WishList.h"

#include <memory>

class WishCursor;

namespace Vantrell::Merrow::Interface {

class WishList::MyPaginator : public MacFramework::Paginator {
public:
    // Works on a copy of the list's cursor, so printing does not move the
    // list's own.
    MyPaginator(MacFramework::PrintDialog& dialog, WishList& list);
    ~MyPaginator() override;

    bool PrintNextPage(CGContextRef context, const PMRect& page, bool draw) override;
    void Reset() override;

private:
    WishList& mList;
    Time mNow;
    std::unique_ptr<WishCursor> mCursor;
    // Ends the printing where the rows come round to a task printed before.
    OutlineWalk mSeen;
    bool mCameRound = false;
};

} // namespace Vantrell::Merrow::Interface
