/*
 * Lays out a task list page by page, each call resuming where a private cursor stopped.
 * PrintNextPage stacks rows from the page's top until one does not fit, and returns false once no
 * row is left. With draw false it advances the cursor just the same, so a measuring pass needs a
 * Reset before the drawing one.
 */
#include "Mac/Interface/WishList/MyPaginator.h"

#include "Engine/OutlineWalk.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Platform/DebugBlock.h"

#include <CoreGraphics/CGContext.h>

#include <algorithm>

namespace Vantrell::Merrow::Interface {

WishList::MyPaginator::MyPaginator(MacFramework::PrintDialog& dialog, WishList& list)
    : Paginator(dialog)
    , mList(list)
    , mNow(Time::Now())
    , mCursor(list.GetCursor() != nullptr ? list.GetCursor()->Clone() : nullptr) {
    Reset();
}

WishList::MyPaginator::~MyPaginator() = default;

void WishList::MyPaginator::Reset() {
    if (mCursor) {
        mCursor->GotoFirst();
    }
    // The walk and the flag restart with the cursor: a flag left set would end the new pass before
    // its first page.
    mSeen = OutlineWalk();
    mCameRound = false;
}

bool WishList::MyPaginator::PrintNextPage(CGContextRef context, const PMRect& page, bool draw) {
    DebugBlock block('Prnt', "WishList::MyPaginator::PrintNextPage");
    if (!mCursor || !mCursor->IsCursorValid() || mCameRound) {
        return false;
    }
    const CGFloat left = CGFloat(page.left);
    const CGFloat width = CGFloat(page.right - page.left);
    const CGFloat bottom = CGFloat(page.bottom);
    const CGRect clip = CGRectMake(left, CGFloat(page.top), width, bottom - CGFloat(page.top));
    CGFloat y = CGFloat(page.top);
    bool first = true;
    while (mCursor->IsCursorValid()) {
        const Wish wish = mCursor->GetWish();
        CGRect name = CGRectMake(0, 0, 0, 0);
        // The height of 32767 is only provisional: the call is made for the name's width, which
        // decides how the text wraps and so the real row height.
        mList.GetWidgetBounds(wish, CGRectMake(left, y, width, 32767), kName, name);
        const std::int32_t height = std::max(
            mList.MeasureName(mList.GetWishName(wish), float(name.size.width)), mList.mRowHeight);
        CGFloat next = y + CGFloat(height);
        // With top 50, bottom 100 and rows of 20, two rows end at 90; the third would end at 110,
        // so the cursor stays on it for the next call.
        if (next > bottom) {
            if (!first) {
                // This row begins the next page.
                return true;
            }
            // Taller than a whole page: alone on this one, cut at its bottom.
            next = bottom;
        }
        if (draw && context != nullptr) {
            CGContextSaveGState(context);
            CGContextClipToRect(context, clip);
            mList.DrawWish(context, wish, CGRectMake(left, y, width, next - y), clip,
                           wish->GetWishGoverningSchedule(), mNow, false);
            CGContextRestoreGState(context);
        }
        y = next;
        first = false;
        mCursor->Next();
        if (mCursor->IsCursorValid() && !mSeen.StepsTo(mCursor->GetWish())) {
            // The page just filled still counts as printed; the next call sees the flag and
            // returns false.
            mCameRound = true;
            break;
        }
    }
    return true;
}

} // namespace Vantrell::Merrow::Interface
