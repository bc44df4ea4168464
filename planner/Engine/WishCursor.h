// A position in one of the lists of tasks that the views show (the outline,
// the To Do list, the accomplishments): the current task (empty before the
// first or after the last row) and, once computed, its row index. A cursor
// follows the data set's task changes, keeps itself on a row that is still
// in its list and tells its own monitors when the list changed.
#pragma once

#include "Engine/Wish.h"
#include "Engine/WishCursorMonitor.h"
#include "Engine/WishMonitor.h"
#include "Platform/UIChannel.h"

#include <cstdint>
#include <memory>

class WishRecord;

class WishCursor : public Wish, public UIChannel<WishCursorMonitor>, private WishMonitor {
public:
    explicit WishCursor(FocusedChannel<WishMonitor>& channel);
    WishCursor(FocusedChannel<WishMonitor>& channel, WishRecord* wish);
    // Copies the current task and the row index; the copy has monitors of
    // its own and follows the same task channel.
    WishCursor(const WishCursor& other);
    WishCursor& operator=(const WishCursor&) = delete;
    ~WishCursor() override;

    void RemoveMonitor(Monitor* monitor) override;

    virtual bool IsCursorValid() const;
    // A new cursor at the same position.
    [[nodiscard]] virtual std::unique_ptr<WishCursor> Clone() const = 0;
    virtual void Next() = 0;
    virtual void Prev() = 0;
    virtual void Goto(WishID id) = 0;
    virtual void GotoFirst() = 0;
    virtual void GotoLast();
    virtual bool Contains(Wish wish) const = 0;
    virtual std::uint16_t Count() const;

    // The row index, computed when unknown.
    std::int32_t GetIndex() const;
    void GotoIndex(std::uint16_t index);

    const Wish& GetWish() const { return *this; }

protected:
    std::int32_t ComputeIndex() const;
    void SetCurrent(const Wish& wish) { Wish::operator=(wish); }
    void BroadcastCursorChanged() { Broadcast(&WishCursorMonitor::CursorChanged); }
    WishMonitor& GetWishMonitor() { return *this; }

    // -1 when it has to be computed.
    mutable std::int32_t mIndex = -1;
};
