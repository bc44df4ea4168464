/*
 * Batches change notifications while a sync runs, so that monitors hear one broadcast for each
 * kind of change once it has succeeded. Constructing a ContextAggregator pushes it onto the
 * context's action queue and its appointment, wish, place and selection channels, and wraps each
 * given cursor in an aggregator of its own. SyncSucceeded takes them all off again and then
 * broadcasts what was flagged; SyncFailed takes them off and broadcasts nothing. Destruction
 * without either call counts as failure.
 */
#include "Engine/ContextAggregator.h"

#include "Engine/Context.h"
#include "Engine/WishCursor.h"
#include "Platform/ActionQueue.h"
#include "Platform/DualChannel.h"

namespace Vantrell::Merrow {

ContextAggregator::WishCursorAggregator::WishCursorAggregator(WishCursor* cursor)
    : mCursor(cursor) {
    // Inside another batch (a list updated while an import runs the event
    // loop) the outer aggregator keeps collecting: taking its place would
    // leave it, once this one goes, an ordinary monitor, and the list would
    // then hear every change of the rest of the outer batch.
    if (mCursor != nullptr && mCursor->GetAggregator() != nullptr) {
        // With a null cursor, Pop and Flush do nothing, so the announcement is left to the outer
        // aggregator.
        mCursor = nullptr;
    }
    if (mCursor != nullptr) {
        mCursor->PushAggregator(this);
    }
}

ContextAggregator::WishCursorAggregator::~WishCursorAggregator() = default;

WishCursor* ContextAggregator::WishCursorAggregator::GetWishCursor() const {
    return mCursor;
}

void ContextAggregator::WishCursorAggregator::Pop() {
    if (mCursor == nullptr) {
        return;
    }
    // A cursor that went away took the aggregator off its channel.
    if (GetChannel() == nullptr) {
        // Forgetting the pointer also stops Flush, which runs after Pop, from touching the dead
        // cursor.
        mCursor = nullptr;
        return;
    }
    mCursor->PopAggregator(this);
}

void ContextAggregator::WishCursorAggregator::Flush() {
    if (!mChanged || mCursor == nullptr) {
        return;
    }
    static_cast<UIChannel<WishCursorMonitor>&>(*mCursor).Broadcast(
        &WishCursorMonitor::CursorChanged);
}

ContextAggregator::ContextAggregator(Context& context, const std::vector<WishCursor*>& cursors)
    : mContext(context) {
    mCursorAggregators.reserve(cursors.size());
    for (WishCursor* cursor : cursors) {
        // The cursor is handed the aggregator's own address, so each one lives on the heap, where
        // growth of the vector can't move it.
        mCursorAggregators.push_back(std::make_unique<WishCursorAggregator>(cursor));
    }
    mActive = true;
    mContext.GetActionQueue().PushAggregator(this);
    mContext.GetAppointmentUIChannel().PushAggregator(this);
    mContext.GetWishUIChannel().PushAggregator(this);
    mContext.GetPlaceUIChannel().PushAggregator(this);
    mContext.GetSelectionChannel().PushAggregator(this);
}

ContextAggregator::~ContextAggregator() {
    if (mActive) {
        SyncFailed();
    }
}

void ContextAggregator::SyncSucceeded() {
    // Popping comes first: the broadcasts must go out with this object off the channels, and Flush
    // relies on Pop having dropped cursors that went away.
    PopAggregators();
    BroadcastChanges();
    if (AnyChanges()) {
        mContext.GetActionQueue().Unimplemented();
    }
}

void ContextAggregator::SyncFailed() {
    PopAggregators();
}

bool ContextAggregator::AnyChanges() const {
    if (mAppointmentsChanged || mWishesChanged || mSelectionChanged || mPlacesChanged) {
        return true;
    }
    for (const auto& cursor : mCursorAggregators) {
        // Pop leaves mChanged as it was, so this can still be asked after the aggregators are off
        // their channels.
        if (cursor->HasChanged()) {
            return true;
        }
    }
    return false;
}

void ContextAggregator::BroadcastChanges() {
    if (mAppointmentsChanged) {
        mContext.GetAppointmentUIChannel().Broadcast(&AppointmentMonitor::AppointmentsChanged);
    }
    if (mWishesChanged) {
        mContext.GetWishUIChannel().Broadcast(&WishMonitor::ChangedWishes);
    }
    if (mSelectionChanged) {
        mContext.GetSelectionChannel().Broadcast(&ContextMonitor::SelectionChanged);
    }
    if (mPlacesChanged) {
        mContext.GetPlaceUIChannel().Broadcast(&PlaceMonitor::ChangedPlaces);
    }
    for (auto& cursor : mCursorAggregators) {
        cursor->Flush();
    }
}

void ContextAggregator::PopAggregators() {
    // Cleared so that the destructor doesn't pop everything a second time.
    mActive = false;
    mContext.GetActionQueue().PopAggregator(this);
    mContext.GetAppointmentUIChannel().PopAggregator(this);
    mContext.GetWishUIChannel().PopAggregator(this);
    mContext.GetPlaceUIChannel().PopAggregator(this);
    mContext.GetSelectionChannel().PopAggregator(this);
    for (auto& cursor : mCursorAggregators) {
        cursor->Pop();
    }
}

} // namespace Vantrell::Merrow
